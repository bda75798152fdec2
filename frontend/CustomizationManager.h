#pragma once
// The skin shop's controller on its main camera: balance, card refresh, tap sound, popup.
#include <string>
#include <vector>

#include "engine/scene/component.h"

namespace kr {

class SceneObject;
class UILabel;

class CustomizationManager : public Component {
  public:
    SceneObject* Player = nullptr;        // the shop's hero model (CustomizePlayer, AutoRotate)
    std::vector<SceneObject*> Cards;      // each carries a Cards component
    UILabel* totalAmount = nullptr;       // "$" + balance
    SceneObject* Notification = nullptr;  // popup; child 0 carries the text label

    void onCreate() override;
    void ClearAllSelection();
    void PlayTapSound();
    void Notify(const std::string& val);
    void DressChange();
    void OpenLevel();

    static constexpr int kPrice = 250;
};

}  // namespace kr
