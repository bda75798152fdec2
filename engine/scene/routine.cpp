/*
 * Runs coroutines in steps: start() takes the handle out of a Routine, keeps a RoutineState for it
 * and resumes it to its first wait. The awaiters write what the routine waits for into that state,
 * and resumeDue() checks it against Time and resumes what is due. A routine that ends or is
 * stopped passes through finish(), which destroys the coroutine frame; compact() then drops the
 * entry. The scheduler's list keeps the states alive, while owners and handles watch them through
 * weak pointers.
 */
#include "engine/scene/routine.h"

#include <algorithm>
#include <cstdio>
#include <exception>

#include "engine/scene/component.h"
#include "engine/scene/time.h"

namespace kr {

void Routine::promise_type::unhandled_exception() {
    std::fprintf(stderr, "kickrun: a timed routine threw; stopping\n");
    std::terminate();
}

Routine& Routine::operator=(Routine&& o) noexcept {
    if (this != &o) {
        if (h_) h_.destroy();
        h_ = o.h_;
        o.h_ = {};
    }
    return *this;
}

Routine::~Routine() {
    if (h_) h_.destroy();
}

Routine::ChildAwaiter Routine::operator co_await() && { return ChildAwaiter{std::move(*this)}; }

void NextFrameAwaiter::await_suspend(Routine::Handle h) const {
    RoutineState* s = h.promise().state;
    s->wait = RoutineState::Wait::Frame;
    // A wait begun in frame 10 stores 11, so another pass within frame 10 cannot resume it.
    s->frame = s->scheduler->time().frameCount() + 1;
}

void WaitAwaiter::await_suspend(Routine::Handle h) const {
    RoutineState* s = h.promise().state;
    const Time& t = s->scheduler->time();
    s->wait = unscaled ? RoutineState::Wait::UnscaledTime : RoutineState::Wait::GameTime;
    s->until = (unscaled ? t.unscaledGameTime() : t.gameTime()) + seconds;
    s->frame = t.frameCount() + 1;
}

bool Routine::ChildAwaiter::await_suspend(Routine::Handle h) {
    RoutineState* s = h.promise().state;
    RoutineHandle child = s->scheduler->start(s->owner, std::move(this->child));
    auto cs = child.lock();
    if (!cs || cs->done) return false;  // finished synchronously: carry on at once
    s->wait = RoutineState::Wait::Child;
    s->child = cs;
    return true;
}

// The coroutine keeps its own copy of f and is created suspended, so the seconds count from
// start(), not from this call.
Routine delayedCall(std::function<void()> f, float seconds) {
    co_await wait(seconds);
    f();
}

RoutineScheduler::~RoutineScheduler() {
    for (auto& s : routines_)
        if (s->handle) s->handle.destroy();
}

std::shared_ptr<RoutineState> RoutineScheduler::launch(Component* owner, Routine::Handle h) {
    auto s = std::make_shared<RoutineState>();
    s->scheduler = this;
    s->owner = owner;
    s->handle = h;
    // The raw pointer stays valid while the coroutine frame lives, as compact() drops a state only
    // once it is done.
    h.promise().state = s.get();
    routines_.push_back(s);
    if (owner) {
        // The purge is tried at 8, 16, 32 entries and so on; an entry expires once nothing holds
        // its state.
        auto& mine = owner->routines_;
        // Drop ended entries now and then, so a component that loops short routines stays small.
        if (mine.size() >= 8 && (mine.size() & (mine.size() - 1)) == 0)
            mine.erase(
                std::remove_if(mine.begin(), mine.end(), [](const auto& w) { return w.expired(); }),
                mine.end());
        mine.push_back(s);
    }
    return s;
}

RoutineHandle RoutineScheduler::start(Component* owner, Routine routine) {
    Routine::Handle h = routine.release();
    if (!h) return {};
    auto s = launch(owner, h);
    run(*s);
    return RoutineHandle(s);
}

void RoutineScheduler::run(RoutineState& s) {
    s.wait = RoutineState::Wait::None;
    s.child.reset();
    // While this is set, finish() leaves the frame alone, as a running coroutine must not be
    // destroyed; the check after resume() catches up on a stop made meanwhile.
    s.running = true;
    s.handle.resume();
    s.running = false;
    if (s.handle.done() || s.stopped) finish(s);
}

void RoutineScheduler::finish(RoutineState& s) {
    if (s.running || !s.handle) return;  // a routine stopping itself ends at its next wait
    s.handle.destroy();
    s.handle = {};
    s.done = true;
}

void RoutineScheduler::stop(const RoutineHandle& h) {
    if (auto s = h.lock()) {
        s->stopped = true;
        finish(*s);
    }
}

void RoutineScheduler::stopOwner(Component* owner) {
    if (!owner) return;
    // Taken out first, because finish() runs the destructors of a routine's locals, and these may
    // start routines for this owner and grow its list.
    auto mine = std::move(owner->routines_);
    owner->routines_.clear();
    for (auto& w : mine) {
        auto s = w.lock();
        if (!s || s->done) continue;
        s->stopped = true;
        finish(*s);
        if (!s->done) owner->routines_.push_back(s);  // running now: it ends at its next wait
    }
}

bool RoutineScheduler::due(const RoutineState& s) const {
    switch (s.wait) {
        case RoutineState::Wait::None:
            return true;
        case RoutineState::Wait::Frame:
            return time_.frameCount() >= s.frame;
        case RoutineState::Wait::GameTime:
            // The 1e-9 absorbs rounding in the summed clock: at 2.4999999999 a wait until 2.5 is
            // already over.
            return time_.frameCount() >= s.frame && time_.gameTime() + 1e-9 >= s.until;
        case RoutineState::Wait::UnscaledTime:
            return time_.frameCount() >= s.frame && time_.unscaledGameTime() + 1e-9 >= s.until;
        case RoutineState::Wait::Child:
            // A stopped child ends up done too, so its parent goes on.
            return !s.child || s.child->done;
    }
    return true;
}

void RoutineScheduler::resumeDue() {
    resuming_ = true;
    // Routines started during this pass already ran to their first wait.
    size_t n = routines_.size();
    for (size_t i = 0; i < n; ++i) {
        // Copied, as run() may start routines and reallocate the list. A child sits behind its
        // parent here, so when it ends in this pass the parent resumes in the next.
        auto s = routines_[i];
        if (s->done || s->stopped || !s->handle) continue;
        if (due(*s)) run(*s);
    }
    resuming_ = false;
    compact();
}

void RoutineScheduler::compact() {
    routines_.erase(std::remove_if(routines_.begin(), routines_.end(),
                                   [](const auto& s) { return s->done && !s->running; }),
                    routines_.end());
}

}  // namespace kr
