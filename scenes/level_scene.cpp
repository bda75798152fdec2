#include "scenes/level_scene.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_listener.h"
#include "engine/audio/audio_source.h"
#include "engine/navigation/nav_surface.h"
#include "engine/physics/layers.h"
#include "engine/render/camera.h"
#include "engine/scene/routine.h"
#include "engine/scene/scene.h"
#include "engine/scene/time.h"
#include "engine/ui/ui_button.h"
#include "engine/ui/ui_image.h"
#include "engine/ui/ui_label.h"
#include "level/GameManager.h"
#include "objects/FloorManager.h"
#include "scenes/bomb_template.h"
#include "scenes/dialog_widgets.h"
#include "scenes/dialogs.h"
#include "scenes/enemy_templates.h"
#include "scenes/field_view.h"
#include "scenes/floor_templates.h"
#include "scenes/hero.h"
#include "scenes/hints.h"
#include "scenes/kill_feedback.h"
#include "scenes/level_parts.h"
#include "scenes/parkour_templates.h"
#include "scenes/result_details.h"
#include "scenes/reward_look.h"
#include "scenes/steering_stick.h"
#include "scenes/tree_templates.h"

namespace kr {

namespace {

// Where the hero starts: behind the middle of floor 0, facing the chain.
constexpr Vec3 kHeroStart{0, 0, -3.5f};
// The camera's offset from its rig (the rig converges on the hero).
constexpr Vec3 kCameraOffset{0, 11.f, -7.5f};

const Color kTextDark = hexToColor("1E2333");
// Light enough that the field (and the ring round whatever killed the hero) shows through.
const Color kPanel{0.08f, 0.09f, 0.14f, 0.62f};
// Behind text drawn over the play field: every theme's colours (the yellow level name of theme 2,
// the dark background of theme 3) stay readable on it.
const Color kBackdrop{0.06f, 0.07f, 0.11f, 0.78f};

template <class T>
T& widget(Scene& scene, SceneObject* parent, const std::string& name, Vec2 anchor, Vec2 offset,
          Vec2 size, int order = 0) {
    SceneObject& o = scene.createObject(name, parent);
    auto& w = o.addComponent<T>();
    w.anchor = anchor;
    w.offset = offset;
    w.size = size;
    w.order = order;
    return w;
}

UILabel& label(Scene& scene, SceneObject* parent, const std::string& name, const std::string& text,
               Vec2 anchor, Vec2 offset, float fontSize, Color color, int order = 5) {
    auto& l = widget<UILabel>(scene, parent, name, anchor, offset, {500, fontSize * 1.5f}, order);
    l.text = text;
    l.fontSize = fontSize;
    l.color = color;
    return l;
}

UIButton& button(Scene& scene, SceneObject* parent, const std::string& name,
                 const std::string& text, Vec2 anchor, Vec2 offset, Vec2 size,
                 std::function<void()> onClick, int order = 10) {
    auto& b = widget<UIButton>(scene, parent, name, anchor, offset, size, order);
    b.text = text;
    b.onClick = std::move(onClick);
    return b;
}

// A full-screen result panel with its title and one button; starts hidden. Its buttons sit
// above the lower part of the screen, where the thumb steers, so a thumb still busy when the
// screen comes up does not land on one.
std::pair<SceneObject*, UIButton*> resultScreen(Scene& scene, SceneObject& ui, const char* name,
                                                const char* title, Color titleColor,
                                                const char* buttonName, const char* buttonText,
                                                std::function<void()> onClick) {
    SceneObject& screen = scene.createObject(name, &ui);
    widget<UIImage>(scene, &screen, "Panel", {0.5f, 0.5f}, {0, 0}, {540, 960}, 20).color = kPanel;
    label(scene, &screen, "Title", title, {0.5f, 0.2f}, {0, 0}, 52, titleColor, 21);
    UIButton& b = button(scene, &screen, buttonName, buttonText, {0.5f, 0.585f}, {0, 0}, {320, 96},
                         std::move(onClick), 22);
    screen.setActive(false);
    return {&screen, &b};
}

// The plate under the level name: the theme colours that name after the build, so the plate
// turns light under a dark colour (theme 1's purple) and stays dark under the light ones.
class ContrastPlate : public Component {
  public:
    UILabel* label = nullptr;
    void onFirstFrame() override {
        auto* plate = object().getComponent<UIImage>();
        if (!plate || !label) return;
        auto lin = [](float c) {
            return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f);
        };
        const Color c = label->color;
        const float luminance = 0.2126f * lin(c.r) + 0.7152f * lin(c.g) + 0.0722f * lin(c.b);
        if (luminance < 0.18f) plate->color = Color(0.97f, 0.97f, 1.f, 0.9f);
    }
};

// The praise word pops in on every kill (the flow toggles its object), then fades, so it does
// not stay over the field and the result screens; real time, since kills slow the game down.
// It shows behind the hero on screen, on the way already run, not where the hero is heading.
class PraisePop : public Component {
  public:
    UILabel* label = nullptr;
    UIImage* plate = nullptr;
    GameManager* gm = nullptr;
    float fontSize = 40, hold = 0.7f, fade = 0.35f;

