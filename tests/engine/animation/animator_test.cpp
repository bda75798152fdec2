/*
 * Drives an Animator through hand-built graphs and checks its states, transitions, events and
 * pose. AnimatorTest opens an empty scene, make() puts an Animator and an EventLog on one object,
 * and frames() steps the engine, which moves the animator on. Tests set parameters between steps,
 * then read the state name, the normalized time or the logged events. Event and exit times are
 * fractions of a state's length, so the frame counts below are worked out from the length and the
 * 0.02 s step.
 */
#include "engine/animation/animator.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/scene/engine.h"

using namespace kr;

namespace {

// Sits on the same object as the Animator and keeps each event as "function:text" in order of
// arrival, so tests can check both the count and the sequence.
struct EventLog : Component {
    std::vector<std::string> seen;
    void onAnimationEvent(const std::string& function, const std::string& text) override {
        seen.push_back(function + ":" + text);
    }
};

// Idle <-> Run on a bool, Kick on a trigger from Run and back at its end, Style picks a flip
// variant, Dead from any state.
std::shared_ptr<AnimGraph> heroLikeGraph() {
    auto g = std::make_shared<AnimGraph>();
    // The order of these calls matters: StartsInEntryStateWithDefaults changes params[2], which is
    // Style here.
    g->addBool("isRunning").addTrigger("isKick").addInt("Style").addBool("isDead");
    g->addState("Idle", 1.f, true, clips::rest());
    g->addState("mixamo_com", 0.5f, true, clips::swing(LeftUpperLeg, {1, 0, 0}, 40, 1));
    g->addState("Flying Kick", 0.4f, false, clips::hold(RightUpperLeg, {-90, 0, 0}));
    g->addState("Flip0", 1.f, false);
    g->addState("Flip1", 1.f, false);
    g->addState("Dead", 1.f, false);
    // states.back() is the state just added, so an event has to be pushed before the next
    // addState. Its time is a fraction: 0.5 of this 1 s state is 0.5 s.
    g->states.back().events.push_back({0.5f, "IndicationTrigger", "EnemyFallDown"});
    g->addTransition("Idle", "mixamo_com").when("isRunning").blend(0);
    g->addTransition("mixamo_com", "Idle").when("isRunning", AnimCondMode::IfNot).blend(0);
    g->addTransition("mixamo_com", "Flying Kick").when("isKick").blend(0);
    // Has no condition: the exit time alone ends the kick, after one full pass of 0.4 s.
    g->addTransition("Flying Kick", "mixamo_com").exitAt(1.f).blend(0);
    // Both conditions must hold. Style is 0 by default, so the tests that expect to rest in Idle
    // rely on isDead keeping this transition shut.
    g->addTransition("Idle", "Flip0")
        .when("Style", AnimCondMode::Equals, 0)
        .when("isDead", AnimCondMode::If)
        .blend(0);
    g->addTransition("*", "Dead").when("isDead").blend(0);
    return g;
}

struct AnimatorTest : ::testing::Test {
    Engine engine;
    SceneObject* obj = nullptr;
    Animator* anim = nullptr;
    EventLog* log = nullptr;
    void SetUp() override {
        engine.addScene("empty", [](Scene&) {});
        engine.openScene(0);
    }
    // Adds a new figure and points obj, anim and log at it. A second call in the same test leaves
    // the earlier figure in the scene. The graph is set inside the build, and the entry state can
    // be read right after make() with no frame stepped.
    void make(std::shared_ptr<const AnimGraph> g) {
        Scene& s = engine.activeScene();
        s.build([&] {
            obj = &s.createObject("figure");
            anim = &obj->addComponent<Animator>();
            anim->graph = std::move(g);
            log = &obj->addComponent<EventLog>();
        });
    }
    void frames(int n, float dt = 0.02f) {
        for (int i = 0; i < n; ++i) engine.step(dt);
    }
};

}  // namespace

TEST_F(AnimatorTest, StartsInEntryStateWithDefaults) {
    auto g = heroLikeGraph();
    // The graph is edited before make(), which takes it as const. The named entry state replaces
    // the default, which is the first state added.
    g->entryState = "mixamo_com";
    g->params[2].defaultValue = 3;
    make(g);
    EXPECT_EQ(anim->currentStateName(), "mixamo_com");
    EXPECT_TRUE(anim->isInState("mixamo_com"));
    EXPECT_EQ(anim->getInteger("Style"), 3);
    EXPECT_EQ(anim->currentStateName(1), "");
}

