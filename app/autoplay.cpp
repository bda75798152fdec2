/*
 * Plays levels unattended by turning what is on screen into pointer presses, and keeps the tally
 * that becomes the result and the report rows. Each pass of Run::go() either releases a pending
 * click or calls frame(), then steps the engine once. frame() works out which screen is up: while
 * a level runs, the pilot steers; on other screens pressOn() waits, picks a button and clicks it.
 * record_ gathers the attempts at the current level until finishLevel() files it in result_. The
 * loop runs until finishLevel() or stop() sets over_, or the time limit passes.
 */
#include "app/autoplay.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <string>

#include "app/pilot.h"
#include "core/settings_keys.h"
#include "engine/scene/engine.h"
#include "engine/ui/ui_button.h"
#include "level/GameManager.h"
#include "player/PlayerManager.h"

namespace kr::app {

const char* lossCauseName(LossCause cause) {
    switch (cause) {
        case LossCause::Shot:
            return "shot";
        case LossCause::Blast:
            return "blast";
        case LossCause::Stuck:
            return "stuck";
    }
    return "?";
}

int AutoplayResult::levelsWon() const {
    return int(
        std::count_if(levels.begin(), levels.end(), [](const LevelRecord& r) { return r.won; }));
}

// The number of levels is tested because a run cut off by stopAtSeconds does not set gaveUp: 2
// wins out of 5 asked would otherwise give 0. The last test matters with keepGoing, where 5 levels
// done and 4 won gives 1.
int AutoplayResult::exitStatus() const {
    return !gaveUp && int(levels.size()) >= levelsAsked && levelsWon() == int(levels.size()) ? 0
                                                                                             : 1;
}

const char* const kReportHeader = "level,result,tries,seconds,kills,losses\n";

// The causes are joined with semicolons so they stay in one CSV column, and are added outside buf
// because their number grows with the tries. Level 7 won on the third try in 41.5 s with 12 kills,
// after a shot and a stuck attempt, gives 7,won,3,41.5,12,shot;stuck.
std::string reportRow(const LevelRecord& r) {
    std::string causes;
    for (LossCause c : r.losses)
        causes += std::string(causes.empty() ? "" : ";") + lossCauseName(c);
    char buf[128];
    std::snprintf(buf, sizeof buf, "%d,%s,%d,%.1f,%d,", r.level, r.won ? "won" : "lost", r.tries,
                  r.seconds, r.kills);
    return buf + causes + "\n";
}

namespace {

// Seconds a screen shows before its button is pressed, as a person would wait to read it.
constexpr double kReadSeconds = 0.3;
// Seconds a screen the run does not know may show (a scene loading, a frame of a fade).
constexpr double kUnknownGraceSeconds = 3;

std::string lower(std::string s) {
    for (char& c : s) c = char(std::tolower((unsigned char)c));
    return s;
}

// The active scene's buttons come before the persistent scene's, and pick() keeps the earlier of
// two equal scores, so this order settles ties.
std::vector<UIButton*> clickableButtons(Engine& engine) {
    std::vector<UIButton*> out;
    auto gather = [&](Scene& s) {
        for (UIButton* b : s.findComponents<UIButton>())
            if (b->clickable()) out.push_back(b);
    };
    if (engine.hasActiveScene()) gather(engine.activeScene());
    gather(engine.persistentScene());
    return out;
}

// A null root gives an empty list, not the whole one.
std::vector<UIButton*> under(const std::vector<UIButton*>& buttons, const SceneObject* root) {
    std::vector<UIButton*> out;
    for (UIButton* b : buttons)
        if (root && (&b->object() == root || b->object().isChildOf(root))) out.push_back(b);
    return out;
}

bool shows(const SceneObject* o) { return o && o->activeInHierarchy(); }

// The button a person would press: on top, and named like one of `words` when any is.
UIButton* pick(const std::vector<UIButton*>& buttons, std::initializer_list<const char*> words,
               std::initializer_list<const char*> avoid = {}) {
    // Words are matched as substrings of the lower-cased text, so the lists must be in lower case,
    // and several matches add up. On the loss screen "Retry" at order 0 matches retry and try for
    // 2000, while "Watch video to continue" at order 5 gets 5 + 1000 - 2000 = -995.
    UIButton* best = nullptr;
    int bestScore = 0;
    for (UIButton* b : buttons) {
        std::string t = lower(b->text);
        int score = b->order;
        for (const char* w : words)
            if (t.find(w) != std::string::npos) score += 1000;
        for (const char* w : avoid)
            if (t.find(w) != std::string::npos) score -= 2000;
        // The first button is taken whatever its score, so avoided words only rank a button lower:
        // a lone button with one is still pressed.
        if (!best || score > bestScore) {
            best = b;
            bestScore = score;
        }
    }
    return best;
}

// The full-screen ad, drawn over every scene.
SceneObject* fullScreenAd(Engine& engine) {
    for (Scene* s :
         {engine.hasActiveScene() ? &engine.activeScene() : nullptr, &engine.persistentScene()})
        if (s)
            if (SceneObject* ad = s->find("AdFullScreen"); shows(ad)) return ad;
    return nullptr;
}

enum class Screen {
    Loading,
    Ad,
    Consent,
    RateUs,
    Settings,
    Finishing,  // the level has ended, its result screen is still to come
    Won,
    Lost,
    Menu,
    Playing,
    Unknown
};

const char* screenName(Screen s) {
    switch (s) {
        case Screen::Loading:
            return "loading";
        case Screen::Ad:
            return "full-screen ad";
        case Screen::Consent:
            return "consent";
        case Screen::RateUs:
            return "rate-us";
        case Screen::Settings:
            return "settings";
        case Screen::Finishing:
            return "finish";
        case Screen::Won:
            return "win";
        case Screen::Lost:
            return "loss";
        case Screen::Menu:
            return "main menu";
        case Screen::Playing:
            return "play";
        case Screen::Unknown:
            return "unknown";
    }
    return "?";
}

// One run of levels: reads the screen every frame, presses what a player would press, and
// hands the play itself to the pilot.
class Run {
  public:
    Run(Engine& engine, const AutoplayOptions& options)
        : engine_(engine), options_(options), pilot_(engine) {
        pilot_.trace = options.trace;
        result_.levelsAsked = options.levels;
    }

