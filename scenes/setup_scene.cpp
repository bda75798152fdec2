#include "scenes/setup_scene.h"

#include "common/game_services.h"
#include "core/settings_keys.h"
#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_source.h"
#include "engine/render/camera.h"
#include "engine/scene/engine.h"
#include "engine/ui/ui_button.h"
#include "engine/ui/ui_label.h"
#include "monetization/GameSetUpManager.h"
#include "scenes/dialog_widgets.h"
#include "scenes/dialogs.h"

namespace kr {

void buildSetUpScene(Scene& scene) {
    scene.build([&] {
        auto& root = scene.createObject("GameSetUp");
        auto& manager = root.addComponent<GameSetUpManager>();
        // The music goes on through every scene with the manager's root; the master volume (the
        // Volume switch) silences it with everything else, from the first screen on.
        scene.engine().masterVolume = storedInt(scene.engine(), keys::Volume, 1) == 1 ? 1.f : 0.f;
        auto& music = scene.createObject("Music", &root).addComponent<AudioSource>();
        music.clip = clips::musicLoop();
        music.volume = kMusicVolume;
        music.loop = true;
        music.playOnActivate = true;
        music.duckable = true;
        // The camera stays with the scene; only the manager's root is kept across loads.
        auto& cam = scene.createObject("Main Camera");
        cam.addComponent<Camera>().backgroundColor = {0.08f, 0.09f, 0.13f, 1};
        scene.setMainCamera(&cam);
        ui::label(scene, nullptr, "Title", "KICKRUN", {0.5f, 0.4f}, {}, {480, 90}, 72,
                  {1.f, 0.8f, 0.1f, 1}, 10);
        SocialService* social = scene.engine().services.social;
        if (social && social->isInitialised()) {
            // Already up: it will not report back, so the player opens the level.
            ui::button(scene, nullptr, "StartButton", "START", {0.5f, 0.6f}, {}, {300, 90},
                       {0.2f, 0.75f, 0.35f, 1}, 10, [&manager] { manager.OpenLevel(); });
        } else {
            ui::label(scene, nullptr, "Loading", "Loading...", {0.5f, 0.55f}, {}, {300, 50}, 30,
                      Color::white(), 10);
        }
        addAdOverlay(scene);
    });
}

}  // namespace kr
