// The web view on the real web engine, headless: pages from a loopback server drawn at the wrapper's
// frame, clicks inside the frame, the owner's scheme and navigation question, scripts, local bases
// and failures. The page runs in other processes, so each check steps frames until it holds (or a
// generous limit passes).
#include "platform/linux/FileUtilsApple.h"
#include "platform/views/LinuxWebView.h"
#include "scene/Director.h"
#include "scene/Scene.h"
#include "support/FakeGLView.h"
#include "support/SpriteScenes.h"

#include <GLES2/gl2.h>
#include "support/FrameDriver.h"
#include "support/GLTestContext.h"
#include "support/LoopbackHttpServer.h"
#include "support/TestSupport.h"
#include "ui/wrappers/UIWebViewWrapper.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <thread>
#include <vector>

// WebKit keeps a few small allocations of its own past the end of the process.
extern "C" const char* __lsan_default_suppressions() { return "leak:libWPEWebKit-1.1.so\n"; }

namespace gale {
namespace {

using test::Rgba;

// Four 60-unit squares in a 120 x 120 page: a green block, a link to the second page (red), a link by
// the owner's scheme (yellow), and the blue page behind.
const char* const kPage = R"html(<html><body style="margin:0;background:rgb(0,0,255)">
<div style="position:absolute;left:0;top:0;width:60px;height:60px;background:rgb(0,255,0)"></div>
<a href="/second" style="display:block;position:absolute;left:60px;top:0;width:60px;height:60px;background:rgb(255,0,0)"></a>
<a href="gamecall://hello?x=1" style="display:block;position:absolute;left:0;top:60px;width:60px;height:60px;background:rgb(255,255,0)"></a>
</body></html>)html";
const char* const kSecond = R"html(<html><body style="margin:0;background:rgb(255,255,255)"></body></html>)html";

// Where the pages' sandbox cannot start: the suite's run in a chroot of its own says so, and a fresh
// root (itself a chroot) shows it by the sandbox's program failing the way the pages would start it.
bool inChrootWithoutSandbox() {
    static const bool without =
        std::getenv("GALE_TEST_NO_SANDBOX") != nullptr ||
        std::system("timeout 10 /usr/bin/bwrap --unshare-pid --unshare-ipc --unshare-uts --die-with-parent "
                    "--ro-bind / / /bin/true >/dev/null 2>&1") != 0;
    return without;
}

// The web engine's page processes started by this one (through the sandbox or directly).
std::vector<pid_t> pageProcesses() {
    std::map<pid_t, pid_t> parents;
    std::map<pid_t, std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string pid = entry.path().filename().string();
        if (pid.find_first_not_of("0123456789") != std::string::npos) {
            continue;
        }
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        std::getline(stat, line);
        const std::size_t open = line.find('(');
        const std::size_t close = line.rfind(')');
        if (open == std::string::npos || close == std::string::npos || close + 4 >= line.size()) {
            continue;
        }
        // "pid (name) state ppid ..."
        names[std::stoi(pid)] = line.substr(open + 1, close - open - 1);
        parents[std::stoi(pid)] = std::atoi(line.c_str() + close + 4);
    }
    std::vector<pid_t> found;
    for (const auto& [pid, name] : names) {
        if (name.rfind("WPEWebProcess", 0) != 0) {
            continue;
        }
        for (pid_t up = parents[pid]; up > 1; up = parents.count(up) ? parents[up] : 0) {
            if (up == ::getpid()) {
                found.push_back(pid);
                break;
            }
        }
    }
    return found;
}

class LinuxWebViewTest : public test::GLTest {
protected:
    LinuxWebViewTest() : test::GLTest(200, 200) {}

