// The level flow: scene load, start, kills and death, the single result, the finish sequence,
// and the continue button (next level or retry).
#include <cstdint>
#include <string>

#include "common/game_services.h"
#include "core/random.h"
#include "core/settings_keys.h"
#include "core/wiring.h"
#include "enemies/EnemyManager.h"
#include "engine/scene/engine.h"
#include "engine/ui/ui_button.h"
#include "engine/ui/ui_label.h"
#include "level/GameManager.h"
#include "level/level_layout.h"
#include "monetization/GameSetUpManager.h"
#include "objects/FloorManager.h"
#include "objects/bomb.h"
#include "player/PlayerManager.h"

namespace kr {

namespace {

// Stored counters only ever grow by one; a damaged store at the top of the range stays there.
int32_t plusOne(int32_t v) { return v < INT32_MAX ? v + 1 : v; }

void setText(UILabel* label, const std::string& text) {
    if (label) label->setText(text);
}

void setActive(SceneObject* o, bool on) {
    if (o) o->setActive(on);
}

SceneObject* lastChild(SceneObject* o) {
    return o && o->childCount() > 0 ? o->child(o->childCount() - 1) : nullptr;
}

PlayerManager* heroOf(SceneObject* player) {
    return player ? player->getComponent<PlayerManager>() : nullptr;
}

}  // namespace

void GameManager::onCreate() {
    InitialiseSoundAndVibration();
    if (storedInt(engine(), keys::NeedToShowGDPR, 0) == 0) OpenGDPRSettings();
    cameraIntialPosition = object().localPosition();
    const int32_t L = storedLevel(engine(), 0);
    const int32_t coins = storedInt(engine(), keys::Coins, 0);
    setText(TotalCoinsCountUI, std::to_string(coins));
    setActive(CostumeExcelemationIndicator, coins >= 250);
    setText(LeveGameUI, L >= 1 ? "Level " + std::to_string(L) : "Demo Level");
    // AllEnemies and AllFloors start empty with the component; an enemy a scene created before
    // it has registered already, and keeping it keeps the counter and the list in step.
    // The level's starting tilt; R is never negative, so every mod here is in range.
    const int32_t l = L < 0 ? 0 : L;
    object().setEulerAngles({float(CalculateRandom(l) % 90),
                             float(CalculateRandom(wrapAdd(l, 33)) % 90 - 45),
                             float(CalculateRandom(wrapAdd(l, 77)) % 90 - 45)});
    int colorIndex = L <= 39 ? l / 10 : storedInt(engine(), keys::ColorIndex, 0);
    if (colorIndex < 0 || colorIndex > 3) colorIndex = 0;  // a damaged store falls back to theme 0
    ChangeColor(colorIndex);
    if (L >= 1) {
        FloorGeneration();
        TreeGeneration();
        EnemyGeneration();
        ParkourGeneration();
        InitialiseNavMeshSetUps();
        setActive(DemoLevel, false);
    } else {
        setActive(DemoLevel, true);
        setActive(Player, true);
        if (KR_WIRED(DemoLevel) && DemoLevel->childCount() >= 2) {
            SceneObject* demoFloor = DemoLevel->child(0);
            SceneObject* demoEnemy = DemoLevel->child(1);
            AllFloors.push_back(demoFloor);
            AllEnemies.push_back(demoEnemy);
            if (auto* fm = demoFloor->getComponent<FloorManager>()) fm->AddEnemy(demoEnemy);
        }
        totalEnemies = int(AllEnemies.size());
        AnalyticsParams p;
        p.add("step_name", std::string("01_ParkourFightMove"));
        reportEvent(engine(), "tutorial", p);
    }
    setEnemyCountLabel();
    setText(BonusCoinsCountShowText, "+" + std::to_string(3 * AllEnemies.size()) + "$");
}

void GameManager::StartGame() {
    PlayTapSound();
    setActive(MainMenuUI, false);
    setActive(JoyStickObject, true);
    hasGameFinished = false;
    if (storedLevel(engine(), 0) == 0) setActive(lastChild(DemoLevel), true);
    storeInt(engine(), keys::LevelCount, plusOne(storedInt(engine(), keys::LevelCount, 0)));
    reportLevelEvent("level_start", GetBasicReport());
    for (SceneObject* f : AllFloors)
        if (auto* fm = f->getComponent<FloorManager>()) fm->ActivateFloor();
    timeInGame = 0;
    setEnemyCountLabel();
}

void GameManager::EnemyAdded(SceneObject* enemy) {
    AllEnemies.push_back(enemy);
    ++totalEnemies;
}

void GameManager::EnemyKilled() {
    --totalEnemies;
    if (totalEnemies <= 0) GameFinished(true);
    playKillFeedback();
    setEnemyCountLabel();
    const int32_t coins = plusOne(storedInt(engine(), keys::Coins, 0));
    setText(TotalCoinsCountUI, std::to_string(coins));
    storeInt(engine(), keys::Coins, coins);
    if (KR_WIRED(AppreciationTextUI)) {
        AppreciationTextUI->setActive(false);
        int pick = gameRandom(engine()).range(0, int(AppreciationTextContents.size()));
        if (auto* label = AppreciationTextUI->getComponentInChildren<UILabel>(true))
            label->setText(AppreciationTextContents[size_t(pick)]);
        AppreciationTextUI->setActive(true);
    }
    if (!zoomAnimation) startRoutine(ShowOffZoomIn());
}

void GameManager::PlayerKilled() { GameFinished(false); }

void GameManager::GameFinished(bool hasWon) {
    if (hasGameFinished) return;
    hasGameFinished = true;
    if (hasWon) {
        if (auto* pm = heroOf(Player)) pm->PlayerWon();
        hasPlayerWon = true;
        const int32_t L = storedLevel(engine(), 0);
        if (L == 0) setActive(lastChild(DemoLevel), false);
        reportLevelFinish(true);
        timeInGame = 0;
        // Stored before any screen shows, so a closed app resumes at the next level.
        storeInt(engine(), keys::Level, plusOne(L));
    } else {
        reportLevelFinish(false);
        timeInGame = 0;
    }
    setActive(JoyStickObject, false);
    startRoutine(GameFinishedAnimation(hasWon));
}

Routine GameManager::GameFinishedAnimation(bool hasWon) {
    if (hasWon) {
        co_await wait(1.f);
        for (int i = 0;; ++i) {
            // The first floor's confetti count is read again before every pass.
            SceneObject* first = AllFloors.empty() ? nullptr : AllFloors.front();
            auto* fm = first ? first->getComponent<FloorManager>() : nullptr;
            int n = fm && fm->ConfettiObject ? fm->ConfettiObject->childCount() : 0;
            if (i >= n) break;
            playHaptic(engine());
            for (SceneObject* f : AllFloors)
                if (auto* m = f->getComponent<FloorManager>()) m->EnableConfetti(i);
            co_await wait(0.35f);
        }
        co_await wait(1.f);
        if (KR_WIRED(LevelCompletedTapToContinueButton))
            LevelCompletedTapToContinueButton->interactable = false;
        setActive(LevelCompletedTapToContinueObject, false);
        setActive(ResultSuccessUI, true);
        co_await wait(2.5f);
        if (KR_WIRED(LevelCompletedTapToContinueButton))
            LevelCompletedTapToContinueButton->interactable = true;
        setActive(LevelCompletedTapToContinueObject, true);
    } else {
        playHaptic(engine());
        co_await wait(1.f);
        setActive(ResultFailureUI, true);
    }
}

void GameManager::ReplayScene() {
    // Without the set-up scene (the level opened directly) the gate has nothing to show.
    if (GameSetUpManager::Instance &&
        !GameSetUpManager::Instance->DisplayIntertialAds(hasPlayerWon))
        return;
    if (hasPlayerWon) {
        const int32_t L = storedLevel(engine(), 0);
        if (L % 10 == 0) {
            const int32_t s = storedInt(engine(), keys::ColorIndex, 0);
            int32_t c = CalculateRandom(L < 0 ? 0 : L) % 4;
            while (c == s) c = (c + 1) % 4;
            storeInt(engine(), keys::ColorIndex, c);
        }
        engine().loadScene(scene().buildIndex());
        return;
    }
    PlayTapSound();
    totalEnemies = int(AllEnemies.size());
    if (auto* pm = heroOf(Player)) pm->ResetPlayer();
    for (SceneObject* e : AllEnemies) {
        auto* em = e->getComponent<EnemyManager>();
        if (em) em->ResetPlayer();
        // The toggles rerun every activation step of the enemy's components and end their routines.
        e->setActive(false);
        e->setActive(true);
        if (em) {
            em->setEnabled(false);
            em->setEnabled(true);
        }
    }
    for (SceneObject* f : AllFloors)
        if (auto* fm = f->getComponent<FloorManager>()) fm->ResetFloor();
    if (KR_WIRED(BombHolder))
        for (SceneObject* b : BombHolder->children())
            if (auto* bm = b->getComponent<bomb>()) bm->ResetBomb();
    setActive(JoyStickObject, false);
    setActive(ResultFailureUI, false);
    setActive(MainMenuUI, true);
    setEnemyCountLabel();
}

void GameManager::setEnemyCountLabel() {
    setText(EnemyCountUI, std::to_string(totalEnemies) + "/" + std::to_string(AllEnemies.size()));
}

// The feedback object's effects (sounds, particles) play when it becomes active, so a toggle
// starts them over on every kill.
void GameManager::playKillFeedback() {
    if (!KR_WIRED(KillFeedback)) return;
    KillFeedback->setActive(false);
    KillFeedback->setActive(true);
}

}  // namespace kr
