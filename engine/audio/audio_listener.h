#pragma once
// The ears of a scene. Sound is heard while a listener is live; turning every listener off
// (disabled or inactive) silences the mix. Scenes without any listener are heard as well, so
// a listener is only needed to switch sound off this way.
#include "engine/scene/component.h"
#include "engine/ui/live_registry.h"

namespace kr {

class AudioListener : public Component {
  public:
    void onCreate() override;
};

class ListenerSystem : public LiveRegistry<ListenerSystem, AudioListener> {
  public:
    using LiveRegistry::LiveRegistry;
};

}  // namespace kr
