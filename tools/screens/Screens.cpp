// screens - launches the program headless as a player's device would and walks through every screen a
// player can reach, writing one picture of each into a folder: OUT/NN-name.png, in the order shown.
// The language follows LANGUAGE, as in the program; tools/screens.sh runs it per window size and
// language and lays the pictures out in contact sheets. The leaderboard view's pictures are checked
// as they are taken: a text cut, off the screen, squeezed or too small, or two things over each other,
// is printed and the walk ends with status 1.
//
// Usage: screens [--window WxH] [--out DIR] [--data-dir DIR] [--resources DIR]
#include "app/linux/AppController.h"
#include "app/linux/AppDelegate.h"
#include "app/linux/DesktopLaunch.h"
#include "app/linux/LeaderboardLayer.h"
#include "app/linux/RootViewController.h"
#include "bridge/DeviceServices.h"
#include "bridge/Leaderboard.h"

#include "dialogs/ExitDialog.h"
#include "dialogs/QlvAd.h"
#include "dialogs/RateDialog.h"
#include "dialogs/SettingLayer.h"
#include "model/CoinWallet.h"
#include "model/GiftTimer.h"
#include "play/Game.h"
#include "play/Strell.h"
#include "screens/AboutLayer.h"
#include "screens/DollLayer.h"
#include "screens/GiftAnimationLayer.h"
#include "screens/StartGiftLayer.h"
#include "screens/ThemeChooser.h"
#include "support/LayoutUtil.h"
#include "support/SettingsStore.h"

#include "platform/linux/FileUtilsApple.h"
#include "platform/linux/FrameLoop.h"
#include "platform/linux/GaleEAGLView.h"
#include "platform/views/PlatformViews.h"
#include "scene/Director.h"
#include "scene/GLView.h"
#include "scene/Scene.h"
#include "scene/menu/Menu.h"
#include "scene/menu/MenuItem.h"
#include "scene/sprites/Sprite.h"
#include "scene/text/Label.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <iterator>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

using namespace gale;

