/*
 * Parses NUL-terminated JSON text into a tree of Json nodes, taking every node and decoded string
 * from one growing arena whose header shares an allocation with the root node. Json_create sets
 * the thread's current arena, then parseValue dispatches on the first character to the string,
 * number, array and object parsers, which recurse with a depth count and link members through
 * child and next. A failing parser returns null and each caller passes that up; syntax failures
 * also copy an excerpt of the text into a per-thread error buffer.
 */
#include "skeleton/Json.h"

#include "skeleton/Extension.h"
#include "skeleton/internal/Util.h"

#include <charconv>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace skel {

namespace {

// Every node and text of one tree comes from one arena of growing blocks, freed with the root: a tree
// is thousands of small allocations, and one per node made reading a skeleton file allocation-bound.
struct ArenaBlock {
    ArenaBlock* next;
    std::size_t size;
    std::size_t used;
    // the block's bytes follow
};

struct Arena {
    ArenaBlock* blocks;
    std::size_t nextSize;

    void* allocate(std::size_t bytes) {
        // Rounds each request up to a multiple of 8 so the next one stays 8-aligned, e.g. 13 bytes
        // take 16.
        bytes = (bytes + 7) & ~static_cast<std::size_t>(7);
        // Only the newest block is tried; a request that does not fit starts a new block, and the
        // old block's unused tail stays unused.
        if (!blocks || blocks->size - blocks->used < bytes) {
            // A request larger than the usual block size gets a block of exactly its size.
            std::size_t size = bytes > nextSize ? bytes : nextSize;
            auto* block = static_cast<ArenaBlock*>(skMalloc(sizeof(ArenaBlock) + size));
            if (!block) return nullptr;
            block->next = blocks;
            block->size = size;
            block->used = 0;
            blocks = block;
            // Block sizes double from the 4096 set in Json_create and stop growing once they reach
            // 1 << 24.
            if (nextSize < (std::size_t{1} << 24)) nextSize *= 2;
        }
        void* p = reinterpret_cast<char*>(blocks + 1) + blocks->used;
        blocks->used += bytes;
        return p;
    }
    void release() {
        while (blocks) {
            ArenaBlock* next = blocks->next;
            skFree(blocks);
            blocks = next;
        }
    }
};

// The root node sits in its arena's header, so disposing the root can find and free the arena.
struct RootBlock {
    Arena arena;
    Json root;
};

// Set by Json_create only while one parse runs; newNode and parseString allocate from it, so they
// can only run inside that window.
thread_local Arena* tArena = nullptr;

Json* newNode() {
    auto* node = static_cast<Json*>(tArena->allocate(sizeof(Json)));
    if (node) std::memset(node, 0, sizeof(Json));
    return node;
}

// The error is copied out of the text when it is found, so it outlives the buffer the text was in.
constexpr std::size_t kErrorExcerpt = 255;
thread_local char tErrorText[kErrorExcerpt + 1];
thread_local bool tHasError = false;

void setError(const char* at) {
    std::size_t n = strnlen(at, kErrorExcerpt);
    std::memcpy(tErrorText, at, n);
    tErrorText[n] = '\0';
    tHasError = true;
}

// Every byte up to 32 counts as whitespace, control characters included; a null pointer passes
// through, so a failed parser's null survives a call to skip.
const char* skip(const char* in) {
    while (in && *in && static_cast<unsigned char>(*in) <= 32) ++in;
    return in;
}

int saturatedInt(float value) {
    if (std::isnan(value)) return 0;
    // A float cannot hold INT_MAX exactly, so the bounds are tested at 2^31: 3e10 gives INT_MAX
    // and -3.9 gives -3.
    if (value >= 2147483648.0f) return INT_MAX;
    if (value <= -2147483648.0f) return INT_MIN;
    return static_cast<int>(value);
}

// Up to four hexadecimal digits from p, never past end; *digits is how many were read.
unsigned readHex4(const char* p, const char* end, int* digits) {
    unsigned value = 0;
    int n = 0;
    // Stops after four digits, at end or at the first non-hex character; e.g. "4aZ" gives 0x4A
    // with *digits 2.
    while (n < 4 && p + n < end) {
        char c = p[n];
        unsigned d;
        if (c >= '0' && c <= '9') d = static_cast<unsigned>(c - '0');
        else if (c >= 'a' && c <= 'f') d = static_cast<unsigned>(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F') d = static_cast<unsigned>(c - 'A' + 10);
        else break;
        value = value * 16 + d;
        ++n;
    }
    *digits = n;
    return value;
}

const char* parseValue(Json* item, const char* value, int depth);

const char* parseString(Json* item, const char* str) {
    // Sizing finds where the string ends (closing quote or end of text); decoding never goes past it,
    // whatever an escape says, so the buffer sized here is never overrun.
    const char* ptr = str + 1;
    std::size_t len = 0;
    while (*ptr && *ptr != '"') {
        if (*ptr == '\\' && ptr[1]) ++ptr;
        ++ptr;
        ++len;
    }
    const char* end = ptr;
    char* out = static_cast<char*>(tArena->allocate(len + 1));
    if (!out) return nullptr;
    char* o = out;
    char* const outEnd = out + len;
    ptr = str + 1;
    while (ptr < end) {
        if (*ptr != '\\') {
            if (o < outEnd) *o++ = *ptr;
            ++ptr;
            continue;
        }
        if (ptr + 1 >= end) { // a lone backslash before the end: nothing follows it
            ++ptr;
            continue;
        }
        char e = ptr[1];
        switch (e) {
        case 'b': if (o < outEnd) *o++ = '\b'; ptr += 2; break;
        case 'f': if (o < outEnd) *o++ = '\f'; ptr += 2; break;
        case 'n': if (o < outEnd) *o++ = '\n'; ptr += 2; break;
        case 'r': if (o < outEnd) *o++ = '\r'; ptr += 2; break;
        case 't': if (o < outEnd) *o++ = '\t'; ptr += 2; break;
        case 'u': {
            int digits;
            unsigned uc = readHex4(ptr + 2, end, &digits);
            // The escape is taken as six characters (backslash, u, four digits), clamped to the
            // string's end.
            const char* after = (end - ptr > 6) ? ptr + 6 : end;
            if (uc >= 0xDC00 && uc <= 0xDFFF) uc = 0;
            if (uc >= 0xD800 && uc <= 0xDBFF) {
                if (end - after >= 2 && after[0] == '\\' && after[1] == 'u') {
                    unsigned uc2 = readHex4(after + 2, end, &digits);
                    after = (end - after > 6) ? after + 6 : end;
                    // (uc2 >> 10) == 55 holds exactly for 0xDC00..0xDFFF; a lone low surrogate, or
                    // a high one without a low one after it, becomes 0.
                    if ((uc2 >> 10) == 55) uc = 0x10000 + (((uc & 0x3FF) << 10) | (uc2 & 0x3FF));
                    else uc = 0;
                } else {
                    uc = 0;
                }
            }
            ptr = after;
            if (uc == 0) break;
            // Continuation bytes are filled from the last backwards, six bits each, then the lead
            // byte gets its length mark: 0xE9 takes 2 bytes and comes out as 0xC3 0xA9.
            int bytes = uc < 0x80 ? 1 : uc < 0x800 ? 2 : uc < 0x10000 ? 3 : 4;
            if (outEnd - o < bytes) break;
            static const unsigned char firstByteMark[5] = {0x00, 0x00, 0xC0, 0xE0, 0xF0};
            for (int i = bytes - 1; i > 0; --i) {
                o[i] = static_cast<char>((uc | 0x80) & 0xBF);
                uc >>= 6;
            }
            o[0] = static_cast<char>(uc | firstByteMark[bytes]);
            o += bytes;
            break;
        }
        default:
            // Any other escaped character stands for itself, so \" gives a quote and \/ a slash.
            if (o < outEnd) *o++ = e;
            ptr += 2;
            break;
        }
    }
    *o = '\0';
    item->valueString = out;
    item->type = Json_String;
    // Without a closing quote the string runs to the end of the text, and the returned pointer
    // rests on the terminating NUL.
    return *end == '"' ? end + 1 : end;
}

const char* parseNumber(Json* item, const char* num) {
    // from_chars reads the common decimal forms as strtof would (correctly rounded) and much faster;
    // the forms it stops short of (hexadecimal, out of range) go to strtof itself.
    float value = 0;
    const char* endPtr = num;
    const char* end = num + strnlen(num, 64);
    auto [ptr, ec] = std::from_chars(num, end, value);
    // strtof takes over when from_chars fails (out of range or no number), stops before an x as in
    // "0x1p3", or consumed the whole window, where the number may go on past it.
    if (ec == std::errc() && *ptr != 'x' && *ptr != 'X' && ptr != end) {
        endPtr = ptr;
    } else {
        char* strtofEnd = nullptr;
        value = std::strtof(num, &strtofEnd);
        endPtr = strtofEnd;
    }
    if (endPtr == num || !std::isfinite(value)) {
        setError(num);
        return nullptr;
    }
    item->valueFloat = value;
    item->valueInt = saturatedInt(value);
    item->type = Json_Number;
    return endPtr;
}

const char* parseArray(Json* item, const char* value, int depth) {
    // The root parses at depth 0 and each nesting adds 1, so 512 levels are accepted and the 513th
    // bracket fails.
    if (depth >= kJsonMaxDepth) {
        setError(value);
        return nullptr;
    }
    item->type = Json_Array;
    value = skip(value + 1);
    if (*value == ']') return value + 1;
    Json* child = newNode();
    if (!child) return nullptr;
    item->child = child;
    item->size = 1;
    // skip passes a null result on, so this check catches both a failed member and a failed
    // allocation; allocation failures set no error, so Json_getError then returns null.
    value = skip(parseValue(child, skip(value), depth + 1));
    if (!value) return nullptr;
    while (*value == ',') {
        Json* next = newNode();
        if (!next) return nullptr;
        child->next = next;
        child = next;
        ++item->size;
        value = skip(parseValue(child, skip(value + 1), depth + 1));
        if (!value) return nullptr;
    }
    if (*value == ']') return value + 1;
    setError(value);
    return nullptr;
}

const char* parseMember(Json* child, const char* value, int depth) {
    if (*value != '"') {
        setError(value);
        return nullptr;
    }
    value = skip(parseString(child, value));
    if (!value) return nullptr;
    // The key is parsed as a string into valueString and moved to name, clearing valueString so a
    // non-string value leaves it null.
    child->name = child->valueString;
    child->valueString = nullptr;
    if (*value != ':') {
        setError(value);
        return nullptr;
    }
    return skip(parseValue(child, skip(value + 1), depth + 1));
}

const char* parseObject(Json* item, const char* value, int depth) {
    if (depth >= kJsonMaxDepth) {
        setError(value);
        return nullptr;
    }
    item->type = Json_Object;
    value = skip(value + 1);
    if (*value == '}') return value + 1;
    Json* child = newNode();
    if (!child) return nullptr;
    item->child = child;
    item->size = 1;
    value = parseMember(child, value, depth);
    if (!value) return nullptr;
    while (*value == ',') {
        Json* next = newNode();
        if (!next) return nullptr;
        child->next = next;
        child = next;
        ++item->size;
        value = parseMember(child, skip(value + 1), depth);
        if (!value) return nullptr;
    }
    if (*value == '}') return value + 1;
    setError(value);
    return nullptr;
}

const char* parseValue(Json* item, const char* value, int depth) {
    if (!value) return nullptr;
    switch (*value) {
    case 'n':
        // A literal is matched by its letters only; what follows is left for the caller to judge.
        if (!std::strncmp(value + 1, "ull", 3)) {
            item->type = Json_NULL;
            return value + 4;
        }
        break;
    case 'f':
        if (!std::strncmp(value + 1, "alse", 4)) {
            item->type = Json_False;
            return value + 5;
        }
        break;
    case 't':
        if (!std::strncmp(value + 1, "rue", 3)) {
            item->type = Json_True;
            item->valueInt = 1;
            return value + 4;
        }
        break;
    case '"':
        return parseString(item, value);
    case '[':
        return parseArray(item, value, depth);
    case '{':
        return parseObject(item, value, depth);
    // Only a minus sign or a digit starts a number, so a leading + or . is a syntax error.
    case '-': case '0': case '1': case '2': case '3': case '4': case '5': case '6': case '7': case '8': case '9':
        return parseNumber(item, value);
    default:
        break;
    }
    setError(value);
    return nullptr;
}

} // namespace

Json* Json_create(const char* text) {
    tHasError = false;
    if (!text) return nullptr;
    auto* block = static_cast<RootBlock*>(skCalloc(1, sizeof(RootBlock)));
    if (!block) return nullptr;
    block->arena.nextSize = 4096;
    // Only the root's arena field is set, which lets Json_dispose tell the root from its members.
    block->root.arena = block;
    tArena = &block->arena;
    const char* end = parseValue(&block->root, skip(text), 0);
    // Cleared before returning so no later allocation can reach an arena that may be freed below.
    tArena = nullptr;
    if (!end) {
        block->arena.release();
        skFree(block);
        return nullptr;
    }
    return &block->root;
}

void Json_dispose(Json* node) {
    // A tree's nodes and texts live in its root's arena: disposing the root frees them all, and a
    // member's memory goes with its root.
    if (!node || !node->arena) return;
    auto* block = static_cast<RootBlock*>(node->arena);
    block->arena.release();
    skFree(block);
}

Json* Json_getItem(Json* object, const char* key) {
    if (!object) return nullptr;
    for (Json* c = object->child; c; c = c->next) {
        // A null key matches the first member without a name, such as an array element; a named
        // member never matches a null key. Among duplicate keys the first wins.
        if (!c->name || !key) {
            if (!c->name && !key) return c;
            continue;
        }
        if (strcasecmp(c->name, key) == 0) return c;
    }
    return nullptr;
}

const char* Json_getString(Json* object, const char* key, const char* def) {
    Json* item = Json_getItem(object, key);
    // A member that exists but is not a string gives null, not def.
    return item ? item->valueString : def;
}

float Json_getFloat(Json* object, const char* key, float def) {
    Json* item = Json_getItem(object, key);
    // A member that is not a number gives the zeroed node's 0 rather than def.
    return item ? item->valueFloat : def;
}

int Json_getInt(Json* object, const char* key, int def) {
    Json* item = Json_getItem(object, key);
    return item ? item->valueInt : def;
}

const char* Json_getError() {
    return tHasError ? tErrorText : nullptr;
}

} // namespace skel