TEST_F(AnimatorTest, BoolTriggerAndExitTimeTransitions) {
    make(heroLikeGraph());
    frames(3);
    EXPECT_EQ(anim->currentStateName(), "Idle");
    anim->setBool("isRunning", true);
    frames(1);
    EXPECT_EQ(anim->currentStateName(), "mixamo_com");
    anim->setTrigger("isKick");
    frames(1);
    EXPECT_EQ(anim->currentStateName(), "Flying Kick");
    EXPECT_FALSE(anim->getBool("isKick")) << "the transition consumes its trigger";
    frames(19);  // 0.38 s of a 0.4 s state
    EXPECT_EQ(anim->currentStateName(), "Flying Kick");
    // Two more frames bring the kick to 0.42 s, past its exit at 0.4 s. Stopping at 0.40 s would
    // leave the result to float rounding.
    frames(2);
    EXPECT_EQ(anim->currentStateName(), "mixamo_com") << "leaves at its exit time";
    frames(5);
    EXPECT_EQ(anim->currentStateName(), "mixamo_com") << "no stale trigger kicks again";
    anim->setBool("isRunning", false);
    frames(1);
    EXPECT_EQ(anim->currentStateName(), "Idle");
}

TEST_F(AnimatorTest, TriggerWaitsUntilAStateCanUseIt) {
    make(heroLikeGraph());
    anim->setTrigger("isKick");  // Idle has no kick transition
    frames(5);
    EXPECT_EQ(anim->currentStateName(), "Idle");
    EXPECT_TRUE(anim->getBool("isKick"));
    // The trigger is still set after five frames in Idle. Without this reset the run state would
    // use it and go on to Flying Kick.
    anim->resetTrigger("isKick");
    anim->setBool("isRunning", true);
    frames(3);
    EXPECT_EQ(anim->currentStateName(), "mixamo_com");
}

TEST_F(AnimatorTest, IntegerConditions) {
    struct Case {
        AnimCondMode mode;
        float threshold;
        int value;
        bool moves;
    };
    // Each mode gets one value that meets the threshold of 1 and one that does not. Greater and
    // Less are tried with 1 itself, so both have to be strict.
    const Case cases[] = {
        {AnimCondMode::Equals, 1, 1, true},   {AnimCondMode::Equals, 1, 0, false},
        {AnimCondMode::NotEqual, 1, 0, true}, {AnimCondMode::NotEqual, 1, 1, false},
        {AnimCondMode::Greater, 1, 2, true},  {AnimCondMode::Greater, 1, 1, false},
        {AnimCondMode::Less, 1, 0, true},     {AnimCondMode::Less, 1, 1, false},
    };
    for (const Case& c : cases) {
        // Each case gets its own graph and, through make(), its own figure, so no state or
        // parameter carries over from the case before.
        auto g = std::make_shared<AnimGraph>();
        g->addInt("Style");
        g->addState("A", 1, true);
        g->addState("B", 1, true);
        g->addTransition("A", "B").when("Style", c.mode, c.threshold).blend(0);
        make(g);
        anim->setInteger("Style", c.value);
        frames(1);
        EXPECT_EQ(anim->isInState("B"), c.moves) << "mode " << int(c.mode) << " value " << c.value;
    }
}

TEST_F(AnimatorTest, CrossFadeKeepsSourceCurrentAndBlendsPose) {
    auto g = std::make_shared<AnimGraph>();
    g->addBool("go");
    g->addState("A", 1, true, clips::rest());
    g->addState("B", 1, true, clips::hold(Head, {0, 90, 0}));
    g->addTransition("A", "B").when("go").blend(0.2f);
    make(g);
    anim->setBool("go", true);
    frames(1);  // the fade starts
    EXPECT_TRUE(anim->inTransition());
    EXPECT_EQ(anim->nextStateName(), "B");
    frames(5);  // 0.1 s into the 0.2 s fade
    EXPECT_EQ(anim->currentStateName(), "A");
    // Half of the fade gives half of the 90 degree turn. The frame that starts the fade adds no
    // time to it: if it did, the weight would be 0.12 / 0.2 = 0.6 and the angle 54 degrees,
    // outside the tolerance.
    float halfway = angleBetween(anim->pose().joints[Head], Quat::identity());
    EXPECT_NEAR(halfway, 45.f, 1.f);
    frames(5);
    EXPECT_EQ(anim->currentStateName(), "B");
    EXPECT_FALSE(anim->inTransition());
    EXPECT_NEAR(angleBetween(anim->pose().joints[Head], Quat::identity()), 90.f, 0.5f);
}

