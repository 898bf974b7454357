// Activation and destruction: destroy() marks now and removes at the end of the frame,
// destroyImmediate() removes at once; handles read empty; start is never reached.
#include <gtest/gtest.h>

#include "support/recorder.h"

namespace qv::test {
namespace {

using Lines = std::vector<std::string>;

// How often a line stands in the journal since it was last emptied. Whole lines are compared, so
// "Kid.start" matches just that hook of that object.
int count(const std::string& line) {
    return static_cast<int>(std::count(journal().begin(), journal().end(), line));
}

struct DestroyCase {
    const char* name;
    bool immediate;
    bool handleEmptyInSameCall;
};

TEST(Destruction, ImmediateAndEndOfFrameDestruction) {
    const DestroyCase cases[] = {
        {"destroy", false, false},
        {"destroyImmediate", true, true},
    };
    for (const DestroyCase& k : cases) {
        auto engine = makeEngine();
        // Created first, so it starts first.
        GameObject* killer = engine->createObject("Killer");
        auto* killerRec = killer->addComponent<Recorder>();
        GameObject* parent = engine->createObject("P");
        GameObject* child = engine->createObject("Kid", parent);
        parent->addComponent<Recorder>();
        auto* kid = child->addComponent<Recorder>();
        Ref<GameObject> parentRef(parent), childRef(child);
        Ref<Recorder> kidRef(kid);
        // Read inside the hook, because by the end of the frame both ways leave the handles empty.
        // With destroy() the objects are only marked and this stays false; with destroyImmediate()
        // it becomes true.
        bool handleEmptyAfterCall = false;
        // Destroyed from inside a start hook, before either component started.
        killerRec->onStart = [&](Recorder& r) {
            if (k.immediate)
                r.engine().destroyImmediate(parent);
            else
                r.engine().destroy(parent);
            handleEmptyAfterCall = !parentRef && !childRef && !kidRef;
        };
        engine->frame();
        EXPECT_EQ(handleEmptyAfterCall, k.handleEmptyInSameCall) << k.name;
        EXPECT_FALSE(parentRef) << k.name;
        EXPECT_FALSE(kidRef) << k.name << ": children go with their parent";
        EXPECT_EQ(count("P.start") + count("Kid.start"), 0) << k.name << ": start never reached";
        EXPECT_EQ(count("P.update") + count("Kid.update"), 0) << k.name;
        EXPECT_EQ(count("P.onDestroy"), 1) << k.name;
        EXPECT_EQ(count("Kid.onDestroy"), 1) << k.name;
        // Kid was enabled when it was removed, so it gets onDisable as well as onDestroy, though
        // only its parent was named in the call.
        EXPECT_EQ(count("Kid.onDisable"), 1) << k.name;
        engine->runFrames(3);
        EXPECT_EQ(count("P.onDestroy") + count("Kid.onDestroy"), 2) << k.name;
        // The true makes the search include inactive objects, so null here means gone, not merely
        // switched off.
        EXPECT_EQ(engine->find("P", true), nullptr) << k.name;
    }
}

TEST(Destruction, AMarkedObjectGetsNoFurtherHookInItsFrame) {
    auto engine = makeEngine();
    auto* a = engine->createObject("A")->addComponent<Recorder>();
    auto* b = engine->createObject("B")->addComponent<Recorder>();
    engine->frame();
    journal().clear();
    a->onUpdate = [&](Recorder& r) { r.engine().destroy(&b->gameObject()); };
    // Due at once, so it would fire in this frame's timer phase, but that follows the updates, in
    // which A marks B.
    b->invoke("tick", 0);
    engine->frame();
    // B.fixedUpdate is present because fixed steps run before updates, when B is not marked yet.
    EXPECT_EQ(journal(), (Lines{"A.fixedUpdate", "B.fixedUpdate", "A.update", "A.lateUpdate",
                                "B.onDisable", "B.onDestroy"}))
        << "no update, timer or late update for B once marked";
}

TEST(Destruction, DestroyingItselfOrOthersInsideHooksIsSafe) {
    auto engine = makeEngine();
    GameObject* a = engine->createObject("A");
    GameObject* b = engine->createObject("B");
    GameObject* c = engine->createObject("C");
    auto* ra = a->addComponent<Recorder>();
    b->addComponent<Recorder>();
    auto* rc = c->addComponent<Recorder>();
    engine->frame();
    // A removes itself at once mid-update, and its onDestroy removes B at once; C's onDestroy
    // (end of frame) asks for its own removal again and makes a child under itself.
    ra->onUpdate = [&](Recorder& r) { r.engine().destroyImmediate(&r.gameObject()); };
    ra->onDestroyed = [&](Recorder& r) {
        r.engine().destroyImmediate(b);
        // Asks for A's removal again while the first is still under way; it must be ignored, or
        // A.onDestroy would be counted more than once.
        r.engine().destroyImmediate(&r.gameObject());
    };
    rc->onLateUpdate = [&](Recorder& r) { r.engine().destroy(&r.gameObject()); };
    rc->onDestroyed = [&](Recorder& r) {
        r.engine().destroyImmediate(&r.gameObject());
        // C is already being removed, so the new child must not outlive it; otherwise the object
        // list checked below would not be empty.
        r.engine().createObject("Late", &r.gameObject())->addComponent<Recorder>();
    };
    journal().clear();
    engine->frame();
    // A second frame would bring out a repeated onDestroy or an object left over from the first.
    engine->frame();
    EXPECT_EQ(count("A.onDestroy"), 1);
    EXPECT_EQ(count("B.onDestroy"), 1);
    EXPECT_EQ(count("C.onDestroy"), 1);
    EXPECT_EQ(count("B.update"), 0) << "B was removed before its turn";
    EXPECT_EQ(engine->find("Late", true), nullptr) << "made under a dying object: goes with it";
    for (auto& o : engine->objects()) EXPECT_TRUE(o == nullptr || o->alive());
    EXPECT_TRUE(engine->objects().empty());
}

TEST(Destruction, AComponentDestroyedThenItsObjectImmediatelyIsDestroyedOnce) {
    auto engine = makeEngine();
    GameObject* o = engine->createObject("O");
    auto* r = o->addComponent<Recorder>();
    // Puts the component down for removal at the end of the frame; the object then takes it away
    // at once. When the frame ends, the pending request must find nothing left to do.
    engine->destroy(r);
    engine->destroyImmediate(o);
    engine->frame();
    EXPECT_EQ(count("O.onDestroy"), 1);
}

TEST(Destruction, StalePointersToARemovedObjectCannotHangNewThingsOnIt) {
    auto engine = makeEngine();
    GameObject* gone = engine->createObject("Gone");
    GameObject* other = engine->createObject("Other");
    engine->destroyImmediate(gone);
    Ref<Recorder> late(gone->addComponent<Recorder>());  // memory lasts to the end of the frame
    // A removed object cannot become a parent, so this must leave other at the top level, where it
    // does not go when the old object is freed.
    other->transform().setParent(&gone->transform());
    EXPECT_FALSE(late);
    EXPECT_EQ(other->transform().parent(), nullptr);
    engine->runFrames(3);  // the sanitizer build checks nothing touches the freed object
    EXPECT_EQ(count("Gone.awake"), 0);
    EXPECT_TRUE(other->alive());
}

TEST(Destruction, RemovingAComponentAtTheEndOfTheFrame) {
    auto engine = makeEngine();
    GameObject* o = engine->createObject("O");
    auto* r = o->addComponent<Recorder>();
    Ref<Recorder> ref(r);
    engine->destroy(r);
    EXPECT_EQ(o->getComponent<Recorder>(), nullptr) << "a marked component is not found";
    EXPECT_TRUE(ref) << "still readable until the end of the frame";
    engine->frame();
    EXPECT_FALSE(ref);
    EXPECT_TRUE(o->components().empty());
    EXPECT_TRUE(o->alive());
}

TEST(Activation, FirstActivationWakesLaterOnesOnlyEnable) {
    auto engine = makeEngine();
    GameObject* root = engine->createObject("Root");
    GameObject* kid = engine->createObject("Kid", root);
    // Switched off before the component is added, so that the later activation is its first and
    // brings the awake.
    root->setActive(false);
    kid->addComponent<Recorder>();
    EXPECT_TRUE(journal().empty());
    EXPECT_FALSE(kid->activeInHierarchy());
    EXPECT_TRUE(kid->activeSelf());
    // On, off, on: the first gives awake and onEnable, the second onDisable, the third onEnable
    // alone, since awake comes once per component.
    root->setActive(true);
    root->setActive(false);
    root->setActive(true);
    EXPECT_EQ(journal(), (Lines{"Kid.awake", "Kid.onEnable", "Kid.onDisable", "Kid.onEnable"}));
    kid->getComponent<Recorder>()->setEnabled(false);
    EXPECT_EQ(journal().back(), "Kid.onDisable");
    // The start stays pending through this frame and runs in the next one, which finds the
    // component enabled; hence the count of 1 below.
    engine->frame();
    EXPECT_EQ(count("Kid.start"), 0) << "a disabled component does not start";
    kid->getComponent<Recorder>()->setEnabled(true);
    engine->frame();
    EXPECT_EQ(count("Kid.start"), 1);
}

TEST(Activation, StartRunsInCreationOrderWhateverTheWakeOrder) {
    auto engine = makeEngine();
    GameObject* first = engine->createObject("First");
    first->setActive(false);
    first->addComponent<Recorder>();
    // Second wakes as it is added, before First is activated, so the wake order is Second, First
    // while the creation order is First, Second. Start must go by the latter.
    engine->createObject("Second")->addComponent<Recorder>();
    first->setActive(true);
    journal().clear();
    engine->frame();
    EXPECT_EQ(journal()[0], "First.start");
    EXPECT_EQ(journal()[1], "Second.start");
}

TEST(Lookup, ByTagNameAndType) {
    auto engine = makeEngine();
    GameObject* car = engine->createObject("Car");
    car->setTag("Player");
    GameObject* wheel = engine->createObject("Wheel", car);
    wheel->addComponent<Recorder>();
    GameObject* off = engine->createObject("Off");
    off->setTag("Player");
    off->setActive(false);
    EXPECT_EQ(engine->findWithTag("Player"), car);
    EXPECT_EQ(engine->findWithTag("player"), nullptr) << "tags compare case-sensitively";
    EXPECT_EQ(engine->findObjectsWithTag("Player").size(), 1u) << "inactive objects not found";
    EXPECT_EQ(engine->find("Car/Wheel"), wheel);
    EXPECT_EQ(engine->find("Wheel"), wheel);
    EXPECT_EQ(engine->find("Off"), nullptr);
    EXPECT_EQ(engine->find("Off", true), off);
    EXPECT_EQ(engine->findObjectOfType<Recorder>(), wheel->getComponent<Recorder>());
    // Car has no Recorder of its own, so the search has to go down to the wheel. The search
    // upwards begins with the object itself, so the wheel finds its own.
    EXPECT_EQ(car->getComponentInChildren<Recorder>(), wheel->getComponent<Recorder>());
    EXPECT_EQ(wheel->getComponentInParent<Recorder>(), wheel->getComponent<Recorder>());
    // Adds by name instead of by C++ type. It works on an inactive object, and an unknown name
    // gives null, so the result must be checked before use.
    Component* added = off->addComponent("Recorder");
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->typeName(), "Recorder");
    EXPECT_EQ(engine->findObjectsOfType<Recorder>(true).size(), 2u);
    EXPECT_EQ(off->addComponent("NoSuchType"), nullptr);
}

}  // namespace
}  // namespace qv::test

