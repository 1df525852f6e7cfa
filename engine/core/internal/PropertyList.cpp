/*
 * Reads and writes XML property lists with tinyxml2, mapping them to and from Value. Parsing walks
 * the element tree recursively through convert, which hands containers to convertDict and
 * convertArray. Each element comes back as a value, as skipped (data and date) or as broken. A
 * broken element anywhere fails the whole parse, while a skipped one just drops out of its
 * container. Writing goes the other way, through writeValue and writeDict into ExactPrinter.
 * Dictionaries are written with sorted keys, and entries of types with no plist element are left
 * out.
 */
#include "core/internal/PropertyList.h"

#include <tinyxml2.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

namespace gale::detail {

namespace {

using tinyxml2::XMLElement;
using tinyxml2::XMLNode;

// Skipped marks an element with no Value form, which its container drops; Broken fails the whole
// parse.
enum class Converted { Value, Skipped, Broken };

// Joins only the direct text children, so comments and nested elements add nothing; an empty
// element gives an empty string.
std::string textOf(const XMLElement* element) {
    std::string text;
    for (const XMLNode* child = element->FirstChild(); child != nullptr; child = child->NextSibling()) {
        if (child->ToText() != nullptr) {
            text += child->Value();
        }
    }
    return text;
}

std::string_view trimmed(std::string_view text) {
    const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    while (!text.empty() && space(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && space(text.back())) {
        text.remove_suffix(1);
    }
    // The plus is stripped after trimming, so "+5" parses as 5 while "+ 5" still fails.
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
    }
    return text;
}

// Succeeds only when the whole non-empty text is consumed, so "12abc" or "" fail rather than give
// 12 or 0.
template <typename T> bool parseWhole(std::string_view text, T& value) {
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size() && !text.empty();
}

// Integers are parsed as 64 bits (unsigned where they are larger) and then cut to a 32-bit int.
bool parseInteger(std::string_view text, int& out) {
    std::int64_t signedValue = 0;
    // Numbers up to the signed 64-bit maximum take this path; larger ones take the unsigned one.
    // Both keep only the low 32 bits, so 4294967297 stores 1.
    if (parseWhole(text, signedValue)) {
        out = static_cast<std::int32_t>(signedValue);
        return true;
    }
    std::uint64_t unsignedValue = 0;
    if (parseWhole(text, unsignedValue)) {
        out = static_cast<std::int32_t>(unsignedValue);
        return true;
    }
    return false;
}

Converted convert(const XMLElement* element, int depth, Value& out);

Converted convertDict(const XMLElement* element, int depth, Value& out) {
    out = Value(ValueMap());
    ValueMap& map = out.asValueMap();
    // Children are read in pairs: a key element, then its value element. A non-key in key
    // position, or a key with nothing after it, breaks the dictionary.
    for (const XMLElement* key = element->FirstChildElement(); key != nullptr;) {
        const XMLElement* item = key->NextSiblingElement();
        if (std::strcmp(key->Name(), "key") != 0 || item == nullptr) {
            return Converted::Broken;
        }
        Value value;
        const Converted result = convert(item, depth + 1, value);
        if (result == Converted::Broken) {
            return result;
        }
        if (result == Converted::Value) {
            // A repeated key keeps the last value, and a skipped value leaves no entry for its
            // key.
            map.insert_or_assign(textOf(key), std::move(value));
        }
        key = item->NextSiblingElement();
    }
    return Converted::Value;
}

Converted convertArray(const XMLElement* element, int depth, Value& out) {
    out = Value(ValueVector());
    ValueVector& vector = out.asValueVector();
    for (const XMLElement* item = element->FirstChildElement(); item != nullptr; item = item->NextSiblingElement()) {
        Value value;
        const Converted result = convert(item, depth + 1, value);
        if (result == Converted::Broken) {
            return result;
        }
        if (result == Converted::Value) {
            vector.push_back(std::move(value));
        }
    }
    return Converted::Value;
}

Converted convert(const XMLElement* element, int depth, Value& out) {
    // The top value has depth 0, so nesting past kMaxPropertyListDepth fails the parse instead of
    // recursing deeper.
    if (depth > kMaxPropertyListDepth) {
        return Converted::Broken;
    }
    const std::string_view name = element->Name();
    if (name == "dict") {
        return convertDict(element, depth, out);
    }
    if (name == "array") {
        return convertArray(element, depth, out);
    }
    if (name == "string") {
        out = Value(textOf(element));
        return Converted::Value;
    }
    // Only the element name counts here; any content inside true or false is ignored.
    if (name == "true" || name == "false") {
        out = Value(name == "true");
        return Converted::Value;
    }
    if (name == "integer") {
        int value = 0;
        if (!parseInteger(trimmed(textOf(element)), value)) {
            return Converted::Broken;
        }
        out = Value(value);
        return Converted::Value;
    }
    if (name == "real") {
        double value = 0.0;
        if (!parseWhole(trimmed(textOf(element)), value)) {
            return Converted::Broken;
        }
        out = Value(value);
        return Converted::Value;
    }
    // These are dropped from their container; as the top value they make parsePropertyList return
    // false.
    if (name == "data" || name == "date") {
        return Converted::Skipped;
    }
    // Any other name breaks the parse, including a plist element nested inside a value.
    return Converted::Broken;
}

// A printer whose text reads back exactly as it was: the XML reader turns a carriage return into a
// line feed and drops a text of only white space, so those characters are written as references.
class ExactPrinter : public tinyxml2::XMLPrinter {
public:
    ExactPrinter() : tinyxml2::XMLPrinter(nullptr, false) {}

