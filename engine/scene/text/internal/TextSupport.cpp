#include "scene/text/internal/TextSupport.h"

#include "scene/Director.h"

namespace gale::detail {

float contentScaleFactor() { return Director::getInstance()->getContentScaleFactor(); }

} // namespace gale::detail