    AutoplayResult go() {
        while (!over_) {
            // Ends the run without setting gaveUp, so the summary does not call it stopped;
            // exitStatus() still gives 1 if too few levels are done.
            if (options_.stopAtSeconds > 0 && engine_.time.gameTime() >= options_.stopAtSeconds) {
                result_.reason = "time to stop";
                break;
            }
            // The press of the previous pass has now been through one engine step, so the pointer
            // can come up. Pressing and releasing in one pass would leave no step in which the
            // button is down.
            if (clickPending_) {
                engine_.pointer.release(clickAt_);
                clickPending_ = false;
            } else {
                frame();
            }
            if (over_) break;
            engine_.step(options_.frameTime);
            if (options_.afterStep) options_.afterStep();
        }
        pilot_.letGo();
        result_.lastLevel = level_;
        summary();
        return result_;
    }

  private:
    void print(const std::string& line) {
        if (options_.print)
            options_.print(line);
        else
            std::printf("%s\n", line.c_str());
    }
    void printf(const char* format, auto... args) {
        char buf[512];
        std::snprintf(buf, sizeof buf, format, args...);
        print(buf);
    }

    GameManager* levelFlow() {
        return engine_.hasActiveScene() ? engine_.activeScene().mainCameraComponent<GameManager>()
                                        : nullptr;
    }
    int storedLevel() {
        return engine_.services.settings ? engine_.services.settings->getInt(keys::Level, 0) : 0;
    }
    double attemptSeconds() const { return engine_.time.gameTime() - attemptStart_; }

