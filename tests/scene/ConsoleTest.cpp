// The director's console: its handlers answer through one end of a socket pair and the test reads the
// other; work queued for the main thread runs when the test steps the scheduler.
#include "scene/Console.h"

#include "core/FileUtils.h"
#include "core/Log.h"
#include "core/Scheduler.h"
#include "core/Services.h"
#include "renderer/GLProgramCache.h"
#include "renderer/GLProgramState.h"
#include "scene/Director.h"
#include "scene/Scene.h"
#include "support/FakeGLView.h"
#include "support/GLTestContext.h"
#include "support/SpriteScenes.h"
#include "support/TestSupport.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace gale {
namespace {

// A GL view that writes down the touches it is handed.
class TouchRecordingView : public test::EndingGLView {
public:
    // The window size matches the 480 x 320 design resolution that SetUp sets, which is what the
    // resolution command reports.
    TouchRecordingView() : EndingGLView(480, 320) {}
    void handleTouchesBegin(int num, const intptr_t ids[], const float xs[], const float ys[]) override {
        note("begin", num, ids, xs, ys);
    }
    void handleTouchesMove(int num, const intptr_t ids[], const float xs[], const float ys[]) override {
        note("move", num, ids, xs, ys);
    }
    void handleTouchesEnd(int num, const intptr_t ids[], const float xs[], const float ys[]) override {
        note("end", num, ids, xs, ys);
    }
    struct Touch {
        std::string phase;
        intptr_t id;
        float x, y;
    };
    std::vector<Touch> touches;

private:
    // Each handler call must carry exactly one touch. If it does not, ASSERT_EQ returns from this
    // void helper before anything is recorded.
    void note(const char* phase, int num, const intptr_t ids[], const float xs[], const float ys[]) {
        ASSERT_EQ(num, 1);
        touches.push_back({phase, ids[0], xs[0], ys[0]});
    }
};

// A node of no particular kind (the node base class makes none itself).
class PlainNode : public Node {
public:
    // The tag is what the scenegraph dump prints, so the test can find these nodes as tags 7 and
    // 8.
    static PlainNode* create(int tag) {
        auto* node = new PlainNode();
        node->init();
        node->setTag(tag);
        node->autorelease();
        return node;
    }
};

class ConsoleTest : public test::GLTest {
protected:
    // The order matters: the socket pair and the writable folder come first, then the GL cache and
    // GPU info, then the director with its view and a 2D projection. One mainLoop makes the scene
    // with node 7 (parent of 8) the running scene before the console is fetched. If the GL base
    // skips the test, nothing is made, and TearDown checks the same flag.
    void SetUp() override {
        GLTest::SetUp();
        if (IsSkipped()) {
            return;
        }
        // fds[0] is handed to handlers as their client socket. The test reads answers from fds[1]
        // and writes uploads into it.
        ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
        FileUtils::getInstance()->setWritablePath(folder.path().string() + "/");
        GL::invalidateStateCache();
        Configuration::getInstance()->gatherGPUInfo();
        director = test::makeDirector();
        view = new TouchRecordingView();
        view->setDesignResolutionSize(480, 320, ResolutionPolicy::SHOW_ALL);
        director->setOpenGLView(view);
        director->setProjection(Director::Projection::_2D);
        Scene* scene = Scene::create();
        Node* node = PlainNode::create(7);
        node->addChild(PlainNode::create(8));
        scene->addChild(node);
        director->runWithScene(scene);
        director->mainLoop();
        console = director->getConsole();
        ASSERT_NE(console, nullptr);
    }
    // The view came from new, so the test holds a reference it must release. Both socket ends are
    // closed before the director is purged.
    void TearDown() override {
        if (!IsSkipped()) {
            ::close(fds[0]);
            ::close(fds[1]);
            view->release();
            test::purgeDirector();
        }
        GLTest::TearDown();
    }

