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

} // namespace gale::detail