    // Which screen is up, by what shows, topmost first.
    Screen screen(GameManager* gm) {
        // Tested before gm because an ad can show while there is no GameManager. Ad and Loading
        // are therefore the results that can come with a null gm.
        if (fullScreenAd(engine_)) return Screen::Ad;
        if (!gm) return Screen::Loading;
        if (shows(gm->GDPRUIObject)) return Screen::Consent;
        if (shows(gm->RateUsUIObject)) return Screen::RateUs;
        if (shows(gm->SettingsUIObject)) return Screen::Settings;
        // The level runs while its steering control shows, as a player sees it.
        if (gm->JoyStickObject ? shows(gm->JoyStickObject) : !gm->hasGameFinished)
            return Screen::Playing;
        if (shows(gm->ResultSuccessUI)) return Screen::Won;
        if (shows(gm->ResultFailureUI)) return Screen::Lost;
        if (shows(gm->MainMenuUI)) return Screen::Menu;
        // awaitingResult_ makes the gap between a level's end and its result screen count as
        // Finishing, which may last maxScreenSeconds, where Unknown ends the run after 3 seconds.
        return awaitingResult_ ? Screen::Finishing : Screen::Unknown;
    }

    void frame() {
        GameManager* gm = levelFlow();
        // A different GameManager means a new scene, so the flags about the old attempt no longer
        // hold; with playing_ cleared, the next Playing frame starts a new attempt.
        if (gm != lastFlow_) {
            lastFlow_ = gm;
            playing_ = false;
            awaitingResult_ = false;
            screenSeconds_ = 0;
        }
        // Counting comes before endAttempt() below, which files the record on a win: done later,
        // the final kill would miss the record and its report row.
        if (gm && playing_) countKills(*gm);
        Screen now = screen(gm);
        if (now == Screen::Won || now == Screen::Lost) awaitingResult_ = false;
        if (now == Screen::Playing) {
            if (!playing_) startAttempt(*gm);
            play(*gm);
            return;
        }
        if (gm && playing_) endAttempt(*gm);
        if (!over_) pressOn(now, gm);
    }

    // Kills as the enemy counter shows them, also the one that ends the level.
    void countKills(GameManager& gm) {
        // Goes down one enemy at a time so that two falling in one frame get a line each: with 8
        // in all and standing_ going from 5 to 3, the lines say 4/8 and 5/8. A count that rises
        // changes nothing here.
        int now = gm.enemiesStanding();
        while (standing_ > now) {
            --standing_;
            ++result_.kills;
            ++record_.kills;
            lastKill_ = engine_.time.gameTime();
            printf("level %d kill %d/%d at %.1fs", level_, total_ - standing_, total_,
                   attemptSeconds());
        }
    }

    void startAttempt(GameManager& gm) {
        playing_ = true;
        int level = storedLevel();
        // Retries of a level add to the same record. A win empties record_, and tries == 0 then
        // forces a new one even if the stored number is unchanged, or is 0 like the level of an
        // empty record.
        if (level != record_.level || record_.tries == 0) {
            record_ = LevelRecord{};
            record_.level = level;
        }
        level_ = level;
        ++record_.tries;
        ++result_.attempts;
        total_ = int(gm.allEnemies().size());
        standing_ = gm.enemiesStanding();
        // The stall clock starts with the attempt, so one without a single kill is also stuck
        // after stallSeconds.
        attemptStart_ = lastKill_ = engine_.time.gameTime();
        pilot_.reset();
        printf("level %d start attempt %d enemies %d", level_, record_.tries, total_);
    }

    void play(GameManager& gm) {
        pilot_.steer(engine_.activeScene());
        if (engine_.time.gameTime() - lastKill_ > options_.stallSeconds) stuck(gm);
    }

