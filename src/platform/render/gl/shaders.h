#pragma once
// Shader sources, written in the subset shared by GLSL 330 core and GLSL ES 3.00 (the Android
// target): no version line in the source; shaderPrelude() adds it, plus precision for ES.
#include <string>

namespace qv::shaders {

std::string shaderPrelude(bool gles);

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

}  // namespace qv::shaders
