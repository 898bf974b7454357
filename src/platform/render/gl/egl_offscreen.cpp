/*
 * Makes an OpenGL 3.3 core context with no window and no EGL surface, using Mesa's surfaceless
 * platform. makeOffscreenSurface goes step by step from library to display to context, undoing the
 * earlier steps when a later one fails. On success the surface object owns the display and the
 * context.
 */
#include <epoxy/egl.h>
#include <epoxy/gl.h>
#include <fmt/format.h>

#include <string>

#include "platform/render/gl/gl_surface.h"

namespace qv {

namespace {

class EglOffscreenSurface : public GlSurface {
public:
    EglOffscreenSurface(EGLDisplay d, EGLContext c, glm::ivec2 size)
        : display_(d), context_(c), size_(size) {}
    ~EglOffscreenSurface() override {
        // The order matters: a context that is still current is only marked for destruction, so it
        // is released first, and the display goes last because the context belongs to it.
        eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        eglDestroyContext(display_, context_);
        eglTerminate(display_);
    }
    void makeCurrent() override {
        eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, context_);
    }
    glm::ivec2 drawableSize() const override { return size_; }
    bool hasWindow() const override { return false; }
    std::string describe() const override { return "offscreen EGL"; }

private:
    EGLDisplay display_;
    EGLContext context_;
    glm::ivec2 size_;
};

}  // namespace

std::shared_ptr<GlSurface> makeOffscreenSurface(glm::ivec2 size, std::string& error) {
    if (!epoxy_has_egl()) {
        error = "no EGL library (install libegl1 and libegl-mesa0)";
        return nullptr;
    }
    // Asking without a display returns the client extensions, or null where EGL can't answer that
    // question.
    const char* clientExt = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    if (!clientExt ||
        std::string(clientExt).find("EGL_MESA_platform_surfaceless") == std::string::npos) {
        error = "EGL has no surfaceless platform (Mesa's libegl-mesa0 provides one)";
        return nullptr;
    }
    EGLDisplay d =
        eglGetPlatformDisplayEXT(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    EGLint major = 0, minor = 0;
    if (d == EGL_NO_DISPLAY || !eglInitialize(d, &major, &minor)) {
        error = fmt::format("cannot open an EGL display (error 0x{:x})", eglGetError());
        return nullptr;
    }
    if (!eglBindAPI(EGL_OPENGL_API)) {
        error = "EGL cannot bind the OpenGL API";
        eglTerminate(d);
        return nullptr;
    }
    const EGLint attrs[] = {EGL_CONTEXT_MAJOR_VERSION,
                            3,
                            EGL_CONTEXT_MINOR_VERSION,
                            3,
                            EGL_CONTEXT_OPENGL_PROFILE_MASK,
                            EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                            EGL_NONE};
    // Configless: the picture goes into a framebuffer object, never into an EGL surface.
    EGLContext c = eglCreateContext(d, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, attrs);
    if (c == EGL_NO_CONTEXT) {
        // The message is built before eglTerminate, since each EGL call replaces the error code
        // that eglGetError reports.
        error =
            fmt::format("cannot make an OpenGL 3.3 core context (EGL error 0x{:x})", eglGetError());
        eglTerminate(d);
        return nullptr;
    }
    // This tests that the driver accepts a context without surfaces; it also leaves the context
    // current for the caller.
    if (!eglMakeCurrent(d, EGL_NO_SURFACE, EGL_NO_SURFACE, c)) {
        error = fmt::format("surfaceless EGL context refused (error 0x{:x})", eglGetError());
        eglDestroyContext(d, c);
        eglTerminate(d);
        return nullptr;
    }
    return std::make_shared<EglOffscreenSurface>(d, c, size);
}

}  // namespace qv
