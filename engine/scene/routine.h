#pragma once
// Timed routines as C++20 coroutines: a component method returning Routine writes its steps
// in order, with `co_await nextFrame();` and `co_await wait(seconds);` (game time).
#include <coroutine>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace kr {

class Component;
class RoutineScheduler;
struct RoutineState;

class Routine {
  public:
    struct promise_type {
        RoutineState* state = nullptr;
        Routine get_return_object() { return Routine(Handle::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception();
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine(Routine&& o) noexcept : h_(o.h_) { o.h_ = {}; }
    Routine& operator=(Routine&& o) noexcept;
    Routine(const Routine&) = delete;
    ~Routine();
    Handle release() {
        Handle h = h_;
        h_ = {};
        return h;
    }

    // `co_await child();` runs the child routine to its end first.
    struct ChildAwaiter;
    ChildAwaiter operator co_await() &&;

  private:
    explicit Routine(Handle h) : h_(h) {}
    Handle h_;
};

struct RoutineState {
    enum class Wait { None, Frame, GameTime, UnscaledTime, Child };
    RoutineScheduler* scheduler = nullptr;
    Component* owner = nullptr;
    Routine::Handle handle;
    Wait wait = Wait::None;
    double until = 0;
    uint64_t frame = 0;
    std::shared_ptr<RoutineState> child;
    bool stopped = false;
    bool done = false;
    bool running = false;
};

// What startRoutine gives back; stopping through a stale handle does nothing.
class RoutineHandle {
  public:
    RoutineHandle() = default;
    explicit RoutineHandle(std::weak_ptr<RoutineState> s) : state_(std::move(s)) {}
    bool running() const {
        auto s = state_.lock();
        return s && !s->done && !s->stopped;
    }
    explicit operator bool() const { return running(); }
    std::shared_ptr<RoutineState> lock() const { return state_.lock(); }

  private:
    std::weak_ptr<RoutineState> state_;
};

struct NextFrameAwaiter {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const;
    void await_resume() const noexcept {}
};
struct WaitAwaiter {
    float seconds;
    bool unscaled;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const;
    void await_resume() const noexcept {}
};
struct Routine::ChildAwaiter {
    Routine child;
    bool await_ready() const noexcept { return false; }
    bool await_suspend(Routine::Handle h);
    void await_resume() const noexcept {}
};

inline NextFrameAwaiter nextFrame() { return {}; }
// Resumes in the first frame whose game time has reached now + seconds; stretches with the
// time scale. Always lasts at least one frame.
inline WaitAwaiter wait(float seconds) { return {seconds, false}; }
inline WaitAwaiter waitUnscaled(float seconds) { return {seconds, true}; }

// Calls `f` once after `seconds` of game time.
Routine delayedCall(std::function<void()> f, float seconds);

struct Time;

class RoutineScheduler {
  public:
    explicit RoutineScheduler(const struct Time& time) : time_(time) {}
    ~RoutineScheduler();
    // Runs the routine at once up to its first wait.
    RoutineHandle start(Component* owner, Routine routine);
    void stop(const RoutineHandle& h);
    void stopOwner(Component* owner);
    // Resumes every routine whose wait is over; called once a frame.
    void resumeDue();
    size_t count() const { return routines_.size(); }
    const struct Time& time() const { return time_; }

  private:
    std::shared_ptr<RoutineState> launch(Component* owner, Routine::Handle h);
    void run(RoutineState& s);
    bool due(const RoutineState& s) const;
    void finish(RoutineState& s);
    void compact();

    const struct Time& time_;
    std::vector<std::shared_ptr<RoutineState>> routines_;
    bool resuming_ = false;
};

}  // namespace kr
