// The application delegate on the headless GL context: a view of a phone's size is set on the director
// before the launch, as the platform layer does.
#include "app/linux/AppDelegate.h"

#include "app/linux/AdStandInLayer.h"
#include "app/linux/LeaderboardLayer.h"
#include "bridge/CourseDownload.h"
#include "bridge/DeviceServices.h"
#include "bridge/Leaderboard.h"
#include "app/linux/RootViewController.h"

#include "dialogs/ExitDialog.h"
#include "dialogs/SettingLayer.h"
#include "play/Game.h"
#include "model/MapManager.h"
#include "support/SettingsStore.h"

#include "core/FileUtils.h"
#include "platform/linux/UserDefault.h"
#include "platform/linux/FileUtilsApple.h"
#include "scene/Director.h"
#include "scene/Event.h"
#include "scene/EventDispatcher.h"
#include "scene/Scene.h"
#include "scene/text/Label.h"
#include "platform/linux/GaleEAGLView.h"
#include "ui/ListView.h"
#include "support/FakeGLView.h"
#include "support/FrameDriver.h"
#include "support/GLTestContext.h"
#include "support/RecordingSoundBackend.h"
#include "support/SpriteScenes.h"
#include "support/TestSupport.h"
#include "bridge/LoopbackServer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

namespace {

class AppDelegateTest : public gale::test::GLTest {
protected:
    AppDelegateTest() : GLTest(64, 64) {}

    void SetUp() override {
        GLTest::SetUp();
        if (IsSkipped()) {
            return;
        }
        gale::FileUtilsApple::setResourceRoot(GALE_RESOURCE_DIR);
        gale::FileUtilsApple::setDataDirectory(data.path().string() + "/");
        app = std::make_unique<AppDelegate>();
        gale::test::startDirectorWithGLView(gale::Size(64, 64));
    }
    void TearDown() override {
        if (!IsSkipped()) {
            gale::test::purgeDirector();
            app.reset();
            if (view != nullptr) {
                view->release();
            }
            gale::FileUtils::destroyInstance();
            gale::FileUtilsApple::setDataDirectory("");
            gale::FileUtilsApple::setResourceRoot("");
        }
        GLTest::TearDown();
    }

    /// Launches on a view of `width` x `height` pixels; the first frame is drawn.
    bool launch(float width, float height) {
        view = new gale::test::EndingGLView(width, height);
        gale::Director::getInstance()->setOpenGLView(view);
        gale::UserDefault::makeInstance(); // the settings store the launch makes
        const bool launched = app->applicationDidFinishLaunching();
        if (launched) {
            driver.step();
        }
        return launched;
    }

