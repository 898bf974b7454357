#pragma once
// Compiles and links every shader of the renderer as GLSL ES 3.00 (the Android target) in an
// OpenGL ES 3 context of its own, so a desktop-only construct is caught on the desktop.
#include <string>

namespace qv {

// False with the failing shader's log; `skipped` is set when no ES context can be made here.
bool compileShadersAsGles(std::string& error, bool& skipped);

}  // namespace qv
