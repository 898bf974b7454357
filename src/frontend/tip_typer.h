// TipTyper — scene type "text1".
// Types a driving tip into a text field word by word (in capitals, two spaces after each word),
// then hides the tip's panel.
#pragma once
#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/game_object.h"
#include "platform/ui/graphic.h"

namespace qv {

template <class T>
class ClassInfo;

class TipTyper : public Behaviour {
public:
    Ref<Text> InfoText;
    Ref<GameObject> instructionpanel;

    static const char* const kTip;

    void awake() override;
    void start() override;
    Routine TypingInformation();

    const std::vector<std::string>& words() const { return Information; }
    static void describe(ClassInfo<TipTyper>& c);

private:
    std::string INFO;
    std::vector<std::string> Information;
};

// Splits at every single space: punctuation stays with its word, and two spaces in a row give
// an empty word between them.
std::vector<std::string> splitAtSpaces(const std::string& s);
std::string upperCase(std::string s);

}  // namespace qv