    // No kill for too long: the attempt is stuck. Say what the screen shows.
    void stuck(GameManager& gm) {
        pilot_.letGo();
        // Keeps endAttempt() from counting the same attempt again as a loss.
        playing_ = false;
        ++result_.stuck;
        record_.seconds += attemptSeconds();
        record_.losses.push_back(LossCause::Stuck);
        Vec3 hero = gm.Player ? gm.Player->position() : Vec3{};
        printf(
            "level %d result lost (stuck) after %.1fs: no kill for %.0fs, hero at (%.1f, %.1f), "
            "%d of %d enemies standing",
            level_, attemptSeconds(), options_.stallSeconds, hero.x, hero.z, standing_, total_);
        // Without keepGoing one stuck attempt ends the run, even with tries left.
        if (!options_.keepGoing) {
            finishLevel();
            stop("no progress for " + std::to_string(int(options_.stallSeconds)) + " s");
            return;
        }
        // The stuck attempt cannot end by itself: start the level afresh, as a tester would
        // close and reopen the game.
        lastTried();
    }

    void endAttempt(GameManager& gm) {
        playing_ = false;
        awaitingResult_ = true;
        pilot_.letGo();
        record_.seconds += attemptSeconds();
        if (gm.playerHasWon()) {
            ++result_.wins;
            record_.won = true;
            printf("level %d result won after %.1fs", level_, attemptSeconds());
            finishLevel();
            return;
        }
        ++result_.losses;
        auto* hero = gm.Player ? gm.Player->getComponent<PlayerManager>() : nullptr;
        LossCause cause = hero && !hero->deadByBullet() ? LossCause::Blast : LossCause::Shot;
        record_.losses.push_back(cause);
        printf("level %d result lost (%s) after %.1fs", level_, lossCauseName(cause),
               attemptSeconds());
        // With tries left nothing more happens here: pressOn() presses the loss screen's button,
        // and the next Playing frame starts another attempt on the same record.
        if (record_.tries >= options_.tries) {
            if (!options_.keepGoing) {
                finishLevel();
                stop("level " + std::to_string(level_) + " lost on every try");
                return;
            }
            lastTried();
        }
    }

    // After a stuck attempt or the last lost try (only when going on): the same level afresh
    // while tries are left, else the next one.
    void lastTried() {
        if (record_.tries < options_.tries) {
            engine_.reloadActiveScene();
            return;
        }
        finishLevel();
        if (over_) return;
        // With level 12 lost on its last try, 13 is stored for storedLevel() to read when the next
        // attempt starts.
        if (engine_.services.settings) engine_.services.settings->setInt(keys::Level, level_ + 1);
        record_ = LevelRecord{};
        engine_.reloadActiveScene();
    }

    // A level is done (won, or lost on every try): record it and see whether the run is over.
    void finishLevel() {
        result_.levels.push_back(record_);
        int done = int(result_.levels.size()), won = result_.levelsWon();
        if (options_.levelDone) options_.levelDone(record_);
        if (options_.progress) options_.progress(done, won);
        // With keepGoing lost levels count toward the target, so levels = 5 ends after 3 won and 2
        // lost; without it 5 wins are needed.
        if ((options_.keepGoing ? done : won) >= options_.levels) over_ = true;
        if (record_.won) record_ = LevelRecord{};
    }

    void stop(const std::string& why) {
        result_.gaveUp = true;
        result_.reason = why;
        over_ = true;
    }

