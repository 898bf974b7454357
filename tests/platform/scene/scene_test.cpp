// Scenes: loading objects with fields, references and prefabs; the switch in the next frame;
// objects kept across loads; held background loads; bad files that name what is wrong.
#include <gtest/gtest.h>

#include "platform/core/log.h"
#include "platform/core/statics.h"
#include "platform/scene/scene_manager.h"
#include "support/recorder.h"

namespace qv::test {
namespace {

using Lines = std::vector<std::string>;
// Runs real scene files through an engine and checks what happened in three places: the journal of
// lines that the Recorder and Singleton components write, the captured log, and the object tree.
// The journal is shared, so tests clear it just before a step whose exact lines they compare.
// loadNow has its scene in place on return, while load and reload take effect in the next frame,
// so those calls are followed by frame or runFrames before the result is read. Parse errors are
// also checked directly, without loading the scene into an engine.
const std::string kAssets = std::string(QV_TEST_FIXTURES) + "/assets";

// The sink is added to the shared log after the engine is made, so messages from makeEngine itself
// aren't captured. TearDown takes it out again, or it would go on collecting in later tests. count
// matches whole journal lines, not parts of them.
class SceneTest : public ::testing::Test {
protected:
    void SetUp() override {
        Assets::setRoot(kAssets);
        engine = makeEngine();
        log::addSink(sink);
    }
    void TearDown() override { log::removeSink(sink); }
    int count(const std::string& line) const {
        return static_cast<int>(std::count(journal().begin(), journal().end(), line));
    }
    std::unique_ptr<Engine> engine;
    std::shared_ptr<CaptureSink> sink = std::make_shared<CaptureSink>();
};

TEST_F(SceneTest, LoadsObjectsTransformsFieldsAndReferences) {
    ASSERT_TRUE(engine->scenes().loadNow("alpha"));
    EXPECT_EQ(engine->scenes().activeSceneName(), "alpha");
    EXPECT_EQ(engine->scenes().activeSceneIndex(), 0);
    // Woken in file order; the inactive object sleeps, the disabled component gets no onEnable.
    EXPECT_EQ(journal(), (Lines{"Root.awake", "Root.onEnable", "Child.awake", "Child.onEnable",
                                "Off.awake", "Keeper.awake", "Keeper.onEnable"}));
    GameObject* root = engine->find("Root");
    GameObject* child = engine->find("Root/Child");
    ASSERT_TRUE(root && child);
    EXPECT_EQ(root->tag(), "Player");
    EXPECT_EQ(root->getComponent<Recorder>()->hits, 2);
    EXPECT_NEAR(child->transform().position().x, 2.0f, 1e-5f) << "local (0,0,1) under yaw 90";
    auto* c = child->getComponent<Recorder>();
    EXPECT_EQ(c->other.get(), root);
    // Drops the wake-up lines, so the comparison below sees only what the handler call writes.
    journal().clear();
    EXPECT_TRUE(c->handler());
    EXPECT_EQ(journal(), (Lines{"Root.tick"}));
    // The second argument lets find return an inactive object. Off is found without it, because
    // there only the component is disabled, not the object.
    EXPECT_FALSE(engine->find("Hidden", true)->activeSelf());
    EXPECT_FALSE(engine->find("Off")->getComponent<Recorder>()->enabled());
}

TEST_F(SceneTest, ALoadSwitchesInTheNextFrameAndKeptObjectsSurvive) {
    ASSERT_TRUE(engine->scenes().loadNow("alpha"));
    GameObject* keeper = engine->find("Keeper");
    engine->keepAcrossLoads(keeper);
    // A Ref turns false once its object is destroyed, so it can be tested after the switch, where
    // a raw pointer would dangle.
    Ref<GameObject> root(engine->find("Root"));
    // Lets alpha's start phase pass now, so its start lines don't mix with those of the switch
    // frame.
    engine->frame();
    keeper->getComponent<Recorder>()->invoke("tick", 0.5);
    EXPECT_TRUE(engine->scenes().load("beta"));
    EXPECT_EQ(engine->scenes().activeSceneName(), "alpha") << "not before the next frame";
    EXPECT_TRUE(root);
    journal().clear();
    engine->frame();
    EXPECT_EQ(engine->scenes().activeSceneName(), "beta");
    EXPECT_FALSE(root);
    // The old scene goes, the new one wakes, and only then does the frame's start phase run.
    // A subtree goes as one: onDisable throughout, then onDestroy; an object that never woke
    // (Hidden) gets neither.
    const Lines expected = {"Root.onDisable",    "Child.onDisable", "Root.onDestroy",
                            "Child.onDestroy",   "Off.onDestroy",   "BetaRoot.awake",
                            "BetaRoot.onEnable", "BetaRoot.start"};
    // Compares just the first eight lines; whatever the frame writes after BetaRoot.start is left
    // out.
    Lines firstPart(journal().begin(), journal().begin() + expected.size());
    EXPECT_EQ(firstPart, expected);
    EXPECT_EQ(count("Keeper.onDisable"), 0);
    EXPECT_EQ(engine->find("Keeper"), keeper);
    EXPECT_EQ(keeper->sceneId(), GameObject::kKeptScene);
    // Together with the switch frame this makes 31 frames since the invoke, enough for its 0.5
    // seconds at about 60 frames a second.
    engine->runFrames(30);
    EXPECT_EQ(count("Keeper.tick"), 1) << "a kept object's invocation survives the load";

    EXPECT_TRUE(engine->scenes().reload(engine->scenes().activeSceneIndex()));
    Ref<GameObject> beta(engine->find("BetaRoot"));
    engine->frame();
    EXPECT_FALSE(beta) << "reload builds the scene afresh";
    EXPECT_NE(engine->find("BetaRoot"), nullptr);
    // The three are loadNow of alpha, load of beta and the reload.
    EXPECT_EQ(engine->scenes().loadCount(), 3);
}

TEST_F(SceneTest, AnUnknownSceneLogsAndChangesNothing) {
    ASSERT_TRUE(engine->scenes().loadNow("alpha"));
    EXPECT_FALSE(engine->scenes().load("nowhere"));
    EXPECT_FALSE(engine->scenes().reload(99));
    // Even for an unknown scene an operation comes back, already failed, so the caller can ask it
    // without a null check.
    auto op = engine->scenes().loadInBackground("nowhere");
    EXPECT_TRUE(op->failed());
    // Runs frames because a switch wrongly left pending would show only there.
    engine->runFrames(2);
    EXPECT_EQ(engine->scenes().activeSceneName(), "alpha");
    EXPECT_NE(engine->find("Root"), nullptr);
    EXPECT_TRUE(
        sink->contains("Scene 'nowhere' couldn't be loaded because it is not in the build list"));
    EXPECT_TRUE(sink->contains("Scene with build index 99 couldn't be loaded"));
}

struct HeldLoadCase {
    const char* name;
    double simulatedSeconds;  // unscaled
    double timeScale;
    int releaseAfterFrame;  // -1: never released
    long activationFrame;   // -1: never
};

TEST_F(SceneTest, AHeldBackgroundLoadActivatesAtReleaseOrAtItsEnd) {
    const HeldLoadCase cases[] = {
        {"released before the load ends", 0.5, 1.0, 10, 30},
        {"released after the load ends", 0.1, 1.0, 30, 31},
        {"released at once", 0.0, 1.0, 0, 1},
        {"load time is unscaled", 0.5, 0.0, 1, 30},
        {"never released", 0.0, 1.0, -1, -1},
    };
    for (const HeldLoadCase& k : cases) {
        Assets::setRoot(kAssets);
        // A fresh engine for each case restarts the frame count, so f and activationFrame count
        // from the same point. The new engine is built before the assignment destroys the old one.
        engine = makeEngine();
        engine->setTimeScale(k.timeScale);
        ASSERT_TRUE(engine->scenes().loadNow("alpha"));
        auto op = engine->scenes().loadInBackground("beta", k.simulatedSeconds);
        // Waits for the real parsing, so that only the simulated seconds and the release decide
        // the activation frame, not the speed of the disk or the machine.
        op->waitUntilParsed();
        if (k.releaseAfterFrame == 0) op->allowActivation();
        long activatedAt = -1;
        for (int f = 1; f <= 90; ++f) {
            engine->frame();
            // Notes only the first frame in which beta is active; -1 stays if that never happens.
            if (activatedAt < 0 && engine->scenes().activeSceneName() == "beta")
                activatedAt = engine->frameCount();
            // The release comes after frame f has run, so frame f + 1 is the first that can act on
            // it.
            if (f == k.releaseAfterFrame) op->allowActivation();
        }
        EXPECT_EQ(activatedAt, k.activationFrame) << k.name;
        EXPECT_EQ(op->activated(), k.activationFrame > 0) << k.name;
        // Holds for the case that is never released too: isDone tells that loading is over, not
        // that the scene is active. Progress then rests at 0.9.
        EXPECT_TRUE(op->isDone()) << k.name;
        if (k.activationFrame < 0) EXPECT_FLOAT_EQ(op->progress(), 0.9f) << k.name;
    }
}

TEST_F(SceneTest, PrefabsGetTheirInstanceIdsAndOverrides) {
    ASSERT_TRUE(engine->scenes().loadNow("cars")) << sink->lines().back().text;
    GameObject* car1 = engine->find("Car");
    GameObject* body1 = engine->find("Car/Body");
    GameObject* rival = engine->find("Rival");
    // Needs the search of inactive objects, since an override switches this body off.
    GameObject* rivalBody = engine->find("Rival/Body", true);
    GameObject* parkedBody = engine->find("Garage/ParkedCar/Body");
    ASSERT_TRUE(car1 && body1 && rival && rivalBody && parkedBody);
    EXPECT_EQ(car1->tag(), "Aicar");
    EXPECT_EQ(rival->tag(), "Player") << "the instance entry sets the root's tag";
    EXPECT_NEAR(car1->transform().position().x, 5.0f, 1e-6f);
    // References inside a prefab point into the same instance.
    EXPECT_EQ(car1->getComponent<Recorder>()->other.get(), body1);
    EXPECT_EQ(body1->getComponent<Recorder>()->other.get(), car1);
    EXPECT_EQ(rival->getComponent<Recorder>()->other.get(), rivalBody);
    journal().clear();
    body1->getComponent<Recorder>()->handler();
    EXPECT_EQ(journal(), (Lines{"Car.tick"}));
    // Overrides: by local id, including the root's own.
    EXPECT_FALSE(rivalBody->activeSelf());
    EXPECT_EQ(rivalBody->getComponent<Recorder>()->hits, 5);
    // The other instance's body has 5 hits and this one 1, so an override stays within its own
    // instance.
    EXPECT_EQ(body1->getComponent<Recorder>()->hits, 1);
    EXPECT_FALSE(rival->getComponent<Recorder>()->enabled());
    EXPECT_EQ(parkedBody->getComponent<Recorder>()->hits, 9) << "a prefab inside a prefab";
    // The scene reaches into instances by "instance/local" ids.
    auto* watcher = engine->find("Watcher")->getComponent<Recorder>();
    EXPECT_EQ(watcher->other.get(), rivalBody);
    EXPECT_EQ(watcher->handler.target.get(), parkedBody->getComponent<Recorder>());
}

// One broken scene file and the pieces its message must hold. Names are listed with their quotes,
// so a name that merely occurs inside another word doesn't count.
struct BadSceneCase {
    const char* scene;
    std::vector<std::string> named;  // every one must appear in the message
};

TEST_F(SceneTest, BadScenesNameTheFileTheObjectAndTheName) {
    const BadSceneCase cases[] = {
        {"bad_type", {"bad_type.json", "'Thing'", "'Nope'"}},
        {"bad_field", {"bad_field.json", "'Thing'", "'hitz'"}},
        {"bad_value", {"bad_value.json", "'Thing'", "'hits'", "an integer"}},
        {"bad_ref", {"bad_ref.json", "'Thing'", "'other'", "'ghost'"}},
        {"bad_method", {"bad_method.json", "'Thing'", "'handler'", "'fly'"}},
        {"bad_key", {"bad_key.json", "'Thing'", "'positon'"}},
        {"bad_parent", {"bad_parent.json", "'Thing'", "'nowhere'"}},
        {"bad_override", {"bad_override.json", "'MyCar'", "'body'", "'speed'"}},
        {"bad_active", {"bad_active.json", "'Thing'", "'active'"}},
        {"bad_json", {"bad_json.json", "not valid JSON"}},
        {"bad_loop", {"bad_loop.json", "'Thing'", "loop"}},
        {"bad_big", {"bad_big.json", "'Thing'", "'hits'", "a 32-bit integer"}},
    };
    for (const BadSceneCase& k : cases) {
        std::string error;
        // Parses the file directly: a bad one yields no spec and fills error instead.
        auto spec = parseSceneFile(kAssets + "/scenes/" + k.scene + ".json", k.scene, error);
        EXPECT_EQ(spec, nullptr) << k.scene;
        for (const std::string& n : k.named)
            EXPECT_NE(error.find(n), std::string::npos) << k.scene << ": " << error;
        EXPECT_EQ(error.find('\n'), std::string::npos) << "one line: " << error;
    }
}

TEST_F(SceneTest, ABadSceneKeepsTheCurrentOne) {
    ASSERT_TRUE(engine->scenes().loadNow("alpha"));
    // The number of objects before the attempts; an equal number afterwards shows that no
    // half-built scene was left behind.
    const auto objects = engine->objects().size();
    engine->scenes().load("bad_field");
    engine->frame();
    auto op = engine->scenes().loadInBackground("bad_field");
    // Released before the result is known, so it is the failure that stops the activation and not
    // the hold.
    op->allowActivation();
    op->waitUntilParsed();
    engine->frame();
    EXPECT_TRUE(op->failed());
    EXPECT_NE(op->error().find("'hitz'"), std::string::npos);
    EXPECT_EQ(engine->scenes().activeSceneName(), "alpha");
    EXPECT_EQ(engine->objects().size(), objects);
    // The plain load and the background load log the same text, one line each.
    EXPECT_EQ(sink->count(op->error()), 2) << "both attempts logged";
}

// Writes to out only if it is resumed after its wait, so an empty list shows that the routine was
// ended first. It holds plain pointers, so the engine and the list must outlive its last
// resumption.
Routine waitThenNote(Engine* e, std::vector<std::string>* out) {
    co_await wait(0.5);
    out->push_back("resumed at frame " + std::to_string(e->frameCount()));
}

TEST_F(SceneTest, AnUnloadEndsTheOldScenesRoutinesAndInvocations) {
    ASSERT_TRUE(engine->scenes().loadNow("alpha"));
    auto* root = engine->find("Root")->getComponent<Recorder>();
    std::vector<std::string> out;
    root->startRoutine(waitThenNote(engine.get(), &out));
    root->invoke("tick", 0.5);
    engine->scenes().load("beta");
    // Beta takes over in the first of these frames, and the 60 run well past the 0.5 seconds at
    // which both the routine and the invocation were due.
    engine->runFrames(60);
    EXPECT_TRUE(out.empty());
    EXPECT_EQ(count("Root.tick"), 0);
    // Nothing may stay queued either: the entries are gone, not just silent.
    EXPECT_EQ(engine->scheduler().pendingCount(), 0u);
}

// The cross-scene service pattern: the first copy to wake takes the static slot and survives
// loads; a later copy removes its own object at once from inside awake, mid-build.
class Singleton : public Behaviour {
public:
    static Singleton* instance;
    // The slot decides: empty, this copy takes it and is kept; taken, this copy destroys its own
    // object. Nothing of the component is used after destroyImmediate, because the object that
    // holds it is gone by then.
    void awake() override {
        if (instance) {
            journal().push_back("duplicate removed");
            engine().destroyImmediate(&gameObject());
            return;
        }
        instance = this;
        engine().keepAcrossLoads(&gameObject());
    }
    void onEnable() override { journal().push_back("Singleton.onEnable"); }
};
Singleton* Singleton::instance = nullptr;

TEST_F(SceneTest, AServiceKeptAcrossLoadsRemovesLaterCopiesOfItself) {
    registerType<Singleton>("Singleton");
    // Must come before makeEngine, which sets the registered slot back to null. With an old
    // pointer left in it, the first copy would take itself for a duplicate.
    StaticSlots::add(Singleton::instance, static_cast<Singleton*>(nullptr));
    engine = makeEngine();  // resets the slot
    ASSERT_TRUE(engine->scenes().loadNow("service"));
    Singleton* first = Singleton::instance;
    ASSERT_NE(first, nullptr);
    // Beta shows that the first copy outlives its own scene. The two loads of service each bring
    // one more copy, which gives the two removals counted below.
    for (const char* next : {"beta", "service", "service"}) {
        engine->scenes().load(next);
        engine->runFrames(2);
    }
    EXPECT_EQ(Singleton::instance, first);
    int services = 0;
    // Empty entries in the object list are skipped.
    for (auto& o : engine->objects())
        if (o && o->name() == "Service") ++services;
    EXPECT_EQ(services, 1);
    EXPECT_EQ(count("duplicate removed"), 2);
    // The one line comes from the first copy; had the two later ones been enabled, there would be
    // three.
    EXPECT_EQ(count("Singleton.onEnable"), 1) << "a removed copy never enables";
    EXPECT_NE(engine->find("Plain"), nullptr) << "the rest of the scene loads";
}

}  // namespace
}  // namespace qv::test
