// The video and web view wrappers over fake platform views: what reaches the player or the web view,
// and what the owner hears, in order.
#include "ui/wrappers/UIVideoViewWrapperIos.h"
#include "ui/wrappers/UIWebViewWrapper.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace gale::ui {
namespace {

// ---- video ----

struct PlayerLog {
    // Shared by every player the factory makes, so it outlives each FakePlayer; calls keeps their
    // order as strings, while frame and scaling keep only their latest value.
    std::vector<std::string> calls;
    Rect frame;
    MovieScalingMode scaling = MovieScalingMode::NONE;
};

// Each playback call goes through move, which records the call, sets the state and then fires the
// changed notice. The finish and changed notices are public, so a test can fire them as the player
// itself would.
class FakePlayer : public MoviePlayer {
public:
    explicit FakePlayer(PlayerLog* log) : _log(log) {}
    // The wrapper hands its handlers over through these two setters; keeping them lets a test call
    // finish() or changed() directly.
    void setPlaybackDidFinish(Notice notice) override { finish = std::move(notice); }
    void setPlaybackStateDidChange(Notice notice) override { changed = std::move(notice); }
    void addToView() override { _log->calls.push_back("add"); }
    void removeFromView() override { _log->calls.push_back("remove"); }
    void setFrame(const Rect& frame) override {
        _log->frame = frame;
        _log->calls.push_back("frame");
    }
    void setHidden(bool hidden) override { _log->calls.push_back(hidden ? "hide" : "show"); }
    void setScalingMode(MovieScalingMode mode) override { _log->scaling = mode; }
    // The second argument is ignored; only the flag is kept, so isFullscreen reports back exactly
    // what was last set.
    void setFullscreen(bool fullscreen, bool) override { _fullscreen = fullscreen; }
    bool isFullscreen() const override { return _fullscreen; }
    // The seconds are truncated to an int in the log, e.g. 3.0 is logged as "seek 3".
    void setCurrentPlaybackTime(double seconds) override { _log->calls.push_back("seek " + std::to_string(int(seconds))); }
    void play() override { move(MoviePlaybackState::PLAYING, "play"); }
    void pause() override { move(MoviePlaybackState::PAUSED, "pause"); }
    void stop() override { move(MoviePlaybackState::STOPPED, "stop"); }
    MoviePlaybackState getPlaybackState() const override { return state; }

    // The state is set before the notice fires, so a handler reading getPlaybackState sees the new
    // state. With no handler set, the state still changes but nothing is reported.
    void move(MoviePlaybackState to, const char* call) {
        _log->calls.push_back(call);
        state = to;
        if (changed) {
            changed();
        }
    }

