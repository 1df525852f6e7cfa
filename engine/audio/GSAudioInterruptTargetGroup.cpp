/*
 * Forwards mute and enabled to shared targets. The setters skip unchanged values, so targets only
 * see real changes, and a new target is brought to the group's current values before it is stored.
 */
#include "audio/GSAudioInterruptTargetGroup.h"

#include <algorithm>

void GSAudioInterruptTargetGroup::addAudioInterruptTarget(std::shared_ptr<GSAudioInterruptProtocol> target) {
    if (!target) {
        return;
    }
    target->setMute(_mute);
    target->setEnabled(_enabled);
    _children.push_back(std::move(target));
}

void GSAudioInterruptTargetGroup::removeAudioInterruptTarget(const GSAudioInterruptProtocol* target) {
    // Compares pointers, so every entry holding that object goes and equal objects stay. A null or
    // unknown pointer removes nothing.
    std::erase_if(_children, [target](const auto& child) { return child.get() == target; });
}

void GSAudioInterruptTargetGroup::setMute(bool mute) {
    if (mute == _mute) {
        return;
    }
    _mute = mute;
    for (auto& child : _children) {
        child->setMute(mute);
    }
}

void GSAudioInterruptTargetGroup::setEnabled(bool enabled) {
    if (enabled == _enabled) {
        return;
    }
    _enabled = enabled;
    for (auto& child : _children) {
        child->setEnabled(enabled);
    }
}