    gale::test::TempDir data;
    gale::test::RecordingSoundBackend sound;
    gale::test::FrameDriver driver;
    std::unique_ptr<AppDelegate> app;
    gale::test::FakeGLView* view = nullptr;
};

TEST_F(AppDelegateTest, TheDesignIs800WideAtTheScreensAspectRatio) {
    ASSERT_TRUE(launch(640, 1136));
    const gale::Size visible = gale::Director::getInstance()->getVisibleSize();
    EXPECT_FLOAT_EQ(visible.width, 800);
    EXPECT_FLOAT_EQ(visible.height, 1420);
    ASSERT_NE(Game::current(), nullptr);
}

TEST_F(AppDelegateTest, AViewWithoutASizeFailsTheLaunch) {
    EXPECT_FALSE(launch(0, 0));
    EXPECT_EQ(Game::current(), nullptr);
}

TEST_F(AppDelegateTest, TheBackgroundPausesARunAndTheSound) {
    ASSERT_TRUE(launch(640, 1136));
    Game* game = Game::current();
    ASSERT_NE(game, nullptr);
    game->startPlay();
    sound.clear();
    app->applicationDidEnterBackground();
    app->applicationWillEnterForeground();
    EXPECT_TRUE(game->isPaused()); // the settings panel is open on return
    EXPECT_TRUE(SettingLayer::isShown());
    ASSERT_EQ(sound.calls().size(), 4u);
    EXPECT_EQ(sound.calls()[0].op, "pauseBackgroundMusic");
    EXPECT_EQ(sound.calls()[1].op, "pauseAllEffects");
    EXPECT_EQ(sound.calls()[2].op, "resumeBackgroundMusic");
    EXPECT_EQ(sound.calls()[3].op, "resumeAllEffects");
}

TEST_F(AppDelegateTest, ALostFocusPausesARunWhileTheFramesAndTheSoundGoOn) {
    ASSERT_TRUE(launch(640, 1136));
    Game* game = Game::current();
    ASSERT_NE(game, nullptr);
    game->startPlay();
    sound.clear();
    app->applicationWillResignActive();
    const unsigned frames = gale::Director::getInstance()->getTotalFrames();
    driver.step(3);
    EXPECT_EQ(gale::Director::getInstance()->getTotalFrames(), frames + 3); // the panel is drawn
    EXPECT_TRUE(game->isPaused());
    EXPECT_TRUE(SettingLayer::isShown());
    EXPECT_TRUE(sound.callsOf("pauseBackgroundMusic").empty()); // the sound goes on
    EXPECT_TRUE(sound.callsOf("pauseAllEffects").empty());
}

TEST_F(AppDelegateTest, TheBackgroundLeavesTheTitleScreenAsItWas) {
    ASSERT_TRUE(launch(768, 1024));
    Game* game = Game::current();
    ASSERT_NE(game, nullptr);
    app->applicationDidEnterBackground();
    app->applicationWillEnterForeground();
    EXPECT_FALSE(game->isPaused());
    EXPECT_FALSE(SettingLayer::isShown());
}

// The course update check at launch, against a course server on 127.0.0.1: the request comes with the
// launch, a good archive is in place for the next run with its build, and a refused reply changes
// nothing.
class CourseUpdateAtLaunchTest : public AppDelegateTest {
protected:
    /// Launches with `body` served as build 9 and runs frames until the reply has been handled.
    void launchServing(const std::string& body) {
        server = std::make_unique<gale::bridge::LoopbackServer>(
            "HTTP/1.1 200 OK\r\nx-build: 9\r\nContent-Length: " + std::to_string(body.size()) +
            "\r\nConnection: close\r\n\r\n" + body);
        gale::bridge::DeviceSettings settings;
        settings.mapsServer = server->url().substr(0, server->url().find('/', 7));
        services = std::make_unique<gale::bridge::DeviceServices>(data.path().string() + "/", settings, nullptr,
                                                                  nullptr, gale::Director::getInstance()->getScheduler());
        gale::bridge::DeviceServices::install(services.get());
        ASSERT_TRUE(launch(540, 960));
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while ((server->requests() == 0 || gale::bridge::downloadsInFlight() > 0) &&
               std::chrono::steady_clock::now() < limit) {
            driver.step();
        }
        ASSERT_EQ(server->requests(), 1);
        ASSERT_EQ(gale::bridge::downloadsInFlight(), 0);
    }
    void TearDown() override {
        gale::bridge::stopDownloads();
        AppDelegateTest::TearDown();
        gale::bridge::DeviceServices::install(nullptr);
        services.reset();
        server.reset();
    }

    const std::string good = gale::test::readFile(std::string(GALE_RESOURCE_DIR) + "/maps.dat");
    std::unique_ptr<gale::bridge::LoopbackServer> server;
    std::unique_ptr<gale::bridge::DeviceServices> services;
};

TEST_F(CourseUpdateAtLaunchTest, AGoodArchiveIsInPlaceForTheNextRun) {
    ASSERT_FALSE(good.empty());
    launchServing(good);
    MapManager* maps = MapManager::getInstance();
    ASSERT_NE(maps, nullptr);
    EXPECT_EQ(gale::test::readFile(data.file("maps.dat")), good);
    EXPECT_EQ(maps->getMapsPath(), data.file("maps.dat"));
    const std::string next = maps->updateUrl();
    EXPECT_EQ(next.substr(next.rfind('&')), "&b=9"); // the next launch asks for a build after it
}

TEST_F(CourseUpdateAtLaunchTest, ARefusedBuildIsKeptOutAndNotAskedForAgain) {
    launchServing(good.substr(0, good.size() / 2)); // cut short
    MapManager* maps = MapManager::getInstance();
    ASSERT_NE(maps, nullptr);
    EXPECT_FALSE(std::filesystem::exists(data.file("maps.dat")));
    // The next launch asks for builds after the refused one, so the server does not send it again.
    const std::string next = maps->updateUrl();
    EXPECT_EQ(next.substr(next.rfind('&')), "&b=9");
}

} // namespace

