/*
 * Keeps the registered classes by name and answers questions about them by walking the base
 * pointers from a class upwards. Register stores the address of a TypeInfo in a map and in a list
 * that holds registration order, so the table must outlive the lookups. Searches for a member are
 * linear and return pointers into the class's own vectors, which go bad if those vectors grow
 * later. AllFields keeps such pointers after its first call, so the fields must be complete by
 * then.
 */
#include "engine/core/type_table.h"

#include <mutex>
#include <stdexcept>
#include <unordered_map>

#include "engine/core/reflection.h"

namespace engine {

namespace {
// Made on first use, so a registration that runs while other source files set up their statics
// finds a constructed map.
std::unordered_map<std::string, const TypeInfo*>& registry() {
    static std::unordered_map<std::string, const TypeInfo*> r;
    return r;
}
std::vector<const TypeInfo*>& registryOrder() {
    static std::vector<const TypeInfo*> r;
    return r;
}
// The first member of a name, in declaration order.
template <class Info>
const Info* FindNamedIn(const std::vector<Info>& list, const std::string& n) {
    for (auto& info : list)
        if (info.name == n) return &info;
    return nullptr;
}

}  // namespace

std::string TypeDesc::EnumName(int value) const {
    for (auto& [n, v] : enumValues)
        if (v == value) return n;
    return "";
}

bool TypeInfo::IsA(const TypeInfo& other) const {
    for (const TypeInfo* t = this; t; t = t->base)
        if (t == &other) return true;
    return false;
}

void* TypeInfo::CastTo(void* p, const TypeInfo& target) const {
    for (const TypeInfo* t = this; t; t = t->base) {
        if (t == &target) return p;
        if (!t->toBase) return nullptr;
        // A base part may lie at another address than the whole object, so the pointer is
        // converted at each step up.
        p = t->toBase(p);
    }
    return nullptr;
}

int TypeInfo::ExecutionOrder() const { return hasExecutionOrder ? executionOrder : 0; }

namespace {
int& indexCount() {
    static int n = 0;
    return n;
}
}  // namespace

int TypeInfo::IndexCount() { return indexCount(); }

// Ids count up from 0 in the order of first calls, and a repeated call changes nothing. The limit
// is tested before an id is taken, so a throw leaves the count as it was.
void detail::MakeIndexed(TypeInfo& t) {
    if (t.indexId >= 0) return;
    // A component keeps one slot per index it is listed in.
    if (t.worldIndices.size() >= TypeInfo::kMaxWorldIndices)
        throw std::logic_error(t.name + ": too many indexed classes above it");
    t.indexId = indexCount()++;
    t.worldIndices.push_back(t.indexId);
}

const FieldInfo* TypeInfo::FindOwnField(const std::string& n) const {
    return FindNamedIn(fields, n);
}

const FieldInfo* TypeInfo::FindField(const std::string& n) const {
    for (const TypeInfo* t = this; t; t = t->base)
        if (auto f = t->FindOwnField(n)) return f;
    return nullptr;
}

const PropertyInfo* TypeInfo::FindOwnProperty(const std::string& n) const {
    return FindNamedIn(properties, n);
}

std::any MethodInfo::invoke(void* ownerPtr, std::span<const std::any> args) const {
    if (args.size() != params.size()) throw std::invalid_argument("wrong number of arguments");
    return invoker(ownerPtr, args, fn);
}

const MethodInfo* TypeInfo::FindOwnMethod(const std::string& n) const {
    return FindNamedIn(methods, n);
}

// Goes from the derived class up, so its method hides a base's of the same name. A static or
// private match doesn't end the search.
const MethodInfo* TypeInfo::FindMethod(const std::string& n) const {
    for (const TypeInfo* t = this; t; t = t->base)
        for (auto& m : t->methods)
            if (m.name == n && !m.isStatic && (t == this || m.access != Access::Private)) return &m;
    return nullptr;
}

const std::vector<const FieldInfo*>& TypeInfo::AllFields() const {
    if (allFieldsMade_) return allFields_;
    std::vector<const TypeInfo*> chain;
    for (const TypeInfo* t = this; t; t = t->base) chain.push_back(t);
    allFields_.clear();
    // Reversed, because the chain was gathered from the derived class up: for C over B over A the
    // fields come as A, B, C.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        for (auto& f : (*it)->fields) allFields_.push_back(&f);
    allFieldsMade_ = true;
    return allFields_;
}

const TypeInfo* TypeInfo::Find(const std::string& name) {
    auto it = registry().find(name);
    return it == registry().end() ? nullptr : it->second;
}

// The first class under a name wins; a later one is left out of both the map and the list.
void TypeInfo::Register(const TypeInfo& t) {
    auto [it, inserted] = registry().emplace(t.name, &t);
    if (inserted) registryOrder().push_back(&t);
}

std::vector<const TypeInfo*> TypeInfo::All() { return registryOrder(); }

void* FieldAddress(Object* o, const FieldInfo& f) {
    if (f.isStatic) return f.address(nullptr);
    void* p = f.owner->fromObject ? f.owner->fromObject(o) : o;
    return p ? f.address(p) : nullptr;
}

}  // namespace engine
