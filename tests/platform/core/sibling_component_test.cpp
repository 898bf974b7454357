// SiblingComponent keeps what getComponent finds on a component's own object until the object's
// components change: after every kind of change it must find what getComponent finds.
#include <gtest/gtest.h>

#include <functional>

#include "support/recorder.h"

namespace qv::test {
namespace {

// Puts one object through a chain of component changes and asks the kept lookup for a Recorder
// after each. Asker holds that lookup and passes itself to get(), so the search concerns its own
// object. The steps build on one another and must run in the order given.
class Asker : public Component {
public:
    SiblingComponent<Recorder> recorder;
};
class LoudRecorder : public Recorder {};

TEST(SiblingComponent, FindsWhatGetComponentFindsAfterEveryChange) {
    auto engine = makeEngine();
    GameObject* o = engine->createObject("O");
    auto* asker = o->addComponent<Asker>();
    Recorder *first = nullptr, *second = nullptr;
    struct Step {
        const char* what;
        std::function<void()> change;
        // A function and not a value, because first and second are still null when the table is
        // built.
        std::function<Recorder*()> expected;
    };
    const Step steps[] = {
        {"none yet", [] {}, [] { return nullptr; }},
        {"one added", [&] { first = o->addComponent<Recorder>(); }, [&] { return first; }},
        {"a second added: the first still wins", [&] { second = o->addComponent<LoudRecorder>(); },
         [&] { return first; }},
        {"the first marked for destruction", [&] { engine->destroy(first); },
         [&] { return second; }},
        {"the first removed at the end of the frame", [&] { engine->frame(); },
         [&] { return second; }},
        {"the object marked for destruction", [&] { engine->destroy(o); }, [] { return nullptr; }},
    };
    for (const Step& s : steps) {
        s.change();
        // Checked against the worked-out answer and then against getComponent, so a mistake shared
        // by both lookups would still show.
        EXPECT_EQ(asker->recorder.get(*asker), s.expected()) << s.what;
        EXPECT_EQ(asker->recorder.get(*asker), o->getComponent<Recorder>()) << s.what;
    }
}

}  // namespace
}  // namespace qv::test
