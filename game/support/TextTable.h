// TextTable - every visible or shared text of the game by a small id, in English or Chinese (the
// program's leaderboard view's words among them), and the reminder lines of the local notifications. In Chinese an id without a Chinese text gives the
// English one; an unknown id gives "". The language is asked on every call, never cached. Main
// thread only; depends on the standard library.
#pragma once

#include <functional>
#include <map>
#include <random>
#include <string>

/// The words of the program's leaderboard view, which the program hands to it: ids clear of the
/// game's own (0-25 and 28-33).
enum LeaderboardText : int {
    kLeaderboardTitleText = 100,
    kWeeklyBoardText = 101, // the weekly board's name
    kTodaysScoresText = 102,
    kPlayerHeadingText = 103,
    kScoreHeadingText = 104,
    kCloseText = 105,
    kNoScoresText = 106,
    kNoScoresHintText = 107,
};

class TextTable {
public:
    /// `isChinese` answers whether the device's language is Chinese; `engine` is the shared engine the
    /// reminder lines are drawn from (borrowed, it must outlive the table).
    TextTable(std::function<bool()> isChinese, std::mt19937& engine);

    /// The installed table, or null.
    static TextTable* getInstance();

    /// The text of id; valid as long as the table. An unknown id gives "" (and is remembered as such).
    const std::string& getText(int id);
    /// One of the current language's reminder lines, drawn uniformly.
    const char* randomNotificationText();

private:
    std::function<bool()> _isChinese;
    std::mt19937& _engine;
    std::map<int, std::string> _english;
    std::map<int, std::string> _chinese;
};
