#include "ui/RegisterWidgets.h"

#include "scene/ObjectFactory.h"
#include "ui/Layout.h"
#include "ui/ListView.h"
#include "ui/ScrollView.h"

namespace gale::ui {

namespace {
Ref* createLayout() {
    return Layout::create();
}
Ref* createScrollView() {
    return ScrollView::create();
}
Ref* createListView() {
    return ListView::create();
}
} // namespace

void registerWidgets() {
    // Constructing a record registers a copy; the first registration of a name stays.
    const ObjectFactory::TInfo layout("Layout", &createLayout);
    const ObjectFactory::TInfo scrollView("ScrollView", &createScrollView);
    const ObjectFactory::TInfo listView("ListView", &createListView);
}

} // namespace gale::ui
