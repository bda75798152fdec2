/*
 * Replays the events queued since the last frame in order, so a press and release between two
 * frames both show.
 */
#include "engine/input/pointer.h"

namespace kr {

void Pointer::beginFrame() {
    pressed_ = released_ = false;
    for (const Event& e : events_) {
        position_ = e.at;
        switch (e.kind) {
            case Kind::Down:
                // A second Down while held is no new press.
                if (!held_) pressed_ = true;
                held_ = true;
                break;
            case Kind::Up:
                if (held_) released_ = true;
                held_ = false;
                break;
            case Kind::Move:
                break;
        }
    }
    events_.clear();
}

}  // namespace kr
