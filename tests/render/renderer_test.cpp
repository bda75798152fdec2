// The renderer draws offscreen; the tests read the pixels back.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/render/particle_system.h"
#include "engine/render/sprite_renderer.h"
#include "engine/render/trail_renderer.h"
#include "tests/render/offscreen_gl.h"

using namespace kr;
using namespace kr::test;

namespace {

using RendererTest = RenderFixture;

TEST_F(RendererTest, BackgroundColourFillsAnEmptyScene) {
    draw();
    Rgba bg = toBytes(camera->backgroundColor);
    // Two opposite corners and the middle together show that the clear reaches the whole target
    // and not just a part of it.
    for (auto [x, y] : {std::pair{0, 0}, {kWidth - 1, kHeight - 1}, {kWidth / 2, kHeight / 2}})
        EXPECT_TRUE(near(at(x, y), bg)) << x << "," << y;
}

TEST_F(RendererTest, NoCameraClearsToDarkAndDoesNotCrash) {
    scene().setMainCamera(nullptr);
    draw();
    // The camera's background comes to 26 + 51 + 102 = 179, so a sum below 60 cannot be that
    // colour left over or used again.
    EXPECT_LT(centre().r + centre().g + centre().b, 60);
}

TEST_F(RendererTest, RedBoxInFrontOfTheCameraShowsRedInTheMiddle) {
    addMesh("Box", Mesh::box(), {1, 0, 0, 1}, {0, 1, 0});
    // Inside the red box: back faces culled the wrong way would show it.
    addMesh("Inner", Mesh::box(), {0, 1, 0, 1}, {0, 1, 0}, {0.5f, 0.5f, 0.5f});
    draw();
    Rgba c = centre();
    // Shading darkens the red, so the test asks for clearly red and not for 255.
    EXPECT_GT(c.r, 120);
    EXPECT_LT(c.g, 30);
    EXPECT_LT(c.b, 30);
    EXPECT_TRUE(near(at(2, 2), toBytes(camera->backgroundColor)));
    // The inner box counts as drawn although it is hidden: depth decides what shows, not what is
    // submitted.
    EXPECT_EQ(renderer.stats().opaque, 2);
}

TEST_F(RendererTest, RenderersOfOneMeshAndColourShareOneDrawAndKeepTheirPlaces) {
    // addMesh makes a new material for each object, so the boxes are given this single one
    // afterwards, and the colour passed to addMesh no longer matters.
    auto mat = makeMaterial("Trunk", {1, 0, 0, 1});
    // Boxes 0.3 wide stand 0.6 apart, which leaves gaps of 0.3. The middle of a gap is therefore
    // 0.3 to the right of a box's centre.
    const float xs[] = {-1.2f, -0.6f, 0, 0.6f, 1.2f};
    for (float x : xs) {
        auto& o = addMesh("Trunk", Mesh::box(), {}, {x, 1, 0}, {0.3f, 0.3f, 0.3f});
        o.getComponent<MeshRenderer>()->sharedMaterial = mat;
    }
    addMesh("Odd", Mesh::box(), {0, 0, 1, 1}, {0, 2.2f, 0}, {0.3f, 0.3f, 0.3f});
    // Behind the camera: left out.
    addMesh("Behind", Mesh::box(), {0, 1, 0, 1}, {0, 1, -12});
    draw();
    // The five trunks go in one draw and the blue box in another. Six are drawn and the one behind
    // the camera is culled, so it appears in neither count.
    EXPECT_EQ(renderer.stats().drawCalls, 2);
    EXPECT_EQ(renderer.stats().opaque, 6);
    EXPECT_EQ(renderer.stats().culled, 1);
    // Each box where it stands, and the gaps between them empty.
    const Camera& cam = *camera;
    for (float x : xs) {
        // Projecting with the target's own size gives coordinates that index the pixels directly.
        // It also catches a shared draw that puts all its boxes in one place.
        Vec3 p = cam.worldToScreenPoint({x, 1, 0}, {float(kWidth), float(kHeight)});
        Rgba c = at(int(p.x), int(p.y));
        EXPECT_GT(c.r, 100) << x;
        EXPECT_LT(c.b, 30) << x;
        Vec3 gap = cam.worldToScreenPoint({x + 0.3f, 1, 0}, {float(kWidth), float(kHeight)});
        // The last box has no neighbour on its right, so there is no gap to look at.
        if (x < 1.f) {
            EXPECT_TRUE(near(at(int(gap.x), int(gap.y)), toBytes(camera->backgroundColor)));
        }
    }
    Vec3 odd = cam.worldToScreenPoint({0, 2.2f, 0}, {float(kWidth), float(kHeight)});
    EXPECT_GT(at(int(odd.x), int(odd.y)).b, 100);
}

TEST_F(RendererTest, FacesFacingTheLightAreBrighter) {
    // A box turned 45 degrees: its left face (-x) turns from the light, its front-right face to it.
    auto& box = addMesh("Box", Mesh::box(), {1, 1, 1, 1}, {0, 1, 0}, {2, 2, 2});
    box.setEulerAngles({0, 45, 0});
    draw();
    // Turned by 45 degrees, the box has an upright edge facing the camera in the middle column, so
    // 8 pixels to each side lie on two different faces.
    Rgba left = at(kWidth / 2 - 8, kHeight / 2), right = at(kWidth / 2 + 8, kHeight / 2);
    EXPECT_NE(left.r, right.r);
}

TEST_F(RendererTest, HiddenAndDisabledRenderersAreNotDrawn) {
    auto& a = addMesh("A", Mesh::box(), {1, 0, 0, 1}, {0, 1, 0});
    auto& b = addMesh("B", Mesh::sphere(), {0, 1, 0, 1}, {0, 1, 0});
    // Two separate switches are tried: the whole object made inactive, and only the renderer
    // component disabled.
    a.setActive(false);
    b.getComponent<MeshRenderer>()->setEnabled(false);
    draw();
    EXPECT_TRUE(near(centre(), toBytes(camera->backgroundColor)));
}

TEST_F(RendererTest, SharedMaterialRecolourShowsOnEveryUser) {
    auto& table = scene().system<MaterialTable>();
    auto mat = table.get("Obstacle", {1, 0, 0, 1});
    auto& a = addMesh("A", Mesh::box(), {}, {-1, 1, 0});
    auto& b = addMesh("B", Mesh::box(), {}, {1, 1, 0});
    a.getComponent<MeshRenderer>()->sharedMaterial = mat;
    // The name is already in the table, so this returns the same red material and the blue asked
    // for here is ignored. Both boxes turn blue only through the change on the next line.
    b.getComponent<MeshRenderer>()->sharedMaterial = table.get("Obstacle", {0, 0, 1, 1});
    mat->color = {0, 0, 1, 1};
    draw();
    // The boxes at x = -1 and x = 1 are drawn about 23 pixels to either side of the middle.
    Rgba l = at(kWidth / 2 - 23, kHeight / 2), r = at(kWidth / 2 + 23, kHeight / 2);
    EXPECT_GT(l.b, 100);
    EXPECT_GT(r.b, 100);
    EXPECT_LT(l.r + r.r, 20);
}

TEST_F(RendererTest, TranslucentConeOverAFloorBlends) {
    auto& cam = camera->object();
    cam.setPosition({0, 10, 0});
    cam.setEulerAngles({90, 0, 0});  // looking straight down
    addMesh("Floor", Mesh::plane(), {0, 1, 0, 1}, {0, 0, 0}, {40, 1, 40});
    draw();
    // The floor's colour as it really comes out, light included, is what the later checks compare
    // with.
    Rgba floor = centre();
    // A fan like an enemy's view cone, built at run time, lying just above the floor.
    auto fan = std::make_shared<Mesh>();
    fan->vertices.push_back({0, 0, -3});
    for (int i = 0; i <= 8; ++i) {
        // Angles run from -40 to 40 degrees in steps of 10, which makes nine rim points for eight
        // triangles. The tip is at z = -3 and the radius is 6, so the fan covers the origin, the
        // point under the middle pixel.
        float a = (-40 + 10 * i) * kDegToRad;
        fan->vertices.push_back({6 * std::sin(a), 0, -3 + 6 * std::cos(a)});
    }
    for (uint32_t i = 1; i <= 8; ++i) fan->indices.insert(fan->indices.end(), {0, i, i + 1});
    // The arrays were filled directly, so the mesh has to be told of the change; the same goes for
    // the rebuild below.
    fan->markChanged();
    auto& cone = addMesh("View Cone", fan, {1, 0, 0, 0.5f}, {0, 0.02f, 0}, Vec3::one(), true);
    draw();
    Rgba mixed = centre();
    EXPECT_GT(mixed.r, 40);
    EXPECT_LT(mixed.g, floor.g - 40);
    EXPECT_GT(mixed.g, 20);  // the floor still shows through
    EXPECT_EQ(renderer.stats().translucent, 1);
    // Outside the fan only the floor.
    EXPECT_TRUE(near(at(3, 3), floor, 3));
    // Rebuilding the mesh at run time shows the new shape.
    fan->vertices.resize(1);
    // The indices must go before the next draw, because they still name rim vertices that the
    // resize has removed.
    fan->indices.clear();
    fan->markChanged();
    draw();
    EXPECT_TRUE(near(centre(), floor, 3));
    (void)cone;
}

TEST_F(RendererTest, TranslucentObjectsAreSortedBackToFront) {
    // Created near first, so the draw order has to come from sorting.
    addMesh("Near", Mesh::quad(), {1, 0, 0, 0.5f}, {0, 1, 0}, {3, 3, 1});
    // The near quad is 6 from the camera and this one 8. With the near one drawn last, red keeps
    // about half its strength and blue shows through it; the other order would leave more blue
    // than red.
    addMesh("Far", Mesh::quad(), {0, 0, 1, 0.5f}, {0, 1, 2}, {6, 6, 1});
    draw();
    Rgba c = centre();
    EXPECT_GT(c.r, c.b);
    EXPECT_GT(c.b, 10);
}

TEST_F(RendererTest, SpritesShowTheirShapeAndColour) {
    auto& o = scene().createObject("Mark");
    o.setPosition({0, 1, 0});
    auto& s = o.addComponent<SpriteRenderer>();
    s.color = {1, 1, 0, 1};
    s.size = {2, 2};
    s.billboard = true;
    draw();
    // The full 255 is expected because a sprite's colour is not shaded by the light.
    EXPECT_TRUE(near(centre(), {255, 255, 0, 255}));
    EXPECT_TRUE(near(at(2, 2), toBytes(camera->backgroundColor)));
    s.shape = SpriteShape::Ring;
    draw();
    EXPECT_TRUE(near(centre(), toBytes(camera->backgroundColor)));  // the hole
    // A flat sprite on the ground plane seen from above.
    s.shape = SpriteShape::Circle;
    s.billboard = false;
    // From here on the camera looks straight down at the sprite, which without billboarding keeps
    // its own orientation and lies flat.
    camera->object().setPosition({0, 8, 0});
    camera->object().setEulerAngles({90, 0, 0});
    draw();
    EXPECT_TRUE(near(centre(), {255, 255, 0, 255}));
    s.object().setEulerAngles({0, 0, 90});  // standing on edge: invisible from above
    draw();
    EXPECT_TRUE(near(centre(), toBytes(camera->backgroundColor), 3));
}

TEST_F(RendererTest, EveryMarkShapeDrawsSomething) {
    auto& o = scene().createObject("Mark");
    o.setPosition({0, 1, 0});
    auto& s = o.addComponent<SpriteRenderer>();
    s.color = {1, 1, 1, 1};
    s.size = {3, 3};
    s.billboard = true;
    for (auto shape :
         {SpriteShape::Circle, SpriteShape::Ring, SpriteShape::Disc, SpriteShape::Exclamation,
          SpriteShape::Skull, SpriteShape::Coin, SpriteShape::Star}) {
        s.shape = shape;
        draw();
        int lit = 0;
        // The background's red is only 26, so a red above 200 picks out the white mark. The count
        // must lie between 30 and a quarter of the 14400 pixels, which rules out both an empty
        // shape and one that floods the view.
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) lit += at(x, y).r > 200;
        EXPECT_GT(lit, 30) << int(shape);
        EXPECT_LT(lit, kWidth * kHeight / 4) << int(shape);
    }
}

