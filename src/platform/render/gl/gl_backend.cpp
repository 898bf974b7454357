#include "platform/render/gl/gl_backend.h"

#include <epoxy/gl.h>
#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <unordered_map>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/physics/terrain.h"
#include "platform/render/camera.h"
#include "platform/render/gl/shaders.h"
#include "platform/render/light.h"
#include "platform/render/mesh_index.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/particle_system.h"
#include "platform/render/sky.h"
#include "platform/render/terrain_lod.h"
#include "platform/render/ui_painter.h"

namespace qv {

// Returns the shader's name, which the caller must delete, or 0 with the driver's log in error. GL
// never gives a shader the name 0, so it can stand for failure. A log longer than the buffer is
// cut short and still null-terminated.
unsigned shaders::compileShader(unsigned type, const std::string& src, std::string& error) {
    GLuint s = glCreateShader(type);
    const char* p = src.c_str();
    glShaderSource(s, 1, &p, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[2048];
        glGetShaderInfoLog(s, sizeof log, nullptr, log);
        error = log;
        glDeleteShader(s);
        return 0;
    }
    return s;
}

// The shaders must be attached already. A program that fails to link is left for its owner to
// delete; buildProgram has stored it in p.id by then, so Impl's destructor finds it.
bool shaders::linkProgram(unsigned program, std::string& error) {
    glLinkProgram(program);
    GLint ok = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (ok) return true;
    char log[2048];
    glGetProgramInfoLog(program, sizeof log, nullptr, log);
    error = log;
    return false;
}

namespace {

// Keeps only the GL name, so that Impl's destructor can delete all the programs through Program
// pointers, whatever uniforms each one adds.
struct Program {
    GLuint id = 0;
    void use() const { glUseProgram(id); }
    GLint uniform(const char* name) const { return glGetUniformLocation(id, name); }
};

// Each program's uniform locations, looked up once when it is linked (an unused uniform is -1,
// which GL ignores, as it did when looked up per draw).
struct LightingUniforms {
    GLint sunDir = -1, sunColor = -1, skyAmbient = -1, groundAmbient = -1, fog = -1;
    void resolve(const Program& p) {
        sunDir = p.uniform("uSunDir");
        sunColor = p.uniform("uSunColor");
        skyAmbient = p.uniform("uSkyAmbient");
        groundAmbient = p.uniform("uGroundAmbient");
        fog = p.uniform("uFog");
    }
};
struct MeshProgram : Program {
    LightingUniforms light;
    GLint viewProj = -1, tex = -1, model = -1, normalMat = -1, uvTransform = -1, color = -1,
          unlit = -1;
    void resolve() {
        light.resolve(*this);
        viewProj = uniform("uViewProj");
        tex = uniform("uTex");
        model = uniform("uModel");
        normalMat = uniform("uNormalMat");
        uvTransform = uniform("uUvTransform");
        color = uniform("uColor");
        unlit = uniform("uUnlit");
    }
};
struct TerrainProgram : Program {
    LightingUniforms light;
    GLint viewProj = -1, tileSize = -1, layer[4] = {-1, -1, -1, -1}, layerMask = -1, model = -1;
    void resolve() {
        light.resolve(*this);
        viewProj = uniform("uViewProj");
        tileSize = uniform("uTileSize");
        // The names run from uLayer0 to uLayer3, and k is also the texture unit that drawTerrains
        // binds for that layer.
        for (int k = 0; k < 4; ++k) layer[k] = uniform(fmt::format("uLayer{}", k).c_str());
        layerMask = uniform("uLayerMask");
        model = uniform("uModel");
    }
};
struct SkyProgram : Program {
    GLint invViewProj = -1, zenith = -1, horizon = -1, ground = -1, sunColor = -1, toSun = -1,
          sunCos = -1, cloudCover = -1, cloudColor = -1, time = -1;
    void resolve() {
        invViewProj = uniform("uInvViewProj");
        zenith = uniform("uZenith");
        horizon = uniform("uHorizon");
        ground = uniform("uGround");
        sunColor = uniform("uSunColor");
        toSun = uniform("uToSun");
        sunCos = uniform("uSunCos");
        cloudCover = uniform("uCloudCover");
        cloudColor = uniform("uCloudColor");
        time = uniform("uTime");
    }
};
struct ParticleProgram : Program {
    GLint viewProj = -1, camPos = -1, fog = -1;
    void resolve() {
        viewProj = uniform("uViewProj");
        camPos = uniform("uCamPos");
        fog = uniform("uFog");
    }
};
struct PresentProgram : Program {
    GLint frame = -1;
    void resolve() { frame = uniform("uFrame"); }
};
struct UiProgram : Program {
    GLint screen = -1, tex = -1, radius = -1;
    void resolve() {
        screen = uniform("uScreen");
        tex = uniform("uTex");
        radius = uniform("uRadius");
    }
};

// Compiles and links one program and looks its uniforms up.
template <class P>
bool buildProgram(P& p, const char* vs, const char* fs, const char* what, std::string& error) {
    // The same sources serve an OpenGL ES 3 context (Android): only the version line differs.
    const std::string pre = shaders::shaderPrelude(!epoxy_is_desktop_gl());
    std::string err;
    GLuint v = shaders::compileShader(GL_VERTEX_SHADER, pre + vs, err);
    GLuint f = v ? shaders::compileShader(GL_FRAGMENT_SHADER, pre + fs, err) : 0;
    if (!v || !f) {
        error = fmt::format("{} shader: {}", what, err);
        return false;
    }
    p.id = glCreateProgram();
    glAttachShader(p.id, v);
    glAttachShader(p.id, f);
    const bool linked = shaders::linkProgram(p.id, err);
    glDeleteShader(v);
    glDeleteShader(f);
    if (!linked) {
        error = fmt::format("{} program: {}", what, err);
        return false;
    }
    p.resolve();
    return true;
}

// Vertex attributes by location: position, normal, UV (or layer weights), colour.
constexpr GLuint kColorAttribute = 3;
constexpr int kVertexAttributes = 4;

struct GpuBuffer {
    GLuint vao = 0, vbo = 0, ebo = 0;
    GLsizei count = 0;     // vertices drawn (indices when there is an index buffer)
    GLenum indexType = 0;  // GL_UNSIGNED_SHORT or GL_UNSIGNED_INT; 0 without indices
    void release() {
        if (ebo) glDeleteBuffers(1, &ebo);
        if (vbo) glDeleteBuffers(1, &vbo);
        if (vao) glDeleteVertexArrays(1, &vao);
        vao = vbo = ebo = 0;
        count = 0;
        indexType = 0;
    }
    void draw() const { draw(count); }
    // The first n vertices (indices) only.
    void draw(GLsizei n) const {
        if (indexType)
            glDrawElements(GL_TRIANGLES, n, indexType, nullptr);
        else
            glDrawArrays(GL_TRIANGLES, 0, n);
    }
};

// One mesh renderer as this frame draws it, worked out once for every camera.
struct MeshDraw {
    const GpuBuffer* buf;
    // Less detail far off (see MeshFilter::lods): from lodFrom[k] on, the first lodCount[k]
    // vertices (indices) of lodBuf[k].
    float lodFrom[MeshFilter::kMaxLods];
    const GpuBuffer* lodBuf[MeshFilter::kMaxLods];
    GLsizei lodCount[MeshFilter::kMaxLods];
    int lods;
    GLuint tex;
    glm::mat4 model;
    glm::mat3 normalMat;
    glm::vec4 uv, color;
    glm::vec3 centre;
    float radius;
    float unlit;
    bool seeThrough;
    bool plain;  // no texture: drawn by the plain program
};

// The six clip planes in world space, read off the view-projection matrix. A point is inside when
// -w <= x <= w, and likewise for y and z. The left plane is w + x >= 0, the matrix's fourth row
// plus its first; the transpose turns GLM's columns into those rows.
struct Frustum {
    glm::vec4 planes[6];
    explicit Frustum(const glm::mat4& m) {
        const glm::mat4 t = glm::transpose(m);
        planes[0] = t[3] + t[0];
        planes[1] = t[3] - t[0];
        planes[2] = t[3] + t[1];
        planes[3] = t[3] - t[1];
        planes[4] = t[3] + t[2];
        planes[5] = t[3] - t[2];
        // With normals of length 1, the dot product in sphereVisible is a distance in world units
        // and can be compared with a radius.
        for (auto& p : planes) p /= glm::length(glm::vec3(p));
    }
    // Rejects a sphere only when it lies wholly behind one plane: a centre 5 units behind with
    // radius 3 gives -5 < -3 and is dropped, while radius 6 is kept. Near a corner of the frustum
    // a sphere outside may still pass, which costs a draw but loses nothing visible.
    bool sphereVisible(glm::vec3 c, float r) const {
        for (const auto& p : planes)
            if (glm::dot(glm::vec3(p), c) + p.w < -r) return false;
        return true;
    }
};

// The light values of one camera, worked out by sceneLight and handed to the mesh, terrain, sky
// and particle passes, so that they agree on sun and fog.
struct SceneLight {
    glm::vec3 toSun;
    glm::vec3 sunColor;
    glm::vec3 skyAmbient, groundAmbient;
    glm::vec4 fog;
};

// flushUi uploads this struct as it lies in memory, so the order and float counts of its members
// (2, 2, 4, 4, 2, together 56 bytes) must match the layout listed there.
struct UiVertex {
    glm::vec2 pos, uv;
    glm::vec4 color, rect;
    glm::vec2 local;  // unturned position, for the rounded-corner shape
};

}  // namespace

struct GlRenderBackend::Impl : UiPainter {
    std::shared_ptr<GlSurface> surface;
    glm::ivec2 fboSize{0};
    GLuint fbo = 0, colorTex = 0, depthRb = 0;
    MeshProgram mesh, plainMesh;  // with a texture, and without (see kPlainMeshVertex)
    TerrainProgram terrain;
    SkyProgram sky;
    ParticleProgram particle;
    UiProgram ui;
    PresentProgram presentProgram;
    GLuint emptyVao = 0, white = 0;
    GpuBuffer particles, uiBuf;
    struct MeshEntry {
        std::weak_ptr<Mesh> mesh;
        unsigned version = 0;
        GpuBuffer buf;
    };
    std::unordered_map<std::uint64_t, MeshEntry> meshes;
    struct TexEntry {
        std::weak_ptr<Texture> tex;
        GLuint id = 0;
    };
    std::unordered_map<std::uint64_t, TexEntry> textures;
    struct AtlasEntry {
        std::uint64_t serial = 0;
        GLuint id = 0;
    };
    std::unordered_map<const void*, AtlasEntry> atlases;
    struct TerrainEntry {
        Ref<Terrain> terrain;
        TerrainLod lod;
        std::vector<std::vector<GpuBuffer>> buffers;  // [patch][level]
    };
    std::unordered_map<const Terrain*, TerrainEntry> terrains;
    // A small view's picture of its own (see drawCamera): redrawn every other frame and laid
    // over the frame in the others.
    struct ViewEntry {
        Ref<Camera> camera;
        GLuint fbo = 0, color = 0, depth = 0;
        glm::ivec2 size{0};
        long drawn = -1, shown = -1;  // frames it was last drawn into and shown in
        void release() {
            if (fbo) glDeleteFramebuffers(1, &fbo);
            if (color) glDeleteTextures(1, &color);
            if (depth) glDeleteRenderbuffers(1, &depth);
            fbo = color = depth = 0;
            size = glm::ivec2(0);
            drawn = -1;
        }
    };
    std::unordered_map<const Camera*, ViewEntry> views;
    long frameNumber = 0;  // frames drawn, for the small views' turns
    FrameStats* stats = nullptr;
    const RenderScene* scene = nullptr;  // while a frame is drawn
    std::vector<MeshDraw> meshDraws;     // this frame's, kept to reuse their storage
    struct VisibleDraw {
        float key;  // nearest first (furthest first for the see-through pass)
        const MeshDraw* draw;
        const GpuBuffer* buf;  // the mesh's, or a stand-in's far off
        GLsizei count;         // of its vertices (indices), fewer far off
    };
    std::vector<VisibleDraw> visibleDraws;  // one camera's
    std::vector<Camera*> frameCameras;
    std::vector<UiVertex> uiVerts;
    struct UiBatch {
        GLuint tex;
        float radius;
        GLsizei first, count;
    };
    std::vector<UiBatch> uiBatches;
    std::string renderer;

