// What the offscreen GL renderer draws, checked on small pictures with tolerances.
#include <gtest/gtest.h>

#include "platform/core/transform.h"
#include "platform/render/light.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/particle_system.h"
#include "platform/render/texture.h"
#include "render_fixture.h"

namespace qv::test {
namespace {

using SceneRender = RenderFixture;

TEST_F(SceneRender, SkyAtTopMatchesTheSkyModel) {
    RenderSettings::setSkybox(
        plainSky("t_sky_blue", {0.1f, 0.2f, 0.8f, 1}, {0.8f, 0.85f, 0.9f, 1}));
    GameObject* cam = addCamera("cam", {0, 2, 0}, {0, 0, 0});
    const FrameImage img = frame("sky");
    // Top row centre looks up by half the field of view.
    const float half = glm::radians(cam->getComponent<Camera>()->fieldOfView * 0.5f);
    const glm::vec3 expected =
        skyColorAt(RenderSettings::activeSky(), {0, std::sin(half), std::cos(half)});
    EXPECT_LT(colorDistance(meanColor(img, 70, 0, 90, 2), expected), 0.04f);
    // Below the horizon the sky shows its ground colour, darker than the horizon.
    const glm::vec3 bottom = meanColor(img, 70, 86, 90, 90);
    EXPECT_LT(colorDistance(bottom, skyColorAt(RenderSettings::activeSky(),
                                               {0, -std::sin(half), std::cos(half)})),
              0.04f);
}

TEST_F(SceneRender, ChangingTheSkyMaterialChangesTheTopColour) {
    RenderSettings::setSkybox(plainSky("t_sky_day", {0.1f, 0.3f, 0.9f, 1}, {0.7f, 0.8f, 0.9f, 1}));
    addCamera("cam", {0, 2, 0}, {0, 0, 0});
    const glm::vec3 before = meanColor(frame("day"), 0, 0, kWidth, 4);
    RenderSettings::setSkybox(plainSky("t_sky_dusk", {0.8f, 0.3f, 0.1f, 1}, {0.9f, 0.6f, 0.3f, 1}));
    const glm::vec3 after = meanColor(frame("dusk"), 0, 0, kWidth, 4);
    EXPECT_GT(before.b, before.r + 0.2f);
    EXPECT_GT(after.r, after.b + 0.2f);
}

TEST_F(SceneRender, BoxSeenFromOutsideOnEverySide) {
    RenderSettings::setSkybox(plainSky("t_sky_box", {0.1f, 0.2f, 0.8f, 1}, {0.8f, 0.85f, 0.9f, 1}));
    GameObject* box = engine->createObject("box");
    box->addComponent<MeshFilter>()->size = glm::vec3(2);
    box->addComponent<MeshRenderer>()->color = {1, 0, 0, 1};
    GameObject* cam = addCamera("cam", {0, 0, -6}, {0, 0, 0});
    // Culling must keep outward faces: from every side, the box centre is red.
    for (float yaw : {0.0f, 90.0f, 180.0f, 270.0f}) {
        const glm::vec3 dir(std::sin(glm::radians(yaw)), 0, std::cos(glm::radians(yaw)));
        cam->transform().setPosition(-dir * 6.0f);
        cam->transform().lookAt({0, 0, 0});
        const glm::vec3 c = meanColor(frame("yaw" + std::to_string(int(yaw))), 76, 41, 84, 49);
        EXPECT_GT(c.r, c.g + 0.12f) << "yaw " << yaw;
        EXPECT_GT(c.r, c.b + 0.12f) << "yaw " << yaw;
    }
    // From inside, the faces turn their backs: only the sky shows.
    cam->transform().setPosition({0, 0, 0});
    cam->transform().setEulerAngles({0, 30, 0});
    const glm::vec3 inside = meanColor(frame("inside"), 0, 0, kWidth, kHeight);
    EXPECT_GT(inside.b, inside.r) << "back faces were drawn";
}

// A screen of a plain colour (the title, the menus) is drawn before the 3D programs exist; they
// are built in the frame that first has something 3D, which then looks as it always did.
TEST_F(SceneRender, APlainColourScreenFirstAndThenAMeshAndASky) {
    GameObject* cam = addCamera("cam", {0, 0, -5}, {0, 0, 0});
    Camera* c = cam->getComponent<Camera>();
    c->clearFlags = CameraClear::Color;
    c->backgroundColor = {0, 0, 1, 1};
    EXPECT_LT(colorDistance(meanColor(frame("plain"), 0, 0, kWidth, kHeight), {0, 0, 1}), 0.01f);
    addUnlitBox("late", {0, 0, 0}, 2, {1, 0, 0, 1}, "t_late_red");
    const FrameImage withBox = frame("late_box");
    EXPECT_LT(colorDistance(meanColor(withBox, 76, 41, 84, 49), {1, 0, 0}), 0.04f);
    EXPECT_LT(colorDistance(meanColor(withBox, 0, 0, 8, 8), {0, 0, 1}), 0.01f);
    RenderSettings::setSkybox(plainSky("t_sky_late", {0.9f, 0.9f, 0.1f, 1}, {0.9f, 0.9f, 0.1f, 1}));
    c->clearFlags = CameraClear::Sky;
    const glm::vec3 corner = meanColor(frame("late_sky"), 0, 0, 8, 8);
    EXPECT_GT(corner.r, corner.b + 0.3f) << "the sky replaces the plain colour";
}

// The renderer keeps its cameras and meshes in lists as they come and go between frames.
// A scene drawn once during its load (prepare) has nothing left to upload in its first frame;
// a mesh added later is uploaded in the frame that first draws it, and only then.
TEST_F(SceneRender, APreparedSceneUploadsNothingInItsFirstFrame) {
    addCamera("cam", {0, 0, -5}, {0, 0, 0});
    addUnlitBox("red", {-1, 0, 0}, 1, {1, 0, 0, 1}, "t_prep_red");
    addUnlitBox("green", {1, 0, 0}, 1, {0, 1, 0, 1}, "t_prep_green");
    renderer->prepare();
    EXPECT_EQ(renderer->stats().frames, 0) << "a prepare is no frame";
    frame("prepared");
    EXPECT_EQ(renderer->stats().uploads, 0);
    EXPECT_GT(renderer->stats().drawCalls, 0);
    addUnlitBox("blue", {0, 1, 0}, 0.5f, {0, 0, 1, 1}, "t_prep_blue");
    frame("new_box");
    EXPECT_GE(renderer->stats().uploads, 1) << "the new box's mesh";
    frame("again");
    EXPECT_EQ(renderer->stats().uploads, 0);
}

// What a race can meet later than its first frame is sent during the load as well: an object
// that wakes up later, with a texture of its own, and a see-through one.
TEST_F(SceneRender, APreparedSceneUploadsNothingWhenAnObjectWakesLater) {
    addCamera("cam", {0, 0, -5}, {0, 0, 0});
    addUnlitBox("front", {0, 0, 0}, 1, {1, 0, 0, 1}, "t_wake_front");
    GameObject* later = addUnlitBox("later", {1, 0, 0}, 1, {0, 1, 0, 0.5f}, "t_wake_later");
    auto tex = std::make_shared<Texture>();
    tex->mips.push_back({4, 4, std::vector<std::uint8_t>(64, 200)});
    buildMipmaps(*tex);
    later->getComponent<MeshRenderer>()->material().mainTexture =
        Assets::put<Texture>("t_wake_tex", tex);
    later->setActive(false);
    renderer->prepare();
    frame("asleep");
    EXPECT_EQ(renderer->stats().uploads, 0);
    later->setActive(true);
    const FrameImage img = frame("awake");
    EXPECT_EQ(renderer->stats().uploads, 0) << "its mesh and texture were sent at the load";
    EXPECT_GT(meanColor(img, 96, 41, 104, 49).g, 0.2f) << "and it is drawn";
}

// A mesh with less detail far off draws its first triangles only from the first distance on,
// or a stand-in mesh, and nothing from the last; a view with fewer pixels per degree gets there
// sooner.
TEST_F(SceneRender, FarOffAMeshDropsItsLastTriangles) {
    auto m = Mesh::box(glm::vec3(1));
    const std::size_t coarse = m->triangleCount();
    const auto detail = Mesh::box(glm::vec3(1));
    for (MeshVertex v : detail->vertices) {
        v.position.x += 2;
        m->vertices.push_back(v);
    }
    m->changed();
    GameObject* o = engine->createObject("detailed");
    auto* f = o->addComponent<MeshFilter>();
    f->setMesh(m);
    // The bounds' nearest point is 1.66 m nearer than the centre (x from -0.5 to 2.5).
    f->lods = {{40.0f, coarse, nullptr}, {80.0f, 0, nullptr}};
    o->addComponent<MeshRenderer>();
    GameObject* cam = addCamera("cam", {1, 0, -5}, {0, 0, 0});
    struct Case {
        float distance, fieldOfView;
        std::size_t triangles;
    } cases[] = {
        // This picture is 90 pixels tall: at 60 degrees a metre off counts as eight.
        {4.0f, 60, 2 * coarse},
        {8.0f, 60, coarse},
        {13.0f, 60, 0},
        // At 120 degrees, as 24.
        {4.0f, 120, coarse},
        {6.0f, 120, 0},
    };
    o->setActive(false);
    frame("none");
    const std::size_t others = renderer->stats().triangles;
    o->setActive(true);
    for (const Case& c : cases) {
        cam->transform().setPosition({1, 0, -c.distance});
        cam->getComponent<Camera>()->fieldOfView = c.fieldOfView;
        frame("lod");
        EXPECT_EQ(renderer->stats().triangles - others, c.triangles)
            << c.distance << " m at " << c.fieldOfView << " degrees";
    }
    // A stand-in mesh of its own instead: a quad of two triangles.
    f->lods = {{40.0f, 2, Mesh::plane({1, 1})}, {80.0f, 0, nullptr}};
    cam->getComponent<Camera>()->fieldOfView = 60;
    for (const Case& c : {Case{4.0f, 60, 2 * coarse}, Case{8.0f, 60, 2}, Case{13.0f, 60, 0}}) {
        cam->transform().setPosition({1, 0, -c.distance});
        frame("stand_in");
        EXPECT_EQ(renderer->stats().triangles - others, c.triangles) << c.distance << " m";
    }
}

TEST_F(SceneRender, MeshesAndCamerasComingAndGoingBetweenFrames) {
    RenderSettings::setSkybox(
        plainSky("t_sky_list", {0.1f, 0.2f, 0.8f, 1}, {0.8f, 0.85f, 0.9f, 1}));
    GameObject* cam = addCamera("cam", {0, 0, -6}, {0, 0, 0});
    auto centre = [&](const std::string& name) { return meanColor(frame(name), 76, 41, 84, 49); };
    auto red = [](glm::vec3 c) { return c.r > c.g + 0.12f && c.r > c.b + 0.12f; };
    EXPECT_FALSE(red(centre("list_empty")));
    GameObject* box = engine->createObject("box");
    box->addComponent<MeshFilter>()->size = glm::vec3(2);
    box->addComponent<MeshRenderer>()->color = {1, 0, 0, 1};
    EXPECT_TRUE(red(centre("list_added")));
    box->setActive(false);
    EXPECT_FALSE(red(centre("list_inactive")));
    box->setActive(true);
    EXPECT_TRUE(red(centre("list_active_again")));
    // A second camera drawn later (greater depth) paints over the first; disabled, it draws
    // nothing.
    GameObject* top = addCamera("top", {0, 0, 6}, {0, 180, 0});
    top->getComponent<Camera>()->depth = cam->getComponent<Camera>()->depth + 1;
    top->getComponent<Camera>()->clearFlags = CameraClear::Color;
    top->getComponent<Camera>()->backgroundColor = {0, 1, 0, 1};
    engine->destroy(box);
    const glm::vec3 green = centre("list_second_camera");
    EXPECT_GT(green.g, green.r + 0.3f) << "the later camera cleared to green over the first";
    top->getComponent<Camera>()->setEnabled(false);
    const glm::vec3 sky = centre("list_camera_off");
    EXPECT_GT(sky.b, sky.r) << "only the first camera's sky; the box is gone";
}

using SceneRender2 = RenderFixture;

std::shared_ptr<Texture> checker() {
    std::string err;
    auto t = generateTexture(Json{{"generator", "checker"},
                                  {"size", 64},
                                  {"checks", 2},
                                  {"colors", {"#000000", "#ffffff"}}},
                             "t_checker", err);
    EXPECT_TRUE(t) << err;
    return t;
}

TEST_F(SceneRender2, TextureOffsetMovesThePattern) {
    auto mat = std::make_shared<Material>();
    mat->mainTexture = Assets::put<Texture>("t_checker", checker());
    mat->unlit = true;
    GameObject* floor = engine->createObject("floor");
    auto* f = floor->addComponent<MeshFilter>();
    f->shape = "plane";
    f->size = {20, 0, 20};
    f->segments = 1;
    auto* r = floor->addComponent<MeshRenderer>();
    r->sharedMaterial = Assets::put<Material>("t_checker_mat", mat);
    addCamera("cam", {0, 3, 0}, {90, 0, 0});  // looking straight down
    const FrameImage before = frame("before");
    const float leftBefore = meanColor(before, 30, 15, 40, 25).r;
    const float rightBefore = meanColor(before, 120, 15, 130, 25).r;
    EXPECT_GT(std::abs(leftBefore - rightBefore), 0.8f) << "the camera should see two cells";
    // Half the texture is one checker cell: the cells swap.
    r->material().setTextureOffset(Material::kMainTex, {0.5f, 0});
    const FrameImage after = frame("after");
    EXPECT_NEAR(meanColor(after, 30, 15, 40, 25).r, rightBefore, 0.1f);
    EXPECT_NEAR(meanColor(after, 120, 15, 130, 25).r, leftBefore, 0.1f);
    // The shared material is untouched: only this renderer's copy scrolled.
    EXPECT_EQ(mat->mainTextureOffset, glm::vec2(0));
}

// A view under a 32nd of the picture draws less: what would cover under three of its pixels,
// or starts more than 300 m off, is left out; a larger view draws the same things.
TEST_F(SceneRender2, SmallViewsLeaveOutWhatTheyWouldHardlyShow) {
    struct Case {
        const char* what;
        glm::vec4 rect;
        float edge, distance;
        bool drawn;
    };
    const Case cases[] = {
        {"whole picture, a speck far off", {0, 0, 1, 1}, 0.2f, 120, true},
        {"small view, the same speck", {0, 0, 0.15f, 0.15f}, 0.2f, 120, false},
        {"small view, a box it shows", {0, 0, 0.15f, 0.15f}, 8, 20, true},
        {"small view, a big block beyond its reach", {0, 0, 0.15f, 0.15f}, 200, 500, false},
        {"a quarter of the picture, the big block", {0, 0, 0.5f, 0.5f}, 200, 500, true},
    };
    GameObject* cam = addCamera("cam", {0, 0, 0}, {0, 0, 0});
    for (const Case& c : cases) {
        cam->getComponent<Camera>()->rect = c.rect;
        GameObject* box = addUnlitBox("box", {0, 0, c.distance}, c.edge, {0, 1, 0, 1}, "t_box");
        frame("none");
        const int withBox = renderer->stats().drawCalls;
        box->setActive(false);
        frame("none");
        EXPECT_EQ(withBox - renderer->stats().drawCalls, c.drawn ? 1 : 0) << c.what;
        engine->destroyImmediate(box);
    }
}

// A mesh's vertex colours tint what it draws, with a texture or without; one that loses them
// draws in its material's colour again.
TEST_F(SceneRender2, VertexColoursTintTheMeshAndLosingThemLeavesItsOwnColour) {
    addCamera("cam", {0, 0, -6}, {0, 0, 0});
    GameObject* box = addUnlitBox("box", {0, 0, 0}, 2, {1, 1, 1, 1}, "t_tint_white");
    auto mesh = Mesh::box(glm::vec3(2));
    mesh->paintNew({1, 0, 0, 1});
    box->getComponent<MeshFilter>()->setMesh(mesh);
    EXPECT_LT(colorDistance(meanColor(frame("plain"), 76, 41, 84, 49), {1, 0, 0}), 0.04f);
    // The same with a texture of plain white: the textured program tints alike.
    auto white = std::make_shared<Texture>();
    TextureImage px;
    px.width = px.height = 1;
    px.rgba = {255, 255, 255, 255};
    white->mips = {px};
    auto mat = std::make_shared<Material>();
    mat->mainTexture = Assets::put<Texture>("t_tint_tex", white);
    mat->unlit = true;
    box->getComponent<MeshRenderer>()->sharedMaterial = Assets::put<Material>("t_tint_mat", mat);
    mesh->colors.assign(mesh->vertices.size(), {0, 1, 0, 1});
    mesh->changed();
    EXPECT_LT(colorDistance(meanColor(frame("textured"), 76, 41, 84, 49), {0, 1, 0}), 0.04f);
    mesh->colors.clear();
    mesh->changed();
    EXPECT_LT(colorDistance(meanColor(frame("none"), 76, 41, 84, 49), {1, 1, 1}), 0.04f);
}

// A see-through mesh (a ghost car) is blended over what lies behind it, even when it comes
// first in the lists, and hides nothing: a solid box behind it still shows through.
TEST_F(SceneRender2, ASeeThroughMeshBlendsOverWhatIsBehindIt) {
    addCamera("cam", {0, 0, -6}, {0, 0, 0});
    GameObject* ghost = addUnlitBox("ghost", {0, 0, -2}, 2, {0, 0, 1, 1}, "t_ghost_blue");
    ghost->getComponent<MeshRenderer>()->color.a = 0.5f;  // as the ghost's parts are tinted
    addUnlitBox("wall", {0, 0, 2}, 6, {1, 0, 0, 1}, "t_wall_red");
    const glm::vec3 through = meanColor(frame("ghost"), 76, 41, 84, 49);
    EXPECT_NEAR(through.r, 0.5f, 0.1f) << "the red wall shows through the ghost";
    EXPECT_NEAR(through.b, 0.5f, 0.1f) << "and the ghost's blue over it";
    ghost->getComponent<MeshRenderer>()->color.a = 1;
    const glm::vec3 solid = meanColor(frame("solid"), 76, 41, 84, 49);
    EXPECT_LT(solid.r, 0.1f) << "a solid box hides the wall";
}

TEST_F(SceneRender2, PictureInPictureShowsItsOwnView) {
    RenderSettings::setSkybox(plainSky("t_sky_pip", {0.1f, 0.2f, 0.8f, 1}, {0.6f, 0.7f, 0.9f, 1}));
    addCamera("main", {0, 0, 0}, {0, 0, 0});
    // A green box far off to the side that only the inset camera looks at.
    addUnlitBox("box", {500, 0, 0}, 4, {0, 1, 0, 1}, "t_green");
    GameObject* inset = addCamera("inset", {500, 0, -5}, {0, 0, 0});
    auto* c = inset->getComponent<Camera>();
    c->depth = 1;
    c->rect = {0.6f, 0.6f, 0.35f, 0.35f};  // top-right
    c->clearFlags = CameraClear::Color;
    c->backgroundColor = {1, 0, 0, 1};
    const FrameImage img = frame("pip");
    // Rect in pixels from the top-left: x 96..152, y 4..36.
    const glm::vec3 centre = meanColor(img, 120, 18, 128, 22);
    const glm::vec3 corner = meanColor(img, 98, 6, 102, 9);
    const glm::vec3 outside = meanColor(img, 10, 10, 60, 30);
    EXPECT_LT(colorDistance(centre, {0, 1, 0}), 0.1f);
    EXPECT_LT(colorDistance(corner, {1, 0, 0}), 0.1f);
    EXPECT_GT(outside.b, outside.g) << "the main view shows the sky, not the inset's box";
    EXPECT_EQ(renderer->stats().cameras, 2);
}

// An extra view (small, over the main view) keeps a picture of its own and redraws it every
// other frame: a change shows by the second frame, the frame between lays the kept picture
// over the main view without the view's own draws, and a view switched off leaves nothing
// behind, nor a stale picture when it comes back.
TEST_F(SceneRender2, ASmallViewOverAnotherIsRedrawnEveryOtherFrame) {
    RenderSettings::setSkybox(
        plainSky("t_sky_small", {0.1f, 0.2f, 0.8f, 1}, {0.1f, 0.2f, 0.8f, 1}));
    addCamera("main", {0, 0, 0}, {0, 0, 0});
    GameObject* box = addUnlitBox("box", {500, 0, 0}, 2, {0, 1, 0, 1}, "t_small_green");
    addUnlitBox("post", {502.2f, 1.8f, 0}, 1.6f, {1, 1, 0, 1}, "t_small_yellow");  // always seen
    GameObject* inset = addCamera("inset", {500, 0, -5}, {0, 0, 0});
    auto* c = inset->getComponent<Camera>();
    c->depth = 1;
    c->rect = {0.05f, 0.7f, 0.125f, 0.2f};  // 20 x 18 pixels: x 8..28, y 9..27 from the top
    c->clearFlags = CameraClear::Color;
    c->backgroundColor = {1, 0, 0, 1};
    auto centre = [](const FrameImage& img) { return meanColor(img, 16, 16, 20, 20); };
    EXPECT_LT(colorDistance(centre(frame("first")), {0, 1, 0}), 0.1f) << "drawn at once";

    box->setActive(false);
    int draws[4];
    glm::vec3 seen[4];
    for (int k = 0; k < 4; ++k) {
        const FrameImage img = frame("after" + std::to_string(k));
        seen[k] = centre(img);
        draws[k] = renderer->stats().drawCalls;
        EXPECT_EQ(renderer->stats().cameras, 2);
    }
    EXPECT_LT(colorDistance(seen[1], {1, 0, 0}), 0.1f) << "the change shows by the second frame";
    EXPECT_NE(draws[0], draws[1]) << "one frame of two draws the view";
    EXPECT_EQ(draws[0], draws[2]);
    EXPECT_EQ(draws[1], draws[3]);

    c->setEnabled(false);
    EXPECT_LT(colorDistance(centre(frame("off")), {0.1f, 0.2f, 0.8f}), 0.1f)
        << "the main view's sky where the view was";
    box->setActive(true);
    c->setEnabled(true);
    EXPECT_LT(colorDistance(centre(frame("back")), {0, 1, 0}), 0.1f)
        << "a view back on draws its first frame";
}

using FogRender = RenderFixture;

TEST_F(FogRender, SettingTheSkyChangesTheFogOnDistantThingsToo) {
    auto foggy = [](const std::string& name, glm::vec4 fog) {
        auto s = std::make_shared<SkyMaterial>();
        s->name = name;
        s->cloudCover = 0;
        s->fogColor = fog;
        s->fogDensity = 0.05f;  // at 200 m almost nothing but fog is left
        return Assets::put<SkyMaterial>(name, s);
    };
    GameObject* wall = engine->createObject("wall");
    wall->transform().setPosition({0, 0, 200});
    wall->addComponent<MeshFilter>()->size = {400, 400, 1};
    wall->addComponent<MeshRenderer>()->color = {0, 0, 0, 1};
    addCamera("cam", {0, 0, 0}, {0, 0, 0});
    RenderSettings::setSkybox(foggy("t_fog_red", {0.9f, 0.1f, 0.1f, 1}));
    EXPECT_LT(colorDistance(meanColor(frame("red"), 70, 40, 90, 50), {0.9f, 0.1f, 0.1f}), 0.05f);
    RenderSettings::setSkybox(foggy("t_fog_green", {0.1f, 0.8f, 0.2f, 1}));
    EXPECT_LT(colorDistance(meanColor(frame("green"), 70, 40, 90, 50), {0.1f, 0.8f, 0.2f}), 0.05f);
    // Near things keep their own colour.
    wall->transform().setPosition({0, 0, 2});
    const glm::vec3 near = meanColor(frame("near"), 70, 40, 90, 50);
    EXPECT_LT(near.g, 0.2f);
}

using CameraStack = RenderFixture;

// A second full-screen camera looks at a box the first one cannot see; what it clears decides
// what is left of the first camera's picture around the box.
TEST_F(CameraStack, ClearFlagsDecideWhatAnOverlayKeeps) {
    RenderSettings::setSkybox(
        plainSky("t_sky_stack", {0.1f, 0.2f, 0.8f, 1}, {0.1f, 0.2f, 0.8f, 1}));
    addCamera("main", {0, 0, 0}, {-60, 0, 0});  // looking up: blue sky everywhere
    addUnlitBox("box", {300, 0, 5}, 3, {1, 1, 0, 1}, "t_yellow");
    auto* over = addCamera("over", {300, 0, 0}, {0, 0, 0})->getComponent<Camera>();
    over->depth = 5;
    over->backgroundColor = {0, 0, 0, 1};
    struct Case {
        CameraClear clear;
        glm::vec3 corner;  // what shows away from the box
    } cases[] = {{CameraClear::Color, {0, 0, 0}},
                 {CameraClear::Depth, {0.1f, 0.2f, 0.8f}},
                 {CameraClear::Sky, {0.1f, 0.2f, 0.8f}}};
    for (const Case& c : cases) {
        over->clearFlags = c.clear;
        const FrameImage img = frame("clear" + std::to_string(int(c.clear)));
        EXPECT_LT(colorDistance(meanColor(img, 76, 41, 84, 49), {1, 1, 0}), 0.05f)
            << "the overlay's box, clear " << int(c.clear);
        EXPECT_LT(colorDistance(meanColor(img, 2, 2, 10, 10), c.corner), 0.05f)
            << "clear " << int(c.clear);
    }
}

TEST_F(CameraStack, TheSunLightsTheFacesTurnedToIt) {
    auto sky = std::make_shared<SkyMaterial>();
    sky->name = "t_sky_sun";
    sky->cloudCover = 0;
    sky->fogDensity = 0;
    RenderSettings::setSkybox(Assets::put<SkyMaterial>("t_sky_sun", sky));
    GameObject* sun = engine->createObject("sun");
    sun->addComponent<Light>();
    sun->transform().setEulerAngles({0, 90, 0});  // shining along +x: onto the -x faces
    GameObject* box = engine->createObject("box");
    box->addComponent<MeshFilter>()->size = glm::vec3(2);
    box->addComponent<MeshRenderer>();
    box->transform().setEulerAngles({0, 45, 0});  // two faces seen, one lit, one not
    addCamera("cam", {0, 0, -5}, {0, 0, 0});
    const FrameImage img = frame("sun");
    const float left = meanColor(img, 66, 43, 72, 47).r, right = meanColor(img, 88, 43, 94, 47).r;
    EXPECT_GT(left, right + 0.2f) << "the face towards the sun is brighter";
}

TEST_F(CameraStack, ParticlesShowWhereTheyAre) {
    RenderSettings::setSkybox(plainSky("t_sky_fx", {0.1f, 0.2f, 0.8f, 1}, {0.1f, 0.2f, 0.8f, 1}));
    addCamera("cam", {0, 0, -4}, {0, 0, 0});
    GameObject* fx = engine->createObject("fx");
    auto* ps = fx->addComponent<ParticleSystem>();
    ps->stop();
    ps->rate = 0;
    ps->startSpeed = 0;
    ps->gravity = glm::vec3(0);
    ps->startSize = ps->endSize = 1.5f;
    ps->startColor = ps->endColor = {1, 0.5f, 0, 1};
    ps->lifetime = 100;
    ps->emit(1);
    const glm::vec3 centre = meanColor(frame("burst"), 78, 43, 82, 47);
    EXPECT_LT(colorDistance(centre, {1, 0.5f, 0}), 0.08f);
    ps->clear();
    EXPECT_GT(meanColor(frame("cleared"), 78, 43, 82, 47).b, 0.6f);
}

}  // namespace
}  // namespace qv::test
