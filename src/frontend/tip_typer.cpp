/*
 * Reveals a fixed tip word by word. awake() fills the word list that the routine launched by
 * start() walks through, so it has to run first.
 */
#include "frontend/tip_typer.h"

#include <cctype>

#include "platform/core/reflection.h"

namespace qv {

const char* const TipTyper::kTip =
    "Drifting is caused when the rear slip angle is greater than the front slip angle, it is "
    "often very thrilling. Drifting can be fun when acted upon in a safe manner, and at a safe "
    "location";

void TipTyper::describe(ClassInfo<TipTyper>& c) {
    // The scene validator checks these are set: the component does not work without them.
    c.require({"InfoText"});
    c.field("InfoText", &TipTyper::InfoText).field("instructionpanel", &TipTyper::instructionpanel);
}

std::vector<std::string> splitAtSpaces(const std::string& s) {
    // Starting with one empty word keeps out.back() valid from the first character; an empty
    // string therefore gives one empty word, not zero.
    std::vector<std::string> out(1);
    for (char ch : s) {
        if (ch == ' ')
            out.emplace_back();
        else
            out.back() += ch;
    }
    return out;
}

std::string upperCase(std::string s) {
    // toupper is undefined for negative values, hence the cast to unsigned char.
    for (char& ch : s) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    return s;
}

void TipTyper::awake() {
    INFO = kTip;
    Information = splitAtSpaces(INFO);
}

void TipTyper::start() {
    startRoutine(TypingInformation());
}

// The 36 words of kTip take 36 x 0.3 = 10.8 s, so the panel goes about 5 + 10.8 + 2 = 17.8 s after
// the start.
Routine TipTyper::TypingInformation() {
    co_await wait(5.0);
    if (Text* t = InfoText.get()) t->gameObject().setActive(true);
    for (std::size_t i = 0; i < Information.size(); ++i) {
        // Appends to what the field already holds, so text set in the scene stays in front.
        if (Text* t = InfoText.get()) t->setText(t->text + upperCase(Information[i]) + "  ");
        co_await wait(0.3);
    }
    co_await wait(2.0);
    if (GameObject* p = instructionpanel.get()) p->setActive(false);
}

}  // namespace qv
