/*
 * Implements Value as a type tag plus an eight-byte union: numbers and flags live in the union,
 * while strings and containers are owned heap pointers that clear frees according to the tag.
 * reset, both assignment operators and the container accessors go through clear, and both
 * constructors that take another Value assign into a default NONE value, so the ownership rules
 * sit in the two assignment operators. Conversions switch on the tag and clamp out-of-range
 * numbers through local helpers before casting. describe walks nested containers recursively to
 * build the indented dump.
 */
#include "core/Value.h"

#include "core/StringUtils.h"

#include <climits>
#include <cmath>
#include <cstdlib>
#include <iomanip>
#include <limits>
#include <locale>
#include <new>
#include <sstream>
#include <type_traits>
#include <utility>

namespace gale {

const Value Value::Null;

namespace {

// Deep-copies a container payload into this value's own, made when missing (left null when that
// allocation fails). Maps keep the source's maximum load factor.
template <class Container> void copyContainer(Container*& mine, const Container* theirs) {
    if (!mine) {
        // This retries an allocation that reset may have left null after a nothrow failure.
        mine = new (std::nothrow) Container();
    }
    if (mine && theirs) {
        // A vector has no load factor, so only the two map types take this step.
        if constexpr (!std::is_same_v<Container, ValueVector>) {
            mine->max_load_factor(theirs->max_load_factor());
        }
        *mine = *theirs;
    }
}

// Converting an out-of-range float to int is undefined, so the limits are applied first.
int saturatingInt(double v) {
    if (std::isnan(v)) {
        return 0;
    }
    // 2^31 and above saturate. Between -2^31 - 1 and 2^31, truncation toward zero stays in range:
    // -2147483648.9 becomes INT_MIN and 2147483647.9 becomes INT_MAX.
    if (v >= 2147483648.0) {
        return INT_MAX;
    }
    if (v <= -2147483649.0) {
        return INT_MIN;
    }
    return static_cast<int>(v);
}

// Doubles at or beyond the point where rounding to float overflows become infinity, as IEEE rounding
// would give, without the undefined out-of-range conversion.
float roundedToFloat(double v) {
    // This is the value halfway between FLT_MAX and 2^128. FLT_MAX has an odd last mantissa bit,
    // so round-to-nearest-even sends this value and everything above it to infinity, and anything
    // below it to FLT_MAX or less.
    constexpr double kOverflow = 0x1.ffffffp127;
    if (v >= kOverflow) {
        return std::numeric_limits<float>::infinity();
    }
    if (v <= -kOverflow) {
        return -std::numeric_limits<float>::infinity();
    }
    return static_cast<float>(v);
}

// atoi's reading of the text, clamped to the int range instead of wrapping.
int textToInt(const std::string& text) {
    // strtol skips leading white space and stops at the first non-digit, so "42px" gives 42,
    // "12.9" gives 12 and "abc" gives 0. Where long is 64-bit, "3000000000" comes back whole and
    // is clamped below.
    long v = std::strtol(text.c_str(), nullptr, 10);
    if (v > INT_MAX) {
        return INT_MAX;
    }
    if (v < INT_MIN) {
        return INT_MIN;
    }
    return static_cast<int>(v);
}

template <typename Number> std::string formatted(Number v, int precision) {
    std::ostringstream stream;
    // The classic locale keeps '.' as the decimal point and adds no digit grouping, whatever the
    // global locale is.
    stream.imbue(std::locale::classic());
    // Precision 0 keeps the default stream format, which integers use. With 7, the float 1.5f
    // prints as "1.5000000".
    if (precision > 0) {
        stream << std::fixed << std::setprecision(precision);
    }
    stream << v;
    return stream.str();
}

void appendTabs(std::string& out, int count) {
    if (count > 0) {
        out.append(static_cast<std::size_t>(count), '\t');
    }
}

template <typename Container> bool sameContent(const Container* a, const Container* b) {
    // A null payload (failed allocation) reads as empty.
    if (!a || !b) {
        // A null container therefore equals an allocated empty one, but not one that holds
        // elements.
        return (!a || a->empty()) && (!b || b->empty());
    }
    // Container equality compares elements with Value::operator==, so nested values are compared
    // recursively.
    return *a == *b;
}

} // namespace

Value::Value() = default;

Value::Value(int v) : _type(Type::INTEGER) {
    _field.intVal = v;
}

Value::Value(float v) : _type(Type::FLOAT) {
    _field.floatVal = v;
}

Value::Value(double v) : _type(Type::DOUBLE) {
    _field.doubleVal = v;
}

Value::Value(bool v) : _type(Type::BOOLEAN) {
    _field.boolVal = v;
}

Value::Value(const char* v) : _type(Type::STRING) {
    // Plain new is used here because code that reads a STRING value dereferences strVal without a
    // null check.
    _field.strVal = new std::string();
    if (v) {
        *_field.strVal = v;
    }
}

Value::Value(const std::string& v) : _type(Type::STRING) {
    _field.strVal = new std::string(v);
}

Value::Value(const ValueVector& v) : _type(Type::VECTOR) {
    // nothrow may leave vectorVal null; readers treat a null container as empty.
    _field.vectorVal = new (std::nothrow) ValueVector(v);
}

Value::Value(const ValueMap& v) : _type(Type::MAP) {
    _field.mapVal = new (std::nothrow) ValueMap();
    if (_field.mapVal) {
        // The load factor is set before inserting, so any rehashing during the insert already
        // follows the source's factor.
        _field.mapVal->max_load_factor(v.max_load_factor());
        _field.mapVal->insert(v.begin(), v.end());
    }
}

// _field and _type already hold their NONE defaults from the member initializers, so the
// assignment sees a valid empty value and frees nothing.
Value::Value(const Value& other) {
    *this = other;
}

Value::Value(Value&& other) noexcept {
    *this = std::move(other);
}

Value::~Value() {
    clear();
}

void Value::clear() {
    switch (_type) {
    case Type::STRING:
        delete _field.strVal;
        break;
    case Type::VECTOR:
        delete _field.vectorVal;
        break;
    case Type::MAP:
        delete _field.mapVal;
        break;
    case Type::INT_KEY_MAP:
        delete _field.intKeyMapVal;
        break;
    default:
        break;
    }
    // Zeroing all eight bytes through raw means no freed pointer is left behind in the union.
    _field.raw = 0;
    _type = Type::NONE;
}

void Value::reset(Type type) {
    // This early return for a matching type is what lets copy assignment reuse a string already
    // held.
    if (_type == type) {
        return;
    }
    clear();
    switch (type) {
    case Type::STRING:
        _field.strVal = new std::string();
        break;
    case Type::VECTOR:
        _field.vectorVal = new (std::nothrow) ValueVector();
        break;
    case Type::MAP:
        _field.mapVal = new (std::nothrow) ValueMap();
        if (_field.mapVal) {
            _field.mapVal->max_load_factor(1.0f);
        }
        break;
    case Type::INT_KEY_MAP:
        _field.intKeyMapVal = new (std::nothrow) ValueMapIntKey();
        if (_field.intKeyMapVal) {
            _field.intKeyMapVal->max_load_factor(1.0f);
        }
        break;
    default:
        break;
    }
    // The tag is set even when the allocation failed, which is why container payloads may be null.
    _type = type;
}

Value& Value::operator=(const Value& other) {
    if (this == &other) {
        return *this;
    }
    // The source may live inside this value's own container (v = v.asValueMap()["child"]); replacing
    // the container in place would free it mid-copy, so such a copy goes through a temporary.
    if (_type == Type::VECTOR || _type == Type::MAP || _type == Type::INT_KEY_MAP) {
        Value copy;
        copy = other;
        return *this = std::move(copy);
    }
    // A container target never reaches this point, so reset gives a fresh container (or null) that
    // copyContainer then fills, while a STRING target keeps its string buffer.
    reset(other._type);
    switch (other._type) {
    case Type::BYTE:
        _field.byteVal = other._field.byteVal;
        break;
    case Type::BOOLEAN:
        _field.boolVal = other._field.boolVal;
        break;
    case Type::INTEGER:
        _field.intVal = other._field.intVal;
        break;
    case Type::FLOAT:
        _field.floatVal = other._field.floatVal;
        break;
    case Type::DOUBLE:
        _field.doubleVal = other._field.doubleVal;
        break;
    case Type::STRING:
        if (!_field.strVal) {
            _field.strVal = new std::string();
        }
        *_field.strVal = *other._field.strVal;
        break;
    case Type::VECTOR:
        copyContainer(_field.vectorVal, other._field.vectorVal);
        break;
    case Type::MAP:
        copyContainer(_field.mapVal, other._field.mapVal);
        break;
    case Type::INT_KEY_MAP:
        copyContainer(_field.intKeyMapVal, other._field.intKeyMapVal);
        break;
    case Type::NONE:
        break;
    }
    return *this;
}

Value& Value::operator=(Value&& other) noexcept {
    if (this == &other) {
        return *this;
    }
    // Detach the source before clearing this value, which may own it (v = std::move(v.asValueVector()[0])).
    Payload payload = other._field;
    Type type = other._type;
    // The source becomes NONE before clear runs. If clear destroys the source along with this
    // value's container, its destructor frees nothing, and the payload survives in the locals.
    other._field.raw = 0;
    other._type = Type::NONE;
    clear();
    _field = payload;
    _type = type;
    return *this;
}

bool Value::operator==(const Value& other) const {
    if (this == &other) {
        return true;
    }
    // Types must match exactly, so Value(1) and Value(1.0f) compare unequal.
    if (_type != other._type) {
        return false;
    }
    switch (_type) {
    case Type::NONE:
        return true;
    case Type::BYTE:
        return _field.byteVal == other._field.byteVal;
    case Type::INTEGER:
        return _field.intVal == other._field.intVal;
    case Type::FLOAT:
        // Float comparison applies, so a FLOAT holding NaN differs from a copy of itself; only the
        // identity check above makes it equal to itself.
        return _field.floatVal == other._field.floatVal;
    case Type::DOUBLE:
        return _field.doubleVal == other._field.doubleVal;
    case Type::BOOLEAN:
        return _field.boolVal == other._field.boolVal;
    case Type::STRING:
        return *_field.strVal == *other._field.strVal;
    case Type::VECTOR:
        return sameContent(_field.vectorVal, other._field.vectorVal);
    case Type::MAP:
        return sameContent(_field.mapVal, other._field.mapVal);
    case Type::INT_KEY_MAP:
        return sameContent(_field.intKeyMapVal, other._field.intKeyMapVal);
    }
    // This line is reached only for tag values outside the enum.
    return false;
}

int Value::asInt() const {
    switch (_type) {
    case Type::BYTE:
        return _field.byteVal;
    case Type::INTEGER:
        return _field.intVal;
    case Type::FLOAT:
        return saturatingInt(_field.floatVal);
    case Type::DOUBLE:
        return saturatingInt(_field.doubleVal);
    case Type::BOOLEAN:
        return _field.boolVal ? 1 : 0;
    case Type::STRING:
        return textToInt(*_field.strVal);
    default:
        return 0;
    }
}

float Value::asFloat() const {
    switch (_type) {
    case Type::BYTE:
        return _field.byteVal;
    case Type::INTEGER:
        return static_cast<float>(_field.intVal);
    case Type::FLOAT:
        return _field.floatVal;
    case Type::DOUBLE:
        // An out-of-range double becomes a signed infinity rather than an undefined conversion.
        return roundedToFloat(_field.doubleVal);
    case Type::BOOLEAN:
        return _field.boolVal ? 1.0f : 0.0f;
    case Type::STRING:
        // The text is parsed by utils::atof (first 256 characters, at most 7 decimals) and then
        // narrowed.
        return roundedToFloat(utils::atof(_field.strVal->c_str()));
    default:
        return 0.0f;
    }
}

double Value::asDouble() const {
    switch (_type) {
    case Type::BYTE:
        return _field.byteVal;
    case Type::INTEGER:
        return _field.intVal;
    case Type::FLOAT:
        return _field.floatVal;
    case Type::DOUBLE:
        return _field.doubleVal;
    case Type::BOOLEAN:
        return _field.boolVal ? 1.0 : 0.0;
    case Type::STRING:
        return utils::atof(_field.strVal->c_str());
    default:
        return 0.0;
    }
}

bool Value::asBool() const {
    switch (_type) {
    case Type::BYTE:
        return _field.byteVal != 0;
    case Type::INTEGER:
        return _field.intVal != 0;
    case Type::FLOAT:
        return _field.floatVal != 0.0f;
    case Type::DOUBLE:
        return _field.doubleVal != 0.0;
    case Type::BOOLEAN:
        return _field.boolVal;
    case Type::STRING:
        // The comparison is exact, so "False", " 0" and "0.0" are all true.
        return *_field.strVal != "0" && *_field.strVal != "false";
    default:
        return false;
    }
}

std::string Value::asString() const {
    switch (_type) {
    case Type::BYTE:
        // A byte gives one raw character, not its digits: 65 gives "A".
        return std::string(1, static_cast<char>(_field.byteVal));
    case Type::INTEGER:
        return formatted(_field.intVal, 0);
    case Type::FLOAT:
        // 0.1f prints as "0.1000000"; the double 0.1 prints as "0.1000000000000000".
        return formatted(_field.floatVal, 7);
    case Type::DOUBLE:
        return formatted(_field.doubleVal, 16);
    case Type::BOOLEAN:
        return _field.boolVal ? "true" : "false";
    case Type::STRING:
        return *_field.strVal;
    default:
        return std::string();
    }
}

template <class Container> Container& Value::heldContainer(Type type, Container* Payload::*slot) {
    // A wrong type or a null payload is replaced by an empty container. An INTEGER 5 asked for its
    // vector becomes an empty VECTOR, and the 5 is lost.
    if (_type != type || !(_field.*slot)) {
        clear();
        // Plain new: running out of memory for an empty container is not survivable anyway.
        _field.*slot = new Container();
        _type = type;
    }
    return *(_field.*slot);
}

template <class Container>
const Container& Value::heldContainer(Type type, Container* Payload::*slot) const {
    if (_type == type && _field.*slot) {
        return *(_field.*slot);
    }
    // One static empty container per type serves every mismatched read; callers get only a const
    // reference to it.
    static const Container empty;
    return empty;
}

ValueVector& Value::asValueVector() { return heldContainer(Type::VECTOR, &Payload::vectorVal); }

const ValueVector& Value::asValueVector() const { return heldContainer(Type::VECTOR, &Payload::vectorVal); }

ValueMap& Value::asValueMap() { return heldContainer(Type::MAP, &Payload::mapVal); }

const ValueMap& Value::asValueMap() const { return heldContainer(Type::MAP, &Payload::mapVal); }

std::string Value::getDescription() const {
    // With the leading newline, a vector holding the integer 1 describes as "\n[\n\t0: 1\n]\n".
    std::string out = "\n";
    describe(0, out);
    return out;
}

void Value::describe(int depth, std::string& out) const {
    switch (_type) {
    case Type::VECTOR:
        // A nested container starts on its own line, because the parent has already written
        // "index: " or "key: ".
        if (depth >= 1) {
            out += '\n';
        }
        appendTabs(out, depth);
        out += "[\n";
        if (_field.vectorVal) {
            int index = 0;
            for (const Value& element : *_field.vectorVal) {
                appendTabs(out, depth + 1);
                out += std::to_string(index++);
                out += ": ";
                element.describe(depth + 1, out);
            }
        }
        appendTabs(out, depth);
        out += "]\n";
        break;
    case Type::MAP:
    case Type::INT_KEY_MAP:
        if (depth >= 1) {
            out += '\n';
        }
        appendTabs(out, depth);
        out += "{\n";
        // MAP and INT_KEY_MAP share the braces; the tag picks which payload pointer is walked.
        if (_type == Type::MAP && _field.mapVal) {
            for (const auto& [key, element] : *_field.mapVal) {
                appendTabs(out, depth + 1);
                out += key;
                out += ": ";
                element.describe(depth + 1, out);
            }
        } else if (_type == Type::INT_KEY_MAP && _field.intKeyMapVal) {
            for (const auto& [key, element] : *_field.intKeyMapVal) {
                appendTabs(out, depth + 1);
                out += std::to_string(key);
                out += ": ";
                element.describe(depth + 1, out);
            }
        }
        appendTabs(out, depth);
        out += "}\n";
        break;
    default:
        // Scalars and strings print through asString on the same line as their index or key.
        out += asString();
        out += '\n';
        break;
    }
}

} // namespace gale
