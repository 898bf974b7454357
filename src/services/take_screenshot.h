#pragma once
// Saves a numbered screenshot ("screenshot<n>.png") each time F9 goes down, skipping every
// number where anything already stands (a file, a folder, a link), so nothing is ever
// overwritten and no link is followed out of the folder.
#include <string>

#include "platform/core/component.h"

namespace qv {

template <class T>
class ClassInfo;

class TakeScreenshot : public Behaviour {
public:
    int screenshotCount = 0;  // the number in the last file name tried

    void update() override;
    static std::string fileName(int number);
    static void describe(ClassInfo<TakeScreenshot>& c);
};

}  // namespace qv