    // Runs the command on one end, runs what it queued for the main thread, and reads the other end.
    std::string run(const std::string& name, const std::string& args) {
        // at() throws for an unknown command name, which fails the test rather than silently doing
        // nothing.
        console->getCommands().at(name).callback(fds[0], args);
        // An update with zero time runs whatever the handler queued for the main thread, so its
        // effects are visible when run returns.
        director->getScheduler()->update(0.0f);
        return received();
    }
    std::string received() {
        std::string text;
        char buffer[4096];
        ssize_t got = 0;
        // MSG_DONTWAIT makes recv return -1 once the socket is empty instead of blocking, which
        // ends the loop. With nothing sent, the result is an empty string.
        while ((got = ::recv(fds[1], buffer, sizeof(buffer), MSG_DONTWAIT)) > 0) {
            text.append(buffer, static_cast<std::size_t>(got));
        }
        return text;
    }

    test::TempDir folder;
    int fds[2] = {-1, -1};
    Director* director = nullptr;
    TouchRecordingView* view = nullptr;
    Console* console = nullptr;
};

TEST_F(ConsoleTest, HandlersAnswerThroughTheSocket) {
    const std::string help = run("help", "");
    // The header "\nAvailable commands:\n" is 21 characters. The 22nd byte is the string's
    // terminating NUL, which the handler also sends.
    EXPECT_EQ(help.substr(0, 22), std::string("\nAvailable commands:\n\0", 22));
    // Offset 22 means the first command line follows directly after the header and its NUL.
    EXPECT_EQ(help.find("\tallocator\t\t"), 22u) << "allocator comes first";
    EXPECT_NE(help.find("\tconfig\t\t\tPrint the Configuration object\n"), std::string::npos);
    EXPECT_NE(help.find("\tresolution\t\tChange or print the window resolution."), std::string::npos);
    EXPECT_TRUE(help.ends_with("\tversion\t\t\tprint version string \n"));

    struct Case {
        const char* command;
        const char* args;
        std::string answer;
    };
    // Each answer is the full text the handler sent. "director unknown" sends nothing at all, and
    // the bare texture listing ends with the "> " prompt.
    const Case cases[] = {
        {"version", "", "gale 1.0\n"},
        {"projection", "", "Current projection: 2d\n"},
        {"projection", "4d", "Unsupported argument: '4d'. Supported arguments: '2d' or '3d'\n"},
        {"resolution", "",
         "Window Size:\n\t480 x 320 (points)\n\t480 x 320 (pixels)\n\t480 x 320 (design resolution)\n"
         "Resolution Policy: 2\nVisible Rect:\n\torigin: 0 x 0\n\tsize: 480 x 320\n"},
        {"texture", "", "TextureCache dumpDebugInfo: 0 textures, for 0 KB (0.00 MB)\n> "},
        {"texture", "all", "Unsupported argument: 'all'. Supported arguments: 'flush' or nothing"},
        {"touch", "tap 10", "touch: invalid arguments.\n"},
        {"touch", "tap 10 x", "touch: invalid arguments.\n"},
        {"debugmsg", "", "Debug message is: off\n"},
        {"director", "unknown", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.command) + " " + c.args);
        EXPECT_EQ(run(c.command, c.args), c.answer);
    }

    // The running scene depth first: the scene, its default camera and the node with its child.
    const std::string graph = run("scenegraph", "");
    // Four nodes in all: the scene, its default camera, node 7 and its child 8. Dashes mark depth,
    // and the scene's line spells "tag" in lower case while the others use "Tag".
    EXPECT_TRUE(graph.starts_with("\n <Scene | tag = -1>\n")) << graph;
    EXPECT_NE(graph.find("\n- <Node | Tag = 7"), std::string::npos) << graph;
    EXPECT_NE(graph.find("\n-- <Node | Tag = 8"), std::string::npos) << graph;
    EXPECT_TRUE(graph.ends_with("Total Nodes: 4\n> ")) << graph;

    // Changes go through the main thread.
    run("projection", "3d");
    EXPECT_EQ(director->getProjection(), Director::Projection::_3D);
    // The third argument 0 selects the policy that the next assertion checks, EXACT_FIT.
    run("resolution", "240 160 0");
    EXPECT_EQ(view->getDesignResolutionSize(), Size(240, 160));
    EXPECT_EQ(view->getResolutionPolicy(), ResolutionPolicy::EXACT_FIT);
}

