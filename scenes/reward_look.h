#pragma once
// How the rewarded bonus looks when it is paid: coins that fly from the hero to the coin
// counter, in front of every panel, once no video covers the screen; reward buttons that turn
// into a plain "Collected" state.
namespace kr {

class GameManager;
class Scene;
class SceneObject;
class UIButton;
class UILabel;

// The coin counter's icon the coins fly to is the widget on the object named "CoinIcon".
// `index` staggers the coins that were waiting behind a video.
void addFlyingCoin(Scene& scene, SceneObject& coin, int index);

// Once the bonus is paid the button reads "Collected" with a tick, and `amount` (the bonus
// label on it, if any) dims.
void addCollectedLook(Scene& scene, GameManager& gm, UIButton& button, UILabel* amount);

// In front of the result panels and the dialogs over them; under the consent page, the
// message popup, the banner and a full-screen ad.
inline constexpr int kCoinCounterOrder = 240;

}  // namespace kr