TEST_F(RendererTest, TrailShowsItsPathAndClearRemovesIt) {
    auto& o = scene().createObject("Trail");
    o.setPosition({-1.5f, 1, 0});
    auto& t = o.addComponent<TrailRenderer>();
    t.time = 10;
    t.width = 0.6f;
    t.colorGradient = Gradient::twoKeys({1, 0, 1, 1}, {1, 0, 1, 1}, 1, 1);
    // Moves from x = -1.5 to 1.5 in about half a second. The trail's time is 10, so the whole path
    // is still there and crosses the middle of the view.
    for (int i = 0; i <= 30; ++i) {
        o.setPosition({-1.5f + 0.1f * float(i), 1, 0});
        engine.step(1 / 60.f);
    }
    draw();
    Rgba c = centre();
    EXPECT_GT(c.r, 150);
    EXPECT_GT(c.b, 150);
    EXPECT_LT(c.g, 60);
    t.clear();
    EXPECT_TRUE(t.points().empty());
    draw();
    EXPECT_TRUE(near(centre(), toBytes(camera->backgroundColor)));
}

TEST_F(RendererTest, ParticlesShowUntilTheyDie) {
    SceneObject* made = nullptr;
    // The fields are set inside build() so that they are in place when the system starts; a burst
    // begun earlier would use the default values.
    scene().build([&] {
        auto& o = scene().createObject("Burst");
        o.setPosition({0, 1, 0});
        auto& p = o.addComponent<ParticleSystem>();
        p.startColor = {0, 1, 1, 1};
        // With no speed and no randomness the particles stay where they start, over the middle
        // pixel, and keep their exact colour.
        p.startSpeed = 0;
        p.startSize = 1.5f;
        p.startLifetime = 0.5f;
        p.duration = 0.1f;
        p.randomness = 0;
        made = &o;
    });
    SceneObject& o = *made;
    engine.step(1 / 60.f);
    draw();
    EXPECT_TRUE(near(centre(), {0, 255, 255, 255}, 3));
    // Taken before the system can end: the loop below runs for 1 s, past the 0.1 + 0.5 = 0.6 s it
    // lasts, and after that o must not be used.
    ObjectRef ref = o.ref();
    for (int i = 0; i < 60; ++i) engine.step(1 / 60.f);
    EXPECT_FALSE(ref);  // ended itself
    draw();
    EXPECT_TRUE(near(centre(), toBytes(camera->backgroundColor)));
}

