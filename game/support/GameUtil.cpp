/*
 * Implements the game's stateless helpers: bounded printf formatting that cuts long text back to a
 * whole UTF-8 character, the language flag kept in the registered GameContext, colour unpacking,
 * batch nodes, animations and buttons built from cached sprite frames, the two label factories,
 * node snapshots saved to the writable folder, and sharing. setLanguage has an effect only while a
 * context is registered. isChinese reads GameContext::current(), so before the stage publishes a
 * context it sees the default language 0 and answers false.
 */
#include "support/GameUtil.h"

#include "support/GameContext.h"
#include "support/TextTable.h"

#include "bridge/PlatformBridge.h"

#include "core/FileUtils.h"
#include "core/Log.h"
#include "core/Services.h"
#include "scene/sprites/Animate.h"
#include "scene/sprites/Animation.h"
#include "scene/Director.h"
#include "scene/Scene.h"
#include "scene/sprites/Sprite.h"
#include "scene/sprites/SpriteBatchNode.h"
#include "scene/sprites/SpriteFrame.h"
#include "scene/sprites/SpriteFrameCache.h"
#include "scene/draw/RenderTexture.h"
#include "scene/menu/MenuItem.h"
#include "scene/text/Label.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

namespace GameUtil {

namespace {

// The length of the longest prefix of text[0..length) that ends on a whole UTF-8 character.
std::size_t wholeCharacters(const char* text, std::size_t length) {
    // Walks back from the end over continuation bytes (10xxxxxx) to find where the last character
    // begins. For example, with 127 bytes ending in 0xE4 0xB8, start stops at 126 because
    // text[125] is a lead byte.
    std::size_t start = length;
    // Back to the first byte of the last character (at most three continuation bytes).
    while (start > 0 && length - start < 4 && (static_cast<unsigned char>(text[start - 1]) & 0xC0) == 0x80) {
        --start;
    }
    if (start == 0) {
        return length; // no lead byte: not UTF-8 text, keep the bytes as they are
    }
    const auto lead = static_cast<unsigned char>(text[start - 1]);
    std::size_t size = 1;
    if ((lead & 0xE0) == 0xC0) {
        size = 2;
    } else if ((lead & 0xF0) == 0xE0) {
        size = 3;
    } else if ((lead & 0xF8) == 0xF0) {
        size = 4;
    }
    // Keeps everything when the last character has all its bytes, and otherwise cuts just before
    // its lead byte. In the trace above, lead 0xE4 means 3 bytes, but only 127 - 125 = 2 are
    // present, so the result is 125. An ASCII last byte gives size 1 and keeps the full length.
    return length - (start - 1) >= size ? length : start - 1;
}

std::string formatList(const char* pattern, va_list args) {
    char buffer[kFormatLimit + 1];
    va_list copy;
    va_copy(copy, args);
    // Prints through a copy so the caller's va_list stays unconsumed. The return value is the full
    // length the text would need, even when the buffer holds only the first 127 bytes and the
    // terminator.
    const int needed = std::vsnprintf(buffer, sizeof buffer, pattern, copy);
    va_end(copy);
    // A negative result is a formatting error, and the result is then empty.
    if (needed < 0) {
        return std::string();
    }
    if (needed <= kFormatLimit) {
        return std::string(buffer, static_cast<std::size_t>(needed));
    }
    // The text was truncated: the buffer holds its first kFormatLimit bytes, which may end inside
    // a multi-byte character, so that partial character is dropped.
    return std::string(buffer, wholeCharacters(buffer, kFormatLimit));
}

} // namespace

void setLanguage(int language) {
    // Without a registered context there is nowhere to keep the language, and the call does
    // nothing.
    if (auto* context = gale::Service<GameContext>::get()) {
        context->language = language;
    }
}

bool isChinese() { return GameContext::current().language == kLanguageChinese; }

gale::Color4B colorFromARGB(unsigned int argb) {
    // Each shift moves one byte into the low 8 bits, and the uint8_t cast drops the rest. For
    // example, 0x80FF0000 gives r 255, g 0, b 0, a 128.
    return gale::Color4B(static_cast<std::uint8_t>(argb >> 16), static_cast<std::uint8_t>(argb >> 8),
                         static_cast<std::uint8_t>(argb), static_cast<std::uint8_t>(argb >> 24));
}

std::string format(const char* pattern, ...) {
    va_list args;
    va_start(args, pattern);
    std::string text = formatList(pattern, args);
    va_end(args);
    return text;
}

std::string formatUnbounded(const char* pattern, ...) {
    va_list args;
    va_start(args, pattern);
    va_list copy;
    va_copy(copy, args);
    // The first pass only measures: with a null buffer and size 0, vsnprintf writes nothing. It
    // uses a copy because a va_list can be walked only once, and args is still needed for the
    // second pass.
    const int needed = std::vsnprintf(nullptr, 0, pattern, copy);
    va_end(copy);
    std::string text;
    // A zero or negative length, meaning empty text or a formatting error, leaves the result
    // empty.
    if (needed > 0) {
        std::vector<char> buffer(static_cast<std::size_t>(needed) + 1);
        std::vsnprintf(buffer.data(), buffer.size(), pattern, args);
        text.assign(buffer.data(), static_cast<std::size_t>(needed));
    }
    va_end(args);
    return text;
}

std::string intToString(int value) {
    return format("%d", value);
}

std::string formatHms(int seconds) {
    // %.2d pads minutes and seconds to two digits. For example, 90061 seconds gives hours 25 % 24
    // = 1, minutes 1501 % 60 = 1 and seconds 1, so the text is "1:01:01".
    return format("%d:%.2d:%.2d", (seconds / 3600) % 24, (seconds / 60) % 60, seconds % 60);
}

gale::SpriteBatchNode* createBatchNodeForFrame(const std::string& frameName, int capacity) {
    gale::SpriteFrame* frame = gale::SpriteFrameCache::getInstance()->getSpriteFrameByName(frameName);
    // The batch is built on the frame's whole texture, so only sprites from that same texture can
    // be added to it.
    gale::SpriteBatchNode* batch =
        frame != nullptr ? gale::SpriteBatchNode::createWithTexture(frame->getTexture(), capacity) : nullptr;
    if (batch == nullptr) {
        gale::log("GameUtil: [%s] no batch node for the frame", frameName.c_str());
    }
    return batch;
}

// Counts the node itself plus all its descendants recursively; null counts 0. A node with two
// childless children gives 3.
std::int64_t subtreeSize(const gale::Node* node) {
    if (node == nullptr) {
        return 0;
    }
    std::int64_t size = 1;
    for (const gale::Node* child : node->getChildren()) {
        size += subtreeSize(child);
    }
    return size;
}

gale::Animation* createAnimation(const char* pattern, int first, int last, float delay) {
    gale::Animation* animation = gale::Animation::create();
    if (animation == nullptr) {
        return nullptr;
    }
    gale::SpriteFrameCache* cache = gale::SpriteFrameCache::getInstance();
    // Frame names pass through format, so each is limited to 127 bytes. Skipped frames leave fewer
    // than last - first + 1 frames, and first > last gives an animation with no frames.
    for (int i = first; i <= last; ++i) {
        const std::string name = format(pattern, i);
        if (gale::SpriteFrame* frame = cache->getSpriteFrameByName(name)) {
            animation->addSpriteFrame(frame);
        } else {
            gale::log("GameUtil: [%s] no such frame for the animation", name.c_str());
        }
    }
    animation->setDelayPerUnit(delay);
    return animation;
}

gale::Animate* createAnimate(const char* pattern, int first, int last, float delay) {
    // Null propagates: without an Animation there is no Animate.
    gale::Animation* animation = createAnimation(pattern, first, last, delay);
    return animation != nullptr ? gale::Animate::create(animation) : nullptr;
}

gale::Label* createLabel(const std::string& text, float size) {
    // Chinese text is drawn with a system font, while other languages use the bundled TTF through
    // createTTFLabel.
    if (isChinese()) {
        return gale::Label::createWithSystemFont(text, "", size, gale::Size::ZERO, gale::TextHAlignment::LEFT,
                                                 gale::TextVAlignment::TOP);
    }
    return createTTFLabel(text, size);
}

gale::Label* createTTFLabel(const std::string& text, float size) {
    return gale::Label::createWithTTF(text, kLabelFont, size, gale::Size::ZERO, gale::TextHAlignment::LEFT,
                                      gale::TextVAlignment::TOP);
}

bool captureNode(gale::Node* node, const CaptureCallback& done) {
    if (node == nullptr) {
        return false;
    }
    const gale::Size& size = node->getContentSize();
    // The render texture's size is the content size truncated to whole pixels.
    gale::RenderTexture* texture =
        gale::RenderTexture::create(static_cast<int>(size.width), static_cast<int>(size.height));
    if (texture == nullptr) {
        gale::log("GameUtil: no texture for a snapshot of %gx%g", size.width, size.height);
        return false;
    }
    // visit draws the node, with its current transform and all its children, into the texture
    // between begin and end.
    texture->begin();
    node->visit();
    texture->end();
    // The result is whatever saveToFile reports; done runs later, once the file has been written.
    return texture->saveToFile(kShareImageName, true, done);
}

bool captureScreen(const CaptureCallback& done) {
    // When no scene is running, the scene is null and the capture returns false.
    return captureNode(gale::Director::getInstance()->getRunningScene(), done);
}

std::string shareImagePath() {
    return gale::FileUtils::getInstance()->getWritablePath() + kShareImageName;
}

gale::MenuItemSprite* createFrameButton(const char* normal, const char* pressed, const char* disabled, int tag,
                                        const std::function<void(gale::Ref*)>& callback) {
    gale::Sprite* normalImage = gale::Sprite::createWithSpriteFrameName(normal);
    gale::Sprite* pressedImage = gale::Sprite::createWithSpriteFrameName(pressed);
    // The disabled frame is optional: when none is named, or it is not cached, the item is built
    // without a disabled image.
    gale::Sprite* disabledImage = disabled != nullptr ? gale::Sprite::createWithSpriteFrameName(disabled) : nullptr;
    if (normalImage == nullptr || pressedImage == nullptr) {
        gale::log("GameUtil: no button of the frame %s", normal);
        return nullptr;
    }
    gale::MenuItemSprite* item = gale::MenuItemSprite::create(normalImage, pressedImage, disabledImage, callback);
    if (item != nullptr) {
        // The tag is what onButton-style callbacks switch on, and it is set only when the item was
        // made.
        item->setTag(tag);
    }
    return item;
}

void shareApp() {
    if (TextTable* texts = TextTable::getInstance()) {
        // The share picture's entry in the text table is resolved to a full path before it is
        // handed to the platform. The event is logged even when there is no text table.
        const std::string image = gale::FileUtils::getInstance()->fullPathForFilename(texts->getText(25));
        gale::bridge::PlatformBridge::share(gale::bridge::kShareSheet, texts->getText(10), texts->getText(11),
                                            texts->getText(24), image);
    }
    gale::bridge::PlatformBridge::logEvent("shareApp");
}

} // namespace GameUtil