    void pushExactText(const std::string& whole) {
        // Closes the open tag and marks the element as holding text.
        PushText("");
        const std::string_view text(whole.c_str()); // a zero byte ends the text, as the reader's does
        // An empty text also counts as only space and writes nothing. For " \n" the output is
        // "&#32;&#10;", while in "a b" the space stays literal.
        const bool onlySpace = std::all_of(text.begin(), text.end(),
                                           [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; });
        std::string out;
        out.reserve(text.size());
        for (const char c : text) {
            switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '\r':
                out += "&#13;";
                break;
            case ' ':
                out += onlySpace ? "&#32;" : " ";
                break;
            case '\t':
                out += onlySpace ? "&#9;" : "\t";
                break;
            case '\n':
                out += onlySpace ? "&#10;" : "\n";
                break;
            default:
                out += c;
                break;
            }
        }
        // Write emits the bytes unescaped, so the references built above reach the output as
        // written.
        Write(out.data(), out.size());
    }
};

void writeValue(ExactPrinter& printer, const Value& value);

void writeDict(ExactPrinter& printer, const ValueMap& dict) {
    // Entries are sorted through pointers by key, which gives a fixed output order. NONE, BYTE and
    // INT_KEY_MAP values have no plist element, so they are left out along with their keys.
    std::vector<const ValueMap::value_type*> entries;
    entries.reserve(dict.size());
    for (const auto& entry : dict) {
        const Value::Type type = entry.second.getType();
        if (type != Value::Type::NONE && type != Value::Type::BYTE && type != Value::Type::INT_KEY_MAP) {
            entries.push_back(&entry);
        }
    }
    std::sort(entries.begin(), entries.end(), [](const auto* a, const auto* b) { return a->first < b->first; });
    printer.OpenElement("dict");
    for (const auto* entry : entries) {
        printer.OpenElement("key");
        printer.pushExactText(entry->first);
        printer.CloseElement();
        writeValue(printer, entry->second);
    }
    printer.CloseElement();
}

void writeNumber(tinyxml2::XMLPrinter& printer, const char* element, double value) {
    char text[64];
    // One byte is held back for the terminator. to_chars writes the shortest text that reads back
    // as the same double, so 0.1 becomes "0.1".
    const auto result = std::to_chars(text, text + sizeof(text) - 1, value);
    *result.ptr = 0;
    printer.OpenElement(element);
    printer.PushText(text);
    printer.CloseElement();
}

void writeValue(ExactPrinter& printer, const Value& value) {
    switch (value.getType()) {
    case Value::Type::FLOAT:
    case Value::Type::DOUBLE:
        writeNumber(printer, "real", value.asDouble());
        break;
    case Value::Type::BOOLEAN:
        printer.OpenElement(value.asBool() ? "true" : "false");
        printer.CloseElement();
        break;
    case Value::Type::INTEGER:
        printer.OpenElement("integer");
        printer.PushText(value.asInt());
        printer.CloseElement();
        break;
    case Value::Type::STRING:
        printer.OpenElement("string");
        printer.pushExactText(value.asString());
        printer.CloseElement();
        break;
    case Value::Type::MAP:
        writeDict(printer, value.asValueMap());
        break;
    case Value::Type::VECTOR:
        printer.OpenElement("array");
        for (const Value& item : value.asValueVector()) {
            writeValue(printer, item);
        }
        printer.CloseElement();
        break;
    // These write nothing, which drops such an item from an array; in a dictionary writeDict has
    // already filtered them out.
    case Value::Type::NONE:
    case Value::Type::BYTE:
    case Value::Type::INT_KEY_MAP:
        break;
    }
}

} // namespace

bool parsePropertyList(const char* bytes, std::size_t size, Value& root) {
    // root is reset first, so every failure leaves the caller an empty Value rather than part of a
    // tree.
    root = Value();
    if (bytes == nullptr || size == 0) {
        return false;
    }
    // The first argument turns entity processing on, so references such as &#13; are read back as
    // characters; preserving white space keeps string values as written.
    tinyxml2::XMLDocument document(true, tinyxml2::PRESERVE_WHITESPACE);
    if (document.Parse(bytes, size) != tinyxml2::XML_SUCCESS) {
        return false;
    }
    const XMLElement* top = document.RootElement();
    if (top == nullptr) {
        return false;
    }
    // The value sits inside <plist>; a bare value at the top is accepted too.
    const XMLElement* element = std::strcmp(top->Name(), "plist") == 0 ? top->FirstChildElement() : top;
    if (element == nullptr) {
        return false;
    }
    Value value;
    // Anything but a value fails here, including a bare data or date at the top.
    if (convert(element, 0, value) != Converted::Value) {
        return false;
    }
    root = std::move(value);
    return true;
}

// Only a dictionary can be the top value; it is wrapped in a version 1.0 plist element after the
// XML declaration and DOCTYPE.
std::string writePropertyList(const ValueMap& dict) {
    ExactPrinter printer;
    printer.PushDeclaration("xml version=\"1.0\" encoding=\"UTF-8\"");
    printer.PushUnknown("DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                        "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\"");
    printer.OpenElement("plist");
    printer.PushAttribute("version", "1.0");
    writeDict(printer, dict);
    printer.CloseElement();
    // CStrSize counts the terminating zero, which the returned string leaves out.
    return std::string(printer.CStr(), static_cast<std::size_t>(printer.CStrSize() - 1));
}

} // namespace gale::detail