// The root view controller's test advertisement over the launched game: a full-window layer that takes
// the touches until a tap closes it, after which the rewarded video is reported completed and closed.
TEST_F(AppDelegateTest, ATestAdvertisementCoversTheGameUntilATapClosesIt) {
    ASSERT_TRUE(launch(540, 960));
    gale::bridge::DeviceSettings settings;
    settings.adsMode = "test";
    gale::bridge::DeviceServices services(data.path().string(), settings, nullptr, nullptr, nullptr);
    RootViewController controller(services, *app);
    ASSERT_TRUE(controller.canShowRewardAd());
    controller.showRewardAd();
    driver.step();
    gale::Scene* scene = gale::Director::getInstance()->getRunningScene();
    auto adLayer = [scene]() -> AdStandInLayer* {
        for (gale::Node* child : scene->getChildren()) {
            if (auto* layer = dynamic_cast<AdStandInLayer*>(child)) {
                return layer;
            }
        }
        return nullptr;
    };
    ASSERT_NE(adLayer(), nullptr);
    controller.showRewardAd(); // one at a time
    EXPECT_EQ(std::count(controller.calls().begin(), controller.calls().end(), "reward.closed"), 0);

    const intptr_t id = 1;
    const float x = 270;
    const float y = 480;
    view->handleTouchesBegin(1, &id, &x, &y);
    view->handleTouchesEnd(1, &id, &x, &y);
    driver.step();
    EXPECT_EQ(adLayer(), nullptr);
    EXPECT_EQ(std::count(controller.calls().begin(), controller.calls().end(), "reward.completed"), 1);
    EXPECT_EQ(std::count(controller.calls().begin(), controller.calls().end(), "reward.closed"), 1);
}

namespace {

// The leaderboard views over the running scene.
std::vector<LeaderboardLayer*> leaderboardViews() {
    std::vector<LeaderboardLayer*> views;
    for (gale::Node* child : gale::Director::getInstance()->getRunningScene()->getChildren()) {
        if (auto* view = dynamic_cast<LeaderboardLayer*>(child)) {
            views.push_back(view);
        }
    }
    return views;
}

// The texts of the labels under `node`, by the world height of each (top first), then across.
std::multimap<std::pair<float, float>, std::string> labelsUnder(gale::Node* node) {
    std::multimap<std::pair<float, float>, std::string> texts;
    for (gale::Node* child : node->getChildren()) {
        if (auto* label = dynamic_cast<gale::Label*>(child)) {
            const gale::Vec2 at = node->convertToWorldSpace(label->getPosition());
            texts.emplace(std::make_pair(-at.y, at.x), label->getString());
        }
        texts.merge(labelsUnder(child));
    }
    return texts;
}

// Noon of today, local time: a score an hour either side of it is today's.
std::time_t todayAtNoon() {
    const std::time_t now = std::time(nullptr);
    std::tm noon = *std::localtime(&now);
    noon.tm_hour = 12;
    noon.tm_min = 0;
    noon.tm_sec = 0;
    return std::mktime(&noon);
}

std::size_t callsOf(const RootViewController& controller, const std::string& call) {
    return static_cast<std::size_t>(std::count(controller.calls().begin(), controller.calls().end(), call));
}

} // namespace