namespace {

struct Step {
    const char* name; // the picture taken `wait` seconds after `act`; null: none
    float wait;
    std::function<void()> act;
};

Scene* running() { return Director::getInstance()->getRunningScene(); }

template <class T> T* find(Node* parent) {
    if (parent == nullptr) {
        return nullptr;
    }
    for (Node* child : parent->getChildren()) {
        if (auto* found = dynamic_cast<T*>(child)) {
            return found;
        }
    }
    return nullptr;
}

// A press and release at a design point, through the GL view as a finger's would go.
void tap(const Vec2& design) {
    GLView* view = Director::getInstance()->getOpenGLView();
    const float scale = view->getFrameSize().width / LayoutUtil::kDesignWidth;
    float x = design.x * scale;
    float y = (LayoutUtil::visibleHeight() - design.y) * scale;
    const std::intptr_t id = 0;
    view->handleTouchesBegin(1, &id, &x, &y);
    view->handleTouchesEnd(1, &id, &x, &y);
}

void tapItem(Node* item) {
    if (item != nullptr && item->getParent() != nullptr) {
        tap(item->getParent()->convertToWorldSpace(item->getPosition()));
    }
}

// The title game, fresh, in place of whatever runs, over a best distance of `best` metres.
void title(int best = 0) {
    SettingsStore::getInstance()->setHelpDone();
    SettingsStore::getInstance()->setInt(SettingsStore::kBest, best);
    Director::getInstance()->replaceScene(Game::createScene());
}

void setCoins(int coins) { CoinWallet::getInstance()->add(coins - CoinWallet::getInstance()->getCoins()); }

// A run of `metres` ends as a player's does: the figure falls, which records the best distance, and
// the game-over screen comes up once the fall has shrunk it (about 1.7 s later).
constexpr float kFallToGameOver = 1.8f;

void gameOver(int metres) {
    Game* game = Game::current();
    if (game == nullptr) {
        return;
    }
    game->startPlay();
    game->getStrell()->setDistance(static_cast<float>(metres) * 100.0f + 50.0f);
    game->getStrell()->fall();
}

ThemeChooser* chooser() { return find<ThemeChooser>(running()); }

// The program's controller, which shows the leaderboard view (borrowed from main).
RootViewController* viewController = nullptr;

// 43 of today's scores: names short and long, Latin and Chinese, the local player's best at 25, and
// the longest scores a board holds, first and last, each beside a long name.
void seedScores() {
    const bridge::DeviceServices* services = bridge::DeviceServices::current();
    if (services == nullptr || viewController == nullptr) {
        return;
    }
    const char* names[] = {"ada", "\xE6\x9D\x8E\xE9\x9B\xB7", "Maximilian Alexander von Humboldt", "kai",
                           "\xE9\x9F\xA9\xE6\xA2\x85\xE6\xA2\x85", "zo\xC3\xAB", "mira", "olu"};
    bridge::Leaderboard board(services->leaderboardPath());
    const std::int64_t now = services->now();
    for (int rank = 1; rank <= 43; ++rank) {
        std::string player = names[rank % std::size(names)] + std::string(" ") + std::to_string(rank);
        std::int64_t score = 4321 - 97LL * rank;
        if (rank == 25) {
            player = viewController->playerName();
        } else if (rank == 1) {
            player = "Alexandra Wilhelmina Humboldt";
            score = std::numeric_limits<std::int64_t>::max();
        } else if (rank == 43) {
            player = "\xE6\xAC\xA7\xE9\x98\xB3\xE6\x98\x8E\xE6\x9C\x88\xE4\xB8\x8E\xE4\xB8\x8A\xE5\xAE\x98"
                     "\xE6\x99\x93\xE9\x9B\xAA"; // ten Chinese characters
            score = std::numeric_limits<std::int64_t>::min();
        }
        board.report({RootViewController::kLeaderboard, score, player, now});
    }
}

// Set by a step's action: called as its picture is taken, with the picture's name; it prints what
// it finds amiss and counts it.
std::function<void(const std::string&)> checkPicture;
int faults = 0;

void checkLeaderboard(const std::string& picture) {
    const LeaderboardLayer* view = LeaderboardLayer::shown();
    if (view == nullptr) {
        std::fprintf(stderr, "screens: %s: no leaderboard view\n", picture.c_str());
        ++faults;
        return;
    }
    for (const std::string& fault : view->layoutFaults()) {
        std::fprintf(stderr, "screens: %s: %s\n", picture.c_str(), fault.c_str());
        ++faults;
    }
}

// A moment a picture waits for beyond its step's wait (at most kHoldLimit seconds more): frame times
// on a loaded machine are too coarse to catch a half-second move by the clock. Set by a step's action.
std::function<bool()> holdUntil;
constexpr float kHoldLimit = 3.0f;

// What taking the offered gift opens, in the place of the offer or of an earlier opening.
void openGift() {
    if (auto* offer = find<StartGiftLayer>(running())) {
        offer->removeFromParent();
    }
    if (auto* opening = find<GiftAnimationLayer>(running())) {
        opening->removeFromParent();
    }
    if (GiftAnimationLayer* gift = GiftAnimationLayer::create(80)) {
        running()->addChild(gift);
    }
}

// The gift's card is on its way to the coin badge: shrinking, not yet at its end size.
bool giftCardFlying() {
    auto* gift = find<GiftAnimationLayer>(running());
    if (gift == nullptr) {
        return false;
    }
    for (Node* child : gift->getChildren()) {
        if (dynamic_cast<Sprite*>(child) != nullptr && find<Label>(child) != nullptr) {
            return child->getScale() < 0.9f && child->getScale() > 0.45f;
        }
    }
    return false;
}

std::vector<Step> steps() {
    return {
        {nullptr, 0.3f, [] {
             GiftTimer::getInstance()->takeGift(); // no gift card over the title unless asked for
             setCoins(0);
             title();
         }},
        {"curtain", 0.05f, [] { title(); }},
        {"title", 1.6f, [] {}},
        // Each step walks a while before its tip board slides in.
        {"tutorial-1", 3.0f, [] { Game::restartWithHelpStep(1); }},
        {"tutorial-2", 3.0f, [] { Game::restartWithHelpStep(2); }},
        {"tutorial-3", 4.5f, [] { Game::restartWithHelpStep(3); }},
        {"tutorial-4", 3.6f, [] { Game::restartWithHelpStep(4); }},
        {nullptr, 1.6f, [] {
             setCoins(120); // enough for a rush, so the run offers one
             title();
         }},
        {"run-rush", 1.0f, [] {
             if (Game* game = Game::current()) {
                 game->startPlay();
             }
         }},
        {"settings", 0.8f, [] { SettingLayer::show(); }},
        {nullptr, 1.6f, [] { title(); }},
        {"exit", 0.6f, [] { ExitDialog::show(); }},
        {nullptr, 1.6f, [] { title(); }},
        {"rating", 0.8f, [] { RateDialog::show(); }},
        {nullptr, 1.6f, [] { title(); }},
        {"cross-promotion", 0.8f, [] { QlvAd::show(0); }},
        {nullptr, 1.6f, [] { title(); }},
        {"cross-promotion-2", 0.8f, [] { QlvAd::show(1); }},
        {nullptr, 1.6f, [] { title(); }},
        {"about", 0.8f, [] { AboutLayer::showScene(); }},
        {nullptr, 1.6f, [] { title(); }},
        {nullptr, 1.6f, [] {
             title();
             seedScores();
         }},
        {"leaderboard", 0.8f, [] {
             if (viewController != nullptr) {
                 viewController->showLeadboard();
             }
             checkPicture = checkLeaderboard;
         }},
        {"leaderboard-top", 0.5f, [] {
             // Before the first row: the list stops on it.
             dispatchMouseWheel(*Director::getInstance()->getEventDispatcher(), 100.0f);
             checkPicture = checkLeaderboard;
         }},
        {"leaderboard-end", 0.5f, [] {
             // Past the last row: the list stops on it.
             dispatchMouseWheel(*Director::getInstance()->getEventDispatcher(), -100.0f);
             checkPicture = checkLeaderboard;
         }},
        {nullptr, 1.6f, [] { title(); }},
        {"gift-offer", 1.2f, [] { StartGiftLayer::show(); }},
        {"gift-card", 2.3f, [] { openGift(); }},
        // A gift of its own, so the frames spent on the card's picture cannot eat into the flight.
        {"gift-flight", 3.0f, [] {
             openGift();
             holdUntil = giftCardFlying;
         }},
        {nullptr, 1.6f, [] { title(10); }},
        {"score-board", kFallToGameOver + 0.6f, [] { gameOver(5); }},
        {nullptr, 1.6f, [] { title(10); }},
        {"new-best", kFallToGameOver + 1.5f, [] { gameOver(12); }},
        {nullptr, 1.6f, [] {
             title();
             setCoins(400); // a draw's price and more
         }},
        {"chooser", 0.6f, [] { Director::getInstance()->pushScene(ThemeChooser::createScene()); }},
        {"chooser-locked", 0.6f, [] {
             if (ThemeChooser* c = chooser()) {
                 tapItem(c->getMenu()->getChildByTag(ThemeChooser::kRightTag));
             }
         }},
        {"prize-machine", 0.8f, [] {
             if (ThemeChooser* c = chooser()) {
                 tapItem(c->getMachineButton());
             }
         }},
        {"prize-draw", 4.0f, [] {
             if (DollLayer* doll = find<DollLayer>(chooser())) {
                 tapItem(doll->getPlayButton());
             }
         }},
        {"new-character", 5.5f, [] {}},
    };
}

// Performs the steps turn by turn: an action, then its wait in frame time, then a capture of the next
// frame, then two turns for the capture to be drawn before the next action.
class Walker {
public:
    Walker(GaleEAGLView* view, std::string out) : _view(view), _out(std::move(out)), _steps(steps()) {}