// The main camera is a child of a rig; moving the rig moves the view.
TEST_F(RendererTest, TheCameraSeesFromWhereItsRigCarriesIt) {
    auto& rig = scene().createObject("Camera Rig");
    camera->object().setParent(&rig, true);
    // Ten units to the side is out of view until the rig, moved by the same ten, brings the camera
    // in front of it.
    addMesh("Box", Mesh::box(), {1, 0, 0, 1}, {10, 1, 0});
    draw();
    EXPECT_TRUE(near(centre(), toBytes(camera->backgroundColor)));
    rig.setPosition({10, 0, 0});
    draw();
    EXPECT_GT(centre().r, 120);
    EXPECT_LT(centre().g, 30);
}

// A view cone's fan on the floor, stopped by a wall over part of its arc and opening out again
// past the wall's end: recut into broad triangles, it covers exactly the pixels of its own fan.
TEST_F(RendererTest, AGroundMarkRecutIntoBroadTrianglesCoversTheFansOwnPixels) {
    camera->object().setPosition({0, 6, -3});
    camera->object().setEulerAngles({55, 0, 0});
    addMesh("Floor", Mesh::box(), {0.3f, 0.3f, 0.3f, 1}, {0, -0.5f, 2}, {20, 1, 20});
    auto fan = std::make_shared<Mesh>();
    fan->vertices.push_back({});
    auto rim = [&](int degrees, float reach) {
        const float a = float(degrees) * kDegToRad;
        fan->vertices.push_back({reach * std::sin(a), 0, reach * std::cos(a)});
    };
    for (int d = -35; d <= 0; ++d) rim(d, 4);                                  // open arc
    // A reach of 3 / cos(d) keeps z at 3 for every angle, so these rim points lie on one straight
    // line: at 20 degrees the reach is 3.19 and z is 3.19 * 0.94 = 3. Such a run is what broader
    // triangles can cover without changing the outline.
    for (int d = 1; d <= 20; ++d) rim(d, 3 / std::cos(float(d) * kDegToRad));  // the wall z = 3
    for (int d = 21; d <= 35; ++d) rim(d, 4);                                  // past its end
    for (uint32_t j = 1; j + 1 < fan->vertices.size(); ++j)
        fan->indices.insert(fan->indices.end(), {0, j, j + 1});
    auto& cone =
        addMesh("View Mesh", fan, {1, 0.9f, 0.2f, 0.5f}, {0.2f, 0, 0.3f}, Vec3::one(), true);
    // The fan is also turned and shifted, so its edges do not line up with the world axes.
    cone.setEulerAngles({0, 17, 0});
    cone.getComponent<MeshRenderer>()->flatOnGround = true;

    platform::RenderOptions asBuilt;
    // The first picture uses the triangles just as built and is the reference; the second, with
    // default options, uses the recut ones.
    asBuilt.broadMarks = false;
    renderer.setOptions(asBuilt);
    draw();
    // A copy, because the next draw() overwrites pixels.
    const std::vector<uint8_t> fanPixels = pixels;
    const uint64_t fanTriangles = renderer.stats().triangles;
    renderer.setOptions({});
    draw();
    // Shows that the recut took place; without it the two pictures would match for no reason worth
    // testing.
    EXPECT_LT(renderer.stats().triangles, fanTriangles);  // the wall's corners left out
    int differ = 0;
    // Counts differing bytes, not pixels, and allows none: even a change of 1 along a seam between
    // translucent triangles would show.
    for (size_t i = 0; i < pixels.size(); ++i) differ += pixels[i] != fanPixels[i];
    EXPECT_EQ(differ, 0);
    int marked = 0;  // and the mark is there to compare
    // A spot near the bottom left corner, which the mark does not reach.
    const Rgba floor = at(2, kHeight - 2);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) marked += !near(at(x, y), floor, 8);
    EXPECT_GT(marked, 800);
}

TEST_F(RendererTest, SameSceneGivesTheSamePixels) {
    addMesh("Box", Mesh::capsule(), {0.2f, 0.8f, 0.3f, 1}, {0, 1, 0});
    addMesh("Glass", Mesh::sphere(), {1, 1, 1, 0.3f}, {0.3f, 1.2f, -1});
    draw();
    // Kept as a copy for comparing with the second draw. No engine step comes between the two, so
    // any difference would have to come from the renderer itself.
    auto first = pixels;
    draw();
    EXPECT_EQ(first, pixels);
}

}  // namespace