// The root view controller's leaderboard view over the launched game: today's scores of the weekly
// board alone, best first; one view however often it is asked for; closed by its button or by the back
// key, which opens no exit dialog beneath; gone with its scene. Each close records the dismiss.
TEST_F(AppDelegateTest, TheLeaderboardViewListsTodaysWeeklyScoresUntilItIsClosed) {
    ASSERT_TRUE(launch(540, 960));
    gale::bridge::DeviceServices services(data.path().string() + "/", {}, nullptr, nullptr, nullptr);
    const std::time_t now = todayAtNoon();
    services.setClock([now] { return now; });
    gale::bridge::Leaderboard board(data.file("leaderboard.json"));
    const gale::bridge::LeaderboardEntry entries[] = {{"zvk.weekly", 58, "bob", now - 3600},
                                                      {"zvk.weekly", 412, "ada", now},
                                                      {"zvk.weekly", 999, "yesterday", now - 26 * 3600},
                                                      {"zvk.daily", 777, "other board", now},
                                                      {"zvk.weekly", 137, "\xE6\x9D\x8E\xE9\x9B\xB7", now + 3600}};
    for (const auto& entry : entries) {
        ASSERT_TRUE(board.report(entry));
    }
    RootViewController controller(services, *app);

    controller.showLeadboard();
    controller.showLeadboard(); // pressed again while it is up
    driver.step();
    ASSERT_EQ(leaderboardViews().size(), 1u);
    EXPECT_EQ(callsOf(controller, "leaderboard.show"), 1u);
    EXPECT_EQ(callsOf(controller, "leaderboard.dismiss"), 0u);
    std::vector<std::string> listed;
    for (const auto& [at, text] : labelsUnder(leaderboardViews()[0])) {
        listed.push_back(text);
    }
    const std::vector<std::string> rows = {"1.", "ada", "412", "2.", "\xE6\x9D\x8E\xE9\x9B\xB7", "137",
                                           "3.", "bob", "58"};
    const auto first = std::find(listed.begin(), listed.end(), "1.");
    ASSERT_NE(first, listed.end());
    ASSERT_GE(static_cast<std::size_t>(listed.end() - first), rows.size());
    EXPECT_EQ(std::vector<std::string>(first, first + static_cast<std::ptrdiff_t>(rows.size())), rows);
    EXPECT_EQ(std::find(listed.begin(), listed.end(), "4."), listed.end());

    // The back key closes the view and goes no further.
    for (const bool pressed : {true, false}) {
        gale::EventKeyboard key(gale::EventKeyboard::KeyCode::KEY_BACK, pressed);
        gale::Director::getInstance()->getEventDispatcher()->dispatchEvent(&key);
    }
    driver.step();
    EXPECT_TRUE(leaderboardViews().empty());
    EXPECT_FALSE(ExitDialog::isShown());
    EXPECT_EQ(callsOf(controller, "leaderboard.dismiss"), 1u);

    // A tap on its Close button, in the window's pixels.
    controller.showLeadboard();
    driver.step();
    ASSERT_EQ(leaderboardViews().size(), 1u);
    gale::Vec2 close;
    for (const auto& [at, text] : labelsUnder(leaderboardViews()[0])) {
        if (text == "Close") {
            close = gale::Vec2(at.second, -at.first);
        }
    }
    const float height = gale::Director::getInstance()->getWinSize().height;
    const intptr_t id = 1;
    const float x = close.x * view->getScaleX() + view->getViewPortRect().origin.x;
    const float y = (height - close.y) * view->getScaleY() + view->getViewPortRect().origin.y;
    view->handleTouchesBegin(1, &id, &x, &y);
    view->handleTouchesEnd(1, &id, &x, &y);
    driver.step();
    EXPECT_TRUE(leaderboardViews().empty());
    EXPECT_EQ(callsOf(controller, "leaderboard.dismiss"), 2u);

    // A view whose scene is replaced is over too: the next one shows on the new scene.
    controller.showLeadboard();
    driver.step();
    gale::Director::getInstance()->replaceScene(gale::Scene::create());
    driver.step();
    EXPECT_EQ(callsOf(controller, "leaderboard.dismiss"), 3u);
    controller.showLeadboard();
    driver.step();
    EXPECT_EQ(leaderboardViews().size(), 1u);
    EXPECT_EQ(callsOf(controller, "leaderboard.show"), 4u);
}

namespace {

// LANGUAGE set for the life of the guard, then as it was.
class LanguageGuard {
public:
    explicit LanguageGuard(const char* language) {
        if (const char* was = std::getenv("LANGUAGE")) {
            _was = was;
        }
        setenv("LANGUAGE", language, 1);
    }
    ~LanguageGuard() {
        if (_was) {
            setenv("LANGUAGE", _was->c_str(), 1);
        } else {
            unsetenv("LANGUAGE");
        }
    }
    LanguageGuard(const LanguageGuard&) = delete;
    LanguageGuard& operator=(const LanguageGuard&) = delete;

private:
    std::optional<std::string> _was;
};

// The leaderboard view over a launched game, its scores of today in the data folder: the controller's
// clock stands at noon, so a score an hour either side is today's.
class LeaderboardViewTest : public AppDelegateTest {
protected:
    /// Launches on a window of `width` x `height` and makes the controller (not yet showing the view).
    void start(float width, float height) {
        ASSERT_TRUE(launch(width, height));
        _now = todayAtNoon();
        services = std::make_unique<gale::bridge::DeviceServices>(data.path().string() + "/",
                                                                  gale::bridge::DeviceSettings{}, nullptr, nullptr,
                                                                  nullptr);
        const std::time_t now12 = _now;
        services->setClock([now12] { return now12; });
        controller = std::make_unique<RootViewController>(*services, *app);
    }
    void TearDown() override {
        controller.reset();
        AppDelegateTest::TearDown();
        services.reset();
    }