TEST_F(AnimatorTest, AnyStateTransitionWinsButNotIntoItself) {
    make(heroLikeGraph());
    anim->setBool("isRunning", true);
    frames(1);
    // isRunning is still true and no kick is set, so the run state's own transitions stay shut and
    // only the "*" transition can leave it.
    anim->setBool("isDead", true);
    frames(1);
    EXPECT_EQ(anim->currentStateName(), "Dead");
    frames(10);
    EXPECT_EQ(anim->currentStateName(), "Dead");
    EXPECT_LT(anim->normalizedTime(), 0.3f) << "no re-entry of Dead every frame";
}

TEST_F(AnimatorTest, EventsFireOncePerPassWithTheirText) {
    auto g = std::make_shared<AnimGraph>();
    g->addBool("shoot");
    g->addState("Idle", 1, true);
    g->addState("Shoot", 0.5f, true);
    g->states.back().events.push_back({0.25f, "IndicationTrigger", "EnemyShoot"});
    g->addState("Fall", 1, false);
    // An event at 1 lies on the very end of a state that does not loop. It must fire when the
    // state gets there, and not again while the state is held at its end.
    g->states.back().events.push_back({1.f, "IndicationTrigger", "EnemyFallDown"});
    g->addTransition("Idle", "Shoot").when("shoot").blend(0);
    // An exit time above 1 counts passes of a looping state: 3 passes of 0.5 s keep Shoot going
    // for 1.5 s.
    g->addTransition("Shoot", "Fall").exitAt(3.f).blend(0);
    make(g);
    anim->setBool("shoot", true);
    frames(1);
    ASSERT_TRUE(anim->isInState("Shoot"));
    frames(6);  // 0.12 s: just under the first event at 0.125 s
    EXPECT_TRUE(log->seen.empty());
    frames(1);
    ASSERT_EQ(log->seen.size(), 1u);
    EXPECT_EQ(log->seen[0], "IndicationTrigger:EnemyShoot");
    // Brings Shoot to 0.64 s, past the second event at 0.5 + 0.125 = 0.625 s and short of the
    // third at 1.125 s.
    frames(25);  // 0.5 s more: exactly one more pass
    EXPECT_EQ(log->seen.size(), 2u);
    frames(30);  // 2.48 passes
    EXPECT_EQ(log->seen.size(), 3u);
    EXPECT_TRUE(anim->isInState("Shoot"));
    frames(15);  // past three passes: into Fall, whose end event fires once
    EXPECT_TRUE(anim->isInState("Fall"));
    // 1.2 s is more than the 1 s that Fall lasts, so a repeated end event would show up as a fifth
    // entry.
    frames(60);
    ASSERT_EQ(log->seen.size(), 4u);
    EXPECT_EQ(log->seen[2], "IndicationTrigger:EnemyShoot");
    EXPECT_EQ(log->seen[3], "IndicationTrigger:EnemyFallDown");
}

TEST_F(AnimatorTest, LongFrameFiresEveryPassItCrosses) {
    auto g = std::make_shared<AnimGraph>();
    g->addState("Loop", 0.1f, true);
    g->states.back().events.push_back({0.5f, "Tick", "t"});
    make(g);
    // A fourth event would lie at 0.35 s, right where the frame ends, and the expected count
    // leaves it out of this step.
    frames(1, 0.35f);  // 3.5 passes: the events at 0.05, 0.15, 0.25 s
    EXPECT_EQ(log->seen.size(), 3u);
}

