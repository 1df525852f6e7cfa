/*
 * Checks Value, a tagged holder of nothing, a number, a boolean, text, a byte or a container of
 * further Values. A table walks every type through each as-conversion. Other tests check that
 * copies are deep and that equality needs matching types. They also cover assignment whose source
 * aliases the target, wrong-type container access (read-only leaves the value alone, writable
 * changes its type), reset keeping content only for the same type, and getDescription's
 * tab-indented nesting.
 */
#include "core/Value.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace gale {
namespace {

TEST(ValueTest, ConversionTable) {
    struct Case {
        const char* name;
        Value value;
        Value::Type type;
        int asInt;
        float asFloat;
        double asDouble;
        bool asBool;
        std::string asString;
    };
    // Floats print seven decimals and doubles sixteen, and both convert to int by dropping the
    // fraction, so -2.7 gives -2. Text keeps its exact form as a string while its numbers are
    // parsed, so "3.99" gives 3. Text is true unless it is exactly "0" or "false", so "False",
    // "no" and empty text are true. Containers give zero, false and empty text.
    const Case cases[] = {
        {"none", Value(), Value::Type::NONE, 0, 0.f, 0.0, false, ""},
        {"int", Value(42), Value::Type::INTEGER, 42, 42.f, 42.0, true, "42"},
        {"negative int", Value(-7), Value::Type::INTEGER, -7, -7.f, -7.0, true, "-7"},
        {"zero int", Value(0), Value::Type::INTEGER, 0, 0.f, 0.0, false, "0"},
        {"float", Value(1.5f), Value::Type::FLOAT, 1, 1.5f, 1.5, true, "1.5000000"},
        {"negative float", Value(-2.7f), Value::Type::FLOAT, -2, -2.7f, double(-2.7f), true, "-2.7000000"},
        {"double", Value(2.0), Value::Type::DOUBLE, 2, 2.f, 2.0, true, "2.0000000000000000"},
        {"true", Value(true), Value::Type::BOOLEAN, 1, 1.f, 1.0, true, "true"},
        {"false", Value(false), Value::Type::BOOLEAN, 0, 0.f, 0.0, false, "false"},
        {"text 0", Value("0"), Value::Type::STRING, 0, 0.f, 0.0, false, "0"},
        {"text false", Value("false"), Value::Type::STRING, 0, 0.f, 0.0, false, "false"},
        {"text False", Value("False"), Value::Type::STRING, 0, 0.f, 0.0, true, "False"},
        {"text no", Value("no"), Value::Type::STRING, 0, 0.f, 0.0, true, "no"},
        {"empty text", Value(""), Value::Type::STRING, 0, 0.f, 0.0, true, ""},
        {"null text", Value(static_cast<const char*>(nullptr)), Value::Type::STRING, 0, 0.f, 0.0, true, ""},
        {"text 3.99", Value(std::string("3.99")), Value::Type::STRING, 3, 3.99f, 3.99, true, "3.99"},
        {"text cut after 7 decimals", Value("1.123456789"), Value::Type::STRING, 1, 1.1234567f, 1.1234567, true,
         "1.123456789"},
        {"vector", Value(ValueVector{Value(1)}), Value::Type::VECTOR, 0, 0.f, 0.0, false, ""},
        {"map", Value(ValueMap{{"a", Value(1)}}), Value::Type::MAP, 0, 0.f, 0.0, false, ""},
        // Out-of-range numbers saturate instead of converting with undefined behaviour.
        {"huge double", Value(1e10), Value::Type::DOUBLE, INT_MAX, 1e10f, 1e10, true, "10000000000.0000000000000000"},
        {"huge negative float", Value(-3e9f), Value::Type::FLOAT, INT_MIN, -3e9f, -3e9, true, "-3000000000.0000000"},
        {"huge text", Value("99999999999"), Value::Type::STRING, INT_MAX, 99999999999.f, 99999999999.0, true,
         "99999999999"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.value.getType(), c.type);
        EXPECT_EQ(c.value.asInt(), c.asInt);
        EXPECT_FLOAT_EQ(c.value.asFloat(), c.asFloat);
        EXPECT_DOUBLE_EQ(c.value.asDouble(), c.asDouble);
        EXPECT_EQ(c.value.asBool(), c.asBool);
        EXPECT_EQ(c.value.asString(), c.asString);
    }
}

TEST(ValueTest, NonFiniteAndOutOfFloatRangeConvertWithoutUndefinedBehaviour) {
    // NaN gives 0 and infinity saturates to INT_MAX. Doubles or text beyond float range become
    // float infinity of the same sign.
    EXPECT_EQ(Value(std::numeric_limits<double>::quiet_NaN()).asInt(), 0);
    EXPECT_EQ(Value(std::numeric_limits<float>::infinity()).asInt(), INT_MAX);
    EXPECT_EQ(Value(1e300).asFloat(), std::numeric_limits<float>::infinity());
    EXPECT_EQ(Value(-1e300).asFloat(), -std::numeric_limits<float>::infinity());
    EXPECT_EQ(Value("1e300").asFloat(), std::numeric_limits<float>::infinity());
    EXPECT_EQ(Value("-99999999999").asInt(), INT_MIN);
}

TEST(ValueTest, CopyIsDeep) {
    ValueMap inner{{"n", Value(1)}, {"s", Value("text")}};
    Value original(ValueMap{{"inner", Value(inner)}, {"list", Value(ValueVector{Value(1.5f), Value(true)})}});
    Value copy(original);
    EXPECT_EQ(copy, original);

    // Both a nested vector and a nested map of the copy are changed, so each level must have been
    // copied, not shared, for the original to stay as it was.
    copy.asValueMap()["list"].asValueVector().push_back(Value(3));
    copy.asValueMap()["inner"].asValueMap()["s"] = Value("changed");
    EXPECT_NE(copy, original);
    EXPECT_EQ(original.asValueMap().at("list").asValueVector().size(), 2u);
    EXPECT_EQ(original.asValueMap().at("inner").asValueMap().at("s").asString(), "text");

    Value assigned(5);
    assigned = original;
    EXPECT_EQ(assigned, original);
    // Assigning between values of different types replaces both the held content and the type each
    // time, here from map to string to map.
    assigned = Value("string over map");
    assigned = copy; // string replaced by a map
    EXPECT_EQ(assigned, copy);
}

TEST(ValueTest, EqualityComparesTypeAndContent) {
    // A default-made Value equals Value::Null, and text from a C string equals the same text from
    // a std::string.
    EXPECT_EQ(Value(), Value::Null);
    EXPECT_EQ(Value(1), Value(1));
    EXPECT_NE(Value(1), Value(1.0f)); // same number, different type
    EXPECT_NE(Value(1), Value(2));
    EXPECT_EQ(Value("a"), Value(std::string("a")));
    EXPECT_NE(Value(ValueVector{Value(1)}), Value(ValueVector{Value(1), Value(2)}));
    EXPECT_EQ(Value(ValueMap{{"k", Value(ValueVector{})}}), Value(ValueMap{{"k", Value(ValueVector{})}}));
}

TEST(ValueTest, SelfAssignmentAndMove) {
    Value value(ValueMap{{"k", Value("v")}});
    const Value expected(value);
    Value& alias = value;
    // Assigning a value to itself must keep its content, and so must moving a value into itself.
    value = alias;
    EXPECT_EQ(value, expected);
    value = std::move(alias);
    EXPECT_EQ(value, expected);

    Value target(7);
    target = std::move(value);
    EXPECT_EQ(target, expected);
    // A moved-from value is left null, which reads back as empty text.
    EXPECT_TRUE(value.isNull());
    EXPECT_EQ(value.asString(), "");

    Value constructed(std::move(target));
    EXPECT_EQ(constructed, expected);
    EXPECT_TRUE(target.isNull());
}

// A value assigned from an element of its own container must not free the source mid-assignment.
TEST(ValueTest, AssignFromOwnElement) {
    Value tree(ValueMap{{"child", Value(ValueMap{{"leaf", Value(ValueVector{Value("x"), Value(2)})}})}});
    // The right side lives inside tree's own map, so the assignment has to take its copy before
    // the old map is released.
    tree = tree.asValueMap()["child"];
    tree = tree.asValueMap()["leaf"];
    ASSERT_EQ(tree.getType(), Value::Type::VECTOR);
    // Moving from an element of the vector being replaced must keep that text intact while the
    // vector itself is given up.
    tree = std::move(tree.asValueVector()[0]);
    EXPECT_EQ(tree, Value("x"));
}

TEST(ValueTest, WrongTypeContainerAccessGivesEmptyContainer) {
    // Read-only: an empty container, and the value is left alone.
    const Value text("not a list");
    EXPECT_TRUE(text.asValueVector().empty());
    EXPECT_TRUE(text.asValueMap().empty());
    EXPECT_EQ(text, Value("not a list"));

    // Writable: the value becomes an empty container of that type, so writes land in it and two
    // values never share one.
    Value number(5);
    Value flag(true);
    ValueMap& map = number.asValueMap();
    ValueMap& other = flag.asValueMap();
    // Each value gets its own map, so the two references differ and a write through one is not
    // seen through the other.
    EXPECT_NE(&map, &other);
    map["written"] = Value(1);
    EXPECT_TRUE(other.empty());
    EXPECT_EQ(number.getType(), Value::Type::MAP);
    EXPECT_EQ(number.asValueMap().at("written"), Value(1));
    EXPECT_FLOAT_EQ(map.max_load_factor(), 1.0f);

    // Asking a map value for a vector drops the map and its entry, leaving a vector that holds
    // only what is pushed.
    number.asValueVector().push_back(Value(2)); // and from a map to a vector
    EXPECT_EQ(number, Value(ValueVector{Value(2)}));
    // Writable access on a null temporary also gives an empty map.
    EXPECT_TRUE(Value().asValueMap().empty());
}

TEST(ValueTest, ResetAndClear) {
    Value value(ValueVector{Value(1)});
    value.reset(Value::Type::VECTOR); // same type keeps the content
    EXPECT_EQ(value.asValueVector().size(), 1u);

    // Changing to another type discards the content and gives an empty map with load factor 1.0.
    value.reset(Value::Type::MAP);
    EXPECT_EQ(value.getType(), Value::Type::MAP);
    EXPECT_TRUE(value.asValueMap().empty());
    EXPECT_FLOAT_EQ(value.asValueMap().max_load_factor(), 1.0f);

    value.reset(Value::Type::INT_KEY_MAP);
    Value copy(value); // values of this type arise only by copying
    EXPECT_EQ(copy.getType(), Value::Type::INT_KEY_MAP);
    // An empty INT_KEY_MAP prints the same braces as an empty ValueMap.
    EXPECT_EQ(copy.getDescription(), "\n{\n}\n");

    // A byte value reset to its default holds zero and reads as a one-character string of that
    // zero byte; a copy keeps the BYTE type.
    value.reset(Value::Type::BYTE);
    EXPECT_EQ(value.asString(), std::string(1, '\0'));
    EXPECT_EQ(Value(value).getType(), Value::Type::BYTE);

    value.clear();
    EXPECT_TRUE(value.isNull());
}

TEST(ValueTest, MapConstructionKeepsLoadFactor) {
    ValueMap source;
    source.max_load_factor(0.5f);
    source["a"] = Value(1);
    // Building a Value from a ValueMap keeps the source's load factor setting (here 0.5) along
    // with its entries.
    Value value(source);
    EXPECT_FLOAT_EQ(value.asValueMap().max_load_factor(), 0.5f);
    EXPECT_EQ(value.asValueMap().at("a"), Value(1));
}

TEST(ValueTest, Description) {
    struct Case {
        const char* name;
        Value value;
        std::string expected;
    };
    // Every description is wrapped in a leading and a trailing newline. Map entries print as a
    // tab, key, colon and value; vector entries use their index instead of a key. A container
    // entry breaks the line after the colon and indents its brackets one tab further, so the
    // nested case's empty inner vector prints as "\t\t[\n\t\t]".
    const Case cases[] = {
        {"none", Value(), "\n\n"},
        {"integer", Value(5), "\n5\n"},
        {"map", Value(ValueMap{{"a", Value(1)}}), "\n{\n\ta: 1\n}\n"},
        {"vector", Value(ValueVector{Value("x"), Value(true)}), "\n[\n\t0: x\n\t1: true\n]\n"},
        {"nested", Value(ValueMap{{"list", Value(ValueVector{Value(1), Value(ValueVector{})})}}),
         "\n{\n\tlist: \n\t[\n\t\t0: 1\n\t\t1: \n\t\t[\n\t\t]\n\t]\n}\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.value.getDescription(), c.expected);
    }
}

} // namespace
} // namespace gale
