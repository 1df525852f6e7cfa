// Screens handed a recording flow: what they report on each button, with no scene changed for them.
#include "screens/ChooserFixture.h"
#include "support/RecordingFlow.h"

#include "scene/menu/Menu.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace game::test {
namespace {

class ScreenFlowTest : public ChooserFixture {
protected:
    using ChooserFixture::ChooserFixture;

    /// A chooser reporting to `flow`, pushed over the title game.
    ThemeChooser* chooserReportingTo(RecordingFlow& flow) {
        SettingsStore::getInstance()->setHelpDone();
        launch();
        gale::Scene* scene = gale::Scene::create();
        ThemeChooser* made = ThemeChooser::create(&flow);
        if (scene == nullptr || made == nullptr) {
            return nullptr;
        }
        scene->addChild(made);
        gale::Director::getInstance()->pushScene(scene);
        step();
        return made;
    }
};

TEST_F(ScreenFlowTest, TheChoosersSelectStoresTheCharacterThenClosesAndReplays) {
    RecordingFlow flow;
    ThemeManager::getInstance()->unlock(8);
    ThemeChooser* c = chooserReportingTo(flow);
    ASSERT_NE(c, nullptr);
    Game* before = game();
    const int page = pageOf(c, 8);
    while (c->getCurrentIndex() != page) {
        tapItem(item(c->getMenu(), c->getCurrentIndex() < page ? ThemeChooser::kRightTag : ThemeChooser::kLeftTag));
    }
    tapItem(c->getSelectButton());
    EXPECT_EQ(flow.calls, (std::vector<std::string>{"close chooser", "replay"}));
    EXPECT_EQ(ThemeManager::getInstance()->getStoredThemeType(), 8);
    step();
    EXPECT_EQ(chooser(), c) << "the flow, not the screen, changes the scene";
    EXPECT_EQ(game(), before);
}

TEST_F(ScreenFlowTest, TheChoosersBackOnlyCloses) {
    RecordingFlow flow;
    ThemeChooser* c = chooserReportingTo(flow);
    ASSERT_NE(c, nullptr);
    tapItem(item(c->getMenu(), ThemeChooser::kBackTag));
    EXPECT_EQ(flow.calls, (std::vector<std::string>{"close chooser"}));
    EXPECT_EQ(ThemeManager::getInstance()->getStoredThemeType(), 1);
}

} // namespace
} // namespace game::test
