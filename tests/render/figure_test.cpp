// Jointed figures: the skeleton follows the pose and the renderer draws the body and its shadow.
#include <gtest/gtest.h>

#include "engine/animation/animator.h"
#include "engine/render/figure_renderer.h"
#include "tests/render/offscreen_gl.h"

using namespace kr;
using namespace kr::test;

namespace {

using FigureTest = RenderFixture;

SceneObject& addFigure(Scene& scene, Color color, Vec3 at) {
    auto& o = scene.createObject("Figure");
    o.setPosition(at);
    o.addComponent<FigureRenderer>().bodyMaterial = makeMaterial("Body", color);
    return o;
}

TEST_F(FigureTest, RestSkeletonStandsOnItsOriginFacingForward) {
    auto& o = addFigure(scene(), {1, 0.5f, 0, 1}, {2, 0, 3});
    auto& f = *o.getComponent<FigureRenderer>();
    Vec3 head = f.jointPosition(Head), hips = f.jointPosition(Hips);
    Vec3 leftHand = f.jointPosition(LeftLowerArm), rightFoot = f.jointPosition(RightLowerLeg);
    EXPECT_GT(head.y, 1.4f);
    EXPECT_NEAR(hips.y, 0.95f, 1e-4f);
    EXPECT_LT(leftHand.x, 2.f);  // left is -x for a figure facing +z
    EXPECT_GT(rightFoot.x, 2.f);
    // Turned to face +x, scaled up: its left moves to +z, everything grows.
    o.setEulerAngles({0, 90, 0});
    f.scale = 2;
    EXPECT_GT(f.jointPosition(LeftLowerArm).z, 3.f);
    EXPECT_NEAR(f.jointPosition(Hips).y, 1.9f, 1e-4f);
}

TEST_F(FigureTest, FollowsTheAnimatorPose) {
    SceneObject* made = nullptr;
    scene().build([&] {
        auto& o = addFigure(scene(), {1, 1, 1, 1}, {});
        auto graph = std::make_shared<AnimGraph>();
        AnimState raise;
        raise.name = "Raise";
        raise.duration = 1;
        raise.loop = true;
        raise.clip = clips::hold(LeftUpperArm, {0, 0, -170});
        graph->states.push_back(raise);
        o.addComponent<Animator>().graph = graph;
        made = &o;
    });
    auto& f = *made->getComponent<FigureRenderer>();
    float restY =
        addFigure(scene(), {}, {}).getComponent<FigureRenderer>()->jointPosition(LeftLowerArm).y;
    engine.step(1 / 60.f);
    EXPECT_GT(f.jointPosition(LeftLowerArm).y, restY + 0.4f);
}

TEST_F(FigureTest, DrawsInItsBodyColourWithASoftShadowBelow) {
    auto& cam = camera->object();
    cam.setPosition({0, 7, -5});
    cam.setRotation(lookRotation(Vec3{0, 0.5f, 0} - cam.position()));
    addMesh("Floor", Mesh::plane(), {0.3f, 0.8f, 0.3f, 1}, {}, {30, 1, 30});
    addFigure(scene(), {1, 0.5f, 0, 1}, {});
    draw();
    Vec2 screen{float(kWidth), float(kHeight)};
    auto pixel = [&](Vec3 world) {
        Vec3 s = camera->worldToScreenPoint(world, screen);
        return at(int(s.x), int(s.y));
    };
    Rgba body = pixel({0, 1.2f, 0});
    EXPECT_GT(body.r, 150);
    EXPECT_LT(body.b, 60);
    Rgba shadow = pixel({-0.32f, 0, -0.05f}), open = pixel({-3, 0, 0});
    EXPECT_LT(shadow.g, open.g - 15);
    EXPECT_GT(shadow.g, 20);  // soft, not black
}

TEST_F(FigureTest, CostumePiecesRideTheirJointInTheirOwnMaterial) {
    auto& o = addFigure(scene(), {1, 1, 1, 1}, {});
    auto& f = *o.getComponent<FigureRenderer>();
    f.pieces.push_back({Head,
                        Mesh::box(),
                        makeMaterial("Hat", {0, 0, 1, 1}),
                        {0, 0.35f, 0},
                        {0.5f, 0.2f, 0.5f},
                        {}});
    f.pieces.push_back({Head, nullptr, nullptr, {}, Vec3::one(), {}});  // no mesh: skipped
    draw();
    Vec2 screen{float(kWidth), float(kHeight)};
    Vec3 hat = camera->worldToScreenPoint(f.jointPosition(Head) + Vec3{0, 0.35f, 0}, screen);
    Rgba c = at(int(hat.x), int(hat.y));
    EXPECT_GT(c.b, 100);
    EXPECT_LT(c.r, 60);
    // The body's own copy of its material: later changes to the shared one do not reach it.
    auto shared = f.bodyMaterial;
    f.material().color = {0, 1, 0, 1};
    EXPECT_EQ(shared->color, (Color{1, 1, 1, 1}));
    EXPECT_TRUE(f.hasOwnMaterial());
}

TEST_F(FigureTest, APieceOverABodyBlockShowsWhereTheirFacesMeet) {
    // A shirt or helmet the shape of the block under it: on the shared faces the piece shows.
    auto& o = addFigure(scene(), {1, 1, 1, 1}, {});
    auto& f = *o.getComponent<FigureRenderer>();
    const FigurePart& chest = FigureRenderer::bodyParts()[2];
    ASSERT_FALSE(chest.round);
    f.pieces.push_back({chest.joint, Mesh::box(), makeMaterial("Shirt", {0, 0, 1, 1}), chest.centre,
                        chest.size, Quat::identity()});
    draw();
    Vec2 screen{float(kWidth), float(kHeight)};
    Vec3 s = camera->worldToScreenPoint(f.jointPosition(chest.joint) + chest.centre, screen);
    Rgba c = at(int(s.x), int(s.y));
    EXPECT_GT(c.b, 100);
    EXPECT_LT(c.r, 60);
}

TEST_F(FigureTest, PiecesOfOneMeshShareADrawEachInItsOwnColour) {
    // Two figures, hats of one mesh in two colours: the second figure costs no draw of its
    // own, and each hat keeps its colour.
    SceneObject* figures[2];
    for (int i = 0; i < 2; ++i) {
        figures[i] = &addFigure(scene(), {1, 1, 1, 1}, {i ? 0.6f : -0.6f, 0, 0});
        figures[i]->getComponent<FigureRenderer>()->shadowRadius = 0;
    }
    auto hat = [&](int i, Color c) {
        figures[i]->getComponent<FigureRenderer>()->pieces.push_back(
            {Head, Mesh::box(), makeMaterial("Hat", c), {0, 0.35f, 0}, {0.4f, 0.2f, 0.4f}, {}});
    };
    hat(0, {1, 0, 0, 1});
    figures[1]->setActive(false);
    draw();
    const int one = renderer.stats().drawCalls;
    figures[1]->setActive(true);
    hat(1, {0, 0, 1, 1});
    draw();
    EXPECT_EQ(renderer.stats().drawCalls, one);
    Vec2 screen{float(kWidth), float(kHeight)};
    for (int i = 0; i < 2; ++i) {
        auto& f = *figures[i]->getComponent<FigureRenderer>();
        Vec3 s = camera->worldToScreenPoint(f.jointPosition(Head) + Vec3{0, 0.35f, 0}, screen);
        Rgba c = at(int(s.x), int(s.y));
        EXPECT_GT(i ? c.b : c.r, 100) << "figure " << i;
        EXPECT_LT(i ? c.r : c.b, 60) << "figure " << i;
    }
}

TEST_F(FigureTest, FacesHiddenInsideAnotherBlockAreLeftOutWithThePictureUnchanged) {
    // A glove over each hand, a cap over the head's top and a shirt over the chest: the faces
    // inside them are never seen, from the front or from above.
    auto& o = addFigure(scene(), {0.9f, 0.7f, 0.5f, 1}, {0, -0.5f, -3});
    auto& f = *o.getComponent<FigureRenderer>();
    o.setEulerAngles({0, 200, 0});
    auto wear = [&](Joint j, std::shared_ptr<Mesh> mesh, Color c, Vec3 at, Vec3 size) {
        f.pieces.push_back({j, std::move(mesh), makeMaterial("Piece", c), at, size, {}});
    };
    for (Joint arm : {LeftLowerArm, RightLowerArm})
        wear(arm, Mesh::sphere(), {0.9f, 0.1f, 0.1f, 1}, {0, -0.33f, 0}, {0.17f, 0.17f, 0.17f});
    wear(Head, Mesh::sphere(), {0.1f, 0.1f, 0.2f, 1}, {0, 0.2f, 0}, {0.3f, 0.16f, 0.3f});
    wear(Chest, Mesh::box(), {0.2f, 0.6f, 0.3f, 1}, {0, 0.15f, 0}, {0.47f, 0.35f, 0.27f});
    auto& cam = camera->object();
    for (Vec3 eye : {Vec3{0, 1, -6}, Vec3{0, 3, -4.5f}}) {
        cam.setPosition(eye);
        cam.setRotation(lookRotation(Vec3{0, 0.6f, -3} - eye));
        platform::RenderOptions all;
        all.trimHidden = false;
        renderer.setOptions(all);
        draw();
        const std::vector<uint8_t> whole = pixels;
        const uint64_t wholeTriangles = renderer.stats().triangles;
        renderer.setOptions({});
        draw();
        EXPECT_EQ(pixels, whole) << "eye at " << eye.y;
        EXPECT_LT(renderer.stats().triangles, wholeTriangles - 200) << "eye at " << eye.y;
    }
}

}  // namespace
