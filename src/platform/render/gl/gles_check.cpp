/*
 * Builds each entry of shaders::allPrograms() in a temporary OpenGL ES 3 context on a surfaceless
 * EGL display, stopping at the first stage or link that fails. `skipped` is cleared only once that
 * context is current, so false with `skipped` set means that nothing was compiled, not that a
 * shader is bad.
 */
#include "platform/render/gl/gles_check.h"

#include <epoxy/egl.h>
#include <epoxy/gl.h>
#include <fmt/format.h>

#include "platform/render/gl/shaders.h"

namespace qv {

namespace {

bool compileAndLink(const char* vs, const char* fs, const char* what, std::string& error) {
    const std::string pre = shaders::shaderPrelude(true);
    GLuint prog = glCreateProgram();
    for (auto [type, src] : {std::pair{GL_VERTEX_SHADER, vs}, std::pair{GL_FRAGMENT_SHADER, fs}}) {
        std::string log;
        const GLuint s = shaders::compileShader(type, pre + src, log);
        if (!s) {
            error = fmt::format("{} {} shader as GLSL ES: {}", what,
                                type == GL_VERTEX_SHADER ? "vertex" : "fragment", log);
            glDeleteProgram(prog);
            return false;
        }
        glAttachShader(prog, s);
        // The attached shader is only flagged here; GL frees it together with the program, so no
        // later path has to delete it.
        glDeleteShader(s);
    }
    std::string log;
    const bool linked = shaders::linkProgram(prog, log);
    if (!linked) error = fmt::format("{} program as GLSL ES: {}", what, log);
    glDeleteProgram(prog);
    return linked;
}

}  // namespace

bool compileShadersAsGles(std::string& error, bool& skipped) {
    skipped = true;
    if (!epoxy_has_egl()) return error = "no EGL", false;
    EGLDisplay d =
        eglGetPlatformDisplayEXT(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    EGLint major = 0, minor = 0;
    if (d == EGL_NO_DISPLAY || !eglInitialize(d, &major, &minor))
        return error = "no surfaceless EGL display", false;
    EGLContext previous = eglGetCurrentContext();
    EGLDisplay previousDisplay = eglGetCurrentDisplay();
    EGLenum previousApi = eglQueryAPI();
    // The bound API is per-thread state that decides which kind of context eglCreateContext makes,
    // hence the save above and the restore on both ways out.
    eglBindAPI(EGL_OPENGL_ES_API);
    const EGLint attrs[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 0, EGL_NONE};
    EGLContext c = eglCreateContext(d, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, attrs);
    if (c == EGL_NO_CONTEXT || !eglMakeCurrent(d, EGL_NO_SURFACE, EGL_NO_SURFACE, c)) {
        eglBindAPI(previousApi);
        return error = "no OpenGL ES 3 context", false;
    }
    skipped = false;
    bool ok = true;
    for (const shaders::ProgramSource& p : shaders::allPrograms())
        if (!compileAndLink(p.vertex, p.fragment, p.name, error)) {
            ok = false;
            break;
        }
    // Released before it is destroyed, because EGL keeps a context alive for as long as it is
    // current.
    eglMakeCurrent(d, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    eglDestroyContext(d, c);
    eglBindAPI(previousApi);
    if (previous != EGL_NO_CONTEXT)
        eglMakeCurrent(previousDisplay, EGL_NO_SURFACE, EGL_NO_SURFACE, previous);
    return ok;
}

}  // namespace qv