TEST_F(AnimatorTest, ReactivationResetsStateAndParameters) {
    make(heroLikeGraph());
    anim->setBool("isRunning", true);
    anim->setInteger("Style", 1);
    frames(3);
    ASSERT_TRUE(anim->isInState("mixamo_com"));
    // Deactivating the object keeps the state readable. Activating it again does the reset at
    // once, before any frame: entry state, time 0 and parameters back to the graph's defaults.
    obj->setActive(false);
    EXPECT_TRUE(anim->isInState("mixamo_com")) << "reset happens on reactivation";
    obj->setActive(true);
    EXPECT_TRUE(anim->isInState("Idle"));
    EXPECT_FALSE(anim->getBool("isRunning"));
    EXPECT_EQ(anim->getInteger("Style"), 0);
    EXPECT_FLOAT_EQ(anim->normalizedTime(), 0.f);
}

TEST_F(AnimatorTest, DisabledAnimatorIsFrozenAndKeepsItsState) {
    make(heroLikeGraph());
    anim->setBool("isRunning", true);
    frames(3);
    float t = anim->normalizedTime();
    anim->setEnabled(false);
    // A disabled animator still takes parameter values but neither advances nor transitions. The
    // change shows in the first frame after it is enabled, which goes to Idle.
    anim->setBool("isRunning", false);
    frames(10);
    EXPECT_TRUE(anim->isInState("mixamo_com"));
    EXPECT_FLOAT_EQ(anim->normalizedTime(), t);
    anim->setEnabled(true);
    EXPECT_FLOAT_EQ(anim->normalizedTime(), t) << "re-enabling alone does not reset";
    frames(1);
    EXPECT_TRUE(anim->isInState("Idle"));
}

TEST_F(AnimatorTest, SlowMotionSlowsTheStates) {
    make(heroLikeGraph());
    engine.time.timeScale = 0.25f;
    // The animator advances by scaled time, 10 * 0.02 * 0.25 = 0.05 s, although the frames are
    // stepped with the full 0.02 s.
    frames(10);  // 0.2 s real, 0.05 s scaled of a 1 s state
    EXPECT_NEAR(anim->normalizedTime(), 0.05f, 1e-4f);
}

TEST_F(AnimatorTest, HandlerResettingTheAnimatorStopsTheStep) {
    // Jumps back to the start of A from inside the event callback, while the animator is still in
    // the middle of its step.
    struct Restarter : Component {
        int calls = 0;
        void onAnimationEvent(const std::string&, const std::string&) override {
            ++calls;
            object().getComponent<Animator>()->play("A");
        }
    };
    auto g = std::make_shared<AnimGraph>();
    g->addState("A", 0.1f, true);
    g->states.back().events.push_back({0.1f, "f", "a"});
    g->states.back().events.push_back({0.2f, "f", "b"});
    Scene& s = engine.activeScene();
    Restarter* r = nullptr;
    s.build([&] {
        obj = &s.createObject("figure");
        anim = &obj->addComponent<Animator>();
        anim->graph = g;
        r = &obj->addComponent<Restarter>();
    });
    // The step covers 0.05 / 0.1 = 0.5 of the state, past the events at 0.1 and 0.2. After the
    // jump the rest of the step must be dropped: otherwise "b" would make a second call and the
    // time would not stay at 0.
    frames(1, 0.05f);  // both event times inside the step, but the first jumps back to 0
    EXPECT_EQ(r->calls, 1);
    EXPECT_FLOAT_EQ(anim->normalizedTime(), 0.f);
}

TEST_F(AnimatorTest, MissingGraphOrUnknownNamesAreHarmless) {
    make(nullptr);
    frames(2);
    // Without a graph there is no parameter to hold the value, and it is not kept for later: the
    // hero graph attached below stays in Idle instead of running.
    anim->setBool("isRunning", true);
    EXPECT_EQ(anim->currentStateName(), "");
    EXPECT_FALSE(anim->getBool("isRunning"));
    auto g = heroLikeGraph();
    // One transition with an unknown source and one with an unknown target; both have to be passed
    // over without disturbing the states that exist.
    g->addTransition("Nowhere", "Idle");
    g->addTransition("Idle", "Nowhere");
    anim->graph = g;
    anim->setBool("noSuchParam", true);
    anim->play("noSuchState");
    frames(2);
    EXPECT_EQ(anim->currentStateName(), "Idle");
}

