#pragma once
// The effects played on every kill. The level flow toggles the KillFeedback object, so they
// start in the frame of the body contact: a hit-stop (the picture holds), a short camera shake, the
// fallen enemy thrown back, a burst of coins and the thud; on the kill that wins the level,
// confetti over the whole screen. All of it is presentation: no rule of play reads any of it.
#include <vector>

#include "core/math.h"
#include "core/random.h"
#include "engine/scene/component.h"

namespace kr {

class Camera;
class GameManager;
class UIImage;

// Shakes a camera's eye (Camera::shakeOffset) for a while, in real time, so the shake is seen
// during a hit-stop and a slow motion alike.
class CameraShake : public Component {
  public:
    Camera* camera = nullptr;
    // Shakes for `seconds` (after a hit-stop, if one holds the picture), fading out from
    // `amplitude` world units.
    void start(float seconds, float amplitude);
    bool shaking() const { return left_ > 0; }
    void afterFrame() override;

  private:
    float seconds_ = 0, left_ = 0, amplitude_ = 0, phase_ = 0;
};

// Paper pieces falling over the whole screen, in front of the result screens (not of dialogs,
// the banner or an ad), taking no presses.
class ScreenConfetti : public Component {
  public:
    int pieces = 220;
    float seconds = 3.5f;  // real time from the first piece to the last one gone
    void play();
    bool playing() const { return playing_; }
    // The pieces, shown or not (for tests and tools).
    const std::vector<UIImage*>& pieceImages() const { return images_; }
    void onFrame() override;

  private:
    struct Piece {
        float x = 0, y = 0, speed = 0, sway = 0, swayRate = 0, flipRate = 0, delay = 0;
        float width = 0, height = 0;
    };
    std::vector<Piece> state_;
    std::vector<UIImage*> images_;
    Random random_{0x636f6eu};  // fixed: the same shower every time
    float age_ = 0;
    bool playing_ = false;
};

class KillFeedbackPlayer : public Component {
  public:
    CameraShake* shake = nullptr;
    ScreenConfetti* confetti = nullptr;
    float hitStopSeconds = 0.07f;  // real time the picture of the contact stays
    float shakeSeconds = 0.3f, shakeAmplitude = 0.16f;
    // Velocity change given to the fallen body, away from the hero and up.
    float throwSpeed = 2.f, throwLift = 3.2f;
    int coinCount = 6;

    void onActivate() override;

  private:
    GameManager* game();
    void burstCoins(Vec3 at, Vec3 away);
};

}  // namespace kr