namespace qv::test {
namespace {

// A second copy of a service removes its own object while it wakes (as the analytics wrapper
// does); the copy never starts and nothing is left pointing at it (the sanitizer build sees any
// read of the removed component).
TEST(Destruction, AnObjectThatRemovesItselfWhileWakingNeverStarts) {
    auto engine = makeEngine();
    GameObject* holder = engine->createObject("Holder");
    auto* waker = holder->addComponent<Recorder>();
    GameObject* later = engine->createObject("Later");
    later->setActive(false);
    // Later is inactive, so the hook is in place before awake runs. It fires inside setActive, in
    // the middle of Holder's update.
    later->addComponent<Recorder>()->onAwake = [](Recorder& r) {
        r.engine().destroyImmediate(&r.gameObject());
    };
    waker->onUpdate = [later](Recorder&) { later->setActive(true); };
    journal().clear();
    engine->frame();
    // The hook holds a plain pointer to Later, which is gone after the frame; another call would
    // reach a removed object.
    waker->onUpdate = nullptr;
    engine->runFrames(3);  // start phases that would visit the removed component
    EXPECT_EQ(count("Later.start"), 0);
    EXPECT_EQ(count("Later.onEnable"), 0) << "a removed component is not enabled";
    EXPECT_EQ(engine->find("Later", true), nullptr);
}

}  // namespace
}  // namespace qv::test
