// Every test process draws offscreen and plays into a silent audio device, however it is
// started (ctest, the binary by hand, a debugger), unless the caller chose otherwise.
#include <cstdlib>

namespace {

[[maybe_unused]] const bool headlessDevices = [] {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    return true;
}();

}  // namespace