    // Menus, dialogs, ads and result screens: press what a player would press.
    void pressOn(Screen now, GameManager* gm) {
        if (now != lastScreen_) {
            lastScreen_ = now;
            screenSeconds_ = 0;
        }
        screenSeconds_ += options_.frameTime;
        if (now == Screen::Unknown && screenSeconds_ > kUnknownGraceSeconds) {
            std::string seen;
            for (UIButton* b : clickableButtons(engine_))
                seen += (seen.empty() ? "'" : ", '") + b->text + "'";
            stop("a screen it does not know (buttons: " + (seen.empty() ? "none" : seen) + ")");
            return;
        }
        if (screenSeconds_ > options_.maxScreenSeconds) {
            stop(std::string("nothing to press on the ") + screenName(now) + " screen for " +
                 std::to_string(int(options_.maxScreenSeconds)) + " s");
            return;
        }
        if (screenSeconds_ < kReadSeconds) return;
        if (UIButton* b = buttonFor(now, gm)) {
            // Dialogs and ads in the way are worth a line; the usual flow is not.
            if (now == Screen::Ad || now == Screen::Consent || now == Screen::RateUs ||
                now == Screen::Settings)
                printf("%s screen: pressed '%s'", screenName(now), b->text.c_str());
            click(*b);
            // Gives the press another 0.3 s to take effect before the same screen is pressed
            // again.
            screenSeconds_ = 0;
        }
    }

    UIButton* buttonFor(Screen now, GameManager* gm) {
        auto buttons = clickableButtons(engine_);
        // Searching only the current screen's panel keeps a button of another screen from winning
        // by its order. The cases that use gm can rely on it, because screen() returns their
        // values only after its null check.
        switch (now) {
            case Screen::Ad:
                return pick(under(buttons, fullScreenAd(engine_)), {"x", "close", "skip"});
            case Screen::Consent:
                return pick(under(buttons, gm->GDPRUIObject), {"accept", "agree", "ok", "yes"},
                            {"privacy", "policy"});
            case Screen::RateUs:
                return pick(under(buttons, gm->RateUsUIObject), {"later", "close", "no"},
                            {"rate", "submit"});
            case Screen::Settings:
                return pick(under(buttons, gm->SettingsUIObject), {"close", "back"},
                            {"sound", "vibration"});
            case Screen::Won: {
                UIButton* next = gm->LevelCompletedTapToContinueButton;
                return next && next->clickable() ? next : nullptr;
            }
            case Screen::Lost:
                return pick(under(buttons, gm->ResultFailureUI),
                            {"continue", "retry", "try", "again"}, {"video", "ad", "bonus"});
            case Screen::Menu:
                return pick(under(buttons, gm->MainMenuUI), {"play", "start", "tap"},
                            {"shop", "skin", "setting", "costume"});
            default:
                return nullptr;
        }
    }

    // A fresh press on the button's centre, released on the next frame.
    void click(UIButton& b) {
        pilot_.letGo();
        // The point is kept so the release lands where the press did, even if the button has moved
        // by then.
        clickAt_ = UiLayout(engine_.screenSize).rectOf(b).center();
        engine_.pointer.press(clickAt_);
        clickPending_ = true;
    }

    void summary() {
        printf(
            "autoplay: %d of %d levels won; %d won, %d lost, %d stuck in %d attempts, %d kills%s%s",
            result_.levelsWon(), int(result_.levels.size()), result_.wins, result_.losses,
            result_.stuck, result_.attempts, result_.kills, result_.gaveUp ? "; stopped: " : "",
            result_.gaveUp ? result_.reason.c_str() : "");
    }

    Engine& engine_;
    // Held by reference: the options must outlive the Run.
    const AutoplayOptions& options_;
    Pilot pilot_;
    AutoplayResult result_;
    LevelRecord record_;
    bool over_ = false, playing_ = false, clickPending_ = false, awaitingResult_ = false;
    Vec2 clickAt_;
    int level_ = -1, standing_ = 0, total_ = 0;
    double attemptStart_ = 0, lastKill_ = 0, screenSeconds_ = 0;
    // Only compared, never dereferenced, since its scene may be gone.
    const GameManager* lastFlow_ = nullptr;
    Screen lastScreen_ = Screen::Loading;
};

}  // namespace

AutoplayResult runAutoplay(Engine& engine, const AutoplayOptions& options) {
    return Run(engine, options).go();
}

}  // namespace kr::app
