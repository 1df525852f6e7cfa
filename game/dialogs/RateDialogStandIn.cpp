// The rating prompt as an empty layer over the running scene, remembered while it lives.
#include "dialogs/RateDialog.h"

#include "scene/Director.h"
#include "scene/Scene.h"
#include "scene/menu/Layer.h"

#include <new>

namespace {

class PromptLayer : public gale::Layer {
public:
    static PromptLayer* create() {
        auto* layer = new (std::nothrow) PromptLayer();
        if (layer == nullptr || !layer->init()) {
            delete layer;
            return nullptr;
        }
        layer->autorelease();
        return layer;
    }
    ~PromptLayer() override;
};

PromptLayer* s_prompt = nullptr; // not retained: the scene holds it

PromptLayer::~PromptLayer() {
    if (s_prompt == this) {
        s_prompt = nullptr;
    }
}

} // namespace

bool RateDialog::showIfDue(bool) { return false; }

void RateDialog::show() {
    gale::Scene* scene = gale::Director::getInstance()->getRunningScene();
    if (scene == nullptr) {
        return;
    }
    if (PromptLayer* layer = PromptLayer::create()) {
        s_prompt = layer;
        scene->addChild(layer);
    }
}

bool RateDialog::isShown() { return s_prompt != nullptr; }
