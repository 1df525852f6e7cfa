// Json - the skeleton reader's own small JSON parser: a NUL-terminated text becomes a tree of Json
// nodes (members chained through next, an array's or object's members below child). Key lookups ignore
// letter case. Not re-entrant across threads only in the sense that the last error is per thread.
// Depends on the runtime's allocation hooks only.
#pragma once

namespace skel {

enum JsonType { Json_False = 0, Json_True = 1, Json_NULL = 2, Json_Number = 3, Json_String = 4,
                Json_Array = 5, Json_Object = 6 };

struct Json {
    Json* next;          // next sibling, may be null
    Json* child;         // first member of an array or object, may be null
    int type;            // JsonType
    int size;            // members of an array or object
    char* valueString;   // the decoded text of a string, else null
    int valueInt;        // a number truncated toward zero (saturated, 0 for NaN); 1 for true
    float valueFloat;    // a number's value
    char* name;          // the key of an object member, else null
    void* arena;         // set on a root only: the memory of the whole tree (nodes and texts)
};

/// Deepest nesting of arrays and objects the parser accepts; deeper text fails at the bracket.
constexpr int kJsonMaxDepth = 512;

/// The tree of text, owned by the caller (Json_dispose); null for null text, a syntax error (see
/// Json_getError) or a failed allocation. Text after the top value is not examined. Numbers that are
/// not finite (an overflowing exponent, "-inf", "-nan") are syntax errors.
Json* Json_create(const char* text);
/// Frees a tree: node must be what Json_create returned (the tree's nodes and texts live with their
/// root); anything else is ignored.
void Json_dispose(Json* node);
/// First member whose name equals key ignoring case; null when there is none.
Json* Json_getItem(Json* object, const char* key);
/// The member's valueString when it exists (null when it is not a string), else def.
const char* Json_getString(Json* object, const char* key, const char* def);
float Json_getFloat(Json* object, const char* key, float def);
int Json_getInt(Json* object, const char* key, int def);
/// The text where this thread's last failed parse stopped (a copy of at most 255 characters, valid
/// until the next Json_create), or null when the last parse did not fail on a syntax error.
const char* Json_getError();

} // namespace skel
