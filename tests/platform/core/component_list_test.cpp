// The lists that systems keep of their components (fed by onComponentAdded/onComponentRemoved):
// a walk gives what Engine::findObjectsOfType gives, in its order, through every way a component
// comes and goes; a walk whose visits create or remove components is not thrown off; a system
// added late hears of the components already there.
#include "platform/core/component_list.h"

#include <gtest/gtest.h>

#include <functional>

#include "support/recorder.h"

namespace qv::test {
namespace {

class LoudRecorder : public Recorder {};
// Not a Recorder, so add() must turn it down and the counts of listed components must not move.
class Bystander : public Component {};

class Lister : public EngineSystem {
public:
    ComponentList<Recorder> recorders;
    int added = 0, removed = 0;
    // Components of other types come through here too; add() tells whether the list took this one,
    // so the count covers Recorders only.
    void onComponentAdded(Component& c) override { added += recorders.add(c) ? 1 : 0; }
    void onComponentRemoved(Component& c) override {
        recorders.remove(c);
        ++removed;
    }
};

std::vector<std::string> names(const std::vector<Recorder*>& rs) {
    std::vector<std::string> out;
    for (Recorder* r : rs) out.push_back(r->who());
    return out;
}

TEST(ComponentList, WalksAsFindObjectsOfTypeDoesThroughEveryChange) {
    auto engine = makeEngine();
    auto* lister = engine->addSystem(std::make_unique<Lister>());
    // The steps share these pointers by reference and each starts from what the one before left,
    // so their order matters: a2 must exist before it is destroyed, P before it is activated.
    GameObject *a = nullptr, *b = nullptr, *c = nullptr, *parent = nullptr, *kid = nullptr;
    Recorder* late = nullptr;
    // Labels tell apart recorders on the same object, such as a1 and a2 on A; who() gives the
    // label in the walks below.
    auto rec = [](GameObject* o, const char* label) {
        Recorder* r = o->addComponent<Recorder>();
        r->label = label;
        return r;
    };
    struct Step {
        const char* what;
        std::function<void()> change;
        std::vector<std::string> active;  // what a walk visits afterwards
        std::size_t withInactive;         // how many a walk that includes inactive ones visits
    };
    const Step steps[] = {
        {"three objects",
         [&] {
             a = engine->createObject("A");
             b = engine->createObject("B");
             c = engine->createObject("C");
             rec(a, "a1");
             rec(b, "b1");
             c->addComponent<Bystander>();
             rec(c, "c1");
         },
         {"a1", "b1", "c1"},
         3},
        {"a later component on the first object walks with that object",
         [&] { late = rec(a, "a2"); },
         {"a1", "a2", "b1", "c1"},
         4},
        {"a subclass is listed as its base",
         [&] { b->addComponent<LoudRecorder>()->label = "b2"; },
         {"a1", "a2", "b1", "b2", "c1"},
         5},
        {"under an inactive parent: listed, not visited",
         [&] {
             // P is switched off before K exists, so k1 is added while inactive. The list must
             // take it anyway: the full count rises from 5 to 6 while the plain walk stays at
             // five.
             parent = engine->createObject("P");
             parent->setActive(false);
             kid = engine->createObject("K", parent);
             rec(kid, "k1");
         },
         {"a1", "a2", "b1", "b2", "c1"},
         6},
        {"the parent activated",
         [&] { parent->setActive(true); },
         {"a1", "a2", "b1", "b2", "c1", "k1"},
         6},
        {"an object deactivated", [&] { a->setActive(false); }, {"b1", "b2", "c1", "k1"}, 6},
        {"reactivated", [&] { a->setActive(true); }, {"a1", "a2", "b1", "b2", "c1", "k1"}, 6},
        {"destroy(): skipped at once", [&] { engine->destroy(b); }, {"a1", "a2", "c1", "k1"}, 4},
        {"removed at the end of the frame", [&] { engine->frame(); }, {"a1", "a2", "c1", "k1"}, 4},
        {"a component destroyed", [&] { engine->destroy(late); }, {"a1", "c1", "k1"}, 3},
        {"reparented under an inactive object",
         [&] {
             // Lets the pending removal of a2 finish first. Then c1 drops out of the plain walk
             // because its new parent is inactive, yet the full one still counts a1, c1 and k1.
             engine->frame();
             parent->setActive(false);
             c->transform().setParent(&parent->transform());
         },
         {"a1"},
         3},
        {"destroyImmediate of a parent takes its children",
         [&] { engine->destroyImmediate(parent); },
         {"a1"},
         1},
    };
    for (const Step& s : steps) {
        s.change();
        EXPECT_EQ(names(lister->recorders.collect()), s.active) << s.what;
        EXPECT_EQ(names(lister->recorders.collect()), names(engine->findObjectsOfType<Recorder>()))
            << s.what;
        EXPECT_EQ(lister->recorders.collect(true).size(), s.withInactive) << s.what;
        EXPECT_EQ(names(lister->recorders.collect(true)),
                  names(engine->findObjectsOfType<Recorder>(true)))
            << s.what;
        // The first entry must be an active one, as in the walk: with A deactivated it is b1, not
        // a1.
        Recorder* first = lister->recorders.first();
        EXPECT_EQ(first ? first->who() : "", s.active.empty() ? "" : s.active.front()) << s.what;
    }
    // Six Recorders were made in all: a1, b1, c1, a2, b2 and k1. Activating, deactivating or
    // reparenting must not add one again.
    EXPECT_EQ(lister->added, 6);
}

TEST(ComponentList, AWalkWhoseVisitsAddAndRemoveIsNotThrownOff) {
    auto engine = makeEngine();
    auto* lister = engine->addSystem(std::make_unique<Lister>());
    for (const char* n : {"A", "B", "C", "D"}) engine->createObject(n)->addComponent<Recorder>();
    std::vector<std::string> visited;
    // Traced: A is visited and removes B, C is visited and marks D, D is passed over though it
    // exists until the end of the frame, and E waits for the next walk.
    lister->recorders.forEach([&](Recorder& r) {
        visited.push_back(r.who());
        if (r.who() == "A") {
            engine->destroyImmediate(engine->find("B"));          // not visited from now on
            engine->createObject("E")->addComponent<Recorder>();  // listed after the walk
            // A walk inside the walk sees the same: B gone, E not yet.
            std::vector<std::string> inner;
            lister->recorders.forEach([&](Recorder& q) { inner.push_back(q.who()); });
            EXPECT_EQ(inner, (std::vector<std::string>{"A", "C", "D"}));
        }
        if (r.who() == "C") engine->destroy(&engine->find("D")->transform().gameObject());
    });
    EXPECT_EQ(visited, (std::vector<std::string>{"A", "C"})) << "D was marked during the walk";
    EXPECT_EQ(names(lister->recorders.collect()), (std::vector<std::string>{"A", "C", "E"}));
    engine->frame();
    EXPECT_EQ(names(lister->recorders.collect()), (std::vector<std::string>{"A", "C", "E"}));
    EXPECT_EQ(names(lister->recorders.collect()), names(engine->findObjectsOfType<Recorder>()));
    // Five were added and B and D are gone, which leaves 3. A walk would not show an empty slot,
    // so the size is checked by itself.
    EXPECT_EQ(lister->recorders.size(), 3u) << "the removed ones are gone, not left as holes";
}

TEST(ComponentList, ASystemAddedLateHearsOfTheComponentsAlreadyThere) {
    auto engine = makeEngine();
    GameObject* a = engine->createObject("A");
    a->addComponent<Recorder>();
    GameObject* hidden = engine->createObject("Hidden");
    hidden->setActive(false);
    hidden->addComponent<Recorder>();
    engine->createObject("B")->addComponent<Recorder>();
    // Added last but expected right after A: the order goes by object, not by the time a component
    // was added.
    a->addComponent<Recorder>()->label = "A2";
    engine->frame();
    // The system was not there when the components were made, so its list can only be filled by
    // what the engine tells it on joining. That includes the inactive one: A, A2, B and Hidden
    // make four.
    auto* lister = engine->addSystem(std::make_unique<Lister>());
    EXPECT_EQ(names(lister->recorders.collect()), (std::vector<std::string>{"A", "A2", "B"}));
    EXPECT_EQ(lister->recorders.collect(true).size(), 4u);
    engine->destroyImmediate(a);
    EXPECT_EQ(names(lister->recorders.collect()), (std::vector<std::string>{"B"}));
}

}  // namespace
}  // namespace qv::test
