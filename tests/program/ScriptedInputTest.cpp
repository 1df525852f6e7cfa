// Script lines: a tap, a drag and a wheel turn read with their numbers, and a line that does not read
// (a missing or extra number, a word, an infinity or a hex float for a number, no turns, no notches)
// fails the script naming it; so does a shot whose picture was not written, and a line the run ended
// before.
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
// script naming it, after the shots that failed. (An await looked at, whose screen needs a game, is
// checked by the program's runs.)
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
