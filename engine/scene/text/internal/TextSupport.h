// TextSupport - what the text classes read from the rest of the scene layer, in one place.
#pragma once

namespace gale::detail {

/// The construction context's content scale factor (1 without one).
float contentScaleFactor();

} // namespace gale::detail