    void turn() {
        if (_next > _steps.size()) {
            return;
        }
        Director* director = Director::getInstance();
        if (_settle > 0) {
            --_settle;
            return;
        }
        if (_acted) {
            _elapsed += director->getDeltaTime();
            if (_elapsed < _steps[_next].wait) {
                return;
            }
            if (holdUntil && !holdUntil() && _elapsed < _steps[_next].wait + kHoldLimit) {
                return;
            }
            holdUntil = nullptr;
            if (const char* name = _steps[_next].name) {
                char file[256];
                std::snprintf(file, sizeof file, "%s/%02d-%s.png", _out.c_str(), ++_shots, name);
                _view->captureNextFrame(file);
                _settle = 2;
                if (checkPicture) {
                    checkPicture(std::filesystem::path(file).stem().string());
                }
            }
            checkPicture = nullptr;
            _acted = false;
            ++_next;
            return;
        }
        if (_next == _steps.size()) {
            ++_next;
            director->end();
            return;
        }
        _steps[_next].act();
        _acted = true;
        _elapsed = 0;
        _settle = 1; // the first frame after an action carries the time spent making it
    }

private:
    GaleEAGLView* _view;
    std::string _out;
    std::vector<Step> _steps;
    std::size_t _next = 0;
    bool _acted = false;
    float _elapsed = 0;
    int _settle = 0;
    int _shots = 0;
};

} // namespace

