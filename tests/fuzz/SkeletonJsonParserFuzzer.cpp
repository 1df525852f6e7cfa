// The skeleton reader's JSON parser: any text parsed, every node's lookups walked, the tree disposed.
#include "skeleton/Json.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace {
void walk(skel::Json* node) {
    for (; node; node = node->next) {
        skel::Json_getItem(node, node->name);
        skel::Json_getString(node, "name", nullptr);
        skel::Json_getFloat(node, "x", 0);
        walk(node->child);
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > (1u << 20)) {
        return 0;
    }
    const std::string text(reinterpret_cast<const char*>(data), size);
    skel::Json* root = skel::Json_create(text.c_str());
    walk(root);
    skel::Json_getError();
    skel::Json_dispose(root);
    return 0;
}
