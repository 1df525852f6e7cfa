// GameUtil - the game's small conveniences: the language test, colours from packed integers, bounded
// formatting, the countdown format, batch nodes on a frame's texture, frame-pattern animations, the
// two label factories and the snapshot shared with a score. Free functions with no state of their own:
// the language is the game context's.
#pragma once

#include "core/Types.h"

#include <cstdint>
#include <functional>
#include <string>

namespace gale {
class Animate;
class Animation;
class Label;
class MenuItemSprite;
class Node;
class Ref;
class RenderTexture;
class SpriteBatchNode;
} // namespace gale

namespace GameUtil {

/// The application's language value for Chinese.
inline constexpr int kLanguageChinese = 1;
/// The snapshot's file name in the writable folder.
inline constexpr const char* kShareImageName = "zvk.jpg";
/// The Latin labels' font.
inline constexpr const char* kLabelFont = "fonts/CharlemagneStd-Bold.ttf";
/// The longest text `format` gives, in bytes.
inline constexpr int kFormatLimit = 127;

/// Sets the language of the live game context (the application's language value); nothing without
/// one. English without a context.
void setLanguage(int language);
bool isChinese();

/// r, g, b, a from the bytes of 0xAARRGGBB.
gale::Color4B colorFromARGB(unsigned int argb);
/// printf-style text of at most 127 bytes; longer text is cut at the last whole UTF-8 character
/// that fits.
[[gnu::format(printf, 1, 2)]] std::string format(const char* pattern, ...);
/// printf-style text of any length (addresses, texts to share).
[[gnu::format(printf, 1, 2)]] std::string formatUnbounded(const char* pattern, ...);
std::string intToString(int value);
/// "h:mm:ss" with the hours taken mod 24; for non-negative seconds.
std::string formatHms(int seconds);

/// A batch node on the texture of the cached frame `frameName`; null (logged) when the frame is not
/// cached or the node cannot be made.
gale::SpriteBatchNode* createBatchNodeForFrame(const std::string& frameName, int capacity);
/// The node and every node below it: the quads a batch needs for it.
std::int64_t subtreeSize(const gale::Node* node);
/// The cached frames named by `pattern` (one integer placeholder) for first..last inclusive, one delay
/// unit each, `delay` seconds per unit; a missing frame is left out (logged). Autoreleased.
gale::Animation* createAnimation(const char* pattern, int first, int last, float delay);
gale::Animate* createAnimate(const char* pattern, int first, int last, float delay);
/// In Chinese a system-font label (the platform's default font), else `createTTFLabel`.
gale::Label* createLabel(const std::string& text, float size);
/// A label in the Latin font, left and top aligned; null when the font cannot be made.
gale::Label* createTTFLabel(const std::string& text, float size);

using CaptureCallback = std::function<void(gale::RenderTexture*, const std::string& fullPath)>;
/// Draws `node` with its current transform into a texture of its content size and saves it as
/// "zvk.jpg" in the writable folder; `done` is called once the file exists. False when the save was
/// not accepted (no node, an empty size).
bool captureNode(gale::Node* node, const CaptureCallback& done);
/// `captureNode` of the running scene.
bool captureScreen(const CaptureCallback& done);
/// A button of two sprite frames (and a third while disabled, when named) with its tag and press
/// callback; null, logged, when the normal or pressed frame is not loaded.
gale::MenuItemSprite* createFrameButton(const char* normal, const char* pressed, const char* disabled, int tag,
                                        const std::function<void(gale::Ref*)>& callback);
/// The writable folder's path of the snapshot.
std::string shareImagePath();
/// Shares the game through the share sheet (title, invitation, web page and the packaged share
/// picture of the current language) and logs "shareApp"; without the text table only the event.
void shareApp();

} // namespace GameUtil