// The director, statistics and projection commands drive the director that made the console, on the
// main thread: nothing has changed until the scheduler runs.
TEST_F(ConsoleTest, CommandsDriveTheDirectorThatMadeTheConsole) {
    // Stop and start are only observable through DisplayLinkDirector::isInvalid, so the director
    // made by makeDirector must be of that kind.
    auto* displayLink = dynamic_cast<DisplayLinkDirector*>(director);
    ASSERT_NE(displayLink, nullptr);
    struct Case {
        const char* command;
        const char* args;
        std::function<bool()> changed;
    };
    // The cases run in order and each depends on the one before: resume follows pause, start
    // follows stop, and "3d" changes the 2D projection set in SetUp.
    const Case cases[] = {
        {"director", "pause", [&] { return director->isPaused(); }},
        {"director", "resume", [&] { return !director->isPaused(); }},
        {"director", "stop", [&] { return displayLink->isInvalid(); }},
        {"director", "start", [&] { return !displayLink->isInvalid(); }},
        {"fps", "on", [&] { return director->isDisplayStats(); }},
        {"fps", "off", [&] { return !director->isDisplayStats(); }},
        {"projection", "3d", [&] { return director->getProjection() == Director::Projection::_3D; }},
        {"projection", "2d", [&] { return director->getProjection() == Director::Projection::_2D; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.command) + " " + c.args);
        console->getCommands().at(c.command).callback(fds[0], c.args);
        // The handler only queues its change, so the old state must still hold until the scheduler
        // runs.
        EXPECT_FALSE(c.changed()) << "before the main thread ran it";
        director->getScheduler()->update(0.0f);
        EXPECT_TRUE(c.changed());
    }
    // With no argument, fps prints the current state instead of changing it.
    director->setDisplayStats(true);
    EXPECT_EQ(run("fps", ""), "FPS is: on\n");
}

TEST_F(ConsoleTest, TouchesArriveOnTheMainThread) {
    // A tap delivers a begin and an end with the same touch id, both through the main-thread queue
    // that run steps.
    run("touch", "tap 10 20");
    ASSERT_EQ(view->touches.size(), 2u);
    EXPECT_EQ(view->touches[0].phase, "begin");
    EXPECT_EQ(view->touches[1].phase, "end");
    EXPECT_EQ(view->touches[0].id, view->touches[1].id);
    EXPECT_FLOAT_EQ(view->touches[1].x, 10.0f);
    EXPECT_FLOAT_EQ(view->touches[1].y, 20.0f);

    view->touches.clear();
    run("touch", "swipe 0 0 4 2");
    // Swiping from (0, 0) to (4, 2) gives one touch per unit of x: a begin, three moves at x = 1,
    // 2 and 3, and an end exactly at (4, 2). The y values are compared with a tolerance.
    const float expected[][2] = {{0, 0}, {1, 0.5f}, {2, 0.5f + 2.0f / 3}, {3, 0.5f + 2.0f / 3 + 1}, {4, 2}};
    const char* phases[] = {"begin", "move", "move", "move", "end"};
    ASSERT_EQ(view->touches.size(), 5u);
    for (std::size_t i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(view->touches[i].phase, phases[i]);
        EXPECT_FLOAT_EQ(view->touches[i].x, expected[i][0]);
        EXPECT_NEAR(view->touches[i].y, expected[i][1], 1e-5f);
    }
}

