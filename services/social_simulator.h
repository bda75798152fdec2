#pragma once
// A local social SDK: initialisation ends after a delay (succeeding or not, as configured) and
// then calls the completion callback once; its own screens can cover and uncover the game.
// Every callback arrives from update().
#include <functional>

#include "core/services.h"
#include "services/callback_queue.h"
#include "services/log.h"

namespace kr {

struct SocialSimulatorOptions {
    float initDelay = 0.5f;
    bool succeed = true;
};

class SocialSimulator : public SocialService {
  public:
    using Options = SocialSimulatorOptions;
    explicit SocialSimulator(Options options = {}, LogFn log = nullptr)
        : options_(options), log_(std::move(log)) {}

    bool isInitialised() const override { return initialised_; }
    // A call while one is running is ignored; after a finished one it reports again.
    void initialise(std::function<void()> onDone,
                    std::function<void(bool shown)> onVisibility) override;
    void activateApp() override;
    void update(float unscaledSeconds) override { queue_.update(unscaledSeconds); }

    // The SDK's own screen covers (false) or uncovers (true) the game.
    void setGameShown(bool shown);
    bool initialising() const { return initialising_; }
    int activations() const { return activations_; }
    Options& options() { return options_; }

  private:
    Options options_;
    LogFn log_;
    CallbackQueue queue_;
    std::function<void(bool)> onVisibility_;
    bool initialising_ = false;
    bool initialised_ = false;
    int activations_ = 0;
};

}  // namespace kr
