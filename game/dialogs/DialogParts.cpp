/*
 * Thin wrappers the dialogs share for buttons, captions, text and the click. Each forwards to
 * GameUtil, the text table or the sound manager, and the ones that look up a singleton return an
 * empty result or do nothing when it is absent.
 */
#include "dialogs/DialogParts.h"

#include "support/GameUtil.h"
#include "support/SoundManager.h"
#include "support/TextTable.h"

#include "core/Log.h"
#include "scene/sprites/Sprite.h"
#include "scene/sprites/SpriteFrameCache.h"
#include "scene/text/Label.h"

namespace DialogParts {

gale::MenuItemSprite* createFrameButton(const std::string& normal, const std::string& pressed,
                                        const gale::geMenuCallback& callback) {
    return GameUtil::createFrameButton(normal.c_str(), pressed.c_str(), nullptr, 0, callback);
}

std::string text(int id) {
    TextTable* texts = TextTable::getInstance();
    return texts != nullptr ? texts->getText(id) : std::string();
}

gale::Label* addCaption(gale::Node* parent, int id, float size, const gale::Vec2& position) {
    gale::Label* label = GameUtil::createLabel(text(id), size);
    // A failed label leaves `parent` untouched; once a label is made, `parent` must not be null.
    if (label != nullptr) {
        label->setPosition(position);
        parent->addChild(label);
    }
    return label;
}

void playClick() {
    if (SoundManager* sound = SoundManager::getInstance()) {
        sound->playEffect(0);
    }
}

} // namespace DialogParts