    void SetUp() override {
        test::GLTest::SetUp();
        if (IsSkipped()) {
            return;
        }
        // Where the sandbox cannot start, the pages here run without it (one log line says so).
        LinuxWebView::setSandboxRequired(false);
        // A 200 x 200 view showing a 200 x 200 design: points, pixels and scene units agree.
        _director = test::startDirectorWithGLView(Size(200, 200));
        _view = new test::EndingGLView(200, 200);
        _view->setDesignResolutionSize(200, 200, ResolutionPolicy::EXACT_FIT);
        _director->setOpenGLView(_view);
        _view->release();
        _director->runWithScene(Scene::create());
        glClearColor(0, 0, 0, 1);
        ui::WebViewFactory::setInstance(&_factory);
        _server.add("/", "text/html", kPage);
        _server.add("/second", "text/html", kSecond);
        ASSERT_TRUE(_server.start());
        _wrapper.didFinishLoading = [this](const std::string& url) { _finished.push_back(url); };
        _wrapper.didFailLoading = [this](const std::string& url) { _failed.push_back(url); };
        _wrapper.onJsCallback = [this](const std::string& url) { _calls.push_back(url); };
        _wrapper.setJavascriptInterfaceScheme("gamecall");
        _wrapper.setFrameWithX(20, 20, 120, 120);
        auto* page = dynamic_cast<LinuxWebView*>(_wrapper.getWebView());
        ASSERT_NE(page, nullptr);
    }
    void TearDown() override {
        if (!IsSkipped()) {
            _wrapper.~UIWebViewWrapper();
            new (&_wrapper) ui::UIWebViewWrapper();
            ui::WebViewFactory::setInstance(nullptr);
            test::purgeDirector();
        }
        test::GLTest::TearDown();
    }

