/*
 * Copies layout parameters: clone asks the subclass for a fresh instance of its own class through
 * createCloneInstance, then passes this parameter to the virtual copyProperties, where each level
 * copies its own fields, starting with the margin.
 */
#include "ui/LayoutParameter.h"

#include "scene/internal/Autoreleased.h"

#include <new>

namespace gale::ui {

const Margin Margin::ZERO{};

LayoutParameter* LayoutParameter::clone() {
    LayoutParameter* copy = createCloneInstance();
    // A null from createCloneInstance is passed on as the clone's result.
    if (copy) {
        copy->copyProperties(this);
    }
    return copy;
}

void LayoutParameter::copyProperties(LayoutParameter* model) {
    if (model) {
        _margin = model->_margin;
    }
}

LinearLayoutParameter* LinearLayoutParameter::create() {
    return detail::autoreleased(new (std::nothrow) LinearLayoutParameter());
}

LayoutParameter* LinearLayoutParameter::createCloneInstance() {
    return create();
}

void LinearLayoutParameter::copyProperties(LayoutParameter* model) {
    LayoutParameter::copyProperties(model);
    // A model of another kind gives only its margin; the gravity keeps this parameter's value.
    if (auto* linear = dynamic_cast<LinearLayoutParameter*>(model)) {
        _gravity = linear->_gravity;
    }
}

RelativeLayoutParameter* RelativeLayoutParameter::create() {
    return detail::autoreleased(new (std::nothrow) RelativeLayoutParameter());
}

LayoutParameter* RelativeLayoutParameter::createCloneInstance() {
    return create();
}

void RelativeLayoutParameter::copyProperties(LayoutParameter* model) {
    LayoutParameter::copyProperties(model);
    // As with the linear kind, a model of another kind leaves align and both names as they are.
    if (auto* relative = dynamic_cast<RelativeLayoutParameter*>(model)) {
        _align = relative->_align;
        _relativeName = relative->_relativeName;
        _relativeToWidgetName = relative->_relativeToWidgetName;
    }
}

} // namespace gale::ui
