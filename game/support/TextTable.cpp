/*
 * Holds the game's texts as rows of an id, an English text and an optional Chinese text, copied at
 * construction into two maps keyed by id. getText asks the language callback on every call and
 * falls back from the Chinese map to the English one. randomNotificationText draws a reminder line
 * from the current language's list with the borrowed engine. Ids need not be contiguous: 26 and 27
 * are absent, and the leaderboard words sit at 100-107.
 */
#include "support/TextTable.h"

#include "core/Services.h"

#include <array>

namespace {

struct TextRow {
    int id;
    const char* english;
    const char* chinese; // null: English only
};

// The texts exactly as shown, spaces included.
constexpr TextRow kTexts[] = {
    {0, "MUSIC", "音乐"},
    {1, "SOUND", "音效"},
    {2, "SHARE", "分享"},
    {3, "RATE US", "评分"},
    {4, "ABOUT US", "关于我们"},
    {5, "CONTACT US", "联系我们"},
    {6, "CONTINUE", "继续"},
    {7, "EXIT", "退出"},
    {8, "feedback@tarrowind.example", nullptr},
    {9, "Tarrowind", "岚汐"},
    {10, "Tarrowind", "岚汐"},
    {11, "#Tarrowind# Left Left Right, Right Right Left, tap the screen to keep quorim!",
     "#岚汐# 左右左右,移动您的手指, 保持岚汐！来吧，看看你能走多远！"},
    {12, "#Tarrowind# %dM!! I'm the King on Tarrowind! Can you beat that performance?",
     "#岚汐#  %dM!我的小脑竟如此发达!还有谁能超越我!"},
    {13, "I've got \"%s\" in #Tarrowind#. Can you win that?", "#岚汐#  我抽中了%s, 快来试试你的手气！"},
    {14, "TAP LEFT SCREEN TO KEEP QUORIM", "点击左边屏幕保持平衡"},
    {15, "TAP RIGHT SCREEN TO KEEP QUORIM", "点击右边边屏幕保持平衡"},
    {16, "Be careful! \nWind is coming!", "风吹过来了，小心！"},
    {17, "Tap left and right screen to jump over!", "电球!!!小心!\n同时点击屏幕左右两边跳过去"},
    {18, "Don\u2019t knock the box!", "不要碰到空中的箱子！"},
    {19, "Tap anywhere to go to next", "点击任意位置去下一段教程"},
    {20, "Congratulations! Let's start!", "恭喜您完成了所有教程！\n让我们开始吧！"},
    {21, "Enjoying\nTarrowind? ", "喜欢#岚汐#吗？\n给我们个评分吧！"},
    {22, "Yes!", "当然，去评分！"},
    {23, "Not really", "不，谢谢"},
    {24, "https://tarrowind.example/", nullptr},
    {25, "share_noscore_en.jpg", "share_noscore_zh.jpg"},
    {28, "tutorial", "游玩教程"},
    {29, "Free gift is ready for you!", "精美礼盒已经准备好了，赶快领取！"},
    {30, "FREE GIFT IN ", "精美礼盒倒计时  "},
    {31, "OPEN FREE GIFT", "快点领取精美礼盒"},
    {32, "GET NEW HERO", "英雄出没，抓只带走！"},
    {33, "FREE GIFT", "今日免费礼物"},
    {kLeaderboardTitleText, "Leaderboard", "排行榜"},
    {kWeeklyBoardText, "Weekly board", "本周排行榜"},
    {kTodaysScoresText, "Today's scores", "今日成绩"},
    {kPlayerHeadingText, "Player", "玩家"},
    {kScoreHeadingText, "Score", "分数"},
    {kCloseText, "Close", "关闭"},
    {kNoScoresText, "No scores today", "今天还没有成绩"},
    {kNoScoresHintText, "Finish a run to set one.", "完成一局就能上榜。"},
};

constexpr std::array<const char*, 4> kEnglishReminders = {
    "Hey! Play with us!",
    "Hey! Have you try today\u2019s new level yet? Come play!",
    "Be the king of Tarrowind!",
    "Have you try to today\u2019s challenge?",
};

constexpr std::array<const char*, 5> kChineseReminders = {
    "抓紧时间吃金币！带你装逼，带你飞！", "不要睡了，快来玩！",     "少年，快来玩！么么哒！",
    "Hey, 你今天挑战了么？快来",          "成为钢丝之王吧，少年！",
};

} // namespace

TextTable::TextTable(std::function<bool()> isChinese, std::mt19937& engine)
    : _isChinese(std::move(isChinese)), _engine(engine) {
    // A null Chinese text leaves the id out of the Chinese map, which is what makes getText fall
    // back to English for it.
    for (const TextRow& row : kTexts) {
        _english.emplace(row.id, row.english);
        if (row.chinese) {
            _chinese.emplace(row.id, row.chinese);
        }
    }
}

TextTable* TextTable::getInstance() {
    return gale::Service<TextTable>::get();
}

const std::string& TextTable::getText(int id) {
    // An empty callback counts as English.
    if (_isChinese && _isChinese()) {
        if (const auto found = _chinese.find(id); found != _chinese.end()) {
            return found->second;
        }
    }
    // operator[] inserts an empty string for an unknown id, so the returned reference stays valid
    // and the same id later returns that entry; this insertion is why getText is not const.
    return _english[id];
}

const char* TextTable::randomNotificationText() {
    if (_isChinese && _isChinese()) {
        // The distribution's bounds are inclusive, so size - 1 gives indices 0 to 4 here and 0 to
        // 3 for English; the two lists differ in length.
        return kChineseReminders[std::uniform_int_distribution<std::size_t>(0, kChineseReminders.size() - 1)(_engine)];
    }
    return kEnglishReminders[std::uniform_int_distribution<std::size_t>(0, kEnglishReminders.size() - 1)(_engine)];
}