// Huge swipes end after a bounded number of moves at the far point; non-finite ones are refused.
TEST_F(ConsoleTest, SwipesAreBoundedAndNeedFiniteNumbers) {
    struct Case {
        const char* args;
        std::size_t touches; // begin, moves, end
        float endX;
        float endY;
    };
    // Each case yields 4098 touches: a begin, 4096 moves and an end at the far point. As a float,
    // 16777217.0f rounds to 16777216, and endX is compared against that rounded value.
    const Case cases[] = {
        {"swipe 0 0 16777217 5", 4098, 16777217.0f, 5.0f},
        {"swipe 0 -3e38 0 3e38", 4098, 0.0f, 3e38f},
        {"swipe 0 0 0 4097", 4098, 0.0f, 4097.0f}, // the longest that still moves a pixel a time
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        view->touches.clear();
        EXPECT_EQ(run("touch", c.args), "");
        ASSERT_EQ(view->touches.size(), c.touches);
        EXPECT_EQ(view->touches.back().phase, "end");
        EXPECT_EQ(view->touches.back().x, c.endX);
        EXPECT_EQ(view->touches.back().y, c.endY);
    }
    view->touches.clear();
    // Infinity, NaN and 1e39 (beyond the float range) are refused for both tap and swipe, and no
    // touch reaches the view.
    for (const char* args : {"swipe 0 0 inf 5", "swipe nan 0 1 1", "swipe 0 0 1e39 1", "tap -inf 2", "tap 1 nan"}) {
        SCOPED_TRACE(args);
        EXPECT_EQ(run("touch", args), "touch: invalid arguments.\n");
    }
    EXPECT_TRUE(view->touches.empty());
}

// The name runs to the first blank; the data follows as base64 up to a line feed.
TEST_F(ConsoleTest, UploadWritesOnlyNamedFilesInsideTheWritableFolder) {
    struct Case {
        const char* sent;
        std::string answer;
    };
    // The answer is 27 visible characters plus the terminating NUL, hence the explicit length of
    // 28.
    const std::string invalid("upload: invalid file name!\n\0", 28);
    // Refused names: "." and "..", and any name containing a forward slash or a backslash. Each
    // carries the same small base64 payload.
    const Case refused[] = {{". aGk=\n", invalid}, {".. aGk=\n", invalid}, {"a/b aGk=\n", invalid},
                            {"..\\x aGk=\n", invalid}};
    for (const Case& c : refused) {
        SCOPED_TRACE(c.sent);
        // The test writes into fds[1] so the handler reads the name and data from fds[0].
        ASSERT_GT(::send(fds[1], c.sent, std::strlen(c.sent), 0), 0);
        EXPECT_EQ(run("upload", ""), c.answer);
        // Discards anything else the handler wrote after its answer.
        received();
        // Whatever the refused command left unread is not the next command's business.
        char drain[64];
        while (::recv(fds[0], drain, sizeof(drain), MSG_DONTWAIT) > 0) {
        }
    }
    // Nothing was written into the folder, and its parent still exists, so no refused name reached
    // outside the folder.
    EXPECT_TRUE(std::filesystem::is_empty(folder.path()));
    EXPECT_TRUE(std::filesystem::exists(folder.path().parent_path()));

    const char* upload = "note.txt aGVsbG8gd29ybGQ=\n";
    ASSERT_GT(::send(fds[1], upload, std::strlen(upload), 0), 0);
    // A successful upload answers nothing. The file holds the decoded payload under the name given
    // before the blank.
    EXPECT_EQ(run("upload", ""), "");
    EXPECT_EQ(test::readFile(folder.file("note.txt")), "hello world");
}

TEST_F(ConsoleTest, LogLinesAreKeptOnlyWhileForwardingIsOn) {
    // Only lines logged while forwarding is on are kept: printf-style formatting is applied and
    // each line gets a trailing line feed. Lines logged before "on" and after "off" are dropped.
    log("before");
    EXPECT_TRUE(console->getDebugStrings().empty());
    run("debugmsg", "on");
    log("kept %d", 1);
    run("debugmsg", "off");
    log("after");
    EXPECT_EQ(console->getDebugStrings(), std::vector<std::string>{"kept 1\n"});
}

// A line logged after the purge reaches no console and brings no director back.
TEST(ConsoleLogTest, LoggingAfterThePurgeCreatesNoDirector) {
    // This test has no fixture. end followed by mainLoop purges the director, and the pool clear
    // frees it, so the service lookup is null before log is called.
    Director* director = test::makeDirector();
    director->end();
    director->mainLoop();
    AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();
    ASSERT_EQ(Service<Director>::get(), nullptr);
    log("after the purge");
    EXPECT_EQ(Service<Director>::get(), nullptr);
    // Destroys the Configuration singleton, which this test does not clean up otherwise.
    Configuration::destroyInstance();
}

} // namespace
} // namespace gale
