// A scene-wired field left empty: a debug build stops naming the component's method and the
// field; a release build skips the work quietly, as the guards always did.
#include "core/wiring.h"

#include <gtest/gtest.h>

#include "engine/scene/engine.h"
#include "objects/FloorManager.h"

namespace kr::test {
namespace {

TEST(Wiring, AnEmptyWiredFieldIsLoudInDebugAndQuietInRelease) {
    Engine engine;
    engine.addScene("test", [](Scene& s) { s.createObject("Floor").addComponent<FloorManager>(); });
    engine.openScene(0);
    auto* floor = engine.activeScene().find("Floor")->getComponent<FloorManager>();
    ASSERT_TRUE(floor);
#ifdef NDEBUG
    floor->EnableConfetti(0);  // nothing to light, nothing happens
    SUCCEED();
#else
    EXPECT_DEATH(floor->EnableConfetti(0),
                 "wiring fault: kr::FloorManager::EnableConfetti needs `ConfettiObject`");
#endif
}

}  // namespace
}  // namespace kr::test
