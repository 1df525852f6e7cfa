// TextSupport - what the text classes read from the rest of the scene layer, in one place.
#pragma once

namespace gale::detail {

/// The director's content scale factor (1 when no director exists).
float contentScaleFactor();

} // namespace gale::detail
