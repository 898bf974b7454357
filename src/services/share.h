#pragma once
// Hands the game's title and store address to the platform's share mechanism as a plain-text
// send intent, through the Android bridge.
#include <string>

#include "platform/core/component.h"

namespace qv {

template <class T>
class ClassInfo;

class Share : public Behaviour {
public:
    // Fixed in the build.
    std::string subject;
    std::string body;

    Share();
    void shareText();

    static void describe(ClassInfo<Share>& c);
};

}  // namespace qv