    /// `count` of today's weekly scores, 10 apart, rank r (from 1) scoring 10 x (count + 1 - r); the
    /// player at rank r is "player r" unless `names` says otherwise.
    void seed(int count, const std::map<int, std::string>& names = {}) {
        gale::bridge::Leaderboard board(data.file("leaderboard.json"));
        for (int rank = count; rank >= 1; --rank) {
            const auto named = names.find(rank);
            const std::string player = named != names.end() ? named->second : "player " + std::to_string(rank);
            ASSERT_TRUE(board.report({"zvk.weekly", 10LL * (count + 1 - rank), player, _now - rank}));
        }
    }

    /// The view, shown and drawn once.
    LeaderboardLayer* open() {
        controller->showLeadboard();
        driver.step();
        return LeaderboardLayer::shown();
    }

    /// The texts a player sees: every label out of the list, and the labels of the rows the list
    /// shows whole.
    static std::vector<std::string> seen(LeaderboardLayer* view) {
        const gale::ui::ListView* list = view->getList();
        gale::Rect box;
        if (list != nullptr) {
            const gale::Vec2 at = list->getParent()->convertToWorldSpace(list->getPosition());
            box = gale::Rect(at.x, at.y, list->getContentSize().width, list->getContentSize().height);
        }
        std::vector<std::string> texts;
        std::function<void(gale::Node*, bool)> walk = [&](gale::Node* node, bool inList) {
            for (gale::Node* child : node->getChildren()) {
                const bool under = inList || child == list;
                if (auto* label = dynamic_cast<gale::Label*>(child)) {
                    const float y = node->convertToWorldSpace(label->getPosition()).y; // the row's middle
                    if (!under || (y > box.getMinY() + 27 && y < box.getMaxY() - 27)) {
                        texts.push_back(label->getString());
                    }
                }
                walk(child, under);
            }
        };
        walk(view, false);
        return texts;
    }
    static bool has(const std::vector<std::string>& texts, const std::string& text) {
        return std::find(texts.begin(), texts.end(), text) != texts.end();
    }

    /// A finger pressed at one design point, moved to another and lifted, all within one frame.
    void drag(const gale::Vec2& from, const gale::Vec2& to) {
        const float height = gale::Director::getInstance()->getWinSize().height;
        auto pixels = [&](const gale::Vec2& p) {
            return gale::Vec2(p.x * view->getScaleX() + view->getViewPortRect().origin.x,
                              (height - p.y) * view->getScaleY() + view->getViewPortRect().origin.y);
        };
        const intptr_t id = 1;
        const gale::Vec2 a = pixels(from);
        const gale::Vec2 b = pixels(to);
        view->handleTouchesBegin(1, &id, &a.x, &a.y);
        view->handleTouchesMove(1, &id, &b.x, &b.y);
        view->handleTouchesEnd(1, &id, &b.x, &b.y);
        driver.step();
    }

    /// A finger moved from one design point to another over `frames` frames and lifted: a drag long
    /// enough to leave the list gliding.
    void slowDrag(const gale::Vec2& from, const gale::Vec2& to, int frames) {
        const float height = gale::Director::getInstance()->getWinSize().height;
        auto pixels = [&](const gale::Vec2& p) {
            return gale::Vec2(p.x * view->getScaleX() + view->getViewPortRect().origin.x,
                              (height - p.y) * view->getScaleY() + view->getViewPortRect().origin.y);
        };
        const intptr_t id = 1;
        gale::Vec2 at = pixels(from);
        view->handleTouchesBegin(1, &id, &at.x, &at.y);
        for (int i = 1; i <= frames; ++i) {
            driver.step();
            at = pixels(from + (to - from) * (static_cast<float>(i) / static_cast<float>(frames)));
            view->handleTouchesMove(1, &id, &at.x, &at.y);
        }
        view->handleTouchesEnd(1, &id, &at.x, &at.y);
        driver.step();
    }

