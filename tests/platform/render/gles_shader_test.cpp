// Every shader also builds as GLSL ES 3.00, the Android target's language.
#include <gtest/gtest.h>

#include "platform/render/gl/gles_check.h"

namespace qv {
namespace {

TEST(GlesShaders, AllShadersCompileAndLinkAsGlslEs300) {
    std::string error;
    bool skipped = false;
    const bool ok = compileShadersAsGles(error, skipped);
    if (skipped) GTEST_SKIP() << "no OpenGL ES 3 context can be made here: " << error;
    EXPECT_TRUE(ok) << error;
}

}  // namespace
}  // namespace qv
