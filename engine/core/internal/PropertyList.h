// XML property lists: parsing into gale::Value and writing a ValueMap back. <data> and <date> entries
// are skipped; reals read as DOUBLE, integers as INTEGER cut to 32 bits. Binary property lists are
// not read. Nesting is bounded so a hostile file cannot exhaust the stack.
#pragma once

#include "core/Value.h"

#include <cstddef>
#include <string>

namespace gale::detail {

/// Deepest nesting of dictionaries and arrays a property list may have.
constexpr int kMaxPropertyListDepth = 256;

/// Parses an XML property list into root (a MAP, a VECTOR or a scalar). False, with root NONE, for
/// anything that is not a well-formed XML property list.
bool parsePropertyList(const char* bytes, std::size_t size, Value& root);

/// The XML property list of a dictionary. Keys are written sorted so the output is deterministic;
/// NONE, BYTE and INT_KEY_MAP values are left out.
std::string writePropertyList(const ValueMap& dict);

} // namespace gale::detail
