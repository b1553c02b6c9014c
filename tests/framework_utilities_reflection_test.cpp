/*
 * Reads fields and properties, calls methods and creates instances by name through
 * ReflectionExtensions, on a small component hierarchy and a plain record. The ENGINE_REGISTER
 * blocks give each class the names and access levels that the lookups use, so the strings there
 * and in the tests must agree. Results come back as std::any and are unwrapped by As. The tests
 * separate lookup from an object, which starts at its runtime class, from lookup on a type, which
 * reaches static members.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/core/component.h"
#include "framework/utilities/reflection_extensions.h"
#include "engine/core/reflection.h"

using Brastel::ReflectionError;
using Brastel::ReflectionExtensions;
using engine::Access;

namespace {

class ProbeGadgetBase : public engine::Component {
    ENGINE_OBJECT(ProbeGadgetBase, engine::Component)
public:
    int power = 3;
    int secret = 1;
    static int made;
    static int Version() { return 4; }
    int Twice(int x) const { return 2 * x; }
    // With the initial power of 3 this gives 1.5, the value the property test expects.
    float scale() const { return power * 0.5f; }
    void Charge() { ++power; }

private:
    // Reached by name only; the tests use it to show that private methods are not inherited by
    // lookup.
    int Hidden() const { return 99; }
};
int ProbeGadgetBase::made = 11;

class ProbeGadget : public ProbeGadgetBase {
    ENGINE_OBJECT(ProbeGadget, ProbeGadgetBase)
public:
    std::string label = "g";
    int secret = 2;  // shadows the base's
    static int Stock(int extra) { return 40 + extra; }
    std::string Describe(const std::string& prefix, int n) const { return prefix + label + std::to_string(n); }
};

ENGINE_REGISTER(ProbeGadgetBase) {
    t.Field("power", &ProbeGadgetBase::power);
    // The member is public in C++; the access level given here is what makes it private to
    // reflection.
    t.Field("secret", &ProbeGadgetBase::secret, Access::Private);
    t.StaticField("made", &ProbeGadgetBase::made);
    t.StaticMethod("Version", &ProbeGadgetBase::Version);
    t.Method("Twice", &ProbeGadgetBase::Twice);
    t.Method("Charge", &ProbeGadgetBase::Charge);
    t.Method("Hidden", &ProbeGadgetBase::Hidden, Access::Private);
    t.Property("scale", &ProbeGadgetBase::scale);
}
ENGINE_REGISTER(ProbeGadget) {
    t.Field("label", &ProbeGadget::label);
    // Same name as the base's entry but a separate field, so a lookup has to choose between the
    // values 2 and 1.
    t.Field("secret", &ProbeGadget::secret, Access::Private);
    t.StaticMethod("Stock", &ProbeGadget::Stock);
    t.Method("Describe", &ProbeGadget::Describe);
}

struct ProbeRecipe {
    ENGINE_RECORD(ProbeRecipe)
    ProbeRecipe() = default;
    ProbeRecipe(int c, std::string n) : count(c), name(std::move(n)) {}
    // Scales by ten so that the result shows which constructor ran: 0.5 gives 5, while the int
    // constructor stores its number unchanged.
    explicit ProbeRecipe(float f) : count(static_cast<int>(f * 10)) {}
    int count = 0;
    std::string name = "plain";
    static int total;
    static int totalRecipes() { return total; }
};
int ProbeRecipe::total = 5;

ENGINE_REGISTER(ProbeRecipe) {
    t.Field("count", &ProbeRecipe::count);
    t.Field("name", &ProbeRecipe::name);
    t.StaticField("total", &ProbeRecipe::total);
    t.StaticProperty("totalRecipes", &ProbeRecipe::totalRecipes);
    // The default constructor is not listed, yet creating with no arguments works in the tests
    // below.
    t.Constructor<int, std::string>();
    t.Constructor<float>();
}

template <class T>
T As(const std::any& a) {
    // any_cast needs the exact stored type and throws std::bad_any_cast otherwise, so each use
    // also checks the type of the result.
    return std::any_cast<T>(a);
}

TEST(FrameworkReflection, FieldsAreFoundFromTheObjectsOwnClassUpwards) {
    ProbeGadget g;
    g.power = 8;
    EXPECT_EQ(As<int>(ReflectionExtensions::FetchField(g, "power")), 8);
    EXPECT_EQ(As<std::string>(ReflectionExtensions::FetchField(g, "label")), "g");
    EXPECT_EQ(As<int>(ReflectionExtensions::FetchField(g, "secret")), 2);
    ProbeGadgetBase& asBase = g;
    EXPECT_EQ(As<int>(ReflectionExtensions::FetchField(asBase, "secret")), 2) << "looked up from the runtime class";
    ProbeGadgetBase b;
    // On an object of the base class itself the private field is its own, so it is found with the
    // base's value.
    EXPECT_EQ(As<int>(ReflectionExtensions::FetchField(b, "secret")), 1);
}

TEST(FrameworkReflection, StaticAndInstanceMembersAreNotMixedUp) {
    // The static field is registered on ProbeGadgetBase and still found from the derived type,
    // unlike static methods, which are not inherited.
    EXPECT_EQ(As<int>(ReflectionExtensions::FetchField(ProbeGadget::StaticType(), "made")), 11);
    EXPECT_EQ(As<int>(ReflectionExtensions::FetchField(ProbeRecipe::StaticType(), "total")), 5);
    EXPECT_EQ(As<int>(ReflectionExtensions::FetchProperty(ProbeRecipe::StaticType(), "totalRecipes")), 5);
    ProbeGadget g;
    // The field exists but is static, so asking through an object fails just as an unknown name
    // does.
    EXPECT_THROW(ReflectionExtensions::FetchField(g, "made"), ReflectionError);
    EXPECT_THROW(ReflectionExtensions::FetchField(ProbeGadget::StaticType(), "power"), ReflectionError);
    EXPECT_FLOAT_EQ(As<float>(ReflectionExtensions::FetchProperty(g, "scale")), 1.5f);
    EXPECT_THROW(ReflectionExtensions::FetchProperty(ProbeGadget::StaticType(), "scale"), ReflectionError);
}

TEST(FrameworkReflection, MethodsByName) {
    ProbeGadget g;
    EXPECT_EQ(As<int>(ReflectionExtensions::CallMethod(g, "Twice", {21})), 42);
    EXPECT_EQ(As<std::string>(ReflectionExtensions::CallMethod(g, "Describe", {std::string("#"), 3})), "#g3");
    // A void method gives an empty std::any. The call still ran on g itself: power goes from 3 to
    // 4 below.
    EXPECT_FALSE(ReflectionExtensions::CallMethod(g, "Charge").has_value());
    EXPECT_EQ(g.power, 4);
    // A base class's private method is out of reach from the derived class, not from its own.
    EXPECT_THROW(ReflectionExtensions::CallMethod(g, "Hidden"), ReflectionError);
    ProbeGadgetBase b;
    EXPECT_EQ(As<int>(ReflectionExtensions::CallMethod(b, "Hidden")), 99);
    // Static methods are looked for on the given class only.
    EXPECT_EQ(As<int>(ReflectionExtensions::CallMethod(ProbeGadget::StaticType(), "Stock", {2})), 42);
    EXPECT_EQ(As<int>(ReflectionExtensions::CallMethod(ProbeGadgetBase::StaticType(), "Version")), 4);
    EXPECT_THROW(ReflectionExtensions::CallMethod(ProbeGadget::StaticType(), "Version"), ReflectionError);
    // Twice is an instance method, and a type alone gives no object to call it on.
    EXPECT_THROW(ReflectionExtensions::CallMethod(ProbeGadget::StaticType(), "Twice", {1}), ReflectionError);
}

TEST(FrameworkReflection, WrongArgumentsFailBeforeTheCall) {
    ProbeGadgetBase b;
    // A wrong number of arguments is a ReflectionError, while an argument that cannot be
    // converted, as in the next check, is a std::invalid_argument.
    EXPECT_THROW(ReflectionExtensions::CallMethod(b, "Charge", {1}), ReflectionError);
    EXPECT_THROW(ReflectionExtensions::CallMethod(b, "Twice", {std::string("x")}), std::invalid_argument);
    // Charge would have raised power to 4; the surplus argument stopped the call before the body
    // ran.
    EXPECT_EQ(b.power, 3);
}

TEST(FrameworkReflection, ErrorsNameTheClassAndTheMember) {
    ProbeGadget g;
    struct Case {
        std::function<void()> call;
        const char* message;
    };
    // Messages are compared in full, so any change of wording breaks this test. Unknown members
    // are reported under the class the search started from, but the wrong argument count in the
    // last case is reported under ProbeGadgetBase, which declares Twice.
    for (const Case& c : {Case{[&] { ReflectionExtensions::FetchField(g, "nope"); }, "class ProbeGadget has no field 'nope'"},
                          Case{[&] { ReflectionExtensions::FetchProperty(g, "nope"); },
                               "class ProbeGadget has no property 'nope'"},
                          Case{[&] { ReflectionExtensions::CallMethod(g, "nope"); }, "class ProbeGadget has no method 'nope'"},
                          Case{[&] { ReflectionExtensions::FetchField(ProbeGadget::StaticType(), "nope"); },
                               "class ProbeGadget has no static field 'nope'"},
                          Case{[&] { ReflectionExtensions::CallMethod(g, "Twice"); },
                               "ProbeGadgetBase::Twice takes 1 parameters, given 0"}}) {
        try {
            c.call();
            // Without this a call that throws nothing would pass unnoticed.
            ADD_FAILURE() << "no error for " << c.message;
        } catch (const ReflectionError& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
    }
}

TEST(FrameworkReflection, InstancesOfRecordsWork) {
    engine::Instance r = ReflectionExtensions::CreateInstance(ProbeRecipe::StaticType(), {7, std::string("soup")});
    // Stops the test here if creation failed, since the next line dereferences the pointer.
    ASSERT_TRUE(r);
    // The cast from ptr is unchecked, so the type named here must be the one passed to
    // CreateInstance.
    EXPECT_EQ(static_cast<ProbeRecipe*>(r.ptr)->count, 7);
    EXPECT_EQ(As<std::string>(ReflectionExtensions::FetchField(r, "name")), "soup");

    engine::Instance f = ReflectionExtensions::CreateInstance(ProbeRecipe::StaticType(), {0.5f});
    EXPECT_EQ(As<int>(ReflectionExtensions::FetchField(f, "count")), 5);
    engine::Instance d = ReflectionExtensions::CreateInstance(ProbeRecipe::StaticType(), {});
    EXPECT_EQ(As<std::string>(ReflectionExtensions::FetchField(d, "name")), "plain");
}

TEST(FrameworkReflection, ConstructorChosenByTheArgumentsClassesOrByGivenTypes) {
    // An int where the constructor wants a float: classes must match exactly.
    EXPECT_THROW(ReflectionExtensions::CreateInstance(ProbeRecipe::StaticType(), {1}), ReflectionError);
    // The literal is held in the std::any as const char*, which does not count as the
    // constructor's std::string.
    EXPECT_THROW(ReflectionExtensions::CreateInstance(ProbeRecipe::StaticType(), {7, "soup"}), ReflectionError);
    // An empty std::any has no class to match against a parameter.
    EXPECT_THROW(ReflectionExtensions::CreateInstance(ProbeRecipe::StaticType(), {std::any()}), ReflectionError);
    // With the types given, the arguments are converted to them.
    engine::Instance r = ReflectionExtensions::CreateInstance(ProbeRecipe::StaticType(), {typeid(float)}, {2});
    // The int 2 became 2.0f and went through the float constructor: 2 * 10 = 20.
    EXPECT_EQ(static_cast<ProbeRecipe*>(r.ptr)->count, 20);
    // Given types select the constructor exactly; double does not fall back to the float one.
    EXPECT_THROW(ReflectionExtensions::CreateInstance(ProbeRecipe::StaticType(), {typeid(double)}, {2.0}), ReflectionError);
    // A component can be created this way too, without a GameObject and without any constructor
    // registered for it.
    engine::Instance g = ReflectionExtensions::CreateInstance(ProbeGadget::StaticType(), {});
    ASSERT_TRUE(g);
    EXPECT_EQ(As<std::string>(ReflectionExtensions::FetchField(g, "label")), "g");
}

}  // namespace
