// FlippedByScale - a node that mirrors itself through the sign of its scale: along a flipped axis the
// node holds -s for a scale s, and the scale getters answer s, so callers never see the sign. The
// widget and the nine-slice sprite are built on it. Depends on the scene's Node alone.
#pragma once

#include "scene/Node.h"

#include <type_traits>

namespace gale::ui {

template <class NodeBase> class FlippedByScale : public NodeBase {
    static_assert(std::is_base_of_v<Node, NodeBase>, "FlippedByScale mirrors a node");

public:
    /// Keeps the scale callers see and turns the node's own scale X to the flip's sign.
    virtual void setFlippedX(bool flippedX) {
        const float scale = getScaleX();
        _flippedX = flippedX;
        setScaleX(scale);
    }
    virtual bool isFlippedX() const { return _flippedX; }
    virtual void setFlippedY(bool flippedY) {
        const float scale = getScaleY();
        _flippedY = flippedY;
        setScaleY(scale);
    }
    virtual bool isFlippedY() const { return _flippedY; }

    void setScaleX(float scaleX) override { NodeBase::setScaleX(_flippedX ? -scaleX : scaleX); }
    float getScaleX() const override { return _flippedX ? -NodeBase::getScaleX() : NodeBase::getScaleX(); }
    void setScaleY(float scaleY) override { NodeBase::setScaleY(_flippedY ? -scaleY : scaleY); }
    float getScaleY() const override { return _flippedY ? -NodeBase::getScaleY() : NodeBase::getScaleY(); }
    /// X and Y through the flipping setters, Z as it is.
    void setScale(float scale) override {
        setScaleX(scale);
        setScaleY(scale);
        this->setScaleZ(scale);
    }
    void setScale(float scaleX, float scaleY) override {
        setScaleX(scaleX);
        setScaleY(scaleY);
    }
    /// The unflipped scale X.
    float getScale() const override { return getScaleX(); }

protected:
    FlippedByScale() = default;

    bool _flippedX = false;
    bool _flippedY = false;
};

} // namespace gale::ui