    /// `count` of today's weekly scores written straight into the file, "p1" best.
    void seedMany(int count) {
        std::string json = "[";
        for (int rank = 1; rank <= count; ++rank) {
            json += (rank > 1 ? "," : "") + std::string("{\"board\":\"zvk.weekly\",\"score\":") +
                    std::to_string(100000 - rank) + ",\"player\":\"p" + std::to_string(rank) +
                    "\",\"time\":" + std::to_string(_now) + "}";
        }
        gale::test::writeFile(data.file("leaderboard.json"), json + "]");
    }

    /// The mouse wheel turned by `lines` notches, as the platform's view sends it.
    void wheel(float lines) {
        gale::dispatchMouseWheel(*gale::Director::getInstance()->getEventDispatcher(), lines);
        driver.step();
    }

    std::time_t _now = 0;
    std::unique_ptr<gale::bridge::DeviceServices> services;
    std::unique_ptr<RootViewController> controller;
};

} // namespace

// 43 scores of today, more than the list shows at once: the view opens on the local player's best
// (rank 20, marked; the same player's rank 35 is not), a drag down brings the first rank into view and
// the wheel the last, each row whole.
TEST_F(LeaderboardViewTest, EveryScoreOfTheDayCanBeScrolledTo) {
    start(540, 960);
    seed(43, {{20, controller->playerName()}, {35, controller->playerName()}});
    LeaderboardLayer* board = open();
    ASSERT_NE(board, nullptr);
    std::vector<std::string> texts = seen(board);
    EXPECT_TRUE(has(texts, "20.") && has(texts, "19.") && has(texts, "21."));
    EXPECT_FALSE(has(texts, "1."));
    EXPECT_FALSE(has(texts, "43."));
    EXPECT_EQ(board->ownRow(), 19u);

    const gale::Size visible = gale::Director::getInstance()->getVisibleSize();
    drag({400, visible.height - 400}, {400, 300}); // down: what lies above comes into view
    texts = seen(board);
    EXPECT_TRUE(has(texts, "1.")) << "the top of the list";
    EXPECT_FALSE(has(texts, "20."));

    wheel(-30); // far past the end: it stops there
    texts = seen(board);
    EXPECT_TRUE(has(texts, "43.")) << "the end of the list";
    EXPECT_TRUE(has(texts, "player 43"));
    EXPECT_FALSE(has(texts, "1."));
    EXPECT_EQ(board->rowsShown().second, 43u);
    wheel(1); // three rows back up
    EXPECT_EQ(board->rowsShown().second, 40u);
    EXPECT_EQ(board->layoutFaults(), std::vector<std::string>{});
}

// The board stores each name mended to UTF-8, so the local player's row is found by its name mended
// alike, whatever bytes the login name holds: well-formed, bytes that start no sequence, a sequence cut
// short at its end, an encoded surrogate. Each opens marked and in view.
TEST_F(LeaderboardViewTest, FindsTheLocalPlayersRowByTheNameAsStored) {
    start(540, 960);
    struct Case {
        const char* name;
        std::size_t rank;
    };
    const Case cases[] = {
        {"Ann", 5},
        {"bad\xFF\xFE\xC0Name", 29},
        {"cut\xE2\x82", 40},
        {"\xED\xA0\x80surrogate", 17},
    };
    std::map<int, std::string> names;
    for (const Case& c : cases) {
        names[static_cast<int>(c.rank)] = c.name;
    }
    seed(44, names);
    const std::vector<gale::bridge::LeaderboardEntry> today =
        gale::bridge::Leaderboard(data.file("leaderboard.json")).today("zvk.weekly", _now);
    ASSERT_EQ(today.size(), 44u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rank);
        LeaderboardLayer* board = LeaderboardLayer::show({}, today, c.name, nullptr);
        ASSERT_NE(board, nullptr);
        driver.step();
        EXPECT_EQ(board->ownRow(), c.rank - 1);
        EXPECT_LE(board->rowsShown().first, c.rank);
        EXPECT_GE(board->rowsShown().second, c.rank);
        board->dismiss();
        driver.step();
    }
}

// The log counts the day's scores in words: "1 score", otherwise "scores".
TEST_F(LeaderboardViewTest, TheLogCountsTheScoresInWords) {
    start(540, 960);
    for (const char* line : {"Leaderboard zvk.weekly, today: 0 scores\n", "Leaderboard zvk.weekly, today: 1 score\n",
                             "Leaderboard zvk.weekly, today: 2 scores\n"}) {
        gale::test::LogLines log;
        controller->showLeadboard();
        EXPECT_TRUE(log.contains(line)) << ::testing::PrintToString(log.lines());
        controller->gameCenterViewControllerDidFinish();
        controller->reportScore(10);
    }
}

