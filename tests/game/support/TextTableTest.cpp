/*
 * Tests TextTable with a language callback over the fixture's chinese flag and an mt19937 engine
 * seeded with 99. The table asks the callback on each call, so flipping the flag between calls
 * switches the language. One case checks fixed ids, named constants and an id of -1 in both
 * languages; the other draws 300 reminders per language and expects each language's full list and
 * nothing else.
 */
#include "support/TextTable.h"

#include <gtest/gtest.h>

#include <set>

namespace {

struct TextTableTest : ::testing::Test {
    bool chinese = false;
    std::mt19937 engine{99};
    // The lambda captures this and reads the flag at call time, not at construction.
    TextTable table{[this] { return chinese; }, engine};
};

TEST_F(TextTableTest, EachIdInEachLanguage) {
    struct Case {
        int id;
        const char* english;
        const char* chinese;
    };
    // Ids 26, 27 and -1 give an empty string in both languages.
    const Case cases[] = {
        {0, "MUSIC", "音乐"},
        {8, "feedback@tarrowind.example", "feedback@tarrowind.example"}, // English only
        {9, "Tarrowind", "岚汐"},
        {16, "Be careful! \nWind is coming!", "风吹过来了，小心！"},
        {18, "Don\xE2\x80\x99t knock the box!", "不要碰到空中的箱子！"},
        {21, "Enjoying\nTarrowind? ", "喜欢#岚汐#吗？\n给我们个评分吧！"},
        {12, "#Tarrowind# %dM!! I'm the King on Tarrowind! Can you beat that performance?",
         "#岚汐#  %dM!我的小脑竟如此发达!还有谁能超越我!"},
        {13, "I've got \"%s\" in #Tarrowind#. Can you win that?", "#岚汐#  我抽中了%s, 快来试试你的手气！"},
        {15, "TAP RIGHT SCREEN TO KEEP QUORIM", "点击右边边屏幕保持平衡"},
        {24, "https://tarrowind.example/", "https://tarrowind.example/"}, // English only
        {26, "", ""},
        {27, "", ""},
        {30, "FREE GIFT IN ", "精美礼盒倒计时  "},
        {33, "FREE GIFT", "今日免费礼物"},
        {kWeeklyBoardText, "Weekly board", "本周排行榜"},
        {kCloseText, "Close", "关闭"},
        {-1, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        chinese = false; // asked on every call
        EXPECT_EQ(table.getText(c.id), c.english);
        chinese = true;
        EXPECT_EQ(table.getText(c.id), c.chinese);
    }
}

TEST_F(TextTableTest, RemindersComeFromTheCurrentLanguageAndEveryOneCanComeUp) {
    std::set<std::string> english;
    std::set<std::string> zh;
    // Over 300 draws each, set equality shows every reminder came up and none came from the other
    // language.
    for (int i = 0; i < 300; ++i) {
        chinese = false;
        english.insert(table.randomNotificationText());
        chinese = true;
        zh.insert(table.randomNotificationText());
    }
    EXPECT_EQ(english, (std::set<std::string>{
                           "Hey! Play with us!", "Hey! Have you try today\xE2\x80\x99s new level yet? Come play!",
                           "Be the king of Tarrowind!", "Have you try to today\xE2\x80\x99s challenge?"}));
    EXPECT_EQ(zh,
              (std::set<std::string>{"抓紧时间吃金币！带你装逼，带你飞！", "不要睡了，快来玩！",
                                     "少年，快来玩！么么哒！", "Hey, 你今天挑战了么？快来", "成为钢丝之王吧，少年！"}));
}

} // namespace
