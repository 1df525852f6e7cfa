#include "ui/RegisterWidgets.h"

#include "scene/ObjectFactory.h"
#include "ui/Layout.h"

namespace gale::ui {

namespace {
Ref* createLayout() {
    return Layout::create();
}
} // namespace

void registerWidgets() {
    // Constructing a record registers a copy; the first registration of a name stays.
    const ObjectFactory::TInfo layout("Layout", &createLayout);
}

} // namespace gale::ui