// A long board costs a few screens of text: rows get their labels as they come near the list's view
// and lose them far from it.
TEST_F(LeaderboardViewTest, OnlyRowsNearTheViewHoldTheirText) {
    start(540, 960);
    std::string json = "[";
    for (int rank = 1; rank <= 600; ++rank) {
        json += (rank > 1 ? "," : "") + std::string("{\"board\":\"zvk.weekly\",\"score\":") +
                std::to_string(10000 - rank) + ",\"player\":\"p" + std::to_string(rank) +
                "\",\"time\":" + std::to_string(_now) + "}";
    }
    gale::test::writeFile(data.file("leaderboard.json"), json + "]");
    LeaderboardLayer* board = open();
    ASSERT_NE(board, nullptr);
    ASSERT_NE(board->getList(), nullptr);
    const auto& rows = board->getList()->getItems();
    ASSERT_EQ(rows.size(), 600u);
    auto filled = [&rows] {
        return std::count_if(rows.begin(), rows.end(), [](gale::ui::Widget* row) { return row->getChildrenCount() > 0; });
    };
    EXPECT_GT(filled(), 15);
    EXPECT_LE(filled(), 48); // the 16 rows in view and a list's height beyond
    wheel(-200); // to the end
    EXPECT_EQ(board->rowsShown().second, 600u);
    EXPECT_EQ(rows.at(0)->getChildrenCount(), 0) << "the first row, far above";
    EXPECT_GT(rows.at(599)->getChildrenCount(), 0);
    EXPECT_LE(filled(), 48);
}

// The rows the view counts are those its last frame drew whole, and a wheel turn ends a glide, so
// the count of a list sent to its end stays what the next pictures show.
TEST_F(LeaderboardViewTest, CountsTheRowsItsFramesDraw) {
    start(540, 960);
    seedMany(601);
    LeaderboardLayer* board = open();
    ASSERT_NE(board, nullptr);
    ASSERT_NE(board->getList(), nullptr);
    EXPECT_EQ(board->rowsShown(), std::make_pair(std::size_t{1}, std::size_t{16}));
    wheel(-1000);
    // A drag down leaves the list gliding back up; the wheel sends it to the end, where it stays.
    slowDrag({400, 900}, {400, 500}, 4);
    ASSERT_TRUE(board->getList()->isAutoScrolling());
    wheel(-1000);
    for (int frame = 0; frame < 30; ++frame) {
        EXPECT_EQ(board->rowsShown(), std::make_pair(std::size_t{586}, std::size_t{601})) << "frame " << frame;
        driver.step();
    }
    // A turn not yet drawn leaves the count as the last frame drew it.
    gale::dispatchMouseWheel(*gale::Director::getInstance()->getEventDispatcher(), 1);
    EXPECT_EQ(board->rowsShown(), std::make_pair(std::size_t{586}, std::size_t{601}));
    driver.step();
    EXPECT_EQ(board->rowsShown(), std::make_pair(std::size_t{583}, std::size_t{598}));
}

// The view's words follow the player's language, as the game's texts do, and its title names the board
// rather than giving its identifier: with no scores and with some.
namespace {

struct ViewWords {
    const char* language;
    const char* title;
    const char* subtitle;
    const char* player;
    const char* score;
    const char* close;
    const char* noScores;
    const char* noScoresHint;
};

void PrintTo(const ViewWords& words, std::ostream* out) { *out << words.language; }

} // namespace

class LeaderboardWordsTest : public LeaderboardViewTest, public ::testing::WithParamInterface<ViewWords> {};

TEST_P(LeaderboardWordsTest, AreThePlayersLanguageAndNameTheBoard) {
    const ViewWords& words = GetParam();
    LanguageGuard language(words.language);
    start(540, 960);
    LeaderboardLayer* board = open();
    ASSERT_NE(board, nullptr);
    std::vector<std::string> texts = seen(board);
    for (const char* word : {words.title, words.subtitle, words.close, words.noScores, words.noScoresHint}) {
        EXPECT_TRUE(has(texts, word)) << word;
    }
    board->close();
    driver.step();

    seed(3);
    board = open();
    ASSERT_NE(board, nullptr);
    texts = seen(board);
    for (const char* word : {words.title, words.subtitle, words.player, words.score, words.close}) {
        EXPECT_TRUE(has(texts, word)) << word;
    }
    for (const std::string& text : texts) {
        EXPECT_EQ(text.find("zvk"), std::string::npos) << text;
    }
}

