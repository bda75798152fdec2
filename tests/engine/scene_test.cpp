/*
 * Drives an engine step by step and compares what components record with exact expected values:
 * hook order, routines and delayed calls, deferred destruction, component lookups, physics step
 * counts, survival across loads, and world placement. The helper components write to a shared log
 * or to counters of their own. The fixture opens one empty scene, so a test creates its objects
 * directly, advances time with frames() and then reads the records. Several tests clear the log or
 * reset a counter halfway, so that the next check sees only what came after.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/scene/engine.h"

using namespace kr;

namespace {

// Records every hook it receives into a shared log.
struct Probe : Component {
    // While this is null, put() drops the entry, so a hook that runs before Fixture::probe() has
    // set the pointer leaves no trace.
    std::vector<std::string>* log = nullptr;
    std::string id;
    void put(const char* what) {
        // An entry is the id, a colon and the hook, such as "root:create", so one log shows the
        // order across several objects.
        if (log) log->push_back(id + ":" + what);
    }
    void onCreate() override { put("create"); }
    void onActivate() override { put("activate"); }
    void onDeactivate() override { put("deactivate"); }
    void onFirstFrame() override { put("first"); }
    void onFrame() override { put("frame"); }
    void afterFrame() override { put("after"); }
    void onPhysicsStep() override { put("physics"); }
    void onDestroy() override { put("destroy"); }
};

// Counts hooks instead of logging them, for tests that run many frames. stepTime keeps the frame
// time seen in the latest physics step, to be compared with the step length.
struct Ticker : Component {
    int frames = 0, steps = 0;
    float stepTime = 0;
    void onFrame() override { ++frames; }
    void onPhysicsStep() override {
        ++steps;
        stepTime = time().frameTime();
    }
};

// The stage tells how far the routine got: 1 before the wait, 2 once the wait has ended, 3 after
// one more frame. resumedAt stays at -1 until the wait ends and then holds the game time of that
// moment.
struct Waiter : Component {
    double resumedAt = -1;
    int stage = 0;
    Routine run(float seconds) {
        stage = 1;
        co_await wait(seconds);
        stage = 2;
        resumedAt = time().gameTime();
        co_await nextFrame();
        stage = 3;
    }
};

struct Fixture : ::testing::Test {
    std::vector<std::string> log;  // outlives the engine, whose teardown still logs
    Engine engine;
    Scene& scene() { return engine.activeScene(); }
    // The scene added first has index 0, and its builder creates nothing, so the lookups and logs
    // hold only what the test itself puts in.
    void SetUp() override {
        engine.addScene("empty", [](Scene&) {});
        engine.openScene(0);
    }
    // The component is added first and gets its log and id afterwards, so hooks that run inside
    // addComponent() are not recorded. Tests that need create and activate in the log add the
    // probe within a template's build or to an inactive object, where both hooks come later.
    Probe& probe(SceneObject& o, std::string id) {
        auto& p = o.addComponent<Probe>();
        p.log = &log;
        p.id = std::move(id);
        return p;
    }
    // The default frame is as long as the default physics step, 0.02 s, so one frame holds one
    // physics step.
    void frames(int n, float dt = 0.02f) {
        for (int i = 0; i < n; ++i) engine.step(dt);
    }
};

}  // namespace

// Hooks wait until the template's function has returned, which is why "built" comes first. Then
// each object gets create and activate together, parent before child. Within the frame the order
// is by phase instead: both objects finish one phase before either enters the next, and the
// physics step comes before onFrame.
TEST_F(Fixture, HooksWaitForTheBuildAndRunInOrder) {
    Template t{"thing", [&](Scene& s) -> SceneObject& {
                   auto& o = s.createObject("root");
                   probe(o, "root");
                   auto& child = s.createObject("child", &o);
                   probe(child, "child");
                   log.push_back("built");
                   return o;
               }};
    auto& copy = scene().spawn(t);
    EXPECT_EQ(copy.name, "thing (copy)");
    frames(1);
    std::vector<std::string> want = {
        "built",       "root:create", "root:activate", "child:create",  "child:activate",
        "root:first",  "child:first", "root:physics",  "child:physics", "root:frame",
        "child:frame", "root:after",  "child:after"};
    EXPECT_EQ(log, want);
}

// Deactivating the object before the probe is added holds back even onCreate. Activation then runs
// create and activate at once, inside setActive(), with no step between the call and the check.
TEST_F(Fixture, InactiveObjectsAreCreatedAtFirstActivation) {
    auto& o = scene().createObject("o");
    o.setActive(false);
    auto& p = probe(o, "p");
    frames(2);
    EXPECT_TRUE(log.empty());
    o.setActive(true);
    EXPECT_EQ(log, (std::vector<std::string>{"p:create", "p:activate"}));
    // Disabling reaches the component inside the call as well, again without a step.
    p.setEnabled(false);
    EXPECT_EQ(log.back(), "p:deactivate");
    // No frame has run since the activation, so onFirstFrame is still due here. The empty log
    // after the next frame shows that disabling holds it back along with the other frame hooks.
    log.clear();
    frames(1);
    EXPECT_TRUE(log.empty()) << "a disabled component gets no per-frame hooks";
}

// Deactivating a parent reaches down to the child: its hook is called, its routine ends, and both
// have happened when setActive() returns. The parent has no probe, so only the child's entry is
// expected.
TEST_F(Fixture, DeactivatingAParentEndsChildRoutinesAndCallsTheirHooks) {
    auto& parent = scene().createObject("parent");
    auto& child = scene().createObject("child", &parent);
    probe(child, "child");
    auto& w = child.addComponent<Waiter>();
    auto h = w.startRoutine(w.run(1.f));
    EXPECT_EQ(w.stage, 1) << "a routine runs at once up to its first wait";
    log.clear();
    parent.setActive(false);
    EXPECT_FALSE(child.activeInHierarchy());
    EXPECT_EQ(log, (std::vector<std::string>{"child:deactivate"}));
    EXPECT_FALSE(h.running());
    parent.setActive(true);
    // 100 frames of 0.02 s make 2 s, twice the routine's wait, so a routine that had survived
    // would have left stage 1 by now.
    frames(100);
    EXPECT_EQ(w.stage, 1) << "reactivation does not bring a routine back";
}

// The counterpart to deactivating an object: setEnabled(false) stops the component's frame hooks
// but not its routines. Ten frames give 0.2 s, enough for the 0.1 s wait and the extra frame after
// it, so stage 3 is reached.
TEST_F(Fixture, DisablingTheComponentKeepsItsRoutines) {
    auto& o = scene().createObject("o");
    auto& w = o.addComponent<Waiter>();
    w.startRoutine(w.run(0.1f));
    w.setEnabled(false);
    frames(10);
    EXPECT_EQ(w.stage, 3);
}

TEST_F(Fixture, WaitsStretchWithTheTimeScale) {
    auto& o = scene().createObject("o");
    auto& w = o.addComponent<Waiter>();
    engine.time.timeScale = 0.25f;
    w.startRoutine(w.run(0.5f));
    // 0.5 s of game time at a quarter speed takes 2 s of real time: 100 frames of 0.02 s.
    frames(99);
    // Each frame adds 0.02 * 0.25 = 0.005 s of game time, so after 99 frames about 0.495 s have
    // passed and the wait still holds.
    EXPECT_EQ(w.stage, 1);
    frames(2);
    EXPECT_EQ(w.stage, 2);
    // The wait can only end on a frame, so the tolerance allows for one frame of game time, 0.005
    // s, and a little rounding.
    EXPECT_NEAR(w.resumedAt, 0.5, 0.006);
}

// invoke() returns a handle of the same kind as startRoutine(), so stopRoutine() cancels either.
// The cancelled call would add 100 and the other adds 1, which makes the final value tell which of
// them ran: 1 is right, 101 would mean the cancellation failed.
TEST_F(Fixture, StopByHandleAndDelayedCalls) {
    auto& o = scene().createObject("o");
    auto& w = o.addComponent<Waiter>();
    auto h = w.startRoutine(w.run(0.1f));
    w.stopRoutine(h);
    EXPECT_FALSE(h.running());
    int called = 0;
    w.invoke([&] { ++called; }, 0.3f);
    auto cancelled = w.invoke([&] { called += 100; }, 0.3f);
    w.stopRoutine(cancelled);
    // 14 frames are 0.28 s, just short of the 0.3 s delay; the two frames below bring it to 0.32
    // s.
    frames(14);
    EXPECT_EQ(called, 0);
    frames(2);
    EXPECT_EQ(called, 1);
    // Still 1 after 0.32 s, although the routine waited only 0.1 s: the stopped routine was not
    // resumed.
    EXPECT_EQ(w.stage, 1);
}

// Awaiting another routine suspends the outer one until the inner has finished, its own wait
// included. Were inner() merely started, 3 would be pushed before 2.
TEST_F(Fixture, NestedRoutineRunsToItsEndFirst) {
    struct Outer : Component {
        std::vector<int> order;
        Routine inner() {
            order.push_back(1);
            co_await wait(0.1f);
            order.push_back(2);
        }
        Routine outer() {
            co_await inner();
            order.push_back(3);
        }
    };
    auto& o = scene().createObject("o");
    auto& c = o.addComponent<Outer>();
    c.startRoutine(c.outer());
    frames(10);
    EXPECT_EQ(c.order, (std::vector<int>{1, 2, 3}));
}

// destroy() only marks the object, and the step's end carries it out. The exact log also shows
// that a dying object gets no frame or physics hooks in that last step. Children go before their
// parent, and each gets deactivate right before destroy.
TEST_F(Fixture, DestroyedObjectsGetNoFurtherHooks) {
    auto& o = scene().createObject("o");
    auto& child = scene().createObject("child", &o);
    probe(o, "o");
    probe(child, "c");
    ObjectRef ref = child.ref();
    frames(1);
    log.clear();
    o.destroy();
    EXPECT_TRUE(ref) << "destroy is deferred to the end of the step";
    frames(1);
    EXPECT_FALSE(ref);
    EXPECT_EQ(log,
              (std::vector<std::string>{"c:deactivate", "c:destroy", "o:deactivate", "o:destroy"}));
    log.clear();
    frames(3);
    EXPECT_TRUE(log.empty());
}

// Destroying a component is deferred like destroying an object, hence the frame before the checks.
// Afterwards the reference reads as empty and the lookup finds nothing, while the object can still
// be found by name.
TEST_F(Fixture, DestroyingOneComponentKeepsTheObject) {
    auto& o = scene().createObject("o");
    auto& t = o.addComponent<Ticker>();
    Ref<Ticker> ref(&t);
    frames(1);
    scene().destroy(t);
    frames(1);
    EXPECT_FALSE(ref);
    EXPECT_EQ(o.getComponent<Ticker>(), nullptr);
    EXPECT_EQ(scene().find("o"), &o);
}

// The scene keeps each type's matches between lookups: every way a component comes, goes or
// hides must show in the next lookup, in object order.
TEST_F(Fixture, FindingComponentsFollowsWhatComesAndGoes) {
    // Joins the ids in the order the lookup returns them, so one short string checks both which
    // probes are found and their order.
    auto names = [&](bool includeInactive = false) {
        std::string out;
        for (Probe* p : scene().findComponents<Probe>(includeInactive)) out += p->id;
        return out;
    };
    auto& a = scene().createObject("a");
    auto& b = scene().createObject("b");
    probe(a, "1");
    EXPECT_EQ(names(), "1");
    probe(b, "2");
    // Added last but expected in the middle: the order goes by object first and by time of adding
    // only within an object, so a's 1 and 3 come before b's 2.
    probe(a, "3");
    EXPECT_EQ(names(), "132") << "a component added after a lookup";
    EXPECT_EQ(scene().findComponents<Ticker>().size(), 0u);
    auto& t = b.addComponent<Ticker>();
    EXPECT_EQ(scene().findComponents<Ticker>().size(), 1u) << "each type kept apart";

    // Deactivating the object hides its probe from the plain lookup, while a lookup that includes
    // inactive ones still returns it in its usual place.
    b.setActive(false);
    EXPECT_EQ(names(), "13");
    EXPECT_EQ(names(true), "132");
    b.setActive(true);

    // getComponent() gives the object's first match, probe 1, so probe 3 stays behind on a.
    scene().destroy(*a.getComponent<Probe>());
    EXPECT_EQ(names(), "132") << "a component destroy waits for the end of the step";
    frames(1);
    EXPECT_EQ(names(), "32");

    auto& c = scene().createObject("c");
    probe(c, "4");
    // Unlike the single component above, a destroyed object drops out of lookups before the step
    // ends. What is left is b's 2 and then c's 4.
    a.destroy();
    EXPECT_EQ(names(), "24") << "a dying object's components are gone at once";
    frames(1);
    EXPECT_EQ(names(), "42") << "the last object fills the gap, its component with it";
    scene().destroy(t);
    frames(1);
    EXPECT_EQ(scene().findComponents<Ticker>().size(), 0u);
}

namespace {
// A second base before the component's: its part sits away from the Component part.
struct Tagged {
    virtual ~Tagged() = default;
    int tag = 0;
};
// Both can be looked up as Tagged, but only the first as Ticker and only the second as Probe. The
// counts in the test below rest on this.
struct TaggedTicker : Tagged, Ticker {};
struct TaggedProbe : Tagged, Probe {};
}  // namespace

// A lookup by a type that is not the component's own, through bases at different places in
// different classes, gives what a cast of each component gives.
TEST_F(Fixture, FindingComponentsByAnotherBaseGivesTheCastOfEach) {
    auto& o = scene().createObject("o");
    auto& t = o.addComponent<TaggedTicker>();
    t.tag = 1;
    auto& p = o.addComponent<TaggedProbe>();
    p.tag = 2;
    // A plain Ticker without the Tagged base: it must be missing from the Tagged lookup yet count
    // as one of the three Tickers, next to t and u.
    o.addComponent<Ticker>();
    auto& u = scene().createObject("u").addComponent<TaggedTicker>();
    u.tag = 3;
    for (int round = 0; round < 2; ++round) {  // the second after the kept answers are used
        std::vector<Tagged*> found = scene().findComponents<Tagged>();
        ASSERT_EQ(found.size(), 3u);
        EXPECT_EQ(found[0], static_cast<Tagged*>(&t));
        EXPECT_EQ(found[1], static_cast<Tagged*>(&p));
        EXPECT_EQ(found[2], static_cast<Tagged*>(&u));
        // Reads the tags through the pointers found: 1 + 2 * 10 + 3 * 100 = 321. A pointer to the
        // wrong part of an object, or a wrong order, would give another sum.
        EXPECT_EQ(found[0]->tag + found[1]->tag * 10 + found[2]->tag * 100, 321);
        EXPECT_EQ(scene().findComponents<Ticker>().size(), 3u);
        EXPECT_EQ(scene().findComponents<Probe>().front(), &p);
        scene().createObject("more");  // a new object: the lists are made again
    }
}

// The number of physics steps follows game time, not the number of frames. The tolerance of 1
// allows for time left over that does not fill a whole step.
TEST_F(Fixture, PhysicsStepsFollowTheStepLength) {
    auto& o = scene().createObject("o");
    auto& t = o.addComponent<Ticker>();
    frames(50, 0.01f);  // 0.5 s at the 0.02 s default step
    EXPECT_EQ(t.frames, 50);
    EXPECT_NEAR(t.steps, 25, 1);
    EXPECT_FLOAT_EQ(t.stepTime, 0.02f) << "the frame time inside a step is the step length";
    // Now the step is longer than a frame: a frame brings 1/60 * 0.1, about 0.0017 s, so some
    // frames have no physics step at all. 0.1 s of game time divided by 0.003 s gives 33 full
    // steps.
    engine.time.physicsStep = 0.003f;
    engine.time.timeScale = 0.1f;
    t.steps = 0;
    frames(60, 1 / 60.f);  // 0.1 s of game time
    EXPECT_NEAR(t.steps, 33, 1);
}

TEST_F(Fixture, KeptObjectSurvivesReloadAndTheRestIsRebuilt) {
    int builds = 0;
    // A separate engine, because this test needs a scene whose builder creates something. The
    // builds counter and "level stuff" then show that the reload really ran the builder again.
    Engine e;
    e.addScene("level", [&](Scene& s) {
        ++builds;
        s.createObject("level stuff");
    });
    e.openScene(0);
    auto& kept = e.activeScene().createObject("setup");
    auto& t = kept.addComponent<Ticker>();
    auto& w = kept.addComponent<Waiter>();
    w.startRoutine(w.run(0.5f));
    e.keepAcrossLoads(kept);
    // A weak reference to the first build's object. The rebuilt one has the same name, so only
    // this reference can show that the old object is gone.
    ObjectRef old = e.activeScene().find("level stuff")->ref();
    e.step(0.02f);
    e.reloadActiveScene();
    e.step(0.02f);
    EXPECT_EQ(builds, 2);
    EXPECT_FALSE(old);
    EXPECT_NE(e.activeScene().find("level stuff"), nullptr);
    // Counting from here shows exactly one onFrame per step after the load, none lost and none
    // doubled. The 30 steps give 0.6 s, more than the routine's 0.5 s wait.
    int before = t.frames;
    for (int i = 0; i < 30; ++i) e.step(0.02f);
    EXPECT_EQ(t.frames, before + 30);
    EXPECT_EQ(w.stage, 3) << "a kept object's routines go on across the load";
    EXPECT_EQ(&kept.scene(), &e.persistentScene());
}

// A turn of 90 degrees about y points the parent's local +z along world +x, so the child's local
// (0, 0, 1) lands at x = 10 + 1 = 11. worldToLocal() has to undo the same step.
TEST_F(Fixture, PlacementFollowsTheParent) {
    auto& parent = scene().createObject("p");
    parent.setPosition({10, 0, 0});
    parent.setEulerAngles({0, 90, 0});
    auto& child = scene().createObject("c", &parent);
    child.setLocalPosition({0, 0, 1});
    EXPECT_NEAR(child.position().x, 11, 1e-4f);
    EXPECT_NEAR(child.forward().x, 1, 1e-4f);
    EXPECT_NEAR(parent.worldToLocal({11, 0, 0}).z, 1, 1e-4f);
    uint64_t stamp = scene().placementCounter();
    parent.translate({1, 0, 0});
    EXPECT_GT(child.placementStamp(), stamp) << "moving a parent moves its children";
    // With true the child keeps its world placement when it leaves the parent: x is 11 plus the
    // parent's move of 1, and the parent's turn of 90 degrees becomes the child's own.
    child.setParent(nullptr, true);
    EXPECT_NEAR(child.position().x, 12, 1e-4f);
    EXPECT_NEAR(child.eulerAngles().y, 90, 1e-3f);
}

namespace {

// The world placement worked out afresh from the local ones, root first, as it is defined.
Mat4 freshWorld(const SceneObject& o) {
    // The recursion climbs to the root and multiplies on the way back, ancestors on the left.
    Mat4 m = Mat4::trs(o.localPosition(), o.localRotation(), o.localScale());
    return o.parent() ? freshWorld(*o.parent()) * m : m;
}
// Normalizes after each product rather than once at the end. The results are compared without
// tolerance, so changing where rounding happens here would make the test fail.
Quat freshRotation(const SceneObject& o) {
    return o.parent() ? normalize(freshRotation(*o.parent()) * o.localRotation())
                      : o.localRotation();
}
Vec3 freshScale(const SceneObject& o) {
    return o.parent() ? scale(freshScale(*o.parent()), o.localScale()) : o.localScale();
}

// Compares the kept placement with the freshly computed one exactly, not within a tolerance. The
// fresh functions therefore have to do the same operations in the same order as the engine.
void expectSameBits(const SceneObject& o, const char* after) {
    SCOPED_TRACE(after);
    const Mat4 w = freshWorld(o), kept = o.localToWorldMatrix();
    for (int i = 0; i < 16; ++i) EXPECT_EQ(kept.m[i], w.m[i]) << i;
    // The expected position takes the local position through the parent's matrix instead of
    // reading it out of the object's own matrix, since the two ways may round differently.
    const Vec3 p =
        o.parent() ? freshWorld(*o.parent()).transformPoint(o.localPosition()) : o.localPosition();
    EXPECT_EQ(o.position().x, p.x);
    EXPECT_EQ(o.position().y, p.y);
    EXPECT_EQ(o.position().z, p.z);
    const Quat q = freshRotation(o), r = o.rotation();
    EXPECT_TRUE(q.x == r.x && q.y == r.y && q.z == r.z && q.w == r.w);
    const Vec3 s = freshScale(o), keptScale = o.lossyScale();
    EXPECT_TRUE(s.x == keptScale.x && s.y == keptScale.y && s.z == keptScale.z);
    EXPECT_EQ(o.worldToLocal({1, 2, 3}).x, w.inverse().transformPoint({1, 2, 3}).x);
}

}  // namespace

// Runs one change after another on the chain top, mid, leaf and on the separate object other.
// After each it checks three things: the kept placement equals the fresh one, only the affected
// objects have a newer stamp, and the list of watched moves agrees with the stamps.
TEST_F(Fixture, WorldPlacementIsCurrentAfterEveryKindOfChange) {
    auto& top = scene().createObject("top");
    auto& mid = scene().createObject("mid", &top);
    auto& leaf = scene().createObject("leaf", &mid);
    auto& other = scene().createObject("other");
    other.setPosition({-4, 1, 2});
    leaf.setLocalPosition({0, 0.5f, 2});
    mid.setLocalEulerAngles({10, 30, 0});
    // Each change, and the objects whose placement stamp it must renew (top, mid, leaf, other).
    struct Change {
        const char* what;
        std::function<void()> run;
        const char* renewed;
    };
    // The order matters, as each change works on what the ones before it left. The last one
    // expects only "o", which holds because mid has just gone back under top.
    const Change changes[] = {
        {"nothing", [] {}, ""},
        {"top moved", [&] { top.setPosition(Vec3(3, 0, -1)); }, "tml"},
        {"top turned", [&] { top.setEulerAngles(Vec3(0, 75, 5)); }, "tml"},
        {"top scaled", [&] { top.setLocalScale(Vec3(2, 1, 0.5f)); }, "tml"},
        {"mid moved", [&] { mid.translate(Vec3(0, 1, 0)); }, "ml"},
        {"leaf turned", [&] { leaf.rotate(Vec3(0, 20, 0)); }, "l"},
        {"mid under other, world kept", [&] { mid.setParent(&other, true); }, "ml"},
        {"mid back, local kept", [&] { mid.setParent(&top, false); }, "ml"},
        {"other moved, mid no longer under it", [&] { other.translate(Vec3(9, 0, 0)); }, "o"},
    };
    // top must stay at index 0: it is the one not watched, and the check of the list below leaves
    // it out with i > 0.
    const std::pair<char, SceneObject*> named[] = {
        {'t', &top}, {'m', &mid}, {'l', &leaf}, {'o', &other}};
    // All but the top are watched: each renewed one, and only those, is on the watched moves.
    for (SceneObject* o : {&mid, &leaf, &other}) o->watchPlacement(true);
    std::vector<SceneObject*> moves;
    // Empties the list first, so that each later call covers a single change. The vector is reused
    // without clearing, so the call has to replace its contents.
    EXPECT_TRUE(scene().takeWatchedMoves(moves));
    for (const Change& c : changes) {
        expectSameBits(leaf, "before");  // reads fill what is kept
        uint64_t before[4];
        for (int i = 0; i < 4; ++i) before[i] = named[i].second->placementStamp();
        c.run();
        EXPECT_TRUE(scene().takeWatchedMoves(moves));
        for (int i = 0; i < 4; ++i) {
            const bool listed = std::count(moves.begin(), moves.end(), named[i].second) > 0;
            EXPECT_EQ(listed, i > 0 && named[i].second->placementStamp() > before[i])
                << c.what << ", " << named[i].second->name;
        }
        expectSameBits(leaf, c.what);
        expectSameBits(mid, c.what);
        for (int i = 0; i < 4; ++i) {
            // For "ml", mid and leaf must have a higher stamp than before, while top and other
            // must not.
            const bool renewed = std::string(c.renewed).find(named[i].first) != std::string::npos;
            EXPECT_EQ(named[i].second->placementStamp() > before[i], renewed)
                << c.what << ", " << named[i].second->name;
            // Together with the check above this pins an unaffected object's stamp to its old
            // value, since it may neither rise nor fall.
            EXPECT_GE(named[i].second->placementStamp(), before[i]);
        }
    }
    auto& late = scene().createObject("late", &leaf);
    EXPECT_EQ(late.placementStamp(), leaf.placementStamp()) << "a new child starts at its chain's";
    expectSameBits(late, "new child");
    // A list grown past its bound is dropped and says so: the taker must look at everything.
    for (int i = 0; i < 70000; ++i) other.setPosition(Vec3(float(i), 0, 0));
    EXPECT_FALSE(scene().takeWatchedMoves(moves));
    EXPECT_TRUE(scene().takeWatchedMoves(moves));
    EXPECT_TRUE(moves.empty());
    for (SceneObject* o : {&mid, &leaf, &other}) o->watchPlacement(false);
    // This still moves mid and leaf through their parent, so an empty list shows that unwatching
    // took effect.
    top.translate(Vec3(1, 0, 0));
    EXPECT_TRUE(scene().takeWatchedMoves(moves));
    EXPECT_TRUE(moves.empty()) << "no longer watched";
}

TEST_F(Fixture, KeptObjectFollowsItsParentInTheSceneItMovedTo) {
    auto& root = scene().createObject("kept");
    auto& child = scene().createObject("child", &root);
    // Many placements here, so the child's own stamp is far above the other scene's count.
    for (int i = 0; i < 50; ++i) child.setLocalPosition({0, 0, float(i)});
    // This read makes the child keep a world placement before the move to the other scene. The
    // last loop value, 49, is its z.
    EXPECT_EQ(child.localToWorld({}).z, 49);
    engine.keepAcrossLoads(root);
    frames(1);
    ASSERT_EQ(&child.scene(), &engine.persistentScene());
    EXPECT_EQ(child.localToWorld({}).x, 0);
    // The child's kept placement was stamped by the old scene's higher counter. The root's move,
    // stamped by the new scene, must still count as newer for the child.
    root.setPosition({5, 0, 0});
    EXPECT_EQ(child.localToWorld({}).x, 5);
}

// The cache may save lookups but must answer as getComponent() would at that moment: after an add,
// a destroy, or a change of object. A miss must not be remembered either, as the first answer is
// null and the next is not.
TEST_F(Fixture, CachedComponentAnswersAsTheLookupDoes) {
    auto& o = scene().createObject("o");
    auto& other = scene().createObject("other");
    CachedComponent<Ticker> cached;
    EXPECT_EQ(cached.get(o), nullptr);
    auto& first = o.addComponent<Ticker>();
    EXPECT_EQ(cached.get(o), &first) << "found once it is there";
    auto& second = o.addComponent<Ticker>();
    EXPECT_EQ(cached.get(o), &first);
    scene().destroy(first);
    // Destruction is still pending here, so the test does not fix which component is right, only
    // that cache and lookup agree.
    EXPECT_EQ(cached.get(o), o.getComponent<Ticker>());
    frames(1);
    EXPECT_EQ(cached.get(o), &second) << "a destroyed one is never answered";
    EXPECT_EQ(o.getComponent<Ticker>(), &second);
    auto& theirs = other.addComponent<Ticker>();
    EXPECT_EQ(cached.get(other), &theirs) << "asked about another object";
}
