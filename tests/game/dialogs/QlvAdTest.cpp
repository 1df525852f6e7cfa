// The cross-promotion popup: its picture by type and language, the store links and "brindorClick",
// the events it sends, the touches it holds and its removal 0.4 s after close.
#include "dialogs/DialogFixture.h"

#include "dialogs/QlvAd.h"
#include "support/GameUtil.h"
#include "support/MenuShollowTouches.h"

#include <gtest/gtest.h>

namespace game::test {
namespace {

using Lines = std::vector<std::string>;

class QlvAdTest : public DialogFixture {
protected:
    QlvAd* showOverTitle(int type) {
        title();
        QlvAd::show(type);
        stepSeconds(0.5f);
        const std::vector<QlvAd*> popups = inRunningScene<QlvAd>();
        return popups.size() == 1 ? popups.front() : nullptr;
    }
};

TEST(QlvAdPicture, ByTypeAndLanguage) {
    struct Case {
        int type;
        bool chinese;
        const char* file;
    };
    constexpr Case cases[] = {{QlvAd::VEXBLOOM, true, "ad_vexbloom_zh.jpg"},
                              {QlvAd::VEXBLOOM, false, "ad_vexbloom_en.jpg"},
                              {QlvAd::BRINDOR, true, "ad_tap_brindor.jpg"},
                              {QlvAd::BRINDOR, false, "ad_tap_brindor.jpg"},
                              {7, false, "ad_tap_brindor.jpg"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.type << (c.chinese ? " zh" : " en"));
        EXPECT_STREQ(QlvAd::pictureFile(c.type, c.chinese), c.file);
    }
}

// Each case pairs a type with the link its picture should open and with whether kBrindorClick
// should end up true, so only the BRINDOR row expects the flag set.
TEST_F(QlvAdTest, ATapOnThePictureOpensTheStoreAndOnlyBrindorIsRemembered) {
    struct Case {
        int type;
        const std::string& link;
        bool brindorClick;
    };
    const Case cases[] = {{QlvAd::VEXBLOOM, kLinks[1], false}, {QlvAd::BRINDOR, kLinks[2], true}};
    title();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        // The flag is cleared before every case, so a true left by an earlier row cannot pass for
        // this row's result.
        SettingsStore::getInstance()->setBool(SettingsStore::kBrindorClick, false);
        _journal.lines.clear();
        const std::size_t eventsBefore = bridgeEvents().size();
        QlvAd::show(c.type);
        stepSeconds(0.4f);
        // back() takes the newest popup, the one this case just showed.
        QlvAd* popup = inRunningScene<QlvAd>().back();
        tap(buttonOf(popup, QlvAd::kPictureTag));
        // Two taps should give two journal lines and two click events while the popup stays open,
        // which shows a tap on the picture does not close it.
        tap(buttonOf(popup, QlvAd::kPictureTag));
        step();
        EXPECT_EQ(inRunningScene<QlvAd>().size(), 1u); // it stays open
        EXPECT_EQ(_journal.lines.size(), 2u);
        // rfind with start position 0 can only match at the beginning, so this checks that the
        // first journal line starts with "open " plus the link and allows any text after it.
        EXPECT_EQ(_journal.lines.front().rfind("open " + c.link, 0), 0u);
        EXPECT_EQ(SettingsStore::getInstance()->getBool(SettingsStore::kBrindorClick), c.brindorClick);
        const std::string t = " t=" + std::to_string(c.type);
        const Lines all = bridgeEvents();
        const Lines events(all.begin() + static_cast<std::ptrdiff_t>(eventsBefore), all.end());
        EXPECT_EQ(events, (Lines{"event qlvAdShow" + t, "event qlvAdClick" + t, "event qlvAdClick" + t}));
        // The picture does not close the popup, so the case removes it itself and steps once so
        // that the next case finds no popup left.
        popup->removeFromParentAndCleanup(true);
        step();
    }
}

// A close tap starts a removal that must come between 0.38 s and 0.42 s later, which brackets the
// 0.4 s delay; the second close tap must not restart or stack it.
TEST_F(QlvAdTest, HoldsTouchesAndIsRemovedFourTenthsOfASecondAfterClose) {
    QlvAd* popup = showOverTitle(QlvAd::VEXBLOOM);
    ASSERT_NE(popup, nullptr);
    // An opacity of 153 out of 255 is the dimmed backdrop behind the picture.
    EXPECT_EQ(popup->getOpacity(), 153);
    EXPECT_FLOAT_EQ(popup->getMenu()->getPositionX(), LayoutUtil::visibleCenter().x); // slid in
    touchDown(5, 5); // beside the picture and the close button: nothing happens
    touchUp(5, 5);
    EXPECT_TRUE(_journal.lines.empty());
    tap(buttonOf(popup, QlvAd::kCloseTag));
    tap(buttonOf(popup, QlvAd::kCloseTag)); // a second press while it leaves changes nothing
    stepSeconds(0.38f);
    EXPECT_EQ(inRunningScene<QlvAd>().size(), 1u);
    stepSeconds(0.04f);
    EXPECT_TRUE(inRunningScene<QlvAd>().empty());
}

} // namespace
} // namespace game::test
