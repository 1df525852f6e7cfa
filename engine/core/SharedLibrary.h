// SharedLibrary - a system library opened with dlopen on its first use, with a table of its functions
// resolved once. The program links only what its start needs; the window system, the network and the
// rarer image codecs load when a run first asks for them. Depends on the C library's dlopen only; the
// library's own headers still give the functions' types and constants.
//
// A table is a struct that names its library and lists its functions through an X-macro whose entries
// are (member, symbol):
//
//     #define GALE_Z_FUNCTIONS(X) X(version, zlibVersion) X(crc32, crc32)
//     struct ZFunctions {
//         static constexpr const char* kName = "zlib";
//         static constexpr const char* kFileName = "libz.so.1";
//         GALE_SHARED_LIBRARY_TABLE(GALE_Z_FUNCTIONS)
//     };
//     if (const ZFunctions* z = sharedLibrary<ZFunctions>()) { z->version(); }
#pragma once

#include <array>
#include <span>
#include <type_traits>

namespace gale {

/// One function of a table: its symbol name and the table's member that receives its address.
struct SharedLibrarySymbol {
    const char* name;
    void* slot; // a function pointer member of the table
};

namespace detail {
/// Opens `fileName` (a soname) and writes each symbol's address into its slot. False when the library
/// cannot be opened or a symbol is missing; one line naming `name` and the cause is logged, and the
/// slots may be partly filled (the caller discards the table). The library is never closed: the
/// functions stay valid until the process ends.
bool openSharedLibrary(const char* name, const char* fileName, std::span<const SharedLibrarySymbol> symbols);
} // namespace detail

/// The table `Table`, resolved from its library on the first call from any thread; every later call
/// returns the first call's answer without trying or logging again. Null when the library or one of
/// the listed functions is missing (logged once, by the first call).
template <class Table> const Table* sharedLibrary() {
    static const Table* const table = []() -> const Table* {
        static Table resolved;
        return detail::openSharedLibrary(Table::kName, Table::kFileName, resolved.symbols()) ? &resolved : nullptr;
    }();
    return table;
}

namespace detail {
// A function of a table's type that does nothing and answers zero (an empty text for a text).
template <class Function> struct SilentFunction;
template <class Result, class... Arguments> struct SilentFunction<Result (*)(Arguments...)> {
    static Result call(Arguments...) {
        if constexpr (std::is_same_v<Result, const char*>) {
            return "";
        } else if constexpr (!std::is_void_v<Result>) {
            return Result{};
        }
    }
};
} // namespace detail

/// The table `Table` as sharedLibrary() resolves it, or, when its library or a function is missing
/// (logged once), a table whose every function does nothing and answers zero, null or an empty text:
/// for a library whose callers take "no device", "no file" as the answer of an absent feature. The
/// table adds GALE_SHARED_LIBRARY_SILENCE to its GALE_SHARED_LIBRARY_TABLE.
template <class Table> const Table& sharedLibraryOrSilent() {
    static const Table* const table = []() -> const Table* {
        if (const Table* resolved = sharedLibrary<Table>()) {
            return resolved;
        }
        static Table silent;
        silent.silence();
        return &silent;
    }();
    return *table;
}

} // namespace gale

#define GALE_SHARED_LIBRARY_MEMBER(member, symbol) decltype(&::symbol) member = nullptr;
#define GALE_SHARED_LIBRARY_SYMBOL(member, symbol) ::gale::SharedLibrarySymbol{#symbol, &member},

#define GALE_SHARED_LIBRARY_SILENT(member, symbol) member = &::gale::detail::SilentFunction<decltype(member)>::call;

/// The table's members (one function pointer per entry, typed from the library's header) and the list
/// of symbols that sharedLibrary() resolves into them.
#define GALE_SHARED_LIBRARY_TABLE(LIST)                                                                                \
    LIST(GALE_SHARED_LIBRARY_MEMBER)                                                                                   \
    auto symbols() {                                                                                                   \
        return std::to_array<::gale::SharedLibrarySymbol>({LIST(GALE_SHARED_LIBRARY_SYMBOL)});                         \
    }

/// silence(): points every member at a function that does nothing (for sharedLibraryOrSilent()).
#define GALE_SHARED_LIBRARY_SILENCE(LIST)                                                                              \
    void silence() { LIST(GALE_SHARED_LIBRARY_SILENT) }
