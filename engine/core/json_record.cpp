#include "engine/core/json_record.h"

#include "engine/core/json_nesting.h"
#include "engine/core/json_text.h"
#include "engine/core/one_line.h"
#include "engine/core/scene_loader.h"

namespace engine {

namespace {

bool Written(const FieldInfo& f) { return !f.isStatic && f.access == Access::Public; }

// Whether every written field is of a kind written straight to text, under a
// name of its own (a name given again replaces the first in its place, which
// the JSON value does for us).
bool Plain(const std::vector<const FieldInfo*>& fields) {
    using K = TypeDesc::Kind;
    for (size_t i = 0; i < fields.size(); ++i) {
        const FieldInfo& f = *fields[i];
        if (!Written(f)) continue;
        K k = f.type->kind;
        if (k != K::Bool && k != K::Int && k != K::Float && k != K::Double && k != K::String) return false;
        for (size_t j = 0; j < i; ++j)
            if (Written(*fields[j]) && fields[j]->name == f.name) return false;
    }
    return true;
}

}  // namespace

std::string JsonRecord::ToJson(const void* record, const TypeInfo& type) {
    std::string out;
    WriteJson(record, type, out);
    return out;
}

void JsonRecord::WriteJson(const void* record, const TypeInfo& type, std::string& out) {
    const std::vector<const FieldInfo*>& fields = type.AllFields();
    if (!Plain(fields)) {
        out = detail::WriteRecord(record, type).dump();
        return;
    }
    using K = TypeDesc::Kind;
    out.assign(1, '{');
    for (const FieldInfo* f : fields) {
        if (!Written(*f)) continue;
        if (out.size() > 1) out += ',';
        json_text::AppendString(out, f->name);
        out += ':';
        const void* p = f->address(type.CastTo(const_cast<void*>(record), *f->owner));
        switch (f->type->kind) {
            case K::Bool: out += *static_cast<const bool*>(p) ? "true" : "false"; break;
            case K::Int: json_text::AppendInteger(out, *static_cast<const int*>(p)); break;
            case K::Float: json_text::AppendNumber(out, *static_cast<const float*>(p)); break;
            case K::Double: json_text::AppendNumber(out, *static_cast<const double*>(p)); break;
            default: json_text::AppendString(out, *static_cast<const std::string*>(p)); break;
        }
    }
    out += '}';
}

void JsonRecord::Overwrite(const std::string& text, void* record, const TypeInfo& type) {
    if (FirstTooDeep(text)) throw JsonRecordError("nested deeper than " + std::to_string(kMaxJsonNesting) + " levels");
    // The JSON reader would stop there, and what follows be lost at the next save.
    if (size_t nul = text.find('\0'); nul != std::string::npos)
        throw JsonRecordError("a NUL byte at byte " + std::to_string(nul));
    Json j;
    try {
        j = Json::parse(text);
    } catch (const Json::exception& e) {  // a syntax error or a number out of range
        throw JsonRecordError(std::string("not valid JSON: ") + e.what());
    }
    if (!j.is_object()) throw JsonRecordError("expected a JSON object for " + type.name);
    if (auto twice = json_text::FirstRepeatedKey(text))
        throw JsonRecordError("the member \"" + Excerpt(*twice) + "\" is given twice");
    // Read into a scratch copy first so a bad member leaves the record untouched.
    if (!type.createDefault) throw JsonRecordError(type.name + " can't be created");
    Instance scratch = type.createDefault();
    RemapContext none;
    detail::CopyRecord(scratch.ptr, record, type, none);
    LoadContext ctx("record " + type.name);
    for (auto it = j.begin(); it != j.end(); ++it) {
        const FieldInfo* f = type.FindField(it.key());
        // Unknown members and non-public fields are ignored, as a reader of
        // older or newer saves expects.
        if (!f || f->isStatic || f->access != Access::Public) continue;
        try {
            f->type->read(f->address(type.CastTo(scratch.ptr, *f->owner)), it.value(), ctx);
        } catch (const FieldError& e) {
            throw JsonRecordError(OneLine("member \"" + it.key() + "\"" + e.path() + ": " + e.what()));
        }
    }
    detail::CopyRecord(record, scratch.ptr, type, none);
}

std::string JsonRecord::UnknownMembers(const std::string& text, const TypeInfo& type) {
    std::string out;
    if (FirstTooDeep(text)) return out;
    std::vector<json_text::RawMember> members;
    try {
        members = json_text::SplitObject(text);
    } catch (const std::runtime_error&) {
        return out;
    }
    // Each exactly as it was written, in the text's order.
    for (const json_text::RawMember& m : members) {
        std::optional<std::string> key = json_text::DecodeKey(m.key);
        const FieldInfo* f = key ? type.FindField(*key) : nullptr;
        if (f && Written(*f)) continue;
        out += ',';
        out += m.key;
        out += ':';
        out += m.value;
    }
    return out;
}

}  // namespace engine
