// DialogFixture - the game harness for the dialogs: the device services open links into a journal,
// a recording view controller takes mails and shares, and buttons are pressed by real touches at their
// centres through the GL view. The rating prompt's game-over count starts at 0, as at a launch.
#pragma once

#include "support/GameHarness.h"

#include "bridge/DeviceServices.h"
#include "bridge/PlatformBridge.h"
#include "dialogs/RateDialog.h"
#include "play/Game.h"
#include "support/LayoutUtil.h"
#include "support/SettingsStore.h"

#include "scene/Director.h"
#include "scene/GLView.h"
#include "scene/Scene.h"
#include "scene/menu/Menu.h"

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace game::test {

inline constexpr const char* kRateLink = "https://rate.example/";
inline const std::vector<std::string> kLinks = {"https://web.example/", "https://vexbloom.example/",
                                                "https://brindor.example/"};

class DialogFixture : public GameHarness {
protected:
    // What reached the outside: "open <url> after <n> events", "mail <to> | <subject>", "share <target>".
    class Journal {
    public:
        std::vector<std::string> lines;
        std::function<std::size_t()> eventCount;
    };

    class JournalOpener : public gale::bridge::UrlOpener {
    public:
        explicit JournalOpener(Journal& journal) : _journal(journal) {}
        bool run(const std::vector<std::string>& argv) override {
            _journal.lines.push_back("open " + argv.back() + " after " + std::to_string(_journal.eventCount()) +
                                     " events");
            return true;
        }

    private:
        Journal& _journal;
    };

    class NoSchemes : public gale::bridge::SchemeProbe {
    public:
        bool canOpen(const std::string&) override { return false; }
    };

    class JournalController : public gale::bridge::BridgeViewController {
    public:
        explicit JournalController(Journal& journal) : _journal(journal) {}
        void showLeadboard() override {}
        void reportScore(long long) override {}
        void sendMailTo(const std::string& recipient, const std::string& subject) override {
            _journal.lines.push_back("mail " + recipient + " | " + subject);
        }
        void showAd() override {}
        bool canShowRewardAd() override { return false; }
        void showRewardAd() override {}
        void shareTo(int target, const std::string&, const std::string&, const std::string&) override {
            _journal.lines.push_back("share " + std::to_string(target));
        }

    private:
        Journal& _journal;
    };

    void SetUp() override {
        GameHarness::SetUp();
        if (IsSkipped()) {
            return;
        }
        _journal.eventCount = [this] { return bridgeEvents().size(); };
        gale::bridge::DeviceSettings settings;
        settings.rateLink = kRateLink;
        settings.links = kLinks;
        auto services = std::make_unique<gale::bridge::DeviceServices>(
            _data.path().string() + "/", settings, std::make_unique<JournalOpener>(_journal),
            std::make_unique<NoSchemes>(), gale::Director::getInstance()->getScheduler());
        gale::bridge::DeviceServices::install(services.get());
        _bridge = std::move(services);
        gale::bridge::PlatformBridge::setViewController(&_controller);
        RateDialog::s_gameOverCount = 0;
    }

    void TearDown() override {
        gale::bridge::PlatformBridge::setViewController(nullptr);
        GameHarness::TearDown();
    }

    /// A game on the title screen, the tutorial done.
    Game* title() {
        SettingsStore::getInstance()->setHelpDone();
        return launch();
    }

    /// The window pixel of a design point.
    gale::Vec2 toWindow(const gale::Vec2& design) const {
        const gale::GLView* view = gale::Director::getInstance()->getOpenGLView();
        const float designHeight = view->getDesignResolutionSize().height;
        return {design.x * view->getScaleX() + view->getViewPortRect().origin.x,
                (designHeight - design.y) * view->getScaleY() + view->getViewPortRect().origin.y};
    }

    /// Presses and releases a finger on the centre of `node`.
    void tap(const gale::Node* node) {
        const gale::Vec2 at = toWindow(node->convertToWorldSpace(LayoutUtil::halfSizeOf(node)));
        touchDown(at.x, at.y);
        touchUp(at.x, at.y);
    }

    /// The running scene's children of type T.
    template <class T> std::vector<T*> inRunningScene() const {
        std::vector<T*> found;
        if (gale::Scene* scene = gale::Director::getInstance()->getRunningScene()) {
            for (gale::Node* child : scene->getChildren()) {
                if (auto* node = dynamic_cast<T*>(child)) {
                    found.push_back(node);
                }
            }
        }
        return found;
    }

    /// The button with `tag` of the first menu among the children of `layer`, or null.
    static gale::Node* buttonOf(gale::Node* layer, int tag) {
        for (gale::Node* child : layer->getChildren()) {
            if (auto* menu = dynamic_cast<gale::Menu*>(child)) {
                return menu->getChildByTag(tag);
            }
        }
        return nullptr;
    }

    /// Draws a frame and writes it as `name` into $GALE_SCREENSHOT_DIR (kept) or the test's folder.
    bool shoot(const std::string& name) {
        const char* dir = std::getenv("GALE_SCREENSHOT_DIR");
        return screenshot((dir != nullptr ? std::string(dir) : _data.path().string()) + "/" + name);
    }

    Journal _journal;
    JournalController _controller{_journal};
};

} // namespace game::test
