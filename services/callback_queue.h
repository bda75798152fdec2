#pragma once
// Timed callbacks of the simulated SDKs, delivered by update() on the thread that calls it
// (the main loop), never from inside the call that scheduled them.
#include <cstdint>
#include <functional>
#include <vector>

namespace kr {

class CallbackQueue {
  public:
    // Runs `fn` at the first update at least `delaySeconds` from now.
    void schedule(double delaySeconds, std::function<void()> fn);
    // Advances the clock and runs what is due, in due-time order then scheduling order.
    // Callbacks scheduled while delivering wait for the next update, so a callback that asks
    // again at once cannot loop within one frame.
    void update(double seconds);
    double now() const { return now_; }
    size_t pending() const { return items_.size(); }
    void clear() { items_.clear(); }

  private:
    struct Item {
        double due;
        uint64_t seq;
        std::function<void()> fn;
    };
    std::vector<Item> items_;
    double now_ = 0;
    uint64_t nextSeq_ = 0;
};

}  // namespace kr
