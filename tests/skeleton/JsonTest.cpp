// The skeleton reader's JSON parser: lookups, numbers, escapes, syntax errors and hostile input.
#include "skeleton/Json.h"

#include <gtest/gtest.h>

#include <string>

using namespace skel;

namespace {

// Builds trees with Json_create, inspects their nodes and the typed getters, and checks
// Json_getError, which holds the text left over where a parse stopped and null after a successful
// parse. JsonPtr ties each tree to a scope, so the tree is disposed even when an ASSERT leaves the
// test early. Each test reads Json_getError right after the Json_create it describes, because the
// next parse changes it.
struct JsonPtr {
    Json* root;
    explicit JsonPtr(const char* text) : root(Json_create(text)) {}
    ~JsonPtr() { Json_dispose(root); }
};

} // namespace

TEST(JsonTest, LooksUpKeysIgnoringCaseAndKeepsOrder) {
    JsonPtr json(R"({"Bones": [1, 2, 3], "name": "a", "n": -1.9, "t": true, "z": null})");
    ASSERT_NE(json.root, nullptr);
    EXPECT_EQ(json.root->type, Json_Object);
    EXPECT_EQ(json.root->size, 5);
    Json* bones = Json_getItem(json.root, "bones");
    ASSERT_NE(bones, nullptr);
    EXPECT_EQ(bones->size, 3);
    // Children form a linked list through next, so child->next is the second element, and the
    // number 2 is read back from valueInt.
    EXPECT_EQ(bones->child->next->valueInt, 2);
    EXPECT_FLOAT_EQ(Json_getFloat(json.root, "n", 0), -1.9f);
    // -1.9 becomes -1 and not -2, so the int is truncated toward zero, not rounded.
    EXPECT_EQ(Json_getInt(json.root, "n", 0), -1);
    // true reads as 1 through the int getter but as 0 through the float getter, and the defaults 0
    // and 5 are never returned: a present item answers from its stored fields whatever its type.
    EXPECT_EQ(Json_getInt(json.root, "t", 0), 1);
    EXPECT_EQ(Json_getFloat(json.root, "t", 5), 0);
    // A member of another kind answers its stored value, not the default.
    EXPECT_EQ(Json_getString(json.root, "n", "default"), nullptr);
    EXPECT_STREQ(Json_getString(json.root, "missing", "default"), "default");
    EXPECT_EQ(Json_getItem(json.root, "z")->type, Json_NULL);
}

TEST(JsonTest, DecodesStringEscapes) {
    struct Case {
        const char* name;
        const char* text;
        std::string expected;
    };
    const Case cases[] = {
        {"plain escapes", R"("a\"b\\c\/d\n\t")", "a\"b\\c/d\n\t"},
        {"two-byte", R"("\u00e9")", "\xC3\xA9"},
        {"surrogate pair", R"("\ud83d\ude00")", "\xF0\x9F\x98\x80"},
        {"U+0000 gives nothing", R"("a\u0000b")", "ab"},
        {"lone low surrogate gives nothing", R"("a\udc00b")", "ab"},
        {"high surrogate without its pair", R"("a\ud83dbc")", "abc"},
        {"unterminated runs to the end", R"("abc)", "abc"},
        {"escape cut by the end", "\"ab\\u12", "ab\x12"},
        {"trailing backslash", "\"ab\\", "ab"},
        // The escape's six characters would swallow the closing quote; decoding stops at it.
        {"short escape before the quote", "\"\\u1\"abcdef\"", "\x01"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        JsonPtr json(c.text);
        ASSERT_NE(json.root, nullptr);
        ASSERT_EQ(json.root->type, Json_String);
        // The result is built only up to the first NUL, so "ab" in the U+0000 case also shows that
        // no NUL was written between a and b.
        EXPECT_EQ(std::string(json.root->valueString), c.expected);
    }
}

TEST(JsonTest, SyntaxErrorsReportWhereParsingStopped) {
    struct Case {
        const char* name;
        const char* text;
        const char* error; // null: parses
    };
    // The expected error is the rest of the input from where parsing failed. In "[1, 2, ]" a value
    // must follow the comma, so parsing stops at "]". Empty text fails with an empty error string,
    // not a null one.
    const Case cases[] = {
        {"comma after the last member", "[1, 2, ]", "]"},
        {"member without colon", R"({"a" 1})", "1}"},
        {"key not a string", "{a: 1}", "a: 1}"},
        {"unknown word", "[nope]", "nope]"},
        {"lone minus", "[-]", "-]"},
        {"infinite number", "[1e39]", "1e39]"},
        {"minus infinity", "[-inf]", "-inf]"},
        {"text after the top value is ignored", "{} {", nullptr},
        {"empty text", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        JsonPtr json(c.text);
        if (!c.error) {
            EXPECT_NE(json.root, nullptr);
            EXPECT_EQ(Json_getError(), nullptr);
            continue;
        }
        EXPECT_EQ(json.root, nullptr);
        ASSERT_NE(Json_getError(), nullptr);
        EXPECT_STREQ(Json_getError(), c.error);
    }
    // A null text gives no tree. The error is not checked for this call.
    EXPECT_EQ(Json_create(nullptr), nullptr);
}

TEST(JsonTest, HostileInputFailsOrHasDefinedValues) {
    // Deep nesting stops at the depth limit instead of exhausting the stack.
    std::string deep(100000, '[');
    JsonPtr nested(deep.c_str());
    EXPECT_EQ(nested.root, nullptr);
    ASSERT_NE(Json_getError(), nullptr);
    EXPECT_EQ(Json_getError()[0], '[');

    std::string limit = std::string(kJsonMaxDepth, '[') + std::string(kJsonMaxDepth, ']');
    JsonPtr atLimit(limit.c_str());
    EXPECT_NE(atLimit.root, nullptr);

    // Integers saturate where the float does not fit.
    JsonPtr big("[3e9, -3e9, 2147483520]");
    ASSERT_NE(big.root, nullptr);
    EXPECT_EQ(big.root->child->valueInt, 2147483647);
    EXPECT_EQ(big.root->child->next->valueInt, -2147483647 - 1);
    EXPECT_EQ(big.root->child->next->next->valueInt, 2147483520);

    // The error text is a copy: it outlives the text it came from.
    std::string* text = new std::string("[1, x]");
    EXPECT_EQ(Json_create(text->c_str()), nullptr);
    delete text;
    EXPECT_STREQ(Json_getError(), "x]");
}
