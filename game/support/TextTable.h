// TextTable - every visible or shared text of the game by a small id, in English or Chinese, and the
// reminder lines of the local notifications. In Chinese an id without a Chinese text gives the
// English one; an unknown id gives "". The language is asked on every call, never cached. Main
// thread only; depends on the standard library.
#pragma once

#include <functional>
#include <map>
#include <random>
#include <string>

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
