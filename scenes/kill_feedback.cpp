#include "scenes/kill_feedback.h"

#include <algorithm>
#include <cmath>

#include "enemies/EnemyManager.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/camera.h"
#include "engine/render/sprite_renderer.h"
#include "engine/scene/engine.h"
#include "engine/ui/ui_image.h"
#include "level/GameManager.h"
#include "scenes/enemy_templates.h"

namespace kr {

namespace {

constexpr float kTwoPi = 6.2831853f;

// Coins thrown up and out of a fallen enemy; they fall back, spin and fade within a second of
// real time (a slow motion would leave them hanging over the field for seconds).
class CoinBurst : public Component {
  public:
    struct Coin {
        SceneObject* object = nullptr;
        SpriteRenderer* sprite = nullptr;
        Vec3 velocity;
    };
    std::vector<Coin> coins;
    float lifetime = 0.9f, gravity = 14.f;

    void onFrame() override {
        const float dt = time().unscaledFrameTime();
        age_ += dt;
        for (Coin& c : coins) {
            c.velocity.y -= gravity * dt;
            c.object->translate(c.velocity * dt);
            // A coin turning on its edge: its width swings.
            const float turn = std::abs(std::cos(age_ * 14.f + c.velocity.x));
            c.sprite->size = {0.34f * (0.25f + 0.75f * turn), 0.34f};
            c.sprite->color.a = clamp01((lifetime - age_) / (lifetime * 0.35f));
        }
        if (age_ >= lifetime) object().destroy();
    }

