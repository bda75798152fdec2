#pragma once
// The page around the browser build: what the game tells it each frame (saved data to sync,
// the first picture drawn) and what it answers to window.kickrunStatus().
namespace kr {
class Engine;
}

namespace kr::platform::web {

// True in a browser page, false under node.
bool inPage();
// The window loop has started with this engine.
void pageStarted(Engine& engine);
// After each frame: counts frames per second and lets the page sync saved data.
void frameDone(Engine& engine);

}  // namespace kr::platform::web