    ~Impl() override {
        surface->makeCurrent();
        for (auto& [k, m] : meshes) m.buf.release();
        for (auto& [k, t] : textures) glDeleteTextures(1, &t.id);
        for (auto& [k, a] : atlases) glDeleteTextures(1, &a.id);
        for (auto& [k, t] : terrains)
            for (auto& p : t.buffers)
                for (auto& b : p) b.release();
        for (auto& [k, v] : views) v.release();
        particles.release();
        uiBuf.release();
        for (Program* p : std::initializer_list<Program*>{&mesh, &plainMesh, &terrain, &sky,
                                                          &particle, &ui, &presentProgram})
            if (p->id) glDeleteProgram(p->id);
        if (white) glDeleteTextures(1, &white);
        if (emptyVao) glDeleteVertexArrays(1, &emptyVao);
        releaseFbo();
    }

    void releaseFbo() {
        if (fbo) glDeleteFramebuffers(1, &fbo);
        if (colorTex) glDeleteTextures(1, &colorTex);
        if (depthRb) glDeleteRenderbuffers(1, &depthRb);
        fbo = colorTex = depthRb = 0;
    }

    bool ensureFbo(glm::ivec2 size) {
        if (fbo && size == fboSize) return true;
        releaseFbo();
        fboSize = glm::max(size, glm::ivec2(1));
        glGenFramebuffers(1, &fbo);
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        // A texture, so that presenting it to the window is a draw with a shader of our own.
        glGenTextures(1, &colorTex);
        glBindTexture(GL_TEXTURE_2D, colorTex);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, fboSize.x, fboSize.y, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colorTex, 0);
        glGenRenderbuffers(1, &depthRb);
        glBindRenderbuffer(GL_RENDERBUFFER, depthRb);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, fboSize.x, fboSize.y);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depthRb);
        return glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    }

    bool init(std::string& error) {
        surface->makeCurrent();
        if (epoxy_gl_version() < 33) {
            error = fmt::format("OpenGL 3.3 is needed, the context offers {}.{}",
                                epoxy_gl_version() / 10, epoxy_gl_version() % 10);
            return false;
        }
        renderer = fmt::format("{} | {}", reinterpret_cast<const char*>(glGetString(GL_RENDERER)),
                               reinterpret_cast<const char*>(glGetString(GL_VERSION)));
        // The 3D programs wait for a scene with something 3D in it (see sceneProgramsReady).
        if (!buildProgram(ui, shaders::kUiVertex, shaders::kUiFragment, "ui", error) ||
            !buildProgram(presentProgram, shaders::kPresentVertex, shaders::kPresentFragment,
                          "present", error))
            return false;
        glGenVertexArrays(1, &emptyVao);
        // A mesh without colours of its own reads white (see Mesh::colors): the current value
        // of an attribute a vertex array leaves off is the context's, so set once.
        glVertexAttrib4f(kColorAttribute, 1, 1, 1, 1);
        const std::uint8_t px[4] = {255, 255, 255, 255};
        glGenTextures(1, &white);
        glBindTexture(GL_TEXTURE_2D, white);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, px);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        if (!ensureFbo(surface->drawableSize())) {
            error = "the framebuffer object is incomplete";
            return false;
        }
        return true;
    }

    // Meshes, terrain, sky and particles: built together the first time a frame has any of
    // them, so the first picture (a title over a plain colour) does not wait for them, nor does
    // a front-end screen of only UI hold their memory. A program that does not build is
    // reported once, and cameras then only clear.
    int scenePrograms_ = 0;  // 0 not tried, 1 built, -1 failed
    bool sceneProgramsReady() {
        if (scenePrograms_ == 0) {
            std::string error;
            const bool ok =
                buildProgram(mesh, shaders::kMeshVertex, shaders::kMeshFragment, "mesh", error) &&
                buildProgram(plainMesh, shaders::kPlainMeshVertex, shaders::kPlainMeshFragment,
                             "plain mesh", error) &&
                buildProgram(terrain, shaders::kTerrainVertex, shaders::kTerrainFragment, "terrain",
                             error) &&
                buildProgram(sky, shaders::kSkyRayVertex, shaders::kSkyFragment, "sky", error) &&
                buildProgram(particle, shaders::kParticleVertex, shaders::kParticleFragment,
                             "particle", error);
            scenePrograms_ = ok ? 1 : -1;
            if (!ok) log::errorf("the 3D scene will not be drawn: {}", error);
        }
        return scenePrograms_ > 0;
    }

    bool frameHas3d(const std::vector<Camera*>& cams) const {
        if (!meshDraws.empty() || scene->terrains.size() > 0) return true;
        if (std::any_of(cams.begin(), cams.end(),
                        [](const Camera* c) { return c->clearFlags == CameraClear::Sky; }))
            return true;
        bool particles = false;
        scene->particleSystems.forEach([&particles](const ParticleSystem& ps) {
            particles = particles || (ps.enabled() && !ps.particles().empty());
        });
        return particles;
    }
    bool draw3d_ = false;  // this frame's cameras draw the scene, not only clear

    // --- resources ---------------------------------------------------------------------

    GLuint texture(const Texture* t) {
        // A null texture, or one without mips, draws with the white pixel. Any other is uploaded
        // once per serial number, with its mip levels taken from the texture rather than generated
        // here.
        if (!t || t->mips.empty()) return white;
        auto& e = textures[t->serial()];
        if (e.id) return e.id;
        if (stats) stats->uploads++;
        glGenTextures(1, &e.id);
        glBindTexture(GL_TEXTURE_2D, e.id);
        for (std::size_t l = 0; l < t->mips.size(); ++l)
            glTexImage2D(GL_TEXTURE_2D, GLint(l), GL_RGBA8, t->mips[l].width, t->mips[l].height, 0,
                         GL_RGBA, GL_UNSIGNED_BYTE, t->mips[l].rgba.data());
        // GL expects a chain down to 1 x 1 unless told where it ends, and a shorter one would make
        // the texture incomplete.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, GLint(t->mips.size() - 1));
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
        return e.id;
    }

    static void upload(GpuBuffer& b, const void* data, std::size_t bytes, GLsizei count,
                       std::initializer_list<std::pair<int, int>> layout, int stride) {
        if (!b.vao) {
            glGenVertexArrays(1, &b.vao);
            glGenBuffers(1, &b.vbo);
        }
        glBindVertexArray(b.vao);
        glBindBuffer(GL_ARRAY_BUFFER, b.vbo);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(bytes), data, GL_DYNAMIC_DRAW);
        int loc = 0, offset = 0;
        for (auto [components, unused] : layout) {
            (void)unused;
            glEnableVertexAttribArray(loc);
            glVertexAttribPointer(loc, components, GL_FLOAT, GL_FALSE, stride,
                                  reinterpret_cast<const void*>(std::intptr_t(offset)));
            offset += components * int(sizeof(float));
            ++loc;
        }
        // A buffer sent again with fewer values per vertex (a mesh that lost its colours) reads
        // the constant default of those it no longer has.
        for (; loc < kVertexAttributes; ++loc) glDisableVertexAttribArray(loc);
        b.count = count;
    }

    // The mesh's buffers, uploaded as distinct vertices and an index buffer (see mesh_index.h);
    // again only when the mesh has changed.
    GpuBuffer* meshBuffer(const std::shared_ptr<Mesh>& m) {
        auto& e = meshes[m->serial()];
        if (!e.buf.vao || e.version != m->version()) {
            e.mesh = m;
            e.version = m->version();
            if (stats) stats->uploads++;
            const IndexedVertices iv = indexVertices(m->vertices, m->colors);
            if (iv.colors.empty()) {
                upload(e.buf, iv.vertices.data(), iv.vertices.size() * sizeof(MeshVertex),
                       GLsizei(iv.vertices.size()), {{3, 0}, {3, 0}, {2, 0}}, sizeof(MeshVertex));
            } else {
                struct Coloured {
                    MeshVertex v;
                    glm::vec4 color;
                };
                std::vector<Coloured> cv(iv.vertices.size());
                for (std::size_t i = 0; i < cv.size(); ++i) cv[i] = {iv.vertices[i], iv.colors[i]};
                upload(e.buf, cv.data(), cv.size() * sizeof(Coloured), GLsizei(cv.size()),
                       {{3, 0}, {3, 0}, {2, 0}, {4, 0}}, sizeof(Coloured));
            }
            if (!e.buf.ebo) glGenBuffers(1, &e.buf.ebo);
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, e.buf.ebo);  // kept by the bound vertex array
            if (iv.vertices.size() <= 0xffff) {
                const std::vector<std::uint16_t> small(iv.indices.begin(), iv.indices.end());
                glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(small.size() * 2), small.data(),
                             GL_STATIC_DRAW);
                e.buf.indexType = GL_UNSIGNED_SHORT;
            } else {
                glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(iv.indices.size() * 4),
                             iv.indices.data(), GL_STATIC_DRAW);
                e.buf.indexType = GL_UNSIGNED_INT;
            }
            e.buf.count = GLsizei(iv.indices.size());
            glBindVertexArray(0);
        }
        return &e.buf;
    }

    // Must run before the frame's draws are gathered, since those hold pointers to the buffers
    // released here. erase returns the next entry, so the loop steps forward by hand only when it
    // keeps one.
    void collectGarbage() {
        for (auto it = meshes.begin(); it != meshes.end();)
            if (it->second.mesh.expired()) {
                it->second.buf.release();
                it = meshes.erase(it);
            } else
                ++it;
        for (auto it = terrains.begin(); it != terrains.end();)
            if (!it->second.terrain) {
                for (auto& p : it->second.buffers)
                    for (auto& b : p) b.release();
                it = terrains.erase(it);
            } else
                ++it;
    }

    // --- one camera --------------------------------------------------------------------

    SceneLight sceneLight() const {
        const SkyMaterial& s = RenderSettings::activeSky();
        SceneLight l;
        glm::vec3 dir = s.sunDirection;
        glm::vec3 color = glm::vec3(s.sunColor) * s.sunIntensity;
        if (Light* light = scene->lights.first(); light && light->enabled()) {
            dir = light->transform().forward();
            color = glm::vec3(light->color) * light->intensity;
        }
        // dir is the way the light travels, and the shading wants the way back to the sun: light
        // falling along (0, -1, 0) gives (0, 1, 0). A zero direction can't be normalised.
        l.toSun = -glm::normalize(dir);
        l.sunColor = color * 0.75f;
        l.skyAmbient = glm::vec3(glm::mix(s.horizonColor, s.zenithColor, 0.5f)) * s.ambient * 1.2f;
        l.groundAmbient = glm::vec3(s.groundColor) * s.ambient;
        // The fog colour takes the first three components and its density the fourth, which
        // becomes 0 when fog is switched off.
        l.fog = glm::vec4(glm::vec3(s.fogColor), RenderSettings::fog() ? s.fogDensity : 0.0f);
        return l;
    }

    static void setLighting(const LightingUniforms& u, const SceneLight& l) {
        glUniform3fv(u.sunDir, 1, glm::value_ptr(l.toSun));
        glUniform3fv(u.sunColor, 1, glm::value_ptr(l.sunColor));
        glUniform3fv(u.skyAmbient, 1, glm::value_ptr(l.skyAmbient));
        glUniform3fv(u.groundAmbient, 1, glm::value_ptr(l.groundAmbient));
        glUniform4fv(u.fog, 1, glm::value_ptr(l.fog));
    }

    void drawSky(const glm::mat4& viewProj, const SceneLight& l, float time) {
        const SkyMaterial& s = RenderSettings::activeSky();
        sky.use();
        // The inverse leads from clip space back to world space, so a view direction can be found
        // for any pixel without sky geometry.
        const glm::mat4 inv = glm::inverse(viewProj);
        glUniformMatrix4fv(sky.invViewProj, 1, GL_FALSE, glm::value_ptr(inv));
        glUniform3fv(sky.zenith, 1, glm::value_ptr(glm::vec3(s.zenithColor)));
        glUniform3fv(sky.horizon, 1, glm::value_ptr(glm::vec3(s.horizonColor)));
        glUniform3fv(sky.ground, 1, glm::value_ptr(glm::vec3(s.groundColor)));
        glUniform3fv(sky.sunColor, 1, glm::value_ptr(glm::vec3(s.sunColor)));
        // The direction comes from the scene light rather than from the sky material, so the sun
        // in the sky agrees with the shading when a Light component overrides it.
        glUniform3fv(sky.toSun, 1, glm::value_ptr(l.toSun));
        // sunSize is an angle in degrees, sent as its cosine so that it can be compared with a dot
        // product: 2 degrees becomes about 0.9994.
        glUniform1f(sky.sunCos, std::cos(glm::radians(s.sunSize)));
        glUniform1f(sky.cloudCover, std::clamp(s.cloudCover, 0.0f, 1.0f));
        glUniform3fv(sky.cloudColor, 1, glm::value_ptr(glm::vec3(s.cloudColor)));
        glUniform1f(sky.time, time);
        // Depth writing and culling are off for the sky alone; both are restored below because the
        // passes that follow expect them on.
        glDepthMask(GL_FALSE);
        glDisable(GL_CULL_FACE);
        glBindVertexArray(emptyVao);
        glDrawArrays(GL_TRIANGLES, 0, 3);
        glEnable(GL_CULL_FACE);
        glDepthMask(GL_TRUE);
        stats->drawCalls++;
    }

    // A view under a 32nd of the picture (the extra views; not the rear-view mirror, which a
    // driver watches) is drawn at lower detail.
    bool smallView(glm::ivec4 px) const {
        // Widened to 64 bits so the product with 32 can't overflow. In a 1280 x 720 picture
        // (921600 pixels) a view of 200 x 140 counts as small, as 28000 * 32 = 896000, while one
        // of 320 x 180 does not.
        return std::int64_t(px.z) * px.w * 32 < std::int64_t(fboSize.x) * fboSize.y;
    }

    int translucentMeshes_ = 0;  // see-through ones among this frame's draws

    // What every camera of this frame may draw: each enabled mesh renderer's matrices, bounds,
    // buffers and material values, looked up once a frame rather than once a camera.
    void gatherMeshDraws() {
        meshDraws.clear();
        translucentMeshes_ = 0;
        static const Material plain;
        scene->meshRenderers.forEach([&](MeshRenderer& r) {
            if (!r.enabled()) return;
            MeshFilter* f = r.filter();
            if (!f) return;
            const std::shared_ptr<Mesh>& m = f->mesh();
            if (!m || m->vertices.empty()) return;
            MeshDraw d;
            d.model = r.transform().localToWorld();
            const glm::vec3 lo = m->boundsMin(), hi = m->boundsMax();
            d.centre = glm::vec3(d.model * glm::vec4((lo + hi) * 0.5f, 1));
            const glm::vec3 sc = r.transform().lossyScale();
            d.radius = glm::length(hi - lo) * 0.5f *
                       std::max({std::abs(sc.x), std::abs(sc.y), std::abs(sc.z)});
            const Material* mat = r.drawnMaterial();
            if (!mat) mat = &plain;
            d.normalMat = glm::transpose(glm::inverse(glm::mat3(d.model)));
            d.uv = glm::vec4(mat->mainTextureScale, mat->mainTextureOffset);
            d.color = mat->color * r.color;
            d.unlit = mat->unlit ? 1.0f : 0.0f;
            // A see-through colour (a ghost car) goes after everything solid, blended.
            d.seeThrough = d.color.a < 0.999f;
            translucentMeshes_ += d.seeThrough ? 1 : 0;
            d.tex = texture(mat->mainTexture.get());
            d.plain = d.tex == white;
            d.buf = meshBuffer(m);
            d.lods = 0;
            for (const MeshFilter::Lod& lod : f->lods) {
                if (std::size_t(d.lods) == MeshFilter::kMaxLods) break;
                const GpuBuffer* b =
                    lod.mesh && !lod.mesh->vertices.empty() ? meshBuffer(lod.mesh) : d.buf;
                d.lodFrom[d.lods] = lod.from;
                d.lodBuf[d.lods] = b;
                d.lodCount[d.lods++] = GLsizei(std::min(lod.triangles * 3, std::size_t(b->count)));
            }
            meshDraws.push_back(d);
        });
    }

    // The frame's meshes in the frustum, nearest first: the depth test then spares the pixel
    // shading of what lies behind (software rendering pays for every shaded pixel). A small
    // view leaves out what would cover less than a few of its pixels... The see-through ones
    // (translucent) are a pass of their own, furthest first so that each blends over what is
    // behind it.
    void drawMeshes(const Camera& cam, glm::ivec4 px, const glm::mat4& viewProj,
                    const Frustum& frustum, const SceneLight& l, glm::vec3 camPos,
                    bool translucent = false) {
        if (translucent && translucentMeshes_ == 0) return;
        const bool small = smallView(px);
        const float minPixels = small ? 3.0f : 0.0f;
        // ... and what starts further off than kSmallViewReach, a few pixels there at most (a
        // rail or a ramp's marks under one in a view 90 pixels tall; the ground still shows).
        constexpr float kSmallViewReach = 150.0f;
        // Pixels per unit of radius at unit distance: half the view's height over tan(fov/2).
        const float pixelsPerSlope =
            0.5f * float(px.w) / std::tan(glm::radians(std::max(cam.fieldOfView, 1.0f)) * 0.5f);
        // Stand-in distances are given for a view 720 pixels tall at 60 degrees.
        const float lodScale = 0.5f * 720.0f / std::tan(glm::radians(30.0f)) / pixelsPerSlope;
        visibleDraws.clear();
        for (const MeshDraw& d : meshDraws) {
            if (d.seeThrough != translucent) continue;
            if (!frustum.sphereVisible(d.centre, d.radius)) continue;
            const float dist = glm::length(d.centre - camPos);
            if (minPixels > 0 && dist > d.radius &&
                d.radius * pixelsPerSlope < minPixels * (dist - d.radius))
                continue;
            if (small && dist - d.radius > kSmallViewReach) continue;
            const GpuBuffer* buf = d.buf;
            GLsizei count = d.buf->count;
            const float reach = (dist - d.radius) * lodScale;
            for (int k = 0; k < d.lods && reach >= d.lodFrom[k]; ++k)
                buf = d.lodBuf[k], count = d.lodCount[k];
            if (count == 0) continue;
            visibleDraws.push_back({translucent ? -dist : dist - d.radius, &d, buf, count});
        }
        // Near first by steps of half an octave of distance, and within a step the textured
        // draws before the plain ones, so the two programs take turns a few times a view
        // rather than at every draw. The see-through pass keeps its strict order.
        auto step = [translucent](float key) {
            return translucent ? 0 : int(std::floor(2.0f * std::log2(std::max(key, 1.0f))));
        };
        std::stable_sort(visibleDraws.begin(), visibleDraws.end(),
                         [&](const VisibleDraw& a, const VisibleDraw& b) {
                             const int sa = step(a.key), sb = step(b.key);
                             if (sa != sb) return sa < sb;
                             if (!translucent && a.draw->plain != b.draw->plain)
                                 return b.draw->plain;
                             return a.key < b.key;
                         });
        // What each program was last given in this view: a uniform left as it is spares the
        // driver a new constant buffer for the draw (course pieces, built in world space,
        // share one matrix).
        struct Given {
            glm::mat4 model{NAN};
            glm::vec4 uv{NAN}, color{NAN};
            float unlit = NAN;
        } given[2];
        for (MeshProgram* p : {&mesh, &plainMesh}) {
            p->use();
            glUniformMatrix4fv(p->viewProj, 1, GL_FALSE, glm::value_ptr(viewProj));
            setLighting(p->light, l);
            glUniform1i(p->tex, 0);
        }
        glActiveTexture(GL_TEXTURE0);
        GLuint boundTex = 0, boundVao = 0;
        const MeshProgram* current = &plainMesh;
        for (const auto& [key, d, buf, count] : visibleDraws) {
            const MeshProgram& p = d->plain ? plainMesh : mesh;
            if (&p != current) (current = &p)->use();
            Given& g = given[d->plain ? 1 : 0];
            if (d->model != g.model) {
                glUniformMatrix4fv(p.model, 1, GL_FALSE, glm::value_ptr(g.model = d->model));
                glUniformMatrix3fv(p.normalMat, 1, GL_FALSE, glm::value_ptr(d->normalMat));
            }
            if (!d->plain && d->uv != g.uv)
                glUniform4fv(p.uvTransform, 1, glm::value_ptr(g.uv = d->uv));
            if (d->color != g.color) glUniform4fv(p.color, 1, glm::value_ptr(g.color = d->color));
            if (d->unlit != g.unlit) glUniform1f(p.unlit, g.unlit = d->unlit);
            if (!d->plain && d->tex != boundTex) glBindTexture(GL_TEXTURE_2D, boundTex = d->tex);
            if (buf->vao != boundVao) glBindVertexArray(boundVao = buf->vao);
            buf->draw(count);
            stats->triangles += std::size_t(count / 3);
            stats->drawCalls++;
        }
    }

    // After the first frame of a load: what a later frame could meet for the first time is sent
    // now (every mesh and texture, also of objects not awake yet), and each program is drawn
    // once with each texture and blend state into one pixel, so that the driver builds its
    // shader variants here rather than in a race frame. (Terrain levels are built as the view
    // comes to need them, to keep the memory of the others.)
    void prepareAll(const RenderScene& s) {
        if (scenePrograms_ <= 0) return;  // nothing 3D to prepare for
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        glEnable(GL_SCISSOR_TEST);
        glScissor(0, 0, 1, 1);
        glViewport(0, 0, 1, 1);
        glActiveTexture(GL_TEXTURE0);
        std::vector<GLuint> seen;
        static const Material plain;
        s.meshRenderers.forEach(
            [&](MeshRenderer& r) {
                MeshFilter* f = r.filter();
                const std::shared_ptr<Mesh>& m = f ? f->mesh() : nullptr;
                if (!m || m->vertices.empty()) return;
                const GpuBuffer* b = meshBuffer(m);
                for (const MeshFilter::Lod& lod : f->lods)
                    if (lod.mesh && !lod.mesh->vertices.empty()) meshBuffer(lod.mesh);
                const Material* mat = r.drawnMaterial() ? r.drawnMaterial() : &plain;
                const GLuint tex = texture(mat->mainTexture.get());
                if (std::find(seen.begin(), seen.end(), tex) != seen.end()) return;
                seen.push_back(tex);
                (tex == white ? plainMesh : mesh).use();
                glBindTexture(GL_TEXTURE_2D, tex);
                glBindVertexArray(b->vao);
                b->draw(3);
                glEnable(GL_BLEND);
                glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
                glDepthMask(GL_FALSE);
                b->draw(3);
                glDepthMask(GL_TRUE);
                glDisable(GL_BLEND);
            },
            true);
        // Dust and sparks: one blended triangle (position, colour, corner a vertex).
        const float tri[3][9] = {{0, 0, 0, 1, 1, 1, 1, -1, -1},
                                 {1, 0, 0, 1, 1, 1, 1, 1, -1},
                                 {0, 1, 0, 1, 1, 1, 1, 1, 1}};
        particle.use();
        upload(particles, tri, sizeof tri, 3, {{3, 0}, {4, 0}, {2, 0}}, sizeof tri[0]);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glDepthMask(GL_FALSE);
        glDisable(GL_CULL_FACE);
        glDrawArrays(GL_TRIANGLES, 0, 3);
        glEnable(GL_CULL_FACE);
        glDepthMask(GL_TRUE);
        glDisable(GL_BLEND);
        glBindVertexArray(0);
        glDisable(GL_SCISSOR_TEST);
        glViewport(0, 0, fboSize.x, fboSize.y);
    }

    void drawTerrains(const Camera& cam, glm::ivec4 px, const glm::mat4& viewProj,
                      const Frustum& frustum, const SceneLight& l, glm::vec3 camPos) {
        terrain.use();
        glUniformMatrix4fv(terrain.viewProj, 1, GL_FALSE, glm::value_ptr(viewProj));
        setLighting(terrain.light, l);
        glUniform1f(terrain.tileSize, 10.0f);
        for (Terrain* t : scene->terrains.collect()) {
            auto& e = terrains[t];
            if (!e.terrain) e = TerrainEntry{Ref<Terrain>(t), {}, {}};
            if (e.lod.update(*t) || e.buffers.size() != e.lod.patches().size()) {
                for (auto& p : e.buffers)
                    for (auto& b : p) b.release();
                e.buffers.assign(e.lod.patches().size(), {});
                for (std::size_t i = 0; i < e.buffers.size(); ++i)
                    e.buffers[i].resize(e.lod.patches()[i].levels.size());
            }
            // Layers: textures by name, drawn in list order (up to four).
            glm::vec4 mask(0);
            for (int k = 0; k < 4; ++k) {
                const Texture* tex = nullptr;
                if (k < int(t->textureLayers.size())) {
                    std::string err;
                    // A broken layer draws white; the asset cache reports it once.
                    tex = Assets::load<Texture>(t->textureLayers[k], err).get();
                    mask[k] = 1;
                }
                glActiveTexture(GL_TEXTURE0 + k);
                glBindTexture(GL_TEXTURE_2D, tex ? texture(tex) : white);
                glUniform1i(terrain.layer[k], k);
            }
            glActiveTexture(GL_TEXTURE0);
            glUniform4fv(terrain.layerMask, 1, glm::value_ptr(mask));
            // Terrain is placed by its object's position only: its size is part of its data.
            const glm::mat4 model = glm::translate(glm::mat4(1), t->transform().position());
            glUniformMatrix4fv(terrain.model, 1, GL_FALSE, glm::value_ptr(model));
            const glm::vec3 eye = camPos - t->transform().position();
            // A small view takes coarser levels: four times the error, in pixels far fewer.
            const float pixelError = t->heightmapPixelError * (smallView(px) ? 4.0f : 1.0f);
            for (std::size_t i = 0; i < e.lod.patches().size(); ++i) {
                const TerrainPatch& p = e.lod.patches()[i];
                const glm::vec3 c = t->transform().position() + (p.boundsMin + p.boundsMax) * 0.5f;
                if (!frustum.sphereVisible(c, glm::length(p.boundsMax - p.boundsMin) * 0.5f + 1))
                    continue;
                const int level =
                    TerrainLod::chooseLevel(p, eye, cam.fieldOfView, px.w, pixelError);
                GpuBuffer& b = e.buffers[i][level];
                if (!b.vao) {
                    stats->uploads++;
                    const std::vector<TerrainVertex> v = e.lod.vertices(i, level);
                    upload(b, v.data(), v.size() * sizeof(TerrainVertex), GLsizei(v.size()),
                           {{3, 0}, {3, 0}, {4, 0}}, sizeof(TerrainVertex));
                }
                glBindVertexArray(b.vao);
                b.draw();
                stats->triangles += std::size_t(b.count / 3);
                stats->drawCalls++;
            }
        }
    }

    // Builds one camera-facing quad per particle on the CPU, for each camera anew, because the
    // corners are spread along that camera's right and up axes. A particle of size 2 reaches 1
    // unit from its centre along each axis.
    void drawParticles(const Camera& cam, const glm::mat4& viewProj, const SceneLight& l,
                       glm::vec3 camPos) {
        struct V {
            glm::vec3 p;
            glm::vec4 c;
            glm::vec2 corner;  // -1..1 across the quad, for the soft round shape
        };
        std::vector<V> verts;
        const glm::vec3 right = cam.transform().right(), up = cam.transform().up();
        scene->particleSystems.forEach([&](const ParticleSystem& ps) {
            if (!ps.enabled()) return;
            for (const Particle& p : ps.particles()) {
                const float h = ps.sizeOf(p) * 0.5f;
                const glm::vec4 c = ps.colorOf(p);
                const glm::vec3 a = p.position + (-right - up) * h,
                                b = p.position + (right - up) * h;
                const glm::vec3 d = p.position + (right + up) * h,
                                e = p.position + (-right + up) * h;
                const glm::vec2 ca(-1, -1), cb(1, -1), cd(1, 1), ce(-1, 1);
                // Two triangles, a-b-d and a-d-e, share the diagonal from bottom left to top
                // right.
                verts.push_back({a, c, ca});
                verts.push_back({b, c, cb});
                verts.push_back({d, c, cd});
                verts.push_back({a, c, ca});
                verts.push_back({d, c, cd});
                verts.push_back({e, c, ce});
            }
        });
        if (verts.empty()) return;
        particle.use();
        glUniformMatrix4fv(particle.viewProj, 1, GL_FALSE, glm::value_ptr(viewProj));
        glUniform3fv(particle.camPos, 1, glm::value_ptr(camPos));
        glUniform4fv(particle.fog, 1, glm::value_ptr(l.fog));
        upload(particles, verts.data(), verts.size() * sizeof(V), GLsizei(verts.size()),
               {{3, 0}, {4, 0}, {2, 0}}, sizeof(V));
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        // Particles are still tested against the scene's depth but don't write their own, so the
        // square of one soft particle can't cut a hole in another.
        glDepthMask(GL_FALSE);
        glDisable(GL_CULL_FACE);
        // The vertex array is the one upload has just left bound.
        glDrawArrays(GL_TRIANGLES, 0, particles.count);
        glEnable(GL_CULL_FACE);
        glDepthMask(GL_TRUE);
        glDisable(GL_BLEND);
        stats->triangles += verts.size() / 3;
        stats->drawCalls++;
    }

    // The small views laid over another view that clear their whole picture (the extra views)
    // are drawn into a picture of their own, half of them in one frame and half in the next, before
    // the frame's large views (so the rasteriser has finished them when they are laid over the
    // frame, and the driver need not wait for them), and every frame lays each one over the frame
    // in its camera's turn: their draws cost the software driver's main thread nearly as much as a
    // large view's, for a few thousand pixels, and a view a frame late is not seen to lag.
    bool keepsOwnPicture(const Camera& cam, glm::ivec4 px) const {
        return draw3d_ && px.z > 0 && px.w > 0 && smallView(px) && frameCameras.front() != &cam &&
               (cam.clearFlags == CameraClear::Sky || cam.clearFlags == CameraClear::Color);
    }

    void drawOwnPictures(Engine& engine, const std::vector<Camera*>& cams) {
        int turn = 0;
        for (Camera* c : cams) {
            const glm::ivec4 px = c->pixelRect(fboSize);
            if (!keepsOwnPicture(*c, px)) continue;
            ViewEntry& v = views[c];
            if (v.camera.get() != c) {  // a new camera, or another at a freed address
                v.release();
                v.camera = Ref<Camera>(c);
            }
            v.shown = frameNumber;
            const bool resized = v.size != glm::ivec2(px.z, px.w);
            if (!ensureView(v, {px.z, px.w})) continue;
            if (resized || v.drawn < 0 || (frameNumber + turn) % 2 == 0) {
                glBindFramebuffer(GL_FRAMEBUFFER, v.fbo);
                drawView(engine, *c, {0, 0, px.z, px.w});
                v.drawn = frameNumber;
            }
            ++turn;
        }
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    }

    void drawCamera(Engine& engine, const Camera& cam) {
        const glm::ivec4 px = cam.pixelRect(fboSize);
        if (px.z <= 0 || px.w <= 0) return;
        const auto it = views.find(&cam);
        if (!keepsOwnPicture(cam, px) || it == views.end() || it->second.drawn < 0 ||
            it->second.camera.get() != &cam)
            return drawView(engine, cam, px);
        if (it->second.drawn != frameNumber) stats->cameras++;  // drawn in an earlier frame
        glViewport(px.x, px.y, px.z, px.w);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_CULL_FACE);
        presentProgram.use();
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, it->second.color);
        glUniform1i(presentProgram.frame, 0);
        glBindVertexArray(emptyVao);
        glDrawArrays(GL_TRIANGLES, 0, 3);
        glBindVertexArray(0);
        glEnable(GL_CULL_FACE);
        glEnable(GL_DEPTH_TEST);
        stats->drawCalls++;
    }

    bool ensureView(ViewEntry& v, glm::ivec2 size) {
        if (v.fbo && v.size == size) return true;
        v.release();
        v.size = size;
        glGenFramebuffers(1, &v.fbo);
        glBindFramebuffer(GL_FRAMEBUFFER, v.fbo);
        glGenTextures(1, &v.color);
        glBindTexture(GL_TEXTURE_2D, v.color);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, size.x, size.y, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, v.color, 0);
        glGenRenderbuffers(1, &v.depth);
        glBindRenderbuffer(GL_RENDERBUFFER, v.depth);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, size.x, size.y);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, v.depth);
        const bool ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        if (!ok) v.release();
        return ok;
    }

    // The views of cameras gone or switched off hold no picture.
    void dropUnseenViews() {
        for (auto it = views.begin(); it != views.end();)
            if (!it->second.camera.get() || it->second.shown < frameNumber - 1) {
                it->second.release();
                it = views.erase(it);
            } else {
                ++it;
            }
    }

    void drawView(Engine& engine, const Camera& cam, glm::ivec4 px) {
        glViewport(px.x, px.y, px.z, px.w);
        glScissor(px.x, px.y, px.z, px.w);
        glEnable(GL_SCISSOR_TEST);
        const glm::mat4 viewProj =
            cam.projectionMatrix(float(px.z) / float(px.w)) * cam.viewMatrix();
        const SceneLight l = sceneLight();
        switch (cam.clearFlags) {
            case CameraClear::Color:
                glClearColor(cam.backgroundColor.r, cam.backgroundColor.g, cam.backgroundColor.b,
                             1);
                glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
                break;
            case CameraClear::Sky:
                glClear(GL_DEPTH_BUFFER_BIT);
                break;
            case CameraClear::Depth:
                glClear(GL_DEPTH_BUFFER_BIT);
                break;
            case CameraClear::Nothing:
                break;
        }
        if (!draw3d_) {
            glDisable(GL_SCISSOR_TEST);
            stats->cameras++;
            return;
        }
        const glm::vec3 camPos = cam.transform().position();
        const Frustum frustum(viewProj);
        drawMeshes(cam, px, viewProj, frustum, l, camPos);
        // A software rasteriser starts shading what it was given so far while the rest of the
        // view is sent (a GPU driver queues it as it would anyway).
        if (!smallView(px)) glFlush();
        drawTerrains(cam, px, viewProj, frustum, l, camPos);
        // The sky goes after the opaque scene, at the far plane behind the depth test, so only
        // the pixels that still show sky run its shader (a large saving in software rendering).
        if (cam.clearFlags == CameraClear::Sky) drawSky(viewProj, l, float(engine.time()));
        // Dust and sparks would be a few pixels of noise in a small view.
        if (!smallView(px)) drawParticles(cam, viewProj, l, camPos);
        if (translucentMeshes_ > 0) {
            glEnable(GL_BLEND);
            glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
            glDepthMask(GL_FALSE);
            drawMeshes(cam, px, viewProj, frustum, l, camPos, true);
            glDepthMask(GL_TRUE);
            glDisable(GL_BLEND);
        }
        glDisable(GL_SCISSOR_TEST);
        stats->cameras++;
    }

    // --- UI ----------------------------------------------------------------------------

    glm::ivec2 screenSize() const override { return fboSize; }

    // Queues a quad as two triangles, turned about its centre. The unturned rectangle and corner
    // travel along with each vertex. No GL drawing happens until flushUi, so overlay calls made in
    // a row cost only memory.
    void push(GLuint tex, float radius, glm::vec2 a, glm::vec2 b, glm::vec2 ua, glm::vec2 ub,
              glm::vec4 color, float degrees = 0) {
        const glm::vec4 r(a, b);
        const GLsizei first = GLsizei(uiVerts.size());
        const glm::vec2 c = (a + b) * 0.5f;
        // Clockwise on screen (y down) is a positive angle in these coordinates.
        const float s = std::sin(glm::radians(degrees)), co = std::cos(glm::radians(degrees));
        auto turn = [&](glm::vec2 p) {
            const glm::vec2 d = p - c;
            // With y pointing down, 90 degrees takes a point 10 to the right of the centre to 10
            // below it, which is clockwise on screen.
            return c + glm::vec2(d.x * co - d.y * s, d.x * s + d.y * co);
        };
        const glm::vec2 p[4] = {a, {b.x, a.y}, b, {a.x, b.y}};
        const glm::vec2 uv[4] = {ua, {ub.x, ua.y}, ub, {ua.x, ub.y}};
        for (int k : {0, 1, 2, 0, 2, 3}) uiVerts.push_back({turn(p[k]), uv[k], color, r, p[k]});
        // Only the last batch may grow: joining an earlier one would change which quad lies on
        // top. Three glyphs in a row from one atlas make one batch of 18 vertices, but a rectangle
        // between them splits it.
        if (!uiBatches.empty() && uiBatches.back().tex == tex && uiBatches.back().radius == radius)
            uiBatches.back().count += 6;
        else
            uiBatches.push_back({tex, radius, first, 6});
    }

    void rect(glm::vec2 min, glm::vec2 max, glm::vec4 color, float radius, const Texture* tex,
              float degrees) override {
        // The radius can't exceed half the shorter side: 30 on a box of 100 x 20 becomes 10.
        const float r = std::clamp(radius, 0.0f, 0.5f * std::min(max.x - min.x, max.y - min.y));
        push(texture(tex), r, min, max, {0, 0}, {1, 1}, color, degrees);
    }

    void glyph(const AlphaAtlasView& atlas, glm::vec2 min, glm::vec2 max, glm::vec2 uvMin,
               glm::vec2 uvMax, glm::vec4 color) override {
        auto& e = atlases[atlas.key];
        // Uploads on first use and again when the atlas's serial changes, reusing the same texture
        // name.
        if (!e.id || e.serial != atlas.serial) {
            if (stats) stats->uploads++;
            if (!e.id) glGenTextures(1, &e.id);
            e.serial = atlas.serial;
            glBindTexture(GL_TEXTURE_2D, e.id);
            // The atlas has one byte per pixel with rows packed tightly. At the default alignment
            // of 4, GL would read a row 513 wide as 516 bytes and shear the picture.
            glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, atlas.width, atlas.height, 0, GL_RED,
                         GL_UNSIGNED_BYTE, atlas.pixels);
            glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        }
        // The radius of -1 marks glyphs. rect never passes a negative radius, so the two kinds
        // can't end up in one batch.
        push(e.id, -1.0f, min, max, uvMin, uvMax, color);
    }

    // The frame's picture into the window's back buffer (nearest texel when the sizes differ).
    void drawToWindow() {
        const glm::ivec2 win = surface->drawableSize();
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glViewport(0, 0, win.x, win.y);
        glDisable(GL_SCISSOR_TEST);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_CULL_FACE);
        glDisable(GL_BLEND);
        presentProgram.use();
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, colorTex);
        glUniform1i(presentProgram.frame, 0);
        glBindVertexArray(emptyVao);
        glDrawArrays(GL_TRIANGLES, 0, 3);
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    }

    void flushUi() {
        if (uiVerts.empty()) return;
        // The last camera may have left a viewport smaller than the screen, while UI coordinates
        // cover all of it.
        glViewport(0, 0, fboSize.x, fboSize.y);
        glDisable(GL_DEPTH_TEST);
        // A quad may be turned or have its corners in either order, so its winding says nothing
        // about which side faces the viewer.
        glDisable(GL_CULL_FACE);
        glEnable(GL_BLEND);
        // Alpha gets its own factors so that an opaque picture stays opaque: drawing 0.5 over 1
        // gives 0.5 + 1 * 0.5 = 1, where the colour factors would leave 0.75.
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        ui.use();
        glUniform2f(ui.screen, float(fboSize.x), float(fboSize.y));
        glUniform1i(ui.tex, 0);
        upload(uiBuf, uiVerts.data(), uiVerts.size() * sizeof(UiVertex), GLsizei(uiVerts.size()),
               {{2, 0}, {2, 0}, {4, 0}, {4, 0}, {2, 0}}, sizeof(UiVertex));
        glActiveTexture(GL_TEXTURE0);
        for (const UiBatch& b : uiBatches) {
            glBindTexture(GL_TEXTURE_2D, b.tex);
            glUniform1f(ui.radius, b.radius);
            glDrawArrays(GL_TRIANGLES, b.first, b.count);
            stats->drawCalls++;
        }
        stats->triangles += uiVerts.size() / 3;
        // Cleared after drawing but with their storage kept, so the next frame starts empty
        // without allocating again.
        uiVerts.clear();
        uiBatches.clear();
        glDisable(GL_BLEND);
        glEnable(GL_DEPTH_TEST);
        glEnable(GL_CULL_FACE);
    }
};

