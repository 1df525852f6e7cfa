// GSAudioInterruptTargetGroup - objects muted and enabled together. The group keeps its targets alive.
#pragma once

#include "audio/GSAudioTypes.h"

#include <memory>
#include <vector>

class GSAudioInterruptTargetGroup : public GSAudioInterruptProtocol {
public:
    GSAudioInterruptTargetGroup() { _children.reserve(32); }

    /// Gives the target the group's mute and enabled values, then keeps it.
    void addAudioInterruptTarget(std::shared_ptr<GSAudioInterruptProtocol> target);
    /// Removes that very object; others equal to it stay.
    void removeAudioInterruptTarget(const GSAudioInterruptProtocol* target);

    bool mute() const override { return _mute; }
    /// On a change, stores it and passes it to every target in order.
    void setMute(bool mute) override;
    bool enabled() const override { return _enabled; }
    void setEnabled(bool enabled) override;

private:
    bool _mute = false;
    bool _enabled = true;
    std::vector<std::shared_ptr<GSAudioInterruptProtocol>> _children;
};
