// Every shader also builds as GLSL ES 3.00, the Android target's language: once in a real
// OpenGL ES 3 context where the driver offers one, and always with the reference compiler
// (glslangValidator), which needs no GPU, so a desktop-only construct fails every test run.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/render/gl/gles_check.h"
#include "platform/render/gl/shaders.h"

namespace qv {
namespace {

namespace fs = std::filesystem;

TEST(GlesShaders, AllShadersCompileAndLinkAsGlslEs300) {
    std::string error;
    bool skipped = false;
    const bool ok = compileShadersAsGles(error, skipped);
    if (skipped) GTEST_SKIP() << "no OpenGL ES 3 context can be made here: " << error;
    EXPECT_TRUE(ok) << error;
}

// Compiles and links one program with glslangValidator: exit status and the compiler's words.
class ReferenceCompiler : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::path(QV_BUILD_DIR) / "glslang" /
               (std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "-" +
                std::to_string(getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        if (std::system("command -v glslangValidator >/dev/null 2>&1") != 0)
            FAIL() << "glslangValidator is not installed (Debian: glslang-tools, see "
                      "scripts/install-deps.sh)";
    }
    void TearDown() override { fs::remove_all(dir_); }

    int validate(const std::string& name, const std::string& vertex, const std::string& fragment,
                 bool gles, std::string& output) {
        const fs::path vs = dir_ / (name + ".vert"), fsh = dir_ / (name + ".frag"),
                       out = dir_ / (name + ".txt");
        std::ofstream(vs) << shaders::shaderPrelude(gles) << vertex;
        std::ofstream(fsh) << shaders::shaderPrelude(gles) << fragment;
        const std::string cmd = "glslangValidator -l '" + vs.string() + "' '" + fsh.string() +
                                "' >'" + out.string() + "' 2>&1";
        const int raw = std::system(cmd.c_str());
        std::stringstream text;
        text << std::ifstream(out).rdbuf();
        output = text.str();
        return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    }

    fs::path dir_;
};

TEST_F(ReferenceCompiler, EveryProgramBuildsAsGlslEs300AndAsGlsl330) {
    ASSERT_FALSE(shaders::allPrograms().empty());
    for (const shaders::ProgramSource& p : shaders::allPrograms())
        for (bool gles : {true, false}) {
            std::string output;
            EXPECT_EQ(validate(p.name, p.vertex, p.fragment, gles, output), 0)
                << p.name << (gles ? " as GLSL ES 3.00:\n" : " as GLSL 330 core:\n") << output;
        }
}

// The check is only worth having if it refuses what an ES driver refuses.
TEST_F(ReferenceCompiler, RefusesDesktopOnlyConstructsAsGlslEs) {
    const std::string vertex =
        "layout(location = 0) in vec3 aPos;\n"
        "void main() { gl_Position = vec4(aPos, 1.0); }\n";
    struct Case {
        const char* what;
        const char* fragment;
    } cases[] = {
        {"double precision", "out vec4 c;\nvoid main() { double d = 1.0; c = vec4(float(d)); }\n"},
        {"the old fragment output", "void main() { gl_FragColor = vec4(1.0); }\n"},
        {"a rectangle sampler",
         "uniform sampler2DRect s;\nout vec4 c;\nvoid main() { c = texture(s, vec2(0.0)); }\n"},
        {"an integer to float without a cast",
         "out vec4 c;\nvoid main() { float f = 1; c = "
         "vec4(f); }\n"},
    };
    for (const Case& k : cases) {
        std::string output;
        EXPECT_NE(validate("bad", vertex, k.fragment, true, output), 0)
            << k.what << " passed as GLSL ES:\n"
            << output;
    }
}

}  // namespace
}  // namespace qv