// The pose is worked out when read: one read every frame and one read only now and then see
// the same bits, through fades, jumps, graph swaps and a handler that swaps the graph mid-step.
TEST_F(AnimatorTest, APoseReadLateIsThePoseOfTheLastSample) {
    // Swaps the graph from inside an event. std::exchange empties "to" as it hands the graph over,
    // so one arming gives one swap, and an empty "to" tells run() that the handler has fired.
    // Events that arrive with nothing armed do nothing.
    struct Swapper : Component {
        std::shared_ptr<const AnimGraph> to;
        void onAnimationEvent(const std::string&, const std::string&) override {
            if (to) object().getComponent<Animator>()->graph = std::exchange(to, nullptr);
        }
    };
    auto g = std::make_shared<AnimGraph>();
    g->addBool("go");
    g->addState("A", 0.7f, true, clips::swing(LeftUpperLeg, {1, 0, 0}, 40, 1));
    g->addState("B", 0.5f, true, clips::swing(Head, {0, 1, 0}, 30, 2));
    g->states.back().events.push_back({0.5f, "swap", ""});
    g->addTransition("A", "B").when("go").blend(0.3f);
    g->addTransition("B", "A").when("go", AnimCondMode::IfNot).blend(0.2f);
    auto other = std::make_shared<AnimGraph>();
    other->addState("C", 0.9f, true, clips::swing(RightUpperArm, {0, 0, 1}, 50, 1));

    Scene& s = engine.activeScene();
    Animator *eager = nullptr, *late = nullptr;
    Swapper *eagerSwap = nullptr, *lateSwap = nullptr;
    s.build([&] {
        // Builds two figures with the same graph and components, so that the only difference
        // between them is how often their pose is read.
        for (auto [a, w] : {std::pair{&eager, &eagerSwap}, std::pair{&late, &lateSwap}}) {
            SceneObject& o = s.createObject("figure");
            *a = &o.addComponent<Animator>();
            (*a)->graph = g;
            *w = &o.addComponent<Swapper>();
        }
    });
    // Compares bits, not values within a tolerance. It also reads the late pose, so calling it
    // every frame would defeat the test.
    auto same = [&] { return std::memcmp(&eager->pose(), &late->pose(), sizeof(Pose)) == 0; };
    int cutShort = 0;
    auto run = [&](int n) {
        for (int i = 0; i < n; ++i) {
            const Pose before = eager->pose();
            // Armed before the step and empty after it means that the handler swapped the graph
            // during this step.
            const bool armed = eagerSwap->to != nullptr;
            engine.step(0.03f);
            // A step its handler cut short samples nothing: the pose stays as it was, also for
            // the one not read since.
            if (armed && !eagerSwap->to) {
                ++cutShort;
                EXPECT_EQ(std::memcmp(&before, &eager->pose(), sizeof(Pose)), 0);
                EXPECT_TRUE(same());
            }
        }
    };
    // Each row changes both figures alike and then runs its frames. Rows with 0 frames compare the
    // poses straight after a jump or a graph swap, before any step has sampled the new state.
    const struct {
        const char* what;
        std::function<void(Animator&, Swapper&)> change;
        int frames;
    } steps[] = {
        {"looping", [](Animator&, Swapper&) {}, 5},
        {"into a fade", [](Animator& a, Swapper&) { a.setBool("go", true); }, 4},
        {"fade done", [](Animator&, Swapper&) {}, 12},
        {"fading back", [](Animator& a, Swapper&) { a.setBool("go", false); }, 3},
        {"a jump", [](Animator& a, Swapper&) { a.play("B", 0.25f); }, 0},
        {"on after the jump", [](Animator&, Swapper&) {}, 2},
        {"the handler swaps the graph in its step", [&](Animator&, Swapper& w) { w.to = other; },
         9},
        {"a swap not yet stepped", [&](Animator& a, Swapper&) { a.graph = g; }, 0},
        {"the swap stepped", [](Animator&, Swapper&) {}, 3},
    };
    for (const auto& st : steps) {
        st.change(*eager, *eagerSwap);
        st.change(*late, *lateSwap);
        run(st.frames);
        EXPECT_TRUE(same()) << st.what;
    }
    // The swap is armed in one row only, so exactly one step is cut short. The name check below
    // shows that the last graph swap began again at A, the first state of g.
    EXPECT_EQ(cutShort, 1);
    EXPECT_EQ(late->currentStateName(), "A");
}
