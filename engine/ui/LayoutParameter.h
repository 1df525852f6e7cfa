// LayoutParameter - how a widget asks its layout to place it: a margin kept around it, and for the
// linear layouts a gravity across the stacking direction, for the relative layout an alignment
// against the layout's edges or a named sibling. Parameters live on their widgets (retained by the
// widget's parameter table, one per kind) and are cloned with them.
#pragma once

#include "core/Ref.h"

#include <cstdint>
#include <string>

namespace gale::ui {

struct Margin {
    float left = 0.0f;
    float top = 0.0f;
    float right = 0.0f;
    float bottom = 0.0f;

    Margin() = default;
    Margin(float l, float t, float r, float b) : left(l), top(t), right(r), bottom(b) {}
    bool operator==(const Margin&) const = default;

    static const Margin ZERO;
};

class LayoutParameter : public Ref {
public:
    enum class Type : std::int32_t { NONE = 0, LINEAR = 1, RELATIVE = 2 };

    /// A new autoreleased parameter of the same class with this one's values; null on failure.
    LayoutParameter* clone();
    /// A new autoreleased parameter of the same class, initial values.
    virtual LayoutParameter* createCloneInstance() = 0;
    /// Copies the margin, and what the subclass adds when `model` is of the same kind.
    virtual void copyProperties(LayoutParameter* model);

    void setMargin(const Margin& margin) { _margin = margin; }
    const Margin& getMargin() const { return _margin; }
    Type getLayoutType() const { return _layoutParameterKind; }

protected:
    explicit LayoutParameter(Type kind) : _layoutParameterKind(kind) {}

    Margin _margin;
    Type _layoutParameterKind;
};

class LinearLayoutParameter : public LayoutParameter {
public:
    enum class LinearGravity : std::int32_t {
        NONE = 0,
        LEFT = 1,
        TOP = 2,
        RIGHT = 3,
        BOTTOM = 4,
        CENTER_VERTICAL = 5,
        CENTER_HORIZONTAL = 6,
    };

    /// Zero margin, gravity none; autoreleased, null on failure.
    static LinearLayoutParameter* create();

    void setGravity(LinearGravity gravity) { _gravity = gravity; }
    LinearGravity getGravity() const { return _gravity; }

    LayoutParameter* createCloneInstance() override;
    void copyProperties(LayoutParameter* model) override;

protected:
    LinearLayoutParameter() : LayoutParameter(Type::LINEAR) {}

    LinearGravity _gravity = LinearGravity::NONE;
};

class RelativeLayoutParameter : public LayoutParameter {
public:
    /// 0 none; 1-9 against the layout's edges (top-left to bottom-right, row by row); 10-21 against
    /// the named sibling: above (10-12), left of (13-15), right of (16-18), below (19-21).
    enum class RelativeAlign : std::int32_t {
        NONE = 0,
        PARENT_TOP_LEFT = 1,
        PARENT_TOP_CENTER_HORIZONTAL = 2,
        PARENT_TOP_RIGHT = 3,
        PARENT_LEFT_CENTER_VERTICAL = 4,
        CENTER_IN_PARENT = 5,
        PARENT_RIGHT_CENTER_VERTICAL = 6,
        PARENT_LEFT_BOTTOM = 7,
        PARENT_BOTTOM_CENTER_HORIZONTAL = 8,
        PARENT_RIGHT_BOTTOM = 9,
        LOCATION_ABOVE_LEFTALIGN = 10,
        LOCATION_ABOVE_CENTER = 11,
        LOCATION_ABOVE_RIGHTALIGN = 12,
        LOCATION_LEFT_OF_TOPALIGN = 13,
        LOCATION_LEFT_OF_CENTER = 14,
        LOCATION_LEFT_OF_BOTTOMALIGN = 15,
        LOCATION_RIGHT_OF_TOPALIGN = 16,
        LOCATION_RIGHT_OF_CENTER = 17,
        LOCATION_RIGHT_OF_BOTTOMALIGN = 18,
        LOCATION_BELOW_LEFTALIGN = 19,
        LOCATION_BELOW_CENTER = 20,
        LOCATION_BELOW_RIGHTALIGN = 21,
    };

    /// Zero margin, align none, empty names; autoreleased, null on failure.
    static RelativeLayoutParameter* create();

    RelativeAlign getAlign() const { return _align; }
    const std::string& getRelativeToWidgetName() const { return _relativeToWidgetName; }
    const std::string& getRelativeName() const { return _relativeName; }

    LayoutParameter* createCloneInstance() override;
    /// Copies align and both names, never `put`.
    void copyProperties(LayoutParameter* model) override;

protected:
    RelativeLayoutParameter() : LayoutParameter(Type::RELATIVE) {}

    RelativeAlign _align = RelativeAlign::NONE;
    std::string _relativeToWidgetName;
    std::string _relativeName;
    bool _put = false; // placed in the current pass of the relative manager

    friend class RelativeLayoutManager;
};

/// What a layout manager asks of an element: its current layout parameter, or null.
class LayoutParameterProtocol {
public:
    virtual ~LayoutParameterProtocol() = default;
    virtual LayoutParameter* getLayoutParameter() const = 0;
};

} // namespace gale::ui
