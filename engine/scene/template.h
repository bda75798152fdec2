#pragma once
// A template is a named factory: spawning a copy builds a fresh object tree.
#include <functional>
#include <string>

namespace kr {

class Scene;
class SceneObject;

struct Template {
    std::string name;
    std::function<SceneObject&(Scene&)> build;
    explicit operator bool() const { return bool(build); }
};

}  // namespace kr