int main(int argc, char** argv) {
    FrameLoop::Settings settings;
    settings.headless = true;
    std::string out = "out/screens";
    std::string dataDir;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string_view arg = argv[i];
        if (arg == "--window") {
            if (std::sscanf(argv[i + 1], "%dx%d", &settings.width, &settings.height) != 2 || settings.width < 1 ||
                settings.height < 1) {
                std::fprintf(stderr, "screens: --window needs WIDTHxHEIGHT\n");
                return 2;
            }
        } else if (arg == "--out") {
            out = argv[i + 1];
        } else if (arg == "--data-dir") {
            dataDir = argv[i + 1];
        } else if (arg == "--resources") {
            FileUtilsApple::setResourceRoot(argv[i + 1]);
        } else {
            std::fprintf(stderr, "usage: screens [--window WxH] [--out DIR] [--data-dir DIR] [--resources DIR]\n");
            return 2;
        }
    }
    if (argc % 2 == 0) {
        std::fprintf(stderr, "usage: screens [--window WxH] [--out DIR] [--data-dir DIR] [--resources DIR]\n");
        return 2;
    }
    std::error_code error;
    std::filesystem::create_directories(out, error);
    if (error) {
        std::fprintf(stderr, "screens: cannot make %s\n", out.c_str());
        return 2;
    }
    if (!dataDir.empty()) {
        FileUtilsApple::setDataDirectory(dataDir);
    }

    PlatformViews views;
    AppDelegate app;
    FrameLoop loop(settings);
    DesktopLaunch platform(loop);
    AppController controller(app, platform, *AppDelegate::installDeviceServices());
    if (!controller.didFinishLaunching()) {
        return 1;
    }
    controller.applicationDidBecomeActive();
    viewController = controller.viewController();
    Walker walker(loop.surface(), out);
    loop.setTurnHandler([&walker] { walker.turn(); });
    const bool ended = loop.turn(app) == FrameLoop::Result::ENDED;
    viewController = nullptr;
    if (faults > 0) {
        std::fprintf(stderr, "screens: %d layout faults\n", faults);
        return 1;
    }
    return ended ? 0 : 1;
}
