// Render data without GL: meshes, gradients, materials, camera maths, trails, particles.
#include <gtest/gtest.h>

#include "engine/render/camera.h"
#include "engine/render/gradient.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/particle_system.h"
#include "engine/render/trail_renderer.h"
#include "engine/scene/engine.h"

using namespace kr;

namespace {

// An engine with one empty scene and no window. Time moves only through frames(), in fixed steps
// of 1/60 s, so a frame count gives an exact age: 45 frames are 0.75 s.
struct Scened : ::testing::Test {
    Engine engine;
    void SetUp() override {
        engine.addScene("data", [](Scene&) {});
        engine.openScene(0);
    }
    Scene& scene() { return engine.activeScene(); }
    void frames(int n) {
        for (int i = 0; i < n; ++i) engine.step(1 / 60.f);
    }
    // Fields are wired before the component's hooks run, as templates do.
    template <class T, class F>
    T& make(const char* name, F&& wire, Vec3 at = {}) {
        // The pointer carries the component out of the build callback, which has to have run
        // before the return dereferences it.
        T* made = nullptr;
        scene().build([&] {
            auto& o = scene().createObject(name);
            o.setPosition(at);
            made = &o.addComponent<T>();
            wire(*made);
        });
        return *made;
    }
};

TEST(MeshPrimitives, ClosedShapesFaceOutwardsWithDocumentedBounds) {
    struct Case {
        const char* name;
        std::shared_ptr<Mesh> mesh;
        Vec3 lo, hi;
        bool closed;
    } cases[] = {
        {"box", Mesh::box(), {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}, true},
        {"sphere", Mesh::sphere(), {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}, true},
        {"capsule", Mesh::capsule(), {-0.5f, -1, -0.5f}, {0.5f, 1, 0.5f}, true},
        {"cylinder", Mesh::cylinder(), {-0.5f, -1, -0.5f}, {0.5f, 1, 0.5f}, true},
        {"cone", Mesh::cone(), {-0.5f, 0, -0.5f}, {0.5f, 1, 0.5f}, true},
        {"plane", Mesh::plane(), {-0.5f, 0, -0.5f}, {0.5f, 0, 0.5f}, false},
        {"quad", Mesh::quad(), {-0.5f, -0.5f, 0}, {0.5f, 0.5f, 0}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Mesh& m = *c.mesh;
        EXPECT_EQ(m.closed, c.closed);
        EXPECT_EQ(m.indices.size() % 3, 0u);
        EXPECT_EQ(m.normals.size(), m.vertices.size());
        // Six differences, one for each side of the bounding box, so one tolerance covers them
        // all.
        for (float d :
             {m.boundsMin().x - c.lo.x, m.boundsMin().y - c.lo.y, m.boundsMin().z - c.lo.z,
              m.boundsMax().x - c.hi.x, m.boundsMax().y - c.hi.y, m.boundsMax().z - c.hi.z})
            EXPECT_NEAR(d, 0, 1e-4f);
        // Seen from a point inside a convex shape, every face looks away, which is what the
        // winding check below relies on. The middle of the bounds serves for the other closed
        // shapes; the cone uses a point on its axis, 0.3 above the base.
        Vec3 centre = (m.boundsMin() + m.boundsMax()) * 0.5f;
        if (c.name == std::string("cone")) centre = {0, 0.3f, 0};
        int outward = 0, faces = 0;
        for (size_t i = 0; i < m.indices.size(); i += 3) {
            Vec3 a = m.vertices[m.indices[i]], b = m.vertices[m.indices[i + 1]],
                 d = m.vertices[m.indices[i + 2]];
            Vec3 n = cross(b - a, d - a);
            // A triangle with almost no area has no usable normal, so it counts neither as a face
            // nor as outward.
            if (length(n) < 1e-7f) continue;
            ++faces;
            // The comparison adds 1 when the normal points the same way as the line from the inner
            // point to the middle of the triangle.
            outward += dot(n, (a + b + d) / 3 - centre) > 0;
        }
        if (c.closed) {
            EXPECT_EQ(outward, faces);
        }
        // Keeps the winding check from passing on a mesh with no faces; the flat quad and plane
        // need at least two triangles too.
        EXPECT_GT(faces, 1);
    }
    EXPECT_EQ(Mesh::box().get(), Mesh::box().get());  // shared
    // The flat shapes have no inside to test against, so their facing is fixed here: the plane
    // looks up and the quad looks along -z, towards a camera that looks along +z.
    EXPECT_NEAR(Mesh::plane()->normals[0].y, 1, 1e-5f);
    EXPECT_NEAR(Mesh::quad()->normals[0].z, -1, 1e-5f);
}

TEST(RunTimeMesh, NormalsSkipBadIndicesAndChangesBumpTheVersion) {
    Mesh m;
    m.vertices = {{0, 0, 0}, {0, 0, 1}, {1, 0, 0}};
    // The first triangle has edges (0, 0, 1) and (1, 0, 0), whose cross product is (0, 1, 0), so
    // its normal is +y. The second names vertex 99 of three and must be passed over without
    // spoiling the first.
    m.indices = {0, 1, 2, 0, 1, 99};
    uint64_t v = m.version;
    m.recalculateNormals();
    EXPECT_GT(m.version, v);
    EXPECT_NEAR(m.normals[0].y, 1, 1e-5f);
    m.clear();
    EXPECT_TRUE(m.vertices.empty() && m.indices.empty());
    EXPECT_EQ(m.boundsMin(), Vec3{});
}

TEST(Gradient, BlendsColourAndAlphaKeysSeparately) {
    // The last two arguments are the alpha at each end. Both colours have alpha 1, yet alpha at
    // the end is expected to be 0, so the alpha keys decide and not the colours.
    Gradient g = Gradient::twoKeys({1, 0, 0, 1}, {0, 0, 1, 1}, 1, 0);
    struct Case {
        float t;
        Color expected;
    } cases[] = {
        {0, {1, 0, 0, 1}}, {0.5f, {0.5f, 0, 0.5f, 0.5f}}, {1, {0, 0, 1, 0}}, {-1, {1, 0, 0, 1}},
        {2, {0, 0, 1, 0}},
    };
    // Times outside 0 to 1 hold the nearest end: -1 gives the first key and 2 the last.
    for (const auto& c : cases) {
        Color got = g.evaluate(c.t);
        EXPECT_NEAR(got.r, c.expected.r, 1e-5f) << c.t;
        EXPECT_NEAR(got.b, c.expected.b, 1e-5f) << c.t;
        EXPECT_NEAR(got.a, c.expected.a, 1e-5f) << c.t;
    }
    // In time order the keys are white at 0, black at 0.5 and green at 1. So 0.75 is halfway from
    // black to green and its green is 0.5, which comes out only if the order given here does not
    // matter.
    Gradient unsorted{{{{0, 1, 0, 1}, 1.f}, {{1, 1, 1, 1}, 0.f}, {{0, 0, 0, 1}, 0.5f}},
                      {{0.2f, 0.3f}}};
    EXPECT_NEAR(unsorted.evaluate(0.75f).g, 0.5f, 1e-5f);
    EXPECT_NEAR(unsorted.evaluate(0.9f).a, 0.2f, 1e-5f);  // one alpha key holds everywhere
    Gradient empty{{}, {}};
    EXPECT_EQ(empty.evaluate(0.3f), Color::white());
}

TEST_F(Scened, MaterialTableSharesAndRenderersCopyOnDemand) {
    auto& table = scene().system<MaterialTable>();
    auto a = table.get("Enemy", {1, 0, 0, 1});
    EXPECT_EQ(table.get("Enemy", {0, 1, 0, 1}), a);  // the first colour stays
    EXPECT_EQ(a->color, (Color{1, 0, 0, 1}));
    EXPECT_EQ(table.find("Nope"), nullptr);
    auto& r1 = scene().createObject("one").addComponent<MeshRenderer>();
    auto& r2 = scene().createObject("two").addComponent<MeshRenderer>();
    r1.sharedMaterial = r2.sharedMaterial = a;
    // The first call to material() gives this renderer its own copy; from then on it no longer
    // follows the shared one.
    Material& own = r1.material();
    EXPECT_TRUE(r1.hasOwnMaterial());
    EXPECT_EQ(&own, &r1.material());  // one copy, not one per call
    // Recolouring the shared material after the copy was taken tells the two apart: r1 stays red
    // while r2 turns blue.
    a->color = {0, 0, 1, 1};
    EXPECT_EQ(r1.material().color, (Color{1, 0, 0, 1}));
    EXPECT_EQ(r2.sharedMaterial->color, (Color{0, 0, 1, 1}));
    auto& bare = scene().createObject("bare").addComponent<MeshRenderer>();
    // With no shared material to copy, material() still gives a usable one, in white.
    EXPECT_EQ(bare.material().color, Color::white());
    // Either an alpha below 1 or the explicit flag makes a material translucent; opaque white with
    // the flag set counts as well.
    EXPECT_FALSE(makeMaterial("m", {1, 1, 1, 1})->translucent());
    EXPECT_TRUE(makeMaterial("m", {1, 1, 1, 0.5f})->translucent());
    EXPECT_TRUE(makeMaterial("m", {1, 1, 1, 1}, true)->translucent());
}

TEST_F(Scened, CameraProjectsAndCastsRaysConsistently) {
    auto& cam = scene().createObject("cam");
    cam.setPosition({1, 2, 3});
    cam.setEulerAngles({30, 45, 0});
    auto& c = cam.addComponent<Camera>();
    // A point straight ahead lands in the middle of the screen, (270, 480), whatever way the
    // camera is turned. The z of a screen point is the depth along the view, here 10.
    Vec2 screen{540, 960};
    Vec3 ahead = cam.position() + cam.forward() * 10;
    Vec3 s = c.worldToScreenPoint(ahead, screen);
    EXPECT_NEAR(s.x, 270, 0.01f);
    EXPECT_NEAR(s.y, 480, 0.01f);
    EXPECT_NEAR(s.z, 10, 1e-3f);
    EXPECT_GT(c.worldToScreenPoint(ahead + cam.right(), screen).x, 270);  // right is right
    EXPECT_LT(c.worldToScreenPoint(ahead + cam.up(), screen).y, 480);     // up is up
    // A negative z is how a caller can tell that a point lies behind the camera.
    EXPECT_LT(c.worldToScreenPoint(cam.position() - cam.forward(), screen).z, 0);
    for (Vec2 p : {Vec2{270, 480}, Vec2{10, 20}, Vec2{530, 900}}) {
        Ray r = c.screenPointToRay(p, screen);
        // Any point along the ray must project back to the pixel it came from; the 7 is just one
        // distance to try.
        Vec3 back = c.worldToScreenPoint(r.origin + r.direction * 7, screen);
        EXPECT_NEAR(back.x, p.x, 0.05f);
        EXPECT_NEAR(back.y, p.y, 0.05f);
    }
}

TEST_F(Scened, TrailRecordsThePathForItsTimeAndClears) {
    // Twenty frames last a third of a second, less than the 0.5 s a point lives, so the first
    // check sees a path from which nothing has expired yet.
    auto& t = make<TrailRenderer>("trail", [](TrailRenderer& t) { t.time = 0.5f; });
    for (int i = 1; i <= 20; ++i) {
        t.object().setPosition({0.1f * float(i), 0, 0});
        frames(1);
    }
    ASSERT_GT(t.points().size(), 5u);
    EXPECT_LE(t.points().size(), 32u);
    EXPECT_NEAR(t.points().back().position.x, 2.f, 1e-5f);
    // Forty frames are 0.67 s, longer than the trail's time, so at most the point at the current
    // place is left.
    frames(40);  // standing still: old points expire
    EXPECT_LE(t.points().size(), 1u);
    t.object().setPosition({5, 0, 0});
    frames(1);
    t.clear();
    EXPECT_TRUE(t.points().empty());
    // With emitting off, moving must add nothing, so the trail stays as empty as clear() left it.
    t.emitting = false;
    t.object().setPosition({6, 0, 0});
    frames(3);
    EXPECT_TRUE(t.points().empty());
}

TEST_F(Scened, ParticleSystemEndsItselfAndDestroysItsObject) {
    auto& p = make<ParticleSystem>("burst", [](ParticleSystem& p) {
        p.duration = 0.2f;
        p.startLifetime = 0.3f;
        p.burstCount = 10;
    });
    // Taken while the object still lives: once the system has ended itself, p refers to a
    // destroyed component and only the ref may be asked.
    ObjectRef ref = p.object().ref();
    EXPECT_EQ(p.particles().size(), 10u);
    EXPECT_TRUE(p.alive());
    frames(45);  // 0.75 s: past duration + the longest life
    EXPECT_FALSE(ref);
}

TEST_F(Scened, ParticleSystemVariants) {
    // Four ways to differ from a plain burst: one kept after its end, one looping, one never
    // started and one fed by a steady rate instead of a burst.
    auto& keep = make<ParticleSystem>("keep", [](ParticleSystem& p) {
        p.duration = 0.1f;
        p.startLifetime = 0.1f;
        p.destroyWhenDone = false;
    });
    auto& looped = make<ParticleSystem>("loop", [](ParticleSystem& p) {
        p.duration = 0.1f;
        p.startLifetime = 0.1f;
        p.loop = true;
    });
    auto& idle = make<ParticleSystem>("idle", [](ParticleSystem& p) { p.playOnActivate = false; });
    auto& stream = make<ParticleSystem>("stream", [](ParticleSystem& p) {
        p.burstCount = 0;
        p.emissionRate = 60;
        p.duration = 10;
    });
    EXPECT_TRUE(idle.particles().empty());
    EXPECT_FALSE(idle.alive());
    // One second is ten times the duration of the short systems, so keep has ended and the loop
    // has gone round several times. The stream has had time to emit about 60 particles; asking for
    // more than 40 leaves room for those that have died.
    frames(60);
    EXPECT_TRUE(keep.object().ref());
    EXPECT_FALSE(keep.alive());
    EXPECT_TRUE(looped.alive());
    EXPECT_FALSE(looped.particles().empty());
    EXPECT_TRUE(idle.object().ref());  // never played, so never ended
    EXPECT_GT(stream.particles().size(), 40u);
    ObjectRef streamRef = stream.object().ref();
    // stop() ends the emission only. Particles in the air live on, so the object goes away some
    // time later and not at once.
    stream.stop();
    frames(120);
    EXPECT_FALSE(streamRef);  // the live particles finished, then it ended itself
    // A finished system can be played again, which is possible here only because destroyWhenDone
    // kept its object.
    keep.play();
    EXPECT_TRUE(keep.alive());
    // A replay draws the same particles: reactivation restarts the system.
    looped.object().setActive(false);
    looped.object().setActive(true);
    ASSERT_FALSE(looped.particles().empty());
    // Counted before any further step: reactivation must give a fresh burst of 20, with nothing
    // carried over from the earlier rounds.
    EXPECT_EQ(looped.particles().size(), 20u);
}

TEST_F(Scened, ParticleCountsFromSceneDataAreBounded) {
    // Both numbers are far past the cap. At 1e12 a second, one frame asks for about 1.7e10
    // particles, more than an int can hold, so the rate has to be bounded before it becomes a
    // count.
    auto& p = make<ParticleSystem>("flood", [](ParticleSystem& p) {
        p.burstCount = 1'000'000'000;
        p.emissionRate = 1e12f;
        p.duration = 5;
    });
    EXPECT_EQ(int(p.particles().size()), ParticleSystem::kMaxParticles);
    frames(2);
    EXPECT_LE(int(p.particles().size()), ParticleSystem::kMaxParticles);
    // A negative burst count means no particles; taken as an unsigned size it would be huge.
    auto& none = make<ParticleSystem>("none", [](ParticleSystem& p) { p.burstCount = -5; });
    EXPECT_TRUE(none.particles().empty());
}

TEST_F(Scened, ParticlesFlyFallAndShrink) {
    auto& p = make<ParticleSystem>("p", [](ParticleSystem& p) {
        p.startSpeed = 4;
        p.spread = 0;  // straight up
        p.gravity = 1;
        p.randomness = 0;
        p.startLifetime = 1;
        p.burstCount = 1;
    });
    // Fifteen frames are 0.25 s. The speed falls from 4 to about 4 - 9.81 * 0.25 = 1.55, below the
    // limit of 2.04, and the height is near 1 - 0.31 = 0.69. The lifetime of 1 s keeps the
    // particle alive for the checks.
    frames(15);
    ASSERT_EQ(p.particles().size(), 1u);
    const Particle& q = p.particles()[0];
    EXPECT_NEAR(q.position.x, 0, 1e-4f);
    EXPECT_GT(q.position.y, 0.5f);
    EXPECT_LT(q.velocity.y, 4 - 9.81f * 0.2f);
    EXPECT_LT(q.size, q.startSize);
}

}  // namespace

// Putting the work off until the first read must not change the result, whichever way the mesh is
// copied, moved or cleared before that read.
TEST(RunTimeMesh, NormalsLeftForTheFirstReadAreTheOnesWorkedOutAtOnce) {
    Mesh base;
    base.vertices = {{0, 0, 0}, {-1, 0.1f, 2}, {0, -0.2f, 2.5f}, {1, 0.05f, 2}, {1.5f, 0, 1}};
    base.indices = {0, 1, 2, 0, 2, 3, 0, 3, 4};
    Mesh eager = base;
    eager.recalculateNormals();
    // Compares for exact equality, since both ways should do the same arithmetic on the same data.
    const auto same = [&](const Mesh& m, const char* what) {
        SCOPED_TRACE(what);
        ASSERT_EQ(m.normals.size(), eager.normals.size());
        for (size_t i = 0; i < m.normals.size(); ++i) EXPECT_EQ(m.normals[i], eager.normals[i]);
    };
    // One mesh for each route, because reading the normals settles them: a mesh that has been read
    // can no longer show what a copy or move does with waiting ones.
    Mesh a = base, b = base, c = base, d = base, e = base;
    for (Mesh* m : {&a, &b, &c, &d, &e}) {
        // The version must rise at the request and not at the later read, so that whoever watches
        // it learns of the change without touching the normals.
        const uint64_t v = m->version;
        m->recalculateNormalsOnRead();
        EXPECT_GT(m->version, v);
    }
    same(a, "read in place");
    const Mesh copied = b;  // copies and moves of a mesh whose normals still wait
    same(copied, "copy");
    // The source of a copy must still be able to work out its own normals after the copy has been
    // read.
    same(b, "copied from");
    const Mesh moved = std::move(c);
    same(moved, "moved");
    Mesh assigned;
    assigned = std::move(d);
    same(assigned, "move-assigned");
    // Clearing has to cancel the waiting work too, or the read would work on a mesh with no
    // vertices.
    e.clear();
    EXPECT_TRUE(e.normals.empty()) << "cleared before the read: nothing left to work out";
}
