// Shared tail of the `create` functions in the scene layer: hand a fresh object to the current
// autorelease pool, or pass on the null of a failed allocation.
#pragma once

namespace gale::detail {

template <class T> T* autoreleased(T* object) {
    if (object) {
        object->autorelease();
    }
    return object;
}

/// Autoreleases a fresh object when init succeeds on it; otherwise releases it and answers null.
template <class T, class Init> T* autoreleasedIf(T* object, Init&& init) {
    if (object && init(object)) {
        object->autorelease();
        return object;
    }
    if (object) {
        object->release();
    }
    return nullptr;
}

} // namespace gale::detail
