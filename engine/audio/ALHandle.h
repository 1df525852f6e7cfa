// ALHandle - move-only owners of OpenAL objects: a source or buffer name, a device, a context. A name
// is deleted in the owner's destructor and must die where its context is current (process-wide or on
// the thread); moving hands it over and leaves 0 behind, and name 0 owns nothing. A device closes and
// a context is destroyed with its owner. OpenAL's headers stay in the source file.
#pragma once

#include "audio/GSAudioOutput.h"

#include <cstdint>
#include <memory>
#include <utility>

namespace gale::detail {

enum class ALObjectKind { SOURCE, BUFFER };

/// Deletes one OpenAL object of the kind; true when OpenAL accepted it (and for name 0). The error
/// state is left clear.
bool deleteALObject(ALObjectKind kind, std::uint32_t name);

template <ALObjectKind Kind> class ALHandle {
public:
    ALHandle() = default;
    explicit ALHandle(std::uint32_t name) : _name(name) {}
    ~ALHandle() { deleteALObject(Kind, _name); }
    ALHandle(const ALHandle&) = delete;
    ALHandle& operator=(const ALHandle&) = delete;
    ALHandle(ALHandle&& other) noexcept : _name(std::exchange(other._name, 0)) {}
    ALHandle& operator=(ALHandle&& other) noexcept {
        if (this != &other) {
            reset(std::exchange(other._name, 0));
        }
        return *this;
    }

    std::uint32_t get() const { return _name; }
    explicit operator bool() const { return _name != 0; }
    /// Deletes the object held and takes `name`. When OpenAL refuses the delete (a buffer still
    /// queued), the old name stays held and the result is false.
    bool reset(std::uint32_t name = 0) {
        if (!deleteALObject(Kind, _name)) {
            return false;
        }
        _name = name;
        return true;
    }

private:
    std::uint32_t _name = 0;
};

using ALSource = ALHandle<ALObjectKind::SOURCE>;
using ALBuffer = ALHandle<ALObjectKind::BUFFER>;

/// A new source or buffer of the current context, owned; name 0 (error cleared) when OpenAL gives none.
ALSource makeALSource();
ALBuffer makeALBuffer();

struct ALDeviceCloser {
    void operator()(ALCdevice* device) const;
};
struct ALContextDestroyer {
    /// Makes no context current first when the context is the current one.
    void operator()(ALCcontext* context) const;
};
using ALDevice = std::unique_ptr<ALCdevice, ALDeviceCloser>;
using ALContext = std::unique_ptr<ALCcontext, ALContextDestroyer>;

} // namespace gale::detail