    Notice finish;
    Notice changed;
    MoviePlaybackState state = MoviePlaybackState::STOPPED;

private:
    // Not owned: it points into the factory's log, which lives as long as the fixture.
    PlayerLog* _log;
    bool _fullscreen = false;
};

class FakeFactory : public MoviePlayerFactory {
public:
    // The url and source are recorded even when refusing. On refusal current keeps its previous
    // value; otherwise it is a raw pointer to the player the wrapper now owns.
    std::unique_ptr<MoviePlayer> createPlayer(const std::string& url, MovieSourceType source) override {
        lastUrl = url;
        lastSource = source;
        if (refuse) {
            return nullptr;
        }
        // Every player writes into the one log, so when a player is replaced, the old player's
        // calls and the new one's land in a single list.
        auto player = std::make_unique<FakePlayer>(&log);
        current = player.get();
        return player;
    }
    PlayerLog log;
    FakePlayer* current = nullptr;
    std::string lastUrl;
    MovieSourceType lastSource = MovieSourceType::UNKNOWN;
    bool refuse = false;
};

// Collects the event codes the wrapper reports, in the order they arrive.
class Owner : public VideoPlayer {
public:
    void onPlayEvent(int event) override { events.push_back(event); }
    std::vector<int> events;
};

class VideoWrapperTest : public ::testing::Test {
protected:
    // The factory is a global instance, so TearDown clears it before the fixture member it points
    // to is destroyed.
    void SetUp() override { MoviePlayerFactory::setInstance(&factory); }
    void TearDown() override { MoviePlayerFactory::setInstance(nullptr); }
    FakeFactory factory;
    Owner owner;
};

TEST_F(VideoWrapperTest, TheFrameIsStoredUntilTheFirstPlayAndStatesBecomeEvents) {
    UIVideoViewWrapperIos wrapper(&owner);
    wrapper.setFrame(10, 20, 300, 200); // no player yet: only stored
    wrapper.play();                     // nothing to play
    wrapper.setURL(UIVideoViewWrapperIos::kSourceURL, "https://example.org/v.mp4");
    EXPECT_EQ(factory.lastSource, MovieSourceType::STREAMING);
    EXPECT_EQ(factory.lastUrl, "https://example.org/v.mp4");
    // The player was given FILL scaling on creation, since keep-ratio was never enabled.
    EXPECT_EQ(factory.log.scaling, MovieScalingMode::FILL);
    EXPECT_EQ(factory.log.calls, (std::vector<std::string>{"add"}));

    wrapper.play();
    // The frame stored earlier reaches the player only now, at the first play.
    EXPECT_EQ(factory.log.frame, Rect(10, 20, 300, 200));
    wrapper.pause();
    wrapper.resume();
    wrapper.stop();
    wrapper.resume(); // only from paused
    // play gives 0, pause gives 1, resume plays again and gives 0, stop gives 2; the second resume
    // is ignored because the player is stopped, not paused.
    EXPECT_EQ(owner.events, (std::vector<int>{0, 1, 0, 2}));
}

TEST_F(VideoWrapperTest, FinishReportsCompletedUnlessStopped) {
    UIVideoViewWrapperIos wrapper(&owner);
    wrapper.setURL(UIVideoViewWrapperIos::kSourceFile, "/no/such/clip.avi");
    EXPECT_EQ(factory.lastSource, MovieSourceType::FILE);
    ASSERT_NE(factory.current, nullptr);
    wrapper.play();
    // Firing finish while playing reports 3; the same notice after stop reports nothing, giving 0,
    // 3, 2.
    factory.current->finish();
    wrapper.stop();
    factory.current->finish(); // after stop: silent
    EXPECT_EQ(owner.events, (std::vector<int>{0, 3, 2}));

    // Interrupted or seeking states report nothing.
    factory.current->state = MoviePlaybackState::SEEKING_FORWARD;
    factory.current->changed();
    EXPECT_EQ(owner.events.size(), 3u);
}

TEST_F(VideoWrapperTest, KeepRatioSwitchesAPlayingPlayerAtOnceAndSetURLReplacesThePlayer) {
    UIVideoViewWrapperIos wrapper(&owner);
    wrapper.setURL(0, "a.avi");
    wrapper.play();
    // The player is already playing, so the scaling mode changes at once rather than at the next
    // play.
    wrapper.setKeepRatioEnabled(true);
    EXPECT_EQ(factory.log.scaling, MovieScalingMode::ASPECT_FIT);
    wrapper.setVisible(false);
    wrapper.seekTo(3.0f);
    wrapper.setFullScreenEnabled(true);
    EXPECT_TRUE(wrapper.isFullScreenEnabled());

    // Cleared so that only the calls made by replacing the player are checked.
    factory.log.calls.clear();
    wrapper.setURL(0, "b.avi"); // the old player stops (unobserved, so no event) and leaves the view
    EXPECT_EQ(factory.log.calls, (std::vector<std::string>{"stop", "remove", "add"}));
    EXPECT_EQ(factory.log.scaling, MovieScalingMode::ASPECT_FIT);
    // The new FakePlayer starts with its fullscreen flag false.
    EXPECT_FALSE(wrapper.isFullScreenEnabled());
    // Only the first play is reported; hiding, seeking and the old player's stop add no events.
    EXPECT_EQ(owner.events, (std::vector<int>{0}));
}

TEST_F(VideoWrapperTest, NoPlayerMeansEveryOperationDoesNothing) {
    // createPlayer now returns null, so the wrapper is left with no player at all.
    factory.refuse = true;
    UIVideoViewWrapperIos wrapper(&owner);
    wrapper.setURL(0, "broken.avi");
    EXPECT_EQ(wrapper.getMoviePlayer(), nullptr);
    wrapper.play();
    wrapper.pause();
    wrapper.resume();
    wrapper.stop();
    wrapper.seekTo(1.0f);
    EXPECT_FALSE(wrapper.isFullScreenEnabled());
    EXPECT_TRUE(owner.events.empty());
}

// ---- web ----

class FakeWebView : public WebView {
public:
    // The delegate is kept so a test can drive the load callbacks the way the platform view would.
    void setDelegate(WebViewDelegate* d) override { delegate = d; }
    // Tracks addToView and removeFromView; adds counts additions, so a test can see whether the
    // wrapper added the view once or more.
    bool hasSuperview() const override { return inView; }
    void addToView() override {
        inView = true;
        ++adds;
    }
    void removeFromView() override { inView = false; }
    void setHidden(bool h) override { hidden = h; }
    Rect getFrame() const override { return frame; }
    void setFrame(const Rect& f) override {
        frame = f;
        ++frameSets;
    }
    // Each load overwrites loaded, so only the latest load, request or script is kept.
    void loadData(const std::string& data, const std::string&, const std::string&, const std::string& base) override {
        loaded = data;
        baseUrl = base;
    }
    void loadHTMLString(const std::string& html, const std::string& base) override {
        loaded = html;
        baseUrl = base;
    }
    void loadRequest(const std::string& url) override { loaded = url; }
    void evaluateJavaScript(const std::string& script) override { loaded = script; }
    std::string currentRequestUrl() const override { return "https://current/"; }
    void stopLoading() override {}
    void reload() override {}
    void goBack() override {}
    void goForward() override {}
    bool canGoBack() const override { return true; }
    bool canGoForward() const override { return true; }
    void setScalesPageToFit(bool) override {}

