/*
 * Stands in for an ad SDK, turning load, show and close requests plus elapsed time into callbacks.
 * Interstitial and rewarded ads share the same load and show code, with a slot per unit that goes
 * from empty to loading to loaded and back to empty when shown. Both use the single overlay_, so
 * one full-screen ad can be up at a time. Callbacks are put on queue_, which update() advances, so
 * update() has to be called regularly for loads, rewards and banner refreshes to progress.
 */
#include "services/ad_simulator.h"

namespace kr {

namespace {

// A callback nobody has set is skipped, so callers may register just the ones they need.
template <class Fn, class... Args>
void fire(const Fn& fn, const Args&... args) {
    if (fn) fn(args...);
}

}  // namespace

AdSimulator::AdSimulator(Options options, LogFn log)
    : options_(options), log_(std::move(log)), random_(options.seed) {}

void AdSimulator::setReadyCallback(std::function<void()> onReady) { onReady_ = std::move(onReady); }

// The key is a secret: it is kept for the session and never written out. Its form is the
// game's build setting to check.
void AdSimulator::setSdkKey(const std::string& key) { sdkKey_ = key; }

void AdSimulator::initialise() {
    // Covers both the wait for readyDelay and the time after it, so the ready callback is
    // scheduled once.
    if (ready_ || initialising_) {
        say("initialise called again; ignored");
        return;
    }
    if (sdkKey_.empty()) say("initialising without an SDK key");
    initialising_ = true;
    queue_.schedule(options_.readyDelay, [this] {
        initialising_ = false;
        ready_ = true;
        fire(onReady_);
    });
}

void AdSimulator::setCallbacks(AdCallbacks callbacks) { cb_ = std::move(callbacks); }

bool AdSimulator::roll(float chance) {
    // Written as a negation so that NaN also counts as no chance. Certain outcomes (0 or less, 1
    // or more) return without drawing a number, so they don't advance the seeded random sequence.
    if (!(chance > 0)) return false;
    if (chance >= 1) return true;
    return random_.value() < chance;
}

void AdSimulator::load(Format& f, const std::string& unit) {
    if (!ready_) {
        // The unit is captured by value because the caller's string may be gone when the task
        // runs; f can be a reference because it is one of this object's two format members.
        queue_.schedule(0, [this, &f, unit] {
            if (f.rewarded)
                fire(cb_.rewardedLoadFailed, unit, kAdErrorNotInitialised);
            else
                fire(cb_.interstitialLoadFailed, unit, kAdErrorNotInitialised);
        });
        return;
    }
    Slot& slot = f.slots[unit];
    // A unit already loading or loaded ignores the request, with no callback for the repeat.
    if (slot != Slot::Empty) return;
    slot = Slot::Loading;
    queue_.schedule(options_.loadLatency, [this, &f, unit] {
        bool filled = roll(options_.fillRate);
        // The slot is settled before the callback fires, so a handler can load again after a
        // failure, or ask whether the ad is ready, and meet the new state.
        f.slots[unit] = filled ? Slot::Loaded : Slot::Empty;
        if (f.rewarded) {
            if (filled)
                fire(cb_.rewardedLoaded, unit);
            else
                fire(cb_.rewardedLoadFailed, unit, kAdErrorNoFill);
        } else {
            if (filled)
                fire(cb_.interstitialLoaded, unit);
            else
                fire(cb_.interstitialLoadFailed, unit, kAdErrorNoFill);
        }
    });
}

// A loaded ad reports not ready while any overlay is up, matching show(), which would refuse it.
// Using find() keeps a mere question from adding a slot.
bool AdSimulator::isReady(Format& f, const std::string& unit) {
    auto it = f.slots.find(unit);
    return it != f.slots.end() && it->second == Slot::Loaded && !overlayShown();
}

void AdSimulator::failedToDisplay(bool rewarded, const std::string& unit, int code) {
    queue_.schedule(0, [this, rewarded, unit, code] {
        if (rewarded)
            fire(cb_.rewardedFailedToDisplay, unit, code);
        else
            fire(cb_.interstitialFailedToDisplay, unit, code);
    });
}

void AdSimulator::show(Format& f, const std::string& unit) {
    // Refused before the slot is touched, so the loaded ad is still there once the current overlay
    // closes.
    if (overlayShown()) return failedToDisplay(f.rewarded, unit, kAdErrorAlreadyShowing);
    auto it = f.slots.find(unit);
    if (it == f.slots.end() || it->second != Slot::Loaded)
        return failedToDisplay(f.rewarded, unit, kAdErrorNothingLoaded);
    it->second = Slot::Empty;  // a shown ad is used up
    // The slot was emptied just above, so a display failure costs the ad too, and the unit must be
    // loaded again before another try.
    if (roll(options_.failDisplayRate))
        return failedToDisplay(f.rewarded, unit, kAdErrorDisplayFailed);

    overlay_ = AdOverlay{};
    overlay_.kind = f.rewarded ? AdOverlayKind::Rewarded : AdOverlayKind::Interstitial;
    overlay_.unit = unit;
    overlay_.rewardAfter = f.rewarded ? options_.rewardAfter : 0;
    // A rewarded ad can be closed from the start, at the price of the reward if rewardAfter has
    // not been reached. An interstitial stays locked until update() has counted closeAfter
    // seconds, unless that is zero or less.
    overlay_.canClose = f.rewarded || options_.closeAfter <= 0;
    queue_.schedule(0, [this, rewarded = f.rewarded, unit] {
        if (rewarded)
            fire(cb_.rewardedDisplayed, unit);
        else
            fire(cb_.interstitialDisplayed, unit);
    });
}

void AdSimulator::loadInterstitial(const std::string& unit) { load(interstitial_, unit); }
bool AdSimulator::isInterstitialReady(const std::string& unit) {
    return isReady(interstitial_, unit);
}
void AdSimulator::showInterstitial(const std::string& unit) { show(interstitial_, unit); }
void AdSimulator::loadRewarded(const std::string& unit) { load(rewarded_, unit); }
bool AdSimulator::isRewardedReady(const std::string& unit) { return isReady(rewarded_, unit); }
void AdSimulator::showRewarded(const std::string& unit) { show(rewarded_, unit); }

bool AdSimulator::close() {
    if (!overlayShown() || !overlay_.canClose) return false;
    AdOverlay was = overlay_;
    // The overlay is cleared before the callbacks are queued, so a hidden handler finds the screen
    // free and can show another ad. The copy keeps the unit and the reward state they need.
    overlay_ = AdOverlay{};
    if (was.kind == AdOverlayKind::Interstitial) {
        queue_.schedule(0, [this, unit = was.unit] { fire(cb_.interstitialHidden, unit); });
        return true;
    }
    queue_.schedule(0, [this, unit = was.unit] { fire(cb_.rewardedHidden, unit); });
    // Pays here only when options_.rewardAfterClose is set; otherwise update() has already queued
    // the reward. The two conditions are opposites, so one viewing pays once.
    if (was.rewardGranted && options_.rewardAfterClose)
        queue_.schedule(0, [this, unit = was.unit] {
            fire(cb_.rewardedReward, unit, std::string("coins"), 1);
        });
    return true;
}

void AdSimulator::click() {
    if (overlay_.kind != AdOverlayKind::Rewarded) return;
    queue_.schedule(0, [this, unit = overlay_.unit] { fire(cb_.rewardedClicked, unit); });
}

void AdSimulator::createBanner(const std::string& unit) {
    // Creating the same unit again keeps its content, colour and timers. Another unit starts from
    // a fresh AdBanner, so its background must be set and it must be shown again.
    if (banner_.created && banner_.unit == unit) return;
    ++bannerGeneration_;  // a new banner drops the old one's timers
    bannerLoading_ = false;
    banner_ = AdBanner{};
    banner_.unit = unit;
    banner_.created = true;
}

void AdSimulator::setBannerBackground(const std::string& unit, float r, float g, float b, float a) {
    if (!banner_.created || banner_.unit != unit) {
        say("banner colour for a banner that was not created; ignored");
        return;
    }
    banner_.background[0] = r;
    banner_.background[1] = g;
    banner_.background[2] = b;
    banner_.background[3] = a;
}

void AdSimulator::showBanner(const std::string& unit) {
    if (!banner_.created || banner_.unit != unit) {
        say("show of a banner that was not created; ignored");
        return;
    }
    banner_.shown = true;
    // Content already loaded is reused, and a load in progress is not doubled.
    if (!banner_.loaded && !bannerLoading_) loadBanner();
}

void AdSimulator::loadBanner() {
    // Each load takes a new generation, and tasks holding an older number do nothing. If
    // generation 4 is waiting to refresh when showBanner() starts load 5, the timer of 4 finds 5
    // and stops, leaving one refresh chain.
    uint64_t gen = ++bannerGeneration_;
    bannerLoading_ = true;
    queue_.schedule(options_.loadLatency, [this, gen] {
        if (gen != bannerGeneration_) return;
        bannerLoading_ = false;
        // Before the SDK is ready this counts as a failed load without a callback; the refresh
        // timer below tries again.
        if (ready_ && roll(options_.fillRate)) {
            banner_.loaded = true;  // a failed refresh keeps the last content
            ++banner_.loads;
            fire(cb_.bannerLoaded, banner_.unit);
        }
        // Scheduled after failures as well as successes. The delay runs from the end of a load:
        // with a latency of 1 s and a refresh of 30 s, loads start at 0, 31 and 62 s.
        if (options_.bannerRefresh > 0)
            queue_.schedule(options_.bannerRefresh, [this, gen] {
                if (gen == bannerGeneration_ && banner_.shown) loadBanner();
            });
    });
}

void AdSimulator::update(float unscaledSeconds) {
    // Zero or negative steps add no watching time, though the queue is still updated with them.
    if (overlayShown() && unscaledSeconds > 0) {
        overlay_.watched += unscaledSeconds;
        if (overlay_.watched >= options_.closeAfter) overlay_.canClose = true;
        if (overlay_.kind == AdOverlayKind::Rewarded && !overlay_.rewardGranted &&
            overlay_.watched >= overlay_.rewardAfter) {
            // Latched so that later frames past rewardAfter don't grant again; close() also reads
            // it to decide whether a reward is due.
            overlay_.rewardGranted = true;
            if (!options_.rewardAfterClose)
                queue_.schedule(0, [this, unit = overlay_.unit] {
                    fire(cb_.rewardedReward, unit, std::string("coins"), 1);
                });
        }
    }
    queue_.update(unscaledSeconds);
}

}  // namespace kr