    void onActivate() override {
        if (!label || !plate) return;
        placeBehindHero();
        startRoutine(play());
    }

  private:
    void placeBehindHero() {
        Vec2 hero;
        if (!gm || !gm->Player || !ui::worldToReference(scene(), gm->Player->position(), &hero))
            return;
        Vec2 at{std::clamp(hero.x, 170.f, 370.f), std::clamp(hero.y + 95.f, 180.f, 780.f)};
        for (UIElement* e : {static_cast<UIElement*>(label), static_cast<UIElement*>(plate)}) {
            e->anchor = {0, 0};
            e->offset = at;
        }
    }
    void setAlpha(float a) {
        label->color.a = a;
        plate->color.a = kBackdrop.a * a;
    }
    Routine play() {
        for (float t = 0; t < hold + fade; t += time().unscaledFrameTime()) {
            label->fontSize = fontSize * (t < 0.12f ? 1.25f - 0.25f * t / 0.12f : 1.f);
            setAlpha(t < hold ? 1.f : 1.f - (t - hold) / fade);
            co_await nextFrame();
        }
        label->fontSize = fontSize;
        setAlpha(0);
    }
};

// A dark rounded plate under a label; it never takes presses.
UIImage& backdrop(Scene& scene, SceneObject* parent, const std::string& name, Vec2 anchor,
                  Vec2 offset, Vec2 size, int order = 4) {
    auto& b = widget<UIImage>(scene, parent, name, anchor, offset, size, order);
    b.shape = ImageShape::RoundedRect;
    b.color = kBackdrop;
    b.blocksPointer = false;
    return b;
}

SceneObject& holder(Scene& scene, const char* name, bool active) {
    SceneObject& h = scene.createObject(name);
    h.setActive(active);
    return h;
}

NavSurface& surface(Scene& scene, SceneObject& parent, const char* name, SceneObject* root,
                    uint32_t obstacles) {
    SceneObject& o = scene.createObject(name, &parent);
    auto& s = o.addComponent<NavSurface>();
    s.sourceRoot = root;
    s.walkableLayers = layerBit(level_layers::Floor);
    s.obstacleLayers = obstacles;
    s.agentRadius = 0.35f;
    s.agentHeight = 1.8f;
    s.agentMaxClimb = 0.3f;
    s.cellSize = 0.2f;
    return s;
}

// The fixed demo level: child 0 its floor, child 1 its enemy (at the world origin with zero
// angles, the start pose a retry restores), last a hint shown while it is played.
SceneObject& demoLevel(Scene& scene, const std::vector<Template>& floors,
                       const std::vector<Template>& enemies) {
    SceneObject& demo = scene.createObject("DemoLevel");
    SceneObject& floor = floors.front().build(scene);
    floor.setParent(&demo, false);
    SceneObject& enemy = enemies.front().build(scene);
    enemy.setParent(&demo, false);
    SceneObject& hint = scene.createObject("DemoHint", &demo);
    hint.setActive(false);
    addDemoHint(scene, hint);
    demo.setActive(false);
    return demo;
}

// The rig and its camera come first, so GameManager sees every object wired at its creation.
GameManager& addCameraRig(Scene& scene) {
    SceneObject& rig = scene.createObject("CameraRig");
    rig.setPosition(kHeroStart);
    SceneObject& cam = scene.createObject("Main Camera", &rig);
    cam.setLocalPosition(kCameraOffset);
    scene.setMainCamera(&cam);
    auto& camera = cam.addComponent<Camera>();
    camera.fieldOfView = 60;
    cam.addComponent<AudioListener>();
    auto& tap = cam.addComponent<AudioSource>();
    tap.clip = clips::tap();
    tap.volume = 0.6f;
    return cam.addComponent<GameManager>();
}

void wireMaterialsAndTemplates(Scene& scene, GameManager& gm) {
    using namespace level_materials;
    gm.playerMaterial = get(scene, Player);
    gm.enemyMaterial = get(scene, Enemy);
    gm.obstacleMaterial = get(scene, Obstacle);
    gm.inActiveMaterial = get(scene, InActive);
    gm.treeDarkMaterial = get(scene, TreeDark);
    gm.treeLightMaterial = get(scene, TreeLight);
    get(scene, FloorActive);
    get(scene, Parkour);

    gm.Floor = floorTemplates();
    gm.Enemies = enemyTemplates();
    gm.Trees = treeTemplates();
    gm.Parkours = parkourTemplates();
}

void addHolders(Scene& scene, GameManager& gm) {
    gm.FloorHolder = &holder(scene, "FloorHolder", true);
    gm.EnemiesHolder = &holder(scene, "EnemiesHolder", false);
    gm.ParkourHolder = &holder(scene, "ParkourHolder", false);
    gm.AmbienceHolder = &holder(scene, "AmbienceHolder", false);
    gm.BombHolder = &holder(scene, "BombHolder", false);
    SceneObject& nav = holder(scene, "NavMeshHolder", true);
    gm.NavMeshHolder = &nav;
    // Surface 0 is built before the parkour pieces are switched on, surface 1 after.
    surface(scene, nav, "NavSurfaceFloors", gm.FloorHolder, layerBit(level_layers::Barrier));
    surface(scene, nav, "NavSurfaceParkour", nullptr,
            layerBit(level_layers::Barrier) | layerBit(level_layers::Parkour));
}

// Bombs on the first floor, where every level has ground.
void placeBombs(Scene& scene, GameManager& gm) {
    const Template bombs = bombTemplate();
    for (Vec3 at : {Vec3{-2.6f, 0, -1.2f}, Vec3{2.8f, 0, 3.6f}}) {
        SceneObject& b = scene.spawn(bombs, gm.BombHolder);
        b.setPosition(at + Vec3{0, b.position().y, 0});
    }
}

SceneObject& addHero(Scene& scene, GameManager& gm) {
    HeroSetup hs;
    hs.position = kHeroStart;
    hs.active = false;  // the build switches it on once the level stands
    SceneObject& hero = buildHero(scene, hs);
    gm.Player = &hero;
    return hero;
}

// Its effects play as it becomes active; the flow toggles it on every kill.
void addKillFeedback(Scene& scene, GameManager& gm) {
    SceneObject& feedback = scene.createObject("KillFeedback", &gm.object());
    auto& kick = feedback.addComponent<AudioSource>();
    kick.clip = clips::kickHit();
    kick.volume = 0.75f;  // headroom for the coin chime and the music over it
    kick.playOnActivate = true;
    auto& impact = feedback.addComponent<KillFeedbackPlayer>();
    auto& shake = gm.object().addComponent<CameraShake>();
    shake.camera = gm.object().getComponent<Camera>();
    impact.shake = &shake;
    feedback.setActive(false);
    gm.KillFeedback = &feedback;
}

// The win's confetti, over every panel of the UI.
void addWinConfetti(Scene& scene, SceneObject& ui, GameManager& gm) {
    SceneObject& confetti = scene.createObject("WinConfetti", &ui);
    auto* impact = gm.KillFeedback ? gm.KillFeedback->getComponent<KillFeedbackPlayer>() : nullptr;
    if (impact) impact->confetti = &confetti.addComponent<ScreenConfetti>();
    confetti.setActive(false);
}

// The HUD keeps to the top corners in small plates, so the field stays in view; a plate turns
// see-through while a figure stands behind it.
void addHud(Scene& scene, SceneObject& ui, GameManager& gm) {
    SceneObject& hud = scene.createObject("HUD", &ui);
    UIImage& levelPlate = backdrop(scene, &hud, "LevelBack", {0, 0}, {80, 30}, {148, 40});
    gm.LeveGameUI = &label(scene, &hud, "LevelText", "Level", {0, 0}, {80, 30}, 25, kTextDark);
    gm.LeveGameUI->size = {144, 38};
    levelPlate.object().addComponent<ContrastPlate>().label = gm.LeveGameUI;
    UIImage& countPlate = backdrop(scene, &hud, "CountBack", {0, 0}, {80, 68}, {80, 30});
    gm.EnemyCountUI =
        &label(scene, &hud, "EnemyCount", "0/0", {0, 0}, {80, 68}, 22, Color::white());
    gm.EnemyCountUI->size = {78, 30};
    UIImage& coinsPlate = backdrop(scene, &hud, "CoinsBack", {1, 0}, {-58, 30}, {100, 40});
    auto& coinIcon = widget<UIImage>(scene, &hud, "CoinIcon", {1, 0}, {-88, 30}, {24, 24}, 5);
    coinIcon.shape = ImageShape::Circle;
    coinIcon.color = hexToColor("FFC701");
    coinIcon.blocksPointer = false;
    gm.TotalCoinsCountUI =
        &label(scene, &hud, "CoinsCount", "0", {1, 0}, {-44, 30}, 24, Color::white());
    gm.TotalCoinsCountUI->size = {60, 38};
    // The coin counter stays in front of every panel, where the bonus coins fly to.
    coinsPlate.order = kCoinCounterOrder;
    coinIcon.order = kCoinCounterOrder + 1;
    gm.TotalCoinsCountUI->order = kCoinCounterOrder + 1;
    addSeeThroughHud(scene, gm, hud,
                     {{&levelPlate, gm.LeveGameUI},
                      {&countPlate, gm.EnemyCountUI},
                      {&coinsPlate, &coinIcon, gm.TotalCoinsCountUI}});
    SceneObject& praise = scene.createObject("AppreciationText", &hud);
    auto& praiseLabel = praise.addComponent<UILabel>();
    praiseLabel.anchor = {0.5f, 0.32f};
    praiseLabel.size = {300, 60};
    praiseLabel.fontSize = 40;
    praiseLabel.order = 6;
    auto& pop = praise.addComponent<PraisePop>();
    pop.label = &praiseLabel;
    pop.plate = &backdrop(scene, &praise, "PraiseBack", {0.5f, 0.32f}, {0, 0}, {230, 62}, 5);
    pop.fontSize = praiseLabel.fontSize;
    pop.gm = &gm;
    praise.setActive(false);
    gm.AppreciationTextUI = &praise;
    addSceneryFade(scene, gm, hud);
}

// Steering control: shown while a level runs; the hero reads the pointer itself.
void addJoyStick(Scene& scene, SceneObject& ui, GameManager& gm) {
    SceneObject& joy = scene.createObject("JoyStick", &ui);
    joy.setActive(false);
    addSteeringStick(scene, joy);
    gm.JoyStickObject = &joy;
}

SceneObject& addMainMenu(Scene& scene, SceneObject& ui, GameManager& gm) {
    SceneObject& menu = scene.createObject("MainMenu", &ui);
    // Title and play button sit below the first floor, clear of the enemies the menu shows.
    backdrop(scene, &menu, "TitleBack", {0.5f, 0.655f}, {0, 0}, {380, 96});
    label(scene, &menu, "Title", "KICKRUN", {0.5f, 0.655f}, {0, 0}, 64, Color::white());
    // A dark fill under the theme's soft play-label colour, with a light rim so it stands out
    // on every background.
    auto& rim =
        widget<UIImage>(scene, &menu, "PlayButtonRim", {0.5f, 0.78f}, {0, 0}, {310, 110}, 9);
    rim.shape = ImageShape::RoundedRect;
    rim.color = Color(1, 1, 1, 0.9f);
    rim.blocksPointer = false;
    button(scene, &menu, "PlayButton", "", {0.5f, 0.78f}, {0, 0}, {300, 100}, [&gm] {
        gm.StartGame();
    }).color = kTextDark;
    auto& playText = label(scene, &menu, "PlayButtonText", "TAP TO PLAY", {0.5f, 0.78f}, {0, 0}, 38,
                           Color::white(), 11);
    gm.PlayButtonTextUI = &playText.object();
    gm.MainMenuUI = &menu;
    return menu;
}

// Both continue buttons go on through ReplayScene.
void addResultScreens(Scene& scene, SceneObject& ui, GameManager& gm) {
    auto [win, continueButton] =
        resultScreen(scene, ui, "ResultSuccess", "LEVEL COMPLETE", hexToColor("FFD84D"),
                     "ContinueButton", "CONTINUE", [&gm] { gm.ReplayScene(); });
    gm.LevelCompletedTapToContinueButton = continueButton;
    auto& prompt = label(scene, win, "TapToContinue", "tap to continue", {0.5f, 0.655f}, {0, 0}, 24,
                         Color::white(), 22);
    gm.LevelCompletedTapToContinueObject = &prompt.object();
    gm.ResultSuccessUI = win;
    gm.ResultFailureUI =
        resultScreen(scene, ui, "ResultFailure", "LEVEL FAILED", hexToColor("FF5A5A"),
                     "RetryButton", "RETRY", [&gm] { gm.ReplayScene(); })
            .first;
    // A short phrase as each result shows; the music steps back under it.
    for (auto [screen, clip] : {std::pair{gm.ResultSuccessUI, clips::winSting()},
                                {gm.ResultFailureUI, clips::lossSting()}}) {
        auto& sting = screen->addComponent<AudioSource>();
        sting.clip = clip;
        sting.volume = 0.7f;
        sting.playOnActivate = true;
        sting.ducksOthers = true;
    }
}

}  // namespace

