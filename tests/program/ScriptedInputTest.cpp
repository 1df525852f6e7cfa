// Script lines: a tap, a drag and a wheel turn read with their numbers, and a line that does not read
// (a missing or extra number, a word, an infinity or a hex float for a number, no turns, no notches)
// fails the script naming it; so does a shot whose picture was not written, a line the run ended
// before, and a drag it ended before releasing. A headless run refuses a script by its first line
// that needs a window.
#include "app/linux/ScriptedInput.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

TEST(ScriptedInputTest, DragAndWheelLinesReadTheirNumbers) {
    struct Case {
        const char* line;
        const char* verb;
        std::vector<float> numbers;
    };
    const Case cases[] = {
        {"5 drag 400 300 400 900", "drag", {400, 300, 400, 900}},
        {"5 drag 400.5 -20 400 1e3 12", "drag", {400.5f, -20, 400, 1000, 12}},
        {"5 wheel -3", "wheel", {-3}},
        {"5 wheel 0.5", "wheel", {0.5f}},
        {"5 tap 497 228", "tap", {497, 228}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        std::vector<ScriptedInput::Action> actions;
        std::string error;
        ASSERT_TRUE(ScriptedInput::parse(c.line, actions, error)) << error;
        ASSERT_EQ(actions.size(), 1u);
        EXPECT_EQ(actions[0].frame, 5);
        EXPECT_EQ(actions[0].verb, c.verb);
        EXPECT_EQ(actions[0].numbers, c.numbers);
        EXPECT_TRUE(ScriptedInput::needsWindow(actions[0]));
    }
}

TEST(ScriptedInputTest, ABadTapDragOrWheelLineFailsTheScriptNamingIt) {
    for (const char* line : {
             "5 drag 400 300 400",         // no end point
             "5 drag 400 300 400 900 2 3", // a word too many
             "5 drag 400 300 up 900",
             "5 drag 400 300 400 900 0",   // no turns
             "5 drag 400 300 400 900 2.5", // part of a turn
             "5 drag 400 300 400 900 1801",
             "5 drag 400 300 400 nan",
             "5 wheel",
             "5 wheel 0",
             "5 wheel 2 3",
             "5 wheel down",
             "5 tap nan nan",
             "5 tap inf -inf",
             "5 tap 400 infinity",
             "5 tap 0x1p3 0",
             "5 tap 400",
             "5 tap 400 300 2",
             "5 tap 400px 300",
         }) {
        SCOPED_TRACE(line);
        std::vector<ScriptedInput::Action> actions;
        std::string error;
        EXPECT_FALSE(ScriptedInput::parse(std::string("0 state\n") + line + "\n", actions, error));
        EXPECT_EQ(error, std::string("line 2: ") + line);
    }
}

// Only shots, state lines and awaits run headless: the first line of any other verb is named.
TEST(ScriptedInputTest, AHeadlessRunRefusesAScriptByItsFirstLineThatNeedsAWindow) {
    struct Case {
        const char* script;
        const char* refusal;
    };
    const Case cases[] = {
        {"0 state\n0 await title\n# tap later\n5 shot title\n", ""},
        {"", ""},
        {"0 state\n\n5 tap 400 300\n6 key left down\n", "line 3: \"tap\" needs a window; this run is headless"},
        {"0 key space down\n", "line 1: \"key\" needs a window; this run is headless"},
        {"0 await title\n0 drag 1 2 3 4\n", "line 2: \"drag\" needs a window; this run is headless"},
        {"0 shot a\n1 wheel -2\n", "line 2: \"wheel\" needs a window; this run is headless"},
        {"0 minimise\n", "line 1: \"minimise\" needs a window; this run is headless"},
        {"0 restore\n", "line 1: \"restore\" needs a window; this run is headless"},
        {"0 focus\n", "line 1: \"focus\" needs a window; this run is headless"},
        {"0 state\n9 close\n", "line 2: \"close\" needs a window; this run is headless"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        std::vector<ScriptedInput::Action> actions;
        std::string error;
        ASSERT_TRUE(ScriptedInput::parse(c.script, actions, error)) << error;
        EXPECT_EQ(ScriptedInput::headlessRefusal(actions), c.refusal);
    }
}

// The line is named on one line of the message, whatever control characters it holds.
TEST(ScriptedInputTest, ABadLineIsNamedOnOneLine) {
    std::vector<ScriptedInput::Action> actions;
    std::string error;
    EXPECT_FALSE(ScriptedInput::parse("5 tap 400 300\rFORGED-LINE\x1b[2J\n", actions, error));
    EXPECT_EQ(error, "line 1: 5 tap 400 300\\rFORGED-LINE\\x1b[2J");
}

// A shot the view could not write, and one no frame was drawn after before the run ended, fail the
// script naming their lines; written shots do not. The view may call back after the script has gone.
TEST(ScriptedInputTest, AShotNotWrittenFailsTheScriptNamingItsLine) {
    std::vector<ScriptedInput::Action> actions;
    std::string error;
    ASSERT_TRUE(ScriptedInput::parse("# shots\n0 shot title\n0 shot full-disk\n\n1 shot minimised\n1 shot late\n",
                                     actions, error))
        << error;
    std::vector<std::pair<std::string, ScriptedInput::ShotDone>> asked;
    auto script = std::make_unique<ScriptedInput>(
        std::move(actions), nullptr, "out",
        [&asked](const std::string& path, ScriptedInput::ShotDone done) { asked.emplace_back(path, std::move(done)); });
    script->update();
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0].first, "out/title.png");
    asked[0].second(true);
    asked[1].second(false);
    script->update();
    ASSERT_EQ(asked.size(), 4u);
    asked[3].second(true);
    EXPECT_EQ(script->failure(), "shot full-disk (line 3): its picture could not be written; "
                                 "shot minimised (line 5): no frame was drawn after it");

    script.reset();
    asked[2].second(true); // a frame after the script has gone touches nothing of it
}