GlRenderBackend::GlRenderBackend(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
GlRenderBackend::~GlRenderBackend() = default;

// The surface must not be null, since init makes it current at once. When init fails, impl is
// destroyed on return and its destructor frees whatever had been made so far.
std::unique_ptr<GlRenderBackend> GlRenderBackend::create(std::shared_ptr<GlSurface> surface,
                                                         std::string& error) {
    auto impl = std::make_unique<Impl>();
    impl->surface = std::move(surface);
    if (!impl->init(error)) return nullptr;
    return std::unique_ptr<GlRenderBackend>(new GlRenderBackend(std::move(impl)));
}

glm::ivec2 GlRenderBackend::size() const {
    return impl_->surface->drawableSize();
}

std::string GlRenderBackend::describe() const {
    return impl_->surface->describe() + ", " + impl_->renderer;
}

void GlRenderBackend::drawFrame(Engine& engine, const RenderScene& scene, FrameStats& stats) {
    Impl& g = *impl_;
    g.surface->makeCurrent();
    g.stats = &stats;
    g.scene = &scene;
    stats.triangles = 0;
    stats.drawCalls = 0;
    stats.cameras = 0;
    stats.uploads = 0;
    g.collectGarbage();
    g.ensureFbo(g.surface->drawableSize());
    glBindFramebuffer(GL_FRAMEBUFFER, g.fbo);
    glViewport(0, 0, g.fboSize.x, g.fboSize.y);
    glDisable(GL_SCISSOR_TEST);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    // The view flips z (left-handed world), which mirrors the winding: outward faces turn
    // clockwise on screen.
    glFrontFace(GL_CW);

    std::vector<Camera*>& cams = g.frameCameras;
    cams.clear();
    scene.cameras.forEach([&cams](Camera& c) {
        if (c.enabled()) cams.push_back(&c);
    });
    std::stable_sort(cams.begin(), cams.end(),
                     [](const Camera* a, const Camera* b) { return a->depth < b->depth; });
    if (!cams.empty()) g.gatherMeshDraws();
    g.draw3d_ = !cams.empty() && g.frameHas3d(cams) && g.sceneProgramsReady();
    g.drawOwnPictures(engine, cams);
    for (Camera* c : cams) g.drawCamera(engine, *c);
    g.dropUnseenViews();
    ++g.frameNumber;
    if (overlay_) {
        overlay_(engine, g);
        g.flushUi();
    }
    g.stats = nullptr;
    g.scene = nullptr;
}

void GlRenderBackend::prepare(Engine& engine, const RenderScene& scene) {
    FrameStats scratch;
    drawFrame(engine, scene, scratch);
    impl_->prepareAll(scene);
    // The path to the window too (drawn into the back buffer, which the next frame overwrites).
    if (impl_->surface->hasWindow()) impl_->drawToWindow();
    glFinish();  // the driver's work for it is done before the first real frame
}

void GlRenderBackend::present() {
    Impl& g = *impl_;
    if (!g.surface->hasWindow()) {
        glFinish();  // the frame is done when present returns, as a swap would make it
        return;
    }
    g.drawToWindow();
    g.surface->swap();
}

// Returns the last drawn frame, UI included, with the top row first. It reads the framebuffer
// object rather than the window, so it works without one and does not depend on present.
bool GlRenderBackend::readPixels(FrameImage& out) {
    Impl& g = *impl_;
    if (!g.fbo) return false;
    g.surface->makeCurrent();
    out.width = g.fboSize.x;
    out.height = g.fboSize.y;
    std::vector<std::uint8_t> raw(std::size_t(out.width) * out.height * 4);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, g.fbo);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, out.width, out.height, GL_RGBA, GL_UNSIGNED_BYTE, raw.data());
    out.rgba.resize(raw.size());
    const std::size_t row = std::size_t(out.width) * 4;
    for (int y = 0; y < out.height; ++y)  // GL rows start at the bottom
        std::copy_n(&raw[std::size_t(out.height - 1 - y) * row], row,
                    &out.rgba[std::size_t(y) * row]);
    return true;
}

// Null with a message in error if either the context or the renderer can't be set up.
std::unique_ptr<GlRenderBackend> makeOffscreenBackend(glm::ivec2 size, std::string& error) {
    auto surface = makeOffscreenSurface(size, error);
    if (!surface) return nullptr;
    return GlRenderBackend::create(std::move(surface), error);
}

}  // namespace qv
