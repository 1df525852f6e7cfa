// ScreenSheets - the sprite sheets of the screens opened over the game (the character chooser, the
// prize machine, the new-character card, the game-over screen, the coin badge). The title does not
// show them, so the game scene loads them after its first frame; a screen opened before that loads
// the sheet it takes frames from itself. Depends only on the sprite-frame cache.
#pragma once

namespace ScreenSheets {

/// The chooser's sheet: the character pictures, the chooser's and the prize machine's buttons.
inline constexpr const char* kChooserSheet = "theme.plist";
/// The game-over sheet: the score boards, the share buttons and the coin badge.
inline constexpr const char* kGameOverSheet = "over.plist";

/// The title's sheet (the logo and the flags) for a small screen or not.
inline constexpr const char* titleSheet(bool smallScreen) { return smallScreen ? "title_small.plist" : "title_big.plist"; }
/// The picture behind the curtain that slides over a starting game.
inline constexpr const char* kCurtainBackground = "splash_bg.png";

/// Adds `sheet` to the sprite-frame cache unless it is there already; cheap when it is. A sheet
/// that cannot be read is reported by the cache and its frames stay missing.
void ensure(const char* sheet);
/// Both sheets above.
void ensureAll();

} // namespace ScreenSheets
