#pragma once
// Shader sources, written in the subset shared by GLSL 330 core and GLSL ES 3.00 (the Android
// target): no version line in the source; shaderPrelude() adds it, plus precision for ES.
#include <string>
#include <vector>

namespace qv::shaders {

std::string shaderPrelude(bool gles);

// Compiles one shader stage (GL_VERTEX_SHADER or GL_FRAGMENT_SHADER) in the current context;
// 0 on failure, with the compiler's log in `error`.
unsigned compileShader(unsigned type, const std::string& source, std::string& error);
// Links a program whose stages are attached; false on failure, with the linker's log in
// `error`.
bool linkProgram(unsigned program, std::string& error);

extern const char* const kMeshVertex;
extern const char* const kMeshFragment;
extern const char* const kTerrainVertex;
extern const char* const kTerrainFragment;
extern const char* const kSkyVertex;
extern const char* const kSkyFragment;
extern const char* const kParticleVertex;
extern const char* const kParticleFragment;
extern const char* const kBlitVertex;
extern const char* const kUiVertex;
extern const char* const kUiFragment;
extern const char* const kPresentVertex;
extern const char* const kPresentFragment;

// Every program the renderer builds, for checks that compile them all.
struct ProgramSource {
    const char* name;
    const char* vertex;
    const char* fragment;
};
const std::vector<ProgramSource>& allPrograms();

}  // namespace qv::shaders
