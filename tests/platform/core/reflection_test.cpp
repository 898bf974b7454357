// Field values decoded from scene JSON through the reflection registry, and methods by name.
#include <gtest/gtest.h>

#include <functional>

#include "support/recorder.h"

namespace qv::test {
namespace {

// Exercises the type registry from both ends: classes are registered under a name, then fields are
// set from JSON and methods called through the entry found by that name. A class with members to
// expose lists them in a static describe(), which may also name its base. The Reflection tests use
// the entries on live components; the Registration tests cover refusals and the order bases and
// derived types must come in. Registrations that name no registry go to the shared one behind
// Registry::get(), so type names must not clash between tests.
struct Tint {
    std::string name;
};

class Everything : public Behaviour {
public:
    bool flag = false;
    int count = 0;
    float speed = 0;
    std::string title;
    glm::vec2 size{0};
    glm::vec3 offset{0};
    Color colour{0};
    std::vector<int> laps;
    std::vector<glm::vec3> path;
    Asset<Tint> tint;
    std::vector<Asset<Tint>> tints;
    static void describe(ClassInfo<Everything>& c) {
        // The string is the key the cases look up, and the member pointer carries the C++ type,
        // which decides what JSON the field accepts.
        c.field("flag", &Everything::flag)
            .field("count", &Everything::count)
            .field("speed", &Everything::speed)
            .field("title", &Everything::title)
            .field("size", &Everything::size)
            .field("offset", &Everything::offset)
            .field("colour", &Everything::colour)
            .field("laps", &Everything::laps)
            .field("path", &Everything::path)
            .field("tint", &Everything::tint)
            .field("tints", &Everything::tints);
    }
};

class Special : public Recorder {
public:
    void boost() { journal().push_back(who() + ".boost"); }
    static void describe(ClassInfo<Special>& c) {
        // Only boost is listed here; hits and tick have to arrive through inherits, which needs
        // Recorder to be registered already.
        c.inherits<Recorder>().method("boost", &Special::boost);
    }
};

// A context in which no object or component can be found. That is enough here, since no field of
// Everything refers to one; the test only uses the error text it collects.
class NoObjects : public FieldContext {
public:
    bool dryRun() const override { return false; }
    GameObject* object(const std::string&) override { return nullptr; }
    bool hasObject(const std::string&) const override { return false; }
    bool hasComponent(const std::string&, const TypeInfo*) const override { return false; }
};

struct FieldCase {
    const char* field;
    Json value;
    bool ok;
    std::string error;  // start of the message when it fails
};

TEST(Reflection, FieldValuesDecodeOrSayWhatTheyExpected) {
    registerType<Everything>("Everything");
    // "red" is stored up front, while "blue" can only come from the loader below and "green" makes
    // that loader fail.
    Assets::put("red", std::make_shared<Tint>(Tint{"red"}));
    Assets::setLoader<Tint>([](const std::string& n, std::string& err) -> std::shared_ptr<Tint> {
        if (n == "blue") return std::make_shared<Tint>(Tint{"blue"});
        // This text has to reach ctx.error, where the "green" case looks for it.
        err = "no tint '" + n + "'";
        return nullptr;
    });
    // Order matters, because all cases write to the same component. The refused cases for count,
    // colour, laps and tint follow accepted ones, so the checks after the loop also show that a
    // refusal kept the earlier value.
    const FieldCase cases[] = {
        {"flag", true, true, ""},
        {"flag", 1, false, "expected a boolean, got 1"},
        {"count", 42, true, ""},
        {"count", 4.5, false, "expected an integer, got 4.5"},
        {"speed", 2.5, true, ""},
        {"speed", "fast", false, "expected a number, got \"fast\""},
        {"title", "Level 3", true, ""},
        {"size", Json::array({1, 2}), true, ""},
        {"offset", Json::array({1, 2}), false, "expected an array of numbers"},
        {"colour", "#ff8000", true, ""},
        {"colour", Json::array({0.5, 0.5, 0.5}), true, ""},
        {"colour", "orange", false, "expected a colour"},
        {"laps", Json::array({1, 2, 3}), true, ""},
        {"laps", Json::array({1, "x"}), false, "item 1: expected an integer"},
        {"path", Json::array({Json::array({0, 0, 1}), Json::array({0, 0, 2})}), true, ""},
        {"tint", "red", true, ""},
        {"tint", "blue", true, ""},
        {"tint", "green", false, "no tint 'green'"},
        {"tints", Json::array({"red", "blue"}), true, ""},
    };
    auto engine = makeEngine();
    auto* e = engine->createObject("E")->addComponent<Everything>();
    const TypeInfo* t = Registry::get().find("Everything");
    ASSERT_NE(t, nullptr);
    for (const FieldCase& k : cases) {
        NoObjects ctx;
        const FieldInfo* f = t->field(k.field);
        ASSERT_NE(f, nullptr) << k.field;
        // check() gets no component, so it judges the value alone, and it must agree with set()
        // below.
        EXPECT_EQ(f->check(k.value, ctx), k.ok) << k.field << " " << k.value.dump();
        // Drops whatever check() reported, so that the message compared below comes from set()
        // alone.
        ctx.error.clear();
        EXPECT_EQ(f->set(*e, k.value, ctx), k.ok) << k.field << " " << k.value.dump();
        // Searching backwards from position 0 can only match at the start, so a result of 0 means
        // the message begins with k.error, whatever follows it.
        EXPECT_EQ(ctx.error.rfind(k.error, 0), 0u) << k.field << ": " << ctx.error;
    }
    EXPECT_TRUE(e->flag);
    EXPECT_EQ(e->count, 42);
    EXPECT_EQ(e->title, "Level 3");
    // The array gave three numbers, so alpha was filled in as 1. "orange" came later and changed
    // nothing.
    EXPECT_EQ(e->colour, Color(0.5f, 0.5f, 0.5f, 1.0f));
    EXPECT_EQ(e->laps, (std::vector<int>{1, 2, 3})) << "a failed decode leaves the field alone";
    EXPECT_EQ(e->path.size(), 2u);
    EXPECT_EQ(e->tint->name, "blue");
    ASSERT_EQ(e->tints.size(), 2u);
    EXPECT_EQ(e->tints[0].name(), "red");
}

TEST(Reflection, DerivedTypesKeepTheirBasesFieldsAndMethods) {
    // Must come before Special is registered, because its describe() names Recorder as base.
    registerTestTypes();
    registerType<Special>("Special");
    const TypeInfo* s = Registry::get().find("Special");
    ASSERT_NE(s, nullptr);
    EXPECT_NE(s->field("hits"), nullptr);
    EXPECT_NE(s->method("tick"), nullptr);
    EXPECT_TRUE(s->derivesFrom(Registry::get().find("Recorder")));
    auto engine = makeEngine();
    GameObject* o = engine->createObject("S");
    Component* c = o->addComponent("Special");
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(o->componentByTypeName("Recorder"), c) << "found by its base's name";
    // The journal is read only after a frame has run, which gives the engine's timers their turn
    // even for a delay of 0.
    c->invoke("boost", 0);
    c->invoke("tick", 0);
    engine->frame();
    EXPECT_NE(std::find(journal().begin(), journal().end(), "S.boost"), journal().end());
    EXPECT_NE(std::find(journal().begin(), journal().end(), "S.tick"), journal().end());
}

// Neither class describes any members, so the clash test is about names and C++ types alone.
class Plain : public Behaviour {};
class Other : public Behaviour {};
class Base : public Behaviour {
public:
    int laps = 0;
    static void describe(ClassInfo<Base>& c) { c.field("laps", &Base::laps); }
};
class Derived : public Base {
public:
    // Lists nothing but its base, so a "laps" field found on Derived can only have come from Base.
    static void describe(ClassInfo<Derived>& c) { c.inherits<Base>(); }
};

// Registration throws with the message start-up prints, and registers nothing.
void expectRefused(const std::function<void()>& registration, const std::string& message) {
    try {
        registration();
        // Reached only when nothing was thrown. An exception of another type is not caught here
        // and fails the test by itself.
        ADD_FAILURE() << "registered: " << message;
    } catch (const RegistrationError& e) {
        // The right side is a std::string, so this compares text, not pointers, and the whole
        // message must match. Renaming a class or its namespace changes the expected text.
        EXPECT_EQ(e.what(), message);
    }
}

TEST(Registration, ClashesStopItWithAMessageNamingTheType) {
    registerType<Plain>("RegPlain");
    EXPECT_NO_THROW(registerType<Plain>("RegPlain")) << "the same registration again is harmless";
    expectRefused([] { registerType<Other>("RegPlain"); },
                  "type name 'RegPlain' is registered twice, for qv::test::(anonymous "
                  "namespace)::Plain and qv::test::(anonymous namespace)::Other");
    // The refused call must not have replaced the first owner of the name.
    EXPECT_EQ(Registry::get().find("RegPlain")->type, std::type_index(typeid(Plain)));
    expectRefused([] { registerType<Plain>("RegPlainAgain"); },
                  "qv::test::(anonymous namespace)::Plain is registered twice, as 'RegPlain' and "
                  "'RegPlainAgain'");
    EXPECT_EQ(Registry::get().find("RegPlainAgain"), nullptr);
}

TEST(Registration, ABaseMustComeBeforeTheTypesThatInheritFromIt) {
    // Relies on Base not having been registered by any earlier test in the process.
    expectRefused([] { registerType<Derived>("RegDerived"); },
                  "type 'RegDerived' (qv::test::(anonymous namespace)::Derived) inherits from "
                  "qv::test::(anonymous namespace)::Base, which is not registered yet: register "
                  "the base first");
    EXPECT_EQ(Registry::get().find("RegDerived"), nullptr);
    // Looked up by C++ type as well as by name, since a leftover under either would be a half-made
    // registration.
    EXPECT_EQ(Registry::get().find(typeid(Derived)), nullptr);
    // In the right order the derived type has the base's field.
    registerType<Base>("RegBase");
    // The same call that was refused above; it succeeds now only because the failed attempt left
    // nothing to clash with.
    registerType<Derived>("RegDerived");
    ASSERT_NE(Registry::get().find("RegDerived"), nullptr);
    EXPECT_NE(Registry::get().find("RegDerived")->field("laps"), nullptr);
}

// A pair of its own, because the test needs LocalBase to be absent from the shared registry.
class LocalBase : public Behaviour {
public:
    int gears = 0;
    static void describe(ClassInfo<LocalBase>& c) { c.field("gears", &LocalBase::gears); }
};
class LocalDerived : public LocalBase {
public:
    static void describe(ClassInfo<LocalDerived>& c) { c.inherits<LocalBase>(); }
};

TEST(Registration, BasesAreLookedUpInTheRegistryBeingFilled) {
    Registry local;
    registerType<LocalBase>(local, "LocalBase");
    registerType<LocalDerived>(local, "LocalDerived");
    ASSERT_NE(local.find("LocalDerived"), nullptr);
    EXPECT_NE(local.find("LocalDerived")->field("gears"), nullptr);
    EXPECT_EQ(Registry::get().find("LocalBase"), nullptr);
    // The base is known to the local registry, yet that does not help here: the lookup goes to the
    // registry being filled.
    EXPECT_THROW(registerType<LocalDerived>("LocalDerived"), RegistrationError)
        << "the process's registry has no LocalBase";
}

}  // namespace
}  // namespace qv::test