INSTANTIATE_TEST_SUITE_P(Languages, LeaderboardWordsTest,
                         ::testing::Values(ViewWords{"en", "Leaderboard", "Weekly board \xC2\xB7 Today's scores",
                                                     "Player", "Score", "Close", "No scores today",
                                                     "Finish a run to set one."},
                                           ViewWords{"zh", "排行榜", "本周排行榜 \xC2\xB7 今日成绩", "玩家", "分数",
                                                     "关闭", "今天还没有成绩", "完成一局就能上榜。"}),
                         [](const ::testing::TestParamInfo<ViewWords>& info) { return info.param.language; });

// Nothing of the view is cut, off the screen, over another thing, squeezed or too small to read, at
// the window shapes the game is looked at in and in both languages: as it opens on the local player's
// row, at the top and at the end; with long names beside ordinary scores and beside the longest ones.
class LeaderboardLayoutTest : public LeaderboardViewTest,
                              public ::testing::WithParamInterface<std::tuple<int, int, std::string>> {};

TEST_P(LeaderboardLayoutTest, LeavesNothingCutOrCovered) {
    const auto& [width, height, languageCode] = GetParam();
    LanguageGuard language(languageCode.c_str());
    start(static_cast<float>(width), static_cast<float>(height));
    seed(43, {{2, "Maximilian Alexander von Humboldt-Wiesenthal"}, {3, "\xE6\x9D\x8E\xE9\x9B\xB7"},
              {4, "name 4\nFORGED\r\xE2\x80\xA8x"}, {25, controller->playerName()}});
    // The longest scores, first and last, each beside a long name.
    gale::bridge::Leaderboard(data.file("leaderboard.json"))
        .report({"zvk.weekly", std::numeric_limits<std::int64_t>::max(), "Alexandra Wilhelmina Humboldt", _now});
    gale::bridge::Leaderboard(data.file("leaderboard.json"))
        .report({"zvk.weekly", std::numeric_limits<std::int64_t>::min(),
                 "\xE6\xAC\xA7\xE9\x98\xB3\xE6\x98\x8E\xE6\x9C\x88\xE4\xB8\x8E\xE4\xB8\x8A\xE5\xAE\x98\xE6\x99\x93\xE9\x9B\xAA", _now});
    LeaderboardLayer* board = open();
    ASSERT_NE(board, nullptr);
    EXPECT_EQ(board->layoutFaults(), std::vector<std::string>{}) << "as it opens";
    EXPECT_LE(board->rowsShown().first, 26u);
    EXPECT_GE(board->rowsShown().second, 26u);
    wheel(30);
    EXPECT_EQ(board->rowsShown().first, 1u);
    EXPECT_EQ(board->layoutFaults(), std::vector<std::string>{}) << "at the top";
    // The long name beside the longest score is cut, not squeezed, and keeps its first word whole.
    const std::vector<std::string> texts = seen(board);
    EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), [](const std::string& text) {
        return text.rfind("Alexandra", 0) == 0 && text.size() >= 12 && text.substr(text.size() - 3) == "\xE2\x80\xA6";
    })) << ::testing::PrintToString(texts);
    // A name holding line breaks is shown on its one line.
    EXPECT_TRUE(has(texts, "name 4 FORGED  x")) << ::testing::PrintToString(texts);
    wheel(-30);
    EXPECT_EQ(board->rowsShown().second, 45u);
    EXPECT_EQ(board->layoutFaults(), std::vector<std::string>{}) << "at the end";
}

INSTANTIATE_TEST_SUITE_P(Windows, LeaderboardLayoutTest,
                         ::testing::Values(std::make_tuple(540, 960, std::string("en")),
                                           std::make_tuple(540, 960, std::string("zh")),
                                           std::make_tuple(768, 1024, std::string("en")),
                                           std::make_tuple(768, 1024, std::string("zh")),
                                           std::make_tuple(600, 800, std::string("en")),
                                           std::make_tuple(600, 800, std::string("zh"))),
                         [](const ::testing::TestParamInfo<std::tuple<int, int, std::string>>& info) {
                             return std::to_string(std::get<0>(info.param)) + "x" +
                                    std::to_string(std::get<1>(info.param)) + "_" + std::get<2>(info.param);
                         });