    WebViewDelegate* delegate = nullptr;
    bool inView = false;
    bool hidden = false;
    int adds = 0;
    int frameSets = 0;
    Rect frame;
    std::string loaded;
    std::string baseUrl;
};

class FakeWebFactory : public WebViewFactory {
public:
    // last stays null until a view is made, which tells a test whether the wrapper has created one
    // yet.
    std::unique_ptr<WebView> createWebView() override {
        auto view = std::make_unique<FakeWebView>();
        last = view.get();
        return view;
    }
    FakeWebView* last = nullptr;
};

class WebWrapperTest : public ::testing::Test {
protected:
    void SetUp() override { WebViewFactory::setInstance(&factory); }
    void TearDown() override { WebViewFactory::setInstance(nullptr); }
    FakeWebFactory factory;
};

TEST_F(WebWrapperTest, ItsOwnSchemeGoesToTheOwnerWholeAndIsNotLoaded) {
    auto wrapper = UIWebViewWrapper::webViewWrapper();
    std::vector<std::string> heard;
    wrapper->onJsCallback = [&](const std::string& url) { heard.push_back("js " + url); };
    // The scheme is set before setupWebView, which is where the factory's view and its delegate
    // are created.
    wrapper->setJavascriptInterfaceScheme("gamecall");
    wrapper->setupWebView();
    WebViewDelegate* delegate = factory.last->delegate;
    ASSERT_NE(delegate, nullptr);

    // A URL in the wrapper's own scheme goes whole to onJsCallback and the load is refused.
    EXPECT_FALSE(delegate->shouldStartLoad("gamecall://pay?x=1", "gamecall"));
    EXPECT_TRUE(delegate->shouldStartLoad("https://a/", "https")); // no question set: allowed
    wrapper->shouldStartLoading = [&](const std::string& url) {
        heard.push_back("ask " + url);
        return false;
    };
    // Once shouldStartLoading is set, it is asked for every other URL, and its false refuses the
    // load.
    EXPECT_FALSE(delegate->shouldStartLoad("https://b/", "https"));
    wrapper->didFinishLoading = [&](const std::string& url) { heard.push_back("done " + url); };
    wrapper->didFailLoading = [&](const std::string& url) { heard.push_back("failed " + url); };
    // The finished URL is taken from the view's currentRequestUrl.
    delegate->didFinishLoad();
    delegate->didFailLoad("");  // no failing URL named: nothing
    delegate->didFailLoad("https://c/");
    EXPECT_EQ(heard, (std::vector<std::string>{"js gamecall://pay?x=1", "ask https://b/", "done https://current/",
                                               "failed https://c/"}));

    // Without a JavaScript callback the own scheme is still refused.
    wrapper->onJsCallback = nullptr;
    EXPECT_FALSE(delegate->shouldStartLoad("gamecall://x", "gamecall"));
}

TEST_F(WebWrapperTest, FramesAreSetOnlyWhenTheyChangeAndLoadsNeedAView) {
    UIWebViewWrapper wrapper;
    wrapper.loadHTMLString("<p>hi</p>", ""); // no web view yet: nothing
    EXPECT_EQ(factory.last, nullptr);
    // Without a view, canGoBack answers false instead of asking the fake, which always answers
    // true.
    EXPECT_FALSE(wrapper.canGoBack());

    // The first frame creates the view, adds it and sets the frame; repeating the same frame sets
    // nothing, so both counts stay at 1.
    wrapper.setFrameWithX(1, 2, 3, 4);
    ASSERT_NE(factory.last, nullptr);
    wrapper.setFrameWithX(1, 2, 3, 4);
    EXPECT_EQ(factory.last->frameSets, 1);
    EXPECT_EQ(factory.last->adds, 1);
    wrapper.setVisible(false);
    EXPECT_TRUE(factory.last->hidden);
    wrapper.loadHTMLString("<p>hi</p>", "/var/a b");
    EXPECT_EQ(factory.last->loaded, "<p>hi</p>");
    // The base is passed through fixBaseUrl: the space becomes %20 and a trailing slash is added.
    EXPECT_EQ(factory.last->baseUrl, "/var/a%20b/");
    wrapper.loadFile("/tmp/page.html");
    EXPECT_EQ(factory.last->loaded, "file:///tmp/page.html");
    EXPECT_TRUE(wrapper.canGoBack());
}

// Bases not starting with "/", including the empty one, are put under the resource root; spaces
// become %20; a trailing slash is added unless one is already there.
TEST(WebViewBaseUrl, FixUpTable) {
    const std::string r = "/opt/game/resources";
    const struct {
        const char* base;
        std::string expected;
    } cases[] = {
        {"", r + "/"},
        {"web/page dir", r + "/web/page%20dir/"},
        {"/var/a b", "/var/a%20b/"},
        {"a b c", r + "/a%20b%20c/"},
        {"https://example.org", r + "/https://example.org/"}, // a network base is taken inside the package too
        {"/ends/", "/ends/"},
    };
    for (const auto& c : cases) {
        // The base is printed on failure, since several cases expect similar strings.
        EXPECT_EQ(UIWebViewWrapper::fixBaseUrl(c.base, r), c.expected) << c.base;
    }
}

} // namespace
} // namespace gale::ui
