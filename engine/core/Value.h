// Value - the engine's tagged variant: a number, a flag, a string, or a nested array or dictionary of
// further values. Property lists, the configuration store and the sprite-sheet, particle and font
// readers carry their data in it. Copies are deep: two values never share a heap object.
// Main thread only; depends on nothing but the C++ library and utils::atof.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace gale {

class Value;

using ValueVector = std::vector<Value>;
/// A new map made by Value has maximum load factor 1.0.
using ValueMap = std::unordered_map<std::string, Value>;
using ValueMapIntKey = std::unordered_map<int, Value>;

class Value {
public:
    enum class Type : std::int32_t {
        NONE = 0,
        BYTE = 1,
        INTEGER = 2,
        FLOAT = 3,
        DOUBLE = 4,
        BOOLEAN = 5,
        STRING = 6,
        VECTOR = 7,
        MAP = 8,
        INT_KEY_MAP = 9,
    };

    /// A process-wide value of type NONE.
    static const Value Null;

    Value();
    explicit Value(int v);
    explicit Value(float v);
    explicit Value(double v);
    explicit Value(bool v);
    /// A null pointer gives an empty string.
    explicit Value(const char* v);
    explicit Value(const std::string& v);
    explicit Value(const ValueVector& v);
    /// The new map takes the argument's maximum load factor.
    explicit Value(const ValueMap& v);
    Value(const Value& other);
    Value(Value&& other) noexcept;
    ~Value();

    /// Deep copy; a string or container already held is reused and its content replaced.
    Value& operator=(const Value& other);
    /// Takes the source's payload without copying; the source becomes NONE.
    Value& operator=(Value&& other) noexcept;

    /// Deep equality: same type and same content (containers element by element).
    bool operator==(const Value& other) const;
    bool operator!=(const Value& other) const { return !(*this == other); }

    Type getType() const { return _type; }
    bool isNull() const { return _type == Type::NONE; }

    /// Frees a string or container and leaves the value NONE with a zero payload.
    void clear();
    /// Changes to the given type with an empty or zero payload. The same type keeps the content.
    void reset(Type type);

    // Conversions never fail: unrelated types give 0, 0.0, false or "". Numbers out of the int range
    // saturate to its limits (NaN gives 0).
    int asInt() const;
    float asFloat() const;
    double asDouble() const;
    /// A string is false only when it is exactly "0" or "false"; any other text, "" included, is true.
    bool asBool() const;
    /// Floats print fixed with 7 decimals, doubles with 16; a byte gives one character.
    std::string asString() const;

    /// The held vector. On a value of another type the read-only form gives an empty vector, so a
    /// malformed property list reads as empty instead of crashing its reader; the plain form first
    /// turns the value into an empty vector (its old content goes), so what the caller writes lands
    /// in this value and is never shared with another.
    ValueVector& asValueVector();
    const ValueVector& asValueVector() const;
    /// The held map; another type is handled as for asValueVector.
    ValueMap& asValueMap();
    const ValueMap& asValueMap() const;

    /// "\n" followed by a tab-indented dump of the value; map entries appear in hash order.
    std::string getDescription() const;

private:
    void describe(int depth, std::string& out) const;

    union Payload {
        std::uint64_t raw; // first, so that {} zeroes all eight bytes
        unsigned char byteVal;
        int intVal;
        float floatVal;
        double doubleVal;
        bool boolVal;
        std::string* strVal;          // owned
        ValueVector* vectorVal;       // owned; may be null after a failed allocation
        ValueMap* mapVal;             // owned; may be null after a failed allocation
        ValueMapIntKey* intKeyMapVal; // owned; may be null after a failed allocation
    };
    static_assert(sizeof(Payload) == 8);

    /// The container the payload's `slot` holds for `type`; the asValueVector and asValueMap rules
    /// for a value of another type.
    template <class Container> Container& heldContainer(Type type, Container* Payload::*slot);
    template <class Container> const Container& heldContainer(Type type, Container* Payload::*slot) const;

    Payload _field{};
    Type _type = Type::NONE;
};

} // namespace gale
