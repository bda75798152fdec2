// The ad-mediation simulator: callback order, delivery from update(), fill, display failures,
// the rewarded overlay and the banner.
#include "services/ad_simulator.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace kr {
namespace {

// These tests treat the three ids as opaque. Each names one ad unit and ends the recorded event
// text, so a test can tell whose callback arrived. Keep them distinct: the interstitial test
// checks that loading kInter does not make kReward ready.
const std::string kInter = "ff0d6e9901dd2a7a";
const std::string kReward = "4ebf19c399908cad";
const std::string kBanner = "8b3ef28f5fdc5efe";

// Records every callback as "event unit [code]" and the thread it came on.
struct Harness {
    // The log sink and the callbacks below capture this, so a Harness has to stay where it was
    // built. The log holds the simulator's own notes and is kept apart from events, which holds
    // only callbacks.
    explicit Harness(AdSimulatorOptions o = {})
        : ads(o, [this](const std::string& l) { log.push_back(l); }) {
        ads.setReadyCallback([this] { note("ready"); });
        AdCallbacks cb;
        cb.rewardedLoaded = [this](auto& u) { note("rewardedLoaded " + u); };
        // The code follows the unit after a space, so a failed load reads as one string and tests
        // can compare whole event lists.
        cb.rewardedLoadFailed = [this](auto& u, int c) {
            note("rewardedLoadFailed " + u + " " + std::to_string(c));
        };
        cb.rewardedFailedToDisplay = [this](auto& u, int c) {
            note("rewardedFailedToDisplay " + u + " " + std::to_string(c));
        };
        cb.rewardedDisplayed = [this](auto& u) { note("rewardedDisplayed " + u); };
        cb.rewardedClicked = [this](auto& u) { note("rewardedClicked " + u); };
        cb.rewardedHidden = [this](auto& u) { note("rewardedHidden " + u); };
        // The second and third arguments are left unnamed and unrecorded, so the tests see that a
        // reward came and when, not what it held.
        cb.rewardedReward = [this](auto& u, auto&, int) { note("rewardedReward " + u); };
        cb.interstitialLoaded = [this](auto& u) { note("interstitialLoaded " + u); };
        cb.interstitialLoadFailed = [this](auto& u, int c) {
            note("interstitialLoadFailed " + u + " " + std::to_string(c));
        };
        cb.interstitialFailedToDisplay = [this](auto& u, int c) {
            note("interstitialFailedToDisplay " + u + " " + std::to_string(c));
        };
        cb.interstitialHidden = [this](auto& u) { note("interstitialHidden " + u); };
        cb.interstitialDisplayed = [this](auto& u) { note("interstitialDisplayed " + u); };
        cb.bannerLoaded = [this](auto& u) { note("bannerLoaded " + u); };
        ads.setCallbacks(cb);
    }
    // Holds two rules for every recorded callback: it comes while step() is inside ads.update(),
    // and on the thread that built the Harness. EXPECT lets the event be recorded even when a rule
    // is broken, so later order checks still see it.
    void note(const std::string& e) {
        EXPECT_TRUE(inUpdate) << e << " delivered outside update()";
        EXPECT_EQ(std::this_thread::get_id(), mainThread) << e;
        events.push_back(e);
    }
    // Runs `seconds` of frames of `dt`.
    void run(float seconds, float dt = 0.05f) {
        // The 1e-4 slack absorbs float rounding in the summed t, so no extra frame slips in: 0.1 s
        // at 0.05 gives two frames. A length that is no multiple of dt is rounded up, so 0.12 s
        // gives three.
        for (float t = 0; t < seconds - 1e-4f; t += dt) step(dt);
    }
    void step(float dt) {
        // The flag is up only around update(), which is how note() catches a callback fired
        // straight from a call such as loadInterstitial().
        inUpdate = true;
        ads.update(dt);
        inUpdate = false;
    }
    // Hands over the events and leaves the list empty, so each check sees just what came since the
    // last take().
    std::vector<std::string> take() { return std::exchange(events, {}); }
    // Goes 0.05 s past readyDelay so rounding cannot leave the delay just short, then uses up the
    // "ready" event so tests start with an empty list. A failed ASSERT here returns from this
    // helper only; the calling test carries on.
    void readyUp() {
        ads.initialise();
        run(ads.options().readyDelay + 0.05f);
        ASSERT_EQ(take(), std::vector<std::string>{"ready"});
    }

