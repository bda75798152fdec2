#pragma once
// Frame and game time. Inside a physics step the frame time is the physics step length.
#include <cstdint>

namespace kr {

struct Time {
    float timeScale = 1.f;
    float physicsStep = 0.02f;  // scaled seconds per physics step
    int targetFrameRate = 300;  // the loop's cap; 0 or less means uncapped

    float frameTime() const { return inPhysicsStep ? physicsStep : scaledFrame; }
    float unscaledFrameTime() const { return unscaledFrame; }
    double gameTime() const { return game; }  // scaled seconds since start
    double unscaledGameTime() const { return unscaled; }
    uint64_t frameCount() const { return frames; }
    bool physicsStepRunning() const { return inPhysicsStep; }

    // Hit-stop: the picture of this frame stays on screen for `realSeconds` of real time. Only
    // what is shown stops; game time, slow motion and every timing of play run on unchanged,
    // so the picture after the stop shows the game where it has got to.
    void holdPicture(float realSeconds) {
        if (!(realSeconds > 0)) return;
        if (holdLeft <= 0) holdFrame = frames;
        holdLeft = holdLeft > realSeconds ? holdLeft : realSeconds;
    }
    // This frame's picture is not drawn: a hold began in an earlier frame and is not over.
    bool pictureHeld() const { return holdLeft > 0 && frames > holdFrame; }

    // Engine side.
    void beginFrame(float unscaledSeconds) {
        unscaledFrame = unscaledSeconds;
        scaledFrame = unscaledSeconds * (timeScale > 0 ? timeScale : 0.f);
        if (holdLeft > 0 && frames > holdFrame) holdLeft -= unscaledSeconds;
        game += scaledFrame;
        unscaled += unscaledSeconds;
        ++frames;
    }
    bool inPhysicsStep = false;

  private:
    float scaledFrame = 0, unscaledFrame = 0;
    float holdLeft = 0;
    uint64_t holdFrame = 0;
    double game = 0, unscaled = 0;
    uint64_t frames = 0;
};

}  // namespace kr
