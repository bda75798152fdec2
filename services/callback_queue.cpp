#include "services/callback_queue.h"

#include <algorithm>
#include <cmath>

namespace kr {

void CallbackQueue::schedule(double delaySeconds, std::function<void()> fn) {
    if (!(delaySeconds > 0)) delaySeconds = 0;  // NaN and negatives: next update
    items_.push_back({now_ + delaySeconds, nextSeq_++, std::move(fn)});
}

void CallbackQueue::update(double seconds) {
    if (seconds > 0 && std::isfinite(seconds)) now_ += seconds;
    const uint64_t limit = nextSeq_;
    for (;;) {
        // Earliest due item scheduled before this update; few items, so a scan is enough.
        auto best = items_.end();
        for (auto it = items_.begin(); it != items_.end(); ++it) {
            if (it->seq >= limit || it->due > now_ + 1e-9) continue;
            if (best == items_.end() || it->due < best->due ||
                (it->due == best->due && it->seq < best->seq))
                best = it;
        }
        if (best == items_.end()) return;
        std::function<void()> fn = std::move(best->fn);
        items_.erase(best);
        fn();  // may schedule more; the erase above keeps the iteration valid
    }
}

}  // namespace kr