    // Steps frames until `done` holds; false after 30 s.
    bool stepUntil(const std::function<bool()>& done) {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < limit) {
            _driver.step();
            if (done()) {
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }
    void stepFor(int milliseconds) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
        while (std::chrono::steady_clock::now() < end) {
            _driver.step();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    static bool near(const Rgba& p, int r, int g, int b) {
        return std::abs(p.r - r) <= 24 && std::abs(p.g - g) <= 24 && std::abs(p.b - b) <= 24;
    }
    // A point of the page (its pixels from its top-left corner) on the window, which the frame puts at (20, 20).
    bool pageShows(int x, int y, int r, int g, int b) { return near(pixel(20 + x, 20 + y), r, g, b); }
    void click(float x, float y) {
        std::intptr_t id = 0;
        float xs[] = {20 + x};
        float ys[] = {20 + y};
        _view->handleTouchesBegin(1, &id, xs, ys);
        _driver.step();
        _view->handleTouchesEnd(1, &id, xs, ys);
    }
    bool loadFirstPage() {
        _wrapper.loadUrl(_server.url("/"));
        return stepUntil([this] { return !_finished.empty() && pageShows(30, 30, 0, 255, 0); });
    }

    LinuxWebViewFactory _factory;
    test::FrameDriver _driver{1.0f / 60.0f};
    Director* _director = nullptr;
    test::EndingGLView* _view = nullptr;
    test::LoopbackHttpServer _server;
    ui::UIWebViewWrapper _wrapper;
    std::vector<std::string> _finished;
    std::vector<std::string> _failed;
    std::vector<std::string> _calls;
};

TEST_F(LinuxWebViewTest, APageIsDrawnAtTheFrameAndItsLinkNavigatesWhenClicked) {
    ASSERT_TRUE(loadFirstPage());
    EXPECT_EQ(_finished.front(), _server.url("/"));
    EXPECT_TRUE(pageShows(90, 30, 255, 0, 0));
    EXPECT_TRUE(pageShows(90, 90, 0, 0, 255));
    EXPECT_TRUE(near(pixel(10, 10), 0, 0, 0)) << "nothing outside the frame";
    EXPECT_TRUE(near(pixel(150, 150), 0, 0, 0));

    click(90, 30);
    ASSERT_TRUE(stepUntil([this] { return _finished.size() == 2 && pageShows(30, 30, 255, 255, 255); }));
    EXPECT_EQ(_finished.back(), _server.url("/second"));
    EXPECT_TRUE(_wrapper.canGoBack());

    _wrapper.setVisible(false);
    _driver.step();
    EXPECT_TRUE(near(pixel(50, 50), 0, 0, 0));
}

TEST_F(LinuxWebViewTest, TheOwnersSchemeAndTheNavigationQuestionStopNavigations) {
    std::vector<std::string> asked;
    bool allow = false;
    _wrapper.shouldStartLoading = [&](const std::string& url) {
        asked.push_back(url);
        return allow || url.find("/second") == std::string::npos;
    };
    ASSERT_TRUE(loadFirstPage());

    click(30, 90);
    ASSERT_TRUE(stepUntil([this] { return !_calls.empty(); }));
    EXPECT_EQ(_calls, std::vector<std::string>{"gamecall://hello?x=1"});

    click(90, 30);
    ASSERT_TRUE(stepUntil([&] { return asked.back() == _server.url("/second"); }));
    stepFor(500);
    EXPECT_EQ(_finished.size(), 1u);
    EXPECT_EQ(_wrapper.getWebView()->currentRequestUrl(), _server.url("/"));
    EXPECT_TRUE(_failed.empty());

    allow = true;
    click(90, 30);
    EXPECT_TRUE(stepUntil([this] { return _finished.size() == 2; }));
}

TEST_F(LinuxWebViewTest, AScriptChangesThePageOnALaterFrame) {
    ASSERT_TRUE(loadFirstPage());
    _wrapper.evaluateJS("document.body.style.background = 'rgb(255,0,255)'");
    EXPECT_TRUE(stepUntil([this] { return pageShows(90, 90, 255, 0, 255); }));
}

TEST_F(LinuxWebViewTest, ARelativeImageOfAnHtmlStringResolvesInTheResourceFolder) {
    test::TempDir resources;
    std::filesystem::create_directories(resources.path() / "img dir");
    std::ofstream(resources.file("img dir/dot.svg"))
        << R"html(<svg xmlns="http://www.w3.org/2000/svg" width="120" height="120"><rect width="120" height="120" fill="rgb(0,255,255)"/></svg>)html";
    FileUtilsApple::setResourceRoot(resources.path().string());
    FileUtils::setInstance(new FileUtilsApple());
    _wrapper.loadHTMLString(R"html(<body style="margin:0;background:rgb(0,0,0)"><img src="dot.svg"></body>)html",
                            "img dir");
    EXPECT_TRUE(stepUntil([this] { return pageShows(60, 60, 0, 255, 255); }));
    FileUtilsApple::setResourceRoot("");
    FileUtils::destroyInstance();
}

TEST_F(LinuxWebViewTest, ARefusedPortFailsWithItsUrl) {
    const std::string url = "http://127.0.0.1:" + std::to_string(test::LoopbackHttpServer::refusedPort()) + "/";
    _wrapper.loadUrl(url);
    ASSERT_TRUE(stepUntil([this] { return !_failed.empty(); }));
    EXPECT_EQ(_failed, std::vector<std::string>{url});
    EXPECT_TRUE(_finished.empty());
}

TEST_F(LinuxWebViewTest, APageWhoseProcessEndsFailsOnceWhileFramesGoOn) {
    ASSERT_TRUE(loadFirstPage());
    const std::vector<pid_t> processes = pageProcesses();
    ASSERT_FALSE(processes.empty());
    for (const pid_t pid : processes) {
        ::kill(pid, SIGKILL);
    }
    const auto start = std::chrono::steady_clock::now();
    const unsigned frames = _director->getTotalFrames();
    ASSERT_TRUE(stepUntil([&] { return !_failed.empty(); }));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    EXPECT_GT(_director->getTotalFrames(), frames);
    stepFor(300);
    EXPECT_EQ(_failed, std::vector<std::string>{_server.url("/")});
}

// The product's view (the sandbox required) where the sandbox cannot start: no page process comes,
// and each load fails at once with its URL while the frames go on.
TEST_F(LinuxWebViewTest, WithoutItsSandboxALoadFailsWithinSecondsWhileFramesGoOn) {
    if (!inChrootWithoutSandbox()) {
        GTEST_SKIP() << "runs where the pages' sandbox cannot start (as in a chroot; the WebViewWithoutSandbox check)";
    }
    LinuxWebView::setSandboxRequired(true);
    const auto start = std::chrono::steady_clock::now();
    _wrapper.loadUrl(_server.url("/"));
    ASSERT_TRUE(stepUntil([&] { return !_failed.empty(); }));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    const unsigned frames = _director->getTotalFrames();
    stepFor(300);
    EXPECT_GT(_director->getTotalFrames(), frames + 5) << "the frames go on";
    EXPECT_EQ(_failed, std::vector<std::string>{_server.url("/")});
    EXPECT_TRUE(_finished.empty());
    EXPECT_TRUE(pageProcesses().empty());

    _wrapper.loadUrl(_server.url("/second"));
    EXPECT_EQ(_failed.back(), _server.url("/second")) << "every later load fails too";
}

} // namespace
} // namespace gale