// A line whose turn comes after the run's last turn is never done: the first such line fails the
// script naming it, after the shots that failed; so does a drag whose release comes after the last
// turn (at its turn + TURNS - 1), the mouse left down. (An await looked at, whose screen needs a game,
// is checked by the program's runs.)
TEST(ScriptedInputTest, ALineTheRunNeverReachedFailsTheScriptNamingItsLine) {
    struct Case {
        const char* name;
        const char* script;
        int turns; // turns of the run
        const char* failure;
    };
    const Case cases[] = {
        {"shot", "3 shot early\n20 shot never\n", 10, "shot never (line 2): the run ended before its turn"},
        {"await", "3 shot early\n# later\n10 await run\n25 shot after\n", 10,
         "await run (line 3): the run ended before its turn"},
        {"key", "3 shot early\n10 key left down\n", 10, "key left down (line 2): the run ended before its turn"},
        {"the last turn's line is done", "3 shot early\n9 shot last\n", 10, ""},
        {"no turn at all", "0 shot first\n", 0, "shot first (line 1): the run ended before its turn"},
        {"after a shot no frame came after", "3 shot early\n9 shot late\n20 shot never\n", 10,
         "shot late (line 2): no frame was drawn after it; shot never (line 3): the run ended before its turn"},
        {"a drag released on the last turn", "0 shot first\n2 drag 400 300 400 900 8\n", 10, ""},
        {"a drag of one turn on the last turn", "9 drag 400 300 400 900\n", 10, ""},
        {"a drag released after the last turn", "0 shot first\n3 drag 400 300 400 900 8\n", 10,
         "drag (line 2): the run ended before its release"},
        {"a drag ended by the next drag", "3 drag 400 300 400 900 100\n5 drag 1 2 3 4\n", 10, ""},
        {"a drag held, and a line after it", "3 drag 400 300 400 900 100\n20 shot never\n", 10,
         "drag (line 1): the run ended before its release; shot never (line 2): the run ended before its turn"},
        {"after a shot no frame came after, a drag held", "3 shot late\n5 drag 400 300 400 900 6\n", 10,
         "shot late (line 1): no frame was drawn after it; drag (line 2): the run ended before its release"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<ScriptedInput::Action> actions;
        std::string error;
        ASSERT_TRUE(ScriptedInput::parse(c.script, actions, error)) << error;
        // Every shot is written at once but `late`, which no frame comes after.
        ScriptedInput script(std::move(actions), nullptr, "out",
                             [](const std::string& path, const ScriptedInput::ShotDone& done) {
                                 if (path != "out/late.png") {
                                     done(true);
                                 }
                             });
        for (int turn = 0; turn < c.turns; ++turn) {
            script.update();
        }
        EXPECT_EQ(script.failure(), c.failure);
    }
}

} // namespace