  private:
    float age_ = 0;
};

const Color kConfettiColors[] = {{1.f, 0.84f, 0.2f, 1}, {0.98f, 0.36f, 0.42f, 1},
                                 {0.3f, 0.78f, 1.f, 1}, {0.45f, 0.9f, 0.45f, 1},
                                 {0.8f, 0.5f, 1.f, 1},  {1.f, 1.f, 1.f, 1}};

}  // namespace

void CameraShake::start(float seconds, float amplitude) {
    if (!(seconds > 0)) return;
    // A shake already under way is not weakened by a lighter one.
    amplitude_ =
        left_ > 0 ? std::max(amplitude, amplitude_ * clamp01(left_ / seconds_)) : amplitude;
    seconds_ = left_ = seconds;
    phase_ = 0;
}

void CameraShake::afterFrame() {
    if (!camera) return;
    if (left_ <= 0) {
        camera->shakeOffset = {};
        return;
    }
    // Nothing moves on screen while a hit-stop holds the picture; the shake comes after it.
    if (time().pictureHeld()) {
        camera->shakeOffset = {};
        return;
    }
    const float dt = time().unscaledFrameTime();
    phase_ += dt;
    left_ -= dt;
    const float fade = clamp01(left_ / seconds_);
    const float a = amplitude_ * fade * fade;
    // Two unrelated rates so the eye does not trace a line; across and up the picture.
    const Vec3 local{std::sin(kTwoPi * 23.f * phase_),
                     0.7f * std::sin(kTwoPi * 31.f * phase_ + 1.f), 0};
    camera->shakeOffset = left_ > 0 ? camera->object().rotation() * (local * a) : Vec3{};
}

void ScreenConfetti::play() {
    if (images_.empty()) {
        for (int i = 0; i < pieces; ++i) {
            SceneObject& o = scene().createObject("Confetti", &object());
            auto& img = o.addComponent<UIImage>();
            img.anchor = {0, 0};
            img.blocksPointer = false;
            img.order = 150;  // over the play field and the result screens, under dialogs and ads
            img.color = kConfettiColors[size_t(i) % std::size(kConfettiColors)];
            img.shape = i % 3 == 0 ? ImageShape::Circle : ImageShape::Rect;
            images_.push_back(&img);
        }
    }
    state_.assign(images_.size(), {});
    for (Piece& p : state_) {
        p.x = random_.range(0.f, kUiReferenceSize.x);
        p.delay = random_.range(0.f, seconds * 0.4f);
        p.y = -random_.range(20.f, 120.f);
        p.speed = random_.range(380.f, 720.f);
        p.sway = random_.range(12.f, 45.f);
        p.swayRate = random_.range(1.5f, 3.5f);
        p.flipRate = random_.range(4.f, 11.f);
        p.width = random_.range(12.f, 22.f);
        p.height = random_.range(16.f, 30.f);
    }
    age_ = 0;
    playing_ = true;
    object().setActive(true);
}

void ScreenConfetti::onFrame() {
    if (!playing_) return;
    age_ += time().unscaledFrameTime();
    bool any = false;
    for (size_t i = 0; i < images_.size(); ++i) {
        const Piece& p = state_[i];
        const float t = age_ - p.delay;
        UIImage& img = *images_[i];
        const float y = p.y + p.speed * std::max(t, 0.f);
        const bool shown = t >= 0 && y < kUiReferenceSize.y + 40;
        img.setEnabled(shown);
        if (!shown) {
            any = any || t < 0;
            continue;
        }
        any = true;
        img.offset = {p.x + p.sway * std::sin(p.swayRate * t + float(i)), y};
        // Paper turning over: one side narrows and widens.
        img.size = {p.width * (0.2f + 0.8f * std::abs(std::cos(p.flipRate * t))), p.height};
    }
    if (!any || age_ > seconds + 1) {
        playing_ = false;
        object().setActive(false);
    }
}

GameManager* KillFeedbackPlayer::game() { return scene().mainCameraComponent<GameManager>(); }

void KillFeedbackPlayer::onActivate() {
    GameManager* gm = game();
    // The contact is in this frame's picture: it stays on screen a moment, then the eye shakes.
    time().holdPicture(hitStopSeconds);
    if (shake) shake->start(shakeSeconds, shakeAmplitude);
    if (!gm) return;

    SceneObject* hero = gm->Player;
    for (SceneObject* e : gm->allEnemies()) {
        auto* em = e ? e->getComponent<EnemyManager>() : nullptr;
        // Each fall is thrown once: the ragdoll shows anew with every death.
        if (!em || !em->isDead || !fallenUnthrown(*e)) continue;
        Vec3 away = e->position() - (hero ? hero->position() : e->position() - e->forward());
        away.y = 0;
        away = lengthSquared(away) > 1e-6f ? normalize(away) : Vec3::forward();
        if (auto* rb = e->getComponent<Rigidbody>(); rb && !rb->followsPlacement())
            rb->addForce(away * throwSpeed + Vec3::up() * throwLift, ForceMode::VelocityChange);
        knockBackFallen(*e, away);
        burstCoins(e->position() + Vec3{0, 1.2f, 0}, away);
    }
    if (gm->playerHasWon() && confetti && !confetti->playing()) confetti->play();
}

void KillFeedbackPlayer::burstCoins(Vec3 at, Vec3 away) {
    if (coinCount <= 0) return;
    SceneObject& root = scene().createObject("KillPayout");
    root.setPosition(at);
    auto& burst = root.addComponent<CoinBurst>();
    const float base = std::atan2(away.x, away.z);
    for (int i = 0; i < coinCount; ++i) {
        SceneObject& c = scene().createObject("PayoutPiece", &root);
        c.setLocalPosition({});
        auto& s = c.addComponent<SpriteRenderer>();
        s.shape = SpriteShape::Coin;
        s.color = {1, 0.8f, 0.1f, 1};
        s.size = {0.34f, 0.34f};
        s.billboard = true;
        // A fan around the throw, higher in the middle.
        const float a = base + (float(i) / float(coinCount) - 0.5f) * 2.4f;
        const float out = 1.6f + 0.5f * float(i % 2);
        const float up = 5.f - 0.8f * std::abs(float(i) / float(coinCount) - 0.5f) * 2.f;
        burst.coins.push_back({&c, &s, Vec3{std::sin(a) * out, up, std::cos(a) * out}});
    }
}

}  // namespace kr