    AdSimulator ads;
    std::vector<std::string> events, log;
    bool inUpdate = false;
    std::thread::id mainThread = std::this_thread::get_id();
};

using Events = std::vector<std::string>;

TEST(AdSimulator, ReadyComesOnceAfterTheDelayFromUpdate) {
    Harness h;
    h.ads.initialise();
    EXPECT_TRUE(h.events.empty());
    // Stops at 0.4 s; the next run takes the total to 0.55 s, so the two checks bracket the
    // default delay.
    h.run(0.4f);
    EXPECT_TRUE(h.events.empty());
    EXPECT_FALSE(h.ads.ready());
    h.run(0.15f);
    EXPECT_EQ(h.take(), Events{"ready"});
    EXPECT_TRUE(h.ads.ready());
    h.ads.initialise();  // a second start changes nothing
    // A whole second is longer than the delay, so a second "ready" would have had time to arrive.
    h.run(1);
    EXPECT_TRUE(h.events.empty());
}

TEST(AdSimulator, InterstitialLoadShowCloseInOrder) {
    Harness h;
    h.readyUp();
    h.ads.loadInterstitial(kInter);
    EXPECT_FALSE(h.ads.isInterstitialReady(kInter));
    // The load is still open at 0.45 s and done by 0.55 s, so its callback has to fall in the last
    // two frames.
    h.run(0.45f);
    EXPECT_TRUE(h.events.empty());
    h.run(0.1f);
    EXPECT_EQ(h.take(), Events{"interstitialLoaded " + kInter});
    EXPECT_TRUE(h.ads.isInterstitialReady(kInter));
    EXPECT_FALSE(h.ads.isInterstitialReady(kReward));

    h.ads.showInterstitial(kInter);
    EXPECT_TRUE(h.events.empty());  // never from inside the call
    // The overlay is up as soon as the show call returns; only the displayed callback waits for
    // the next update.
    ASSERT_EQ(h.ads.overlay().kind, AdOverlayKind::Interstitial);
    // An interstitial refuses close() until canClose turns true, which has happened by the time
    // 1.05 s have been watched.
    EXPECT_FALSE(h.ads.overlay().canClose);
    EXPECT_FALSE(h.ads.close());
    h.step(0.05f);
    EXPECT_EQ(h.take(), Events{"interstitialDisplayed " + kInter});
    h.run(1.0f);
    EXPECT_TRUE(h.ads.overlay().canClose);
    // One step of 0.05 s plus 1.0 s of frames gives 1.05, so the first update after the show
    // already counts as watching.
    EXPECT_NEAR(h.ads.overlay().watched, 1.05f, 1e-3f);
    EXPECT_TRUE(h.ads.close());
    EXPECT_FALSE(h.ads.overlayShown());
    // close() takes the overlay down at once but leaves the hidden callback to the next update,
    // just as the show does.
    EXPECT_TRUE(h.events.empty());
    h.step(0.05f);
    EXPECT_EQ(h.take(), Events{"interstitialHidden " + kInter});
    EXPECT_FALSE(h.ads.isInterstitialReady(kInter));  // used up
}

TEST(AdSimulator, FillRateDecidesLoads) {
    struct Case {
        float fill;
        int minOk, maxOk;
    };
    // Rates 0 and 1 must give exactly 0 and 200 fills. At 0.5 the mean is 100 with a standard
    // deviation of about 7 (the root of 200 x 0.25), so 70 to 130 leaves more than four deviations
    // on each side.
    for (Case c : {Case{0.f, 0, 0}, Case{1.f, 200, 200}, Case{0.5f, 70, 130}}) {
        AdSimulatorOptions o;
        o.fillRate = c.fill;
        // Equal to the frame length used below, so a single frame settles each load.
        o.loadLatency = 0.1f;
        Harness h(o);
        h.readyUp();
        int ok = 0, failed = 0;
        for (int i = 0; i < 200; ++i) {
            h.ads.loadRewarded(kReward);
            h.run(0.1f, 0.1f);
            for (auto& e : h.take()) {
                if (e == "rewardedLoaded " + kReward) {
                    ++ok;
                    h.ads.showRewarded(kReward);  // use it up so the next load fetches again
                    h.ads.close();
                } else if (e == "rewardedLoadFailed " + kReward + " 204") {
                    ++failed;
                }
            }
            // This frame brings the shown ad's remaining callbacks, which are then dropped so that
            // the next round's list holds only its own load's outcome.
            h.run(0.1f, 0.1f);
            h.take();
        }
        // Proves that each load was answered. A failure with a code other than 204 would match
        // neither branch and leave the sum short.
        EXPECT_EQ(ok + failed, 200) << c.fill;
        EXPECT_GE(ok, c.minOk) << c.fill;
        EXPECT_LE(ok, c.maxOk) << c.fill;
    }
}

TEST(AdSimulator, SameSeedSameFills) {
    auto fills = [](uint32_t seed) {
        AdSimulatorOptions o;
        o.fillRate = 0.5f;
        o.seed = seed;
        Harness h(o);
        h.readyUp();
        // Turns 40 loads into a string of 1s and 0s. A filled ad is shown and closed before the
        // next load, because loading a unit that already holds an ad gives no outcome.
        std::string pattern;
        for (int i = 0; i < 40; ++i) {
            h.ads.loadInterstitial(kInter);
            h.run(0.5f, 0.5f);
            auto e = h.take();
            // rfind with position 0 tests for a prefix. "interstitialLoadFailed" does not start
            // with "interstitialLoaded", so a failure becomes 0, and so does a round with no
            // event.
            pattern += (e.size() == 1 && e[0].rfind("interstitialLoaded", 0) == 0) ? '1' : '0';
            if (h.ads.isInterstitialReady(kInter)) {
                h.ads.showInterstitial(kInter);
                // An early close() would be refused, so a second passes first. The half second
                // after the close delivers the hidden callback, which take() then drops.
                h.run(1.0f, 0.5f);
                h.ads.close();
                h.run(0.5f, 0.5f);
                h.take();
            }
        }
        return pattern;
    };
    // Every call builds a fresh Harness, so nothing but the seed differs between runs. The second
    // check would catch a generator that ignores its seed.
    EXPECT_EQ(fills(7), fills(7));
    EXPECT_NE(fills(7), fills(8));
}

TEST(AdSimulator, LoadRulesAndFailures) {
    AdSimulatorOptions o;
    // Only the display is made to fail; loads keep the default fill rate and still succeed below.
    o.failDisplayRate = 1.f;
    Harness h(o);
    h.ads.loadInterstitial(kInter);  // before ready
    h.step(0.05f);
    // Each refusal has its own code in these tests: -1 for a load before ready, -2 for a show with
    // nothing loaded, -3 for a show while another ad is up, -4 for a display failure set by the
    // rate.
    EXPECT_EQ(h.take(), Events{"interstitialLoadFailed " + kInter + " -1"});

    h.readyUp();
    h.ads.showRewarded(kReward);  // nothing loaded
    h.step(0.05f);
    EXPECT_EQ(h.take(), Events{"rewardedFailedToDisplay " + kReward + " -2"});

    h.ads.loadRewarded(kReward);
    h.ads.loadRewarded(kReward);  // already loading: no second outcome
    // Well past the load latency, so a second outcome from the doubled request would have shown
    // up.
    h.run(1);
    EXPECT_EQ(h.take(), Events{"rewardedLoaded " + kReward});
    h.ads.loadRewarded(kReward);  // already loaded: nothing
    h.run(1);
    EXPECT_TRUE(h.events.empty());

    h.ads.showRewarded(kReward);  // display fails every time here
    // The failure is settled inside the show call: no overlay goes up, and only the callback waits
    // for update().
    EXPECT_FALSE(h.ads.overlayShown());
    h.step(0.05f);
    EXPECT_EQ(h.take(), Events{"rewardedFailedToDisplay " + kReward + " -4"});
    EXPECT_FALSE(h.ads.isRewardedReady(kReward));  // the failed ad is gone too
}

TEST(AdSimulator, SecondAdWhileOneIsOnScreenFailsToDisplay) {
    Harness h;
    h.readyUp();
    h.ads.loadInterstitial(kInter);
    h.ads.loadRewarded(kReward);
    // Long enough for both loads, which run side by side.
    h.run(0.6f);
    h.take();
    h.ads.showInterstitial(kInter);
    // The rewarded ad did load in the run above; it is the interstitial on screen that makes this
    // false.
    EXPECT_FALSE(h.ads.isRewardedReady(kReward));  // cannot be shown now
    h.ads.showRewarded(kReward);
    h.step(0.05f);
    // One update delivers both callbacks, in the order of the show calls. The extra parentheses
    // keep the macro from splitting the list at its comma.
    EXPECT_EQ(h.take(), (Events{"interstitialDisplayed " + kInter,
                                "rewardedFailedToDisplay " + kReward + " -3"}));
    EXPECT_EQ(h.ads.overlay().kind, AdOverlayKind::Interstitial);
}

struct RewardCase {
    const char* name;
    // Seconds between the show and the close, measured against a rewardAfter of 3.
    float watch;
    bool rewardAfterClose;
    // Names only; the test appends the unit to each.
    Events expected;  // after "rewardedDisplayed"
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case's name instead
// of the struct's raw bytes.
void PrintTo(const RewardCase& c, std::ostream* os) { *os << c.name; }

class RewardedVideo : public ::testing::TestWithParam<RewardCase> {};

TEST_P(RewardedVideo, RewardDependsOnWatching) {
    const RewardCase& c = GetParam();
    AdSimulatorOptions o;
    o.rewardAfter = 3;
    o.rewardAfterClose = c.rewardAfterClose;
    Harness h(o);
    h.readyUp();
    h.ads.loadRewarded(kReward);
    h.run(0.6f);
    h.take();
    h.ads.showRewarded(kReward);
    ASSERT_EQ(h.ads.overlay().kind, AdOverlayKind::Rewarded);
    EXPECT_TRUE(h.ads.overlay().canClose);  // a rewarded video may be left at any time
    EXPECT_FLOAT_EQ(h.ads.overlay().rewardAfter, 3);
    // Clicked before any frame has run, so its callback queues behind the displayed one and both
    // open the expected list.
    h.ads.click();
    h.run(c.watch);
    // The grant depends on time watched, even when its callback is held until after the close:
    // true at 3.5 s in both modes, false at 2.5 s and 1 s.
    EXPECT_EQ(h.ads.overlay().rewardGranted, c.watch >= 3);
    EXPECT_TRUE(h.ads.close());
    // Leaves time for a reward that comes after the hidden callback.
    h.run(2);
    Events expected{"rewardedDisplayed " + kReward, "rewardedClicked " + kReward};
    for (auto& e : c.expected) expected.push_back(e + " " + kReward);
    EXPECT_EQ(h.take(), expected);
}

// The two modes swap the order of the same two events, and a video left early pays in neither. The
// last argument names each instance after its case, so names must be unique and made of letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, RewardedVideo,
    ::testing::Values(RewardCase{"Watched", 3.5f, false, {"rewardedReward", "rewardedHidden"}},
                      RewardCase{"ClosedEarly", 2.5f, false, {"rewardedHidden"}},
                      RewardCase{
                          "RewardAfterClose", 3.5f, true, {"rewardedHidden", "rewardedReward"}},
                      RewardCase{"EarlyWithRewardAfterClose", 1.f, true, {"rewardedHidden"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AdSimulator, RewardArrivesWhileStillWatching) {
    AdSimulatorOptions o;
    o.rewardAfter = 1;
    Harness h(o);
    h.readyUp();
    h.ads.loadRewarded(kReward);
    h.run(0.6f);
    h.ads.showRewarded(kReward);
    // Drops only the load event. No update has run since the show, so the displayed callback is
    // still waiting and appears in the next take().
    h.take();
    h.run(1.1f);
    EXPECT_EQ(h.take(), (Events{"rewardedDisplayed " + kReward, "rewardedReward " + kReward}));
    EXPECT_TRUE(h.ads.overlayShown());  // closing is still the player's move
}

TEST(AdSimulator, CallbackThatAsksAgainIsAnsweredOnALaterUpdate) {
    AdSimulatorOptions o;
    // With no latency each load is due on the next update, and with no fill it fails. The retry
    // below would then loop without end if update() also answered requests made while it runs.
    o.loadLatency = 0;
    o.fillRate = 0;
    Harness h(o);
    h.readyUp();
    int failures = 0;
    AdCallbacks cb;
    cb.interstitialLoadFailed = [&](auto& u, int) {
        ++failures;
        h.ads.loadInterstitial(u);  // retry at once: must not spin inside one update
    };
    h.ads.setCallbacks(cb);
    h.ads.loadInterstitial(kInter);
    for (int i = 1; i <= 3; ++i) {
        // Exactly one failure per update: the retry is neither answered early nor lost.
        h.step(0.016f);
        EXPECT_EQ(failures, i);
    }
}

TEST(AdSimulator, BannerLoadsShowsAndRefreshes) {
    AdSimulatorOptions o;
    o.bannerRefresh = 10;
    Harness h(o);
    h.ads.showBanner(kBanner);  // not created: ignored with a note
    EXPECT_FALSE(h.ads.banner().shown);
    EXPECT_FALSE(h.log.empty());
    h.readyUp();
    h.ads.createBanner(kBanner);
    h.ads.setBannerBackground(kBanner, 0, 0, 0, 1);
    EXPECT_TRUE(h.ads.banner().created);
    EXPECT_FALSE(h.ads.banner().shown);
    h.ads.showBanner(kBanner);
    // shown turns true with the call, while loaded stays false until the content has come.
    EXPECT_TRUE(h.ads.banner().shown);
    EXPECT_FALSE(h.ads.banner().loaded);
    EXPECT_EQ(h.ads.banner().unit, kBanner);
    EXPECT_FLOAT_EQ(h.ads.banner().background[3], 1);
    h.run(0.6f);
    EXPECT_EQ(h.take(), Events{"bannerLoaded " + kBanner});
    EXPECT_TRUE(h.ads.banner().loaded);
    h.ads.showBanner(kBanner);  // already up: no extra load
    // A refresh starts 10 s after a load ends and takes the load latency.
    h.run(10.5f, 0.1f);
    // The run covers one full refresh cycle but not two, so exactly one more load is expected.
    EXPECT_EQ(h.take(), Events{"bannerLoaded " + kBanner});
    h.run(10.5f, 0.1f);
    EXPECT_EQ(h.take(), Events{"bannerLoaded " + kBanner});
    EXPECT_EQ(h.ads.banner().loads, 3);

    // options() gives access to the live settings, so the new rate applies to refreshes still to
    // come. The Harness records no failed banner load, so the empty event list below shows only
    // that none succeeded.
    h.ads.options().fillRate = 0;  // failed refreshes keep the last content
    h.run(21.f, 0.1f);
    EXPECT_TRUE(h.events.empty());
    EXPECT_TRUE(h.ads.banner().loaded);
    EXPECT_EQ(h.ads.banner().loads, 3);
}

TEST(AdSimulator, SdkKeyIsNeverLogged) {
    const std::string key =
        "PbHtzHlzhydU6qSveSdXytP35mcFstFTMcGSAYdimFmLr19_TLmAMBu48PHmHdeyC8PNFIsg_7EqlB4J72HNWO";
    Harness h;
    h.ads.initialise();  // without a key: a note
    h.run(1);
    ASSERT_EQ(h.log.size(), 1u);
    h.ads.setSdkKey(key);
    EXPECT_TRUE(h.ads.hasSdkKey());
    h.ads.initialise();
    h.ads.showBanner("nope");
    h.ads.setBannerBackground("nope", 0, 0, 0, 1);
    // Three more lines have joined the first, so the search below has real text to look through.
    EXPECT_EQ(h.log.size(), 4u);
    // Searching for the first eight characters alone also catches a key that was logged cut short.
    for (auto& l : h.log) EXPECT_EQ(l.find(key.substr(0, 8)), std::string::npos) << l;
}

TEST(AdSimulator, OverlayAndBannerAreReachableThroughTheServiceInterface) {
    Harness h;
    h.readyUp();
    // The checks below go through the base class, so they pass only if the simulator overrides
    // banner(), overlay() and closeOverlay() instead of keeping the defaults tested at the end.
    AdService& service = h.ads;
    h.ads.createBanner(kBanner);
    h.ads.showBanner(kBanner);
    h.ads.loadRewarded(kReward);
    h.run(0.6f);
    EXPECT_TRUE(service.banner().loaded);
    EXPECT_EQ(service.overlay().kind, AdOverlayKind::None);
    EXPECT_FALSE(service.closeOverlay());
    service.showRewarded(kReward);
    EXPECT_EQ(service.overlay().kind, AdOverlayKind::Rewarded);
    EXPECT_TRUE(service.closeOverlay());
    EXPECT_EQ(service.overlay().kind, AdOverlayKind::None);

    // A service that draws its own ads shows nothing to draw.
    struct OwnScreens : AdService {
        // overlay(), banner() and closeOverlay() are not overridden here, so the checks after this
        // struct exercise the base class's own answers.
        void setReadyCallback(std::function<void()>) override {}
        void setSdkKey(const std::string&) override {}
        void initialise() override {}
        void setCallbacks(AdCallbacks) override {}
        void createBanner(const std::string&) override {}
        void setBannerBackground(const std::string&, float, float, float, float) override {}
        void showBanner(const std::string&) override {}
        void loadInterstitial(const std::string&) override {}
        bool isInterstitialReady(const std::string&) override { return false; }
        void showInterstitial(const std::string&) override {}
        void loadRewarded(const std::string&) override {}
        bool isRewardedReady(const std::string&) override { return false; }
        void showRewarded(const std::string&) override {}
    } own;
    EXPECT_EQ(own.overlay().kind, AdOverlayKind::None);
    EXPECT_FALSE(own.banner().shown);
    EXPECT_FALSE(own.closeOverlay());
}

}  // namespace
}  // namespace kr
