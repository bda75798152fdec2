#pragma once
// Weak handles that know when their object or component has been destroyed.
#include <cassert>
#include <memory>

namespace kr {

struct LifeToken {
    bool alive = true;
};

// T provides lifeToken(); SceneObject and every Component do.
template <class T>
class Ref {
  public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* p) : p_(p), token_(p ? p->lifeToken() : nullptr) {}
    template <class U>
    Ref(const Ref<U>& o) : p_(o.raw()), token_(o.token()) {}

    T* get() const { return token_ && token_->alive ? p_ : nullptr; }
    T* operator->() const {
        assert(get() && "dereferenced a destroyed object");
        return p_;
    }
    T& operator*() const { return *operator->(); }
    explicit operator bool() const { return get() != nullptr; }
    bool operator==(const Ref& o) const { return get() == o.get(); }
    bool operator==(const T* o) const { return get() == o; }
    void reset() { *this = Ref(); }

    // For conversions between handle types.
    T* raw() const { return p_; }
    const std::shared_ptr<LifeToken>& token() const { return token_; }

  private:
    T* p_ = nullptr;
    std::shared_ptr<LifeToken> token_;
};

class SceneObject;
using ObjectRef = Ref<SceneObject>;

}  // namespace kr