GameManager* levelGameManager(Scene& scene) { return scene.mainCameraComponent<GameManager>(); }

void buildLevelScene(Scene& scene) {
    level_layers::registerNames();
    scene.build([&] {
        GameManager& gm = addCameraRig(scene);
        wireMaterialsAndTemplates(scene, gm);
        addHolders(scene, gm);
        placeBombs(scene, gm);
        gm.DemoLevel = &demoLevel(scene, gm.Floor, gm.Enemies);
        SceneObject& hero = addHero(scene, gm);
        addKillFeedback(scene, gm);

        SceneObject& ui = scene.createObject("UI");
        addWinConfetti(scene, ui, gm);
        addHud(scene, ui, gm);
        addJoyStick(scene, ui, gm);
        SceneObject& menu = addMainMenu(scene, ui, gm);
        addResultScreens(scene, ui, gm);

        LevelDialogsSetup ds;
        ds.uiRoot = &ui;
        ds.mainMenu = &menu;
        ds.winScreen = gm.ResultSuccessUI;
        ds.loseScreen = gm.ResultFailureUI;
        ds.hero = &hero;
        addLevelDialogs(scene, gm, ds);
        ResultDetailsSetup rs;
        rs.uiRoot = &ui;
        rs.winScreen = gm.ResultSuccessUI;
        rs.loseScreen = gm.ResultFailureUI;
        rs.continueButton = gm.LevelCompletedTapToContinueButton;
        addResultDetails(scene, gm, rs);
        addHints(scene, gm, ui);
        addAdOverlay(scene);
    });
}

}  // namespace kr
