// XML property lists through the file utilities' public readers and writer: whatever parses as a
// dictionary must be written out and read back as the same dictionary.
#include "core/FileUtils.h"
#include "core/Value.h"

#include "FuzzSupport.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

// Equality that lets a NaN match a NaN (a written "nan" reads back as one, never equal to itself).
bool same(const gale::Value& a, const gale::Value& b);

bool sameMap(const gale::ValueMap& a, const gale::ValueMap& b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (const auto& [key, value] : a) {
        const auto found = b.find(key);
        if (found == b.end() || !same(value, found->second)) {
            return false;
        }
    }
    return true;
}

bool same(const gale::Value& a, const gale::Value& b) {
    using Type = gale::Value::Type;
    if (a.getType() != b.getType()) {
        return false;
    }
    switch (a.getType()) {
    case Type::DOUBLE:
        return (std::isnan(a.asDouble()) && std::isnan(b.asDouble())) || a.asDouble() == b.asDouble();
    case Type::MAP: return sameMap(a.asValueMap(), b.asValueMap());
    case Type::VECTOR: {
        const gale::ValueVector& x = a.asValueVector();
        const gale::ValueVector& y = b.asValueVector();
        if (x.size() != y.size()) {
            return false;
        }
        for (std::size_t i = 0; i < x.size(); ++i) {
            if (!same(x[i], y[i])) {
                return false;
            }
        }
        return true;
    }
    default: return a == b;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > (1u << 20)) {
        return 0;
    }
    gale::FileUtils* files = gale::FileUtils::makeInstance();
    const gale::ValueMap map = files->getValueMapFromData(reinterpret_cast<const char*>(data), static_cast<int>(size));
    if (map.empty()) {
        return 0;
    }
    const std::string path = gale::fuzz::scratchFolder() + "roundtrip.plist";
    if (!files->writeToFile(map, path)) {
        std::abort();
    }
    const gale::ValueMap back = files->getValueMapFromFile(path);
    if (!sameMap(map, back)) {
        std::abort();
    }
    return 0;
}
