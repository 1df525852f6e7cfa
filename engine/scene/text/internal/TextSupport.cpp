/*
 * Forwards the content scale query to SceneContext, passing nullptr as context.
 */
#include "scene/text/internal/TextSupport.h"

#include "scene/SceneContext.h"

namespace gale::detail {

float contentScaleFactor() { return SceneContext::contentScale(nullptr); }

} // namespace gale::detail
