/*
 * Imitates a social SDK by putting its answers in a queue, so callbacks reach the caller when
 * update() runs it. One initialisation runs at a time, and success, once reached, is kept for
 * later calls.
 */
#include "services/social_simulator.h"

namespace kr {

void SocialSimulator::initialise(std::function<void()> onDone,
                                 std::function<void(bool shown)> onVisibility) {
    if (initialising_) {
        logLine(log_, "social", "initialise called while initialising; ignored");
        return;
    }
    onVisibility_ = std::move(onVisibility);
    initialising_ = true;
    double delay = initialised_ ? 0 : options_.initDelay;
    queue_.schedule(delay, [this, done = std::move(onDone)] {
        // Cleared before done() runs, so a callback that calls initialise() again is not turned
        // away as a duplicate.
        initialising_ = false;
        if (!initialised_) initialised_ = options_.succeed;
        if (!initialised_) logLine(log_, "social", "initialisation failed");
        if (done) done();
    });
}

void SocialSimulator::activateApp() {
    if (!initialised_) {
        logLine(log_, "social", "activate app before initialisation; ignored");
        return;
    }
    ++activations_;
}

void SocialSimulator::setGameShown(bool shown) {
    queue_.schedule(0, [this, shown] {
        if (onVisibility_) onVisibility_(shown);
    });
}

}  // namespace kr
