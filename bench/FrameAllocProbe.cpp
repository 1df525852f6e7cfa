// The frame-allocation probe: a shared library loaded into the release program with LD_PRELOAD that
// counts the heap allocations of every presented frame, split by the library whose code asked.
//
//   LD_PRELOAD=build/bench/bench/libframe_alloc_probe.so GALE_ALLOC_PROBE_OUT=frames.txt
//       build/bench/app/tarrowind --headless --autoplay --frames 3600 --data-dir DIR --out DIR
//
// It stands between the program and malloc, calloc, realloc, the aligned allocators and operator new
// (forwarding each to glibc), and takes a headless present (glFlush) as the end of a frame. An
// allocation belongs to the library of its caller; one that comes from inside the C or C++ runtime (a
// std::string growing in libstdc++, strdup) belongs to the first caller outside them on the stack.
// The program marks the frames of a settled run through gale_alloc_probe_mark (looked up by name, so
// the program runs without the probe as before); a frame is steady when the mark was set before it and
// still is after it, so the frame in which a run ends is not one.
//
// Output, one line per frame with allocations: "frame N steady|other LIB=COUNT ... gl:CALL=COUNT ...",
// where the gl: entries count the allocations made inside each GL entry point (wrapped here, with the
// extension entry points handed out by eglGetProcAddress). At exit, the totals: steady frames, per
// library the allocations in steady frames, the number of steady frames with any and the most in one,
// and per GL entry point its allocations in steady frames. With GALE_ALLOC_PROBE_STACKS=1 each of the
// program's own allocations in a steady frame adds a line "stack N OFFSETS": return addresses as
// offsets into the program, for addr2line -f -C -e PROGRAM.
//
// Nothing here may allocate while counting: fixed tables, write(2), and a per-thread guard so that
// allocations made by the probe's own look-ups are passed through uncounted.
#include <GLES2/gl2.h>
#include <dlfcn.h>
#include <link.h>
#include <execinfo.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* pointer, std::size_t size);
void* __libc_memalign(std::size_t alignment, std::size_t size);
}

namespace {

constexpr int kMaxLibraries = 96;
constexpr int kNameLength = 48;

struct Library {
    std::atomic<const void*> base{nullptr};
    char name[kNameLength] = {};
    bool runtime = false;                     // libc, libstdc++, libgcc_s, the probe: look further up
    std::atomic<std::uint32_t> frameCount{0}; // allocations in the open frame
    std::uint64_t steadyTotal = 0;
    std::uint32_t steadyFramesWith = 0;
    std::uint32_t steadyMost = 0;
};

Library gLibraries[kMaxLibraries];
std::atomic<int> gLibraryCount{0};
constexpr int kUnknown = 0; // the slot of allocations whose caller is in no library
int gProgram = -1;          // the slot of the program itself
std::atomic<bool> gArmed{false};
std::atomic<int> gMark{0};
int gMarkAtFrameStart = 0;
long gFrame = 0;
long gSteadyFrames = 0;
int gOut = -1;
bool gStacks = false; // GALE_ALLOC_PROBE_STACKS=1: the call stack of each of the program's own allocations
std::uint32_t gPendingCounts[kMaxLibraries];
bool gPending = false;
bool gPendingSteady = false;
long gPendingFrame = 0;

__attribute__((tls_model("initial-exec"))) thread_local int tGuard = 0;
/// The GL entry point the thread is in, for allocations made inside the driver.
__attribute__((tls_model("initial-exec"))) thread_local const char* tGLCall = nullptr;

constexpr int kMaxCalls = 96;
struct GLCall {
    std::atomic<const char*> name{nullptr};
    std::atomic<std::uint32_t> frameCount{0};
    std::uint64_t steadyTotal = 0;
};
GLCall gCalls[kMaxCalls];
std::uint32_t gPendingCallCounts[kMaxCalls];

void countCall(const char* name) {
    for (int i = 0; i < kMaxCalls; ++i) {
        const char* held = gCalls[i].name.load(std::memory_order_acquire);
        if (held == nullptr) {
            const char* expected = nullptr;
            if (!gCalls[i].name.compare_exchange_strong(expected, name) && expected != name) {
                continue;
            }
            held = name;
        }
        if (held == name) {
            gCalls[i].frameCount.fetch_add(1, std::memory_order_relaxed);
            return;
        }
    }
}

struct Guard {
    Guard() { ++tGuard; }
    ~Guard() { --tGuard; }
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;
};

struct GLScope {
    explicit GLScope(const char* name) : previous(tGLCall) { tGLCall = name; }
    ~GLScope() { tGLCall = previous; }
    GLScope(const GLScope&) = delete;
    GLScope& operator=(const GLScope&) = delete;
    const char* previous;
};

void writeText(const char* format, ...) {
    if (gOut < 0) {
        return;
    }
    char line[512];
    va_list args;
    va_start(args, format);
    const int length = std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    if (length > 0) {
        const ssize_t written = ::write(gOut, line, static_cast<std::size_t>(std::min(length, 511)));
        (void)written;
    }
}

bool isRuntime(const char* path) {
    const char* name = std::strrchr(path, '/');
    name = name ? name + 1 : path;
    return std::strncmp(name, "libc.so", 7) == 0 || std::strncmp(name, "libstdc++", 9) == 0 ||
           std::strncmp(name, "libgcc_s", 8) == 0 || std::strstr(name, "frame_alloc_probe") != nullptr;
}

/// The slot of the library holding `address`, made on first sight; -1 when no library holds it.
int librarySlot(const void* address) {
    Dl_info info{};
    if (dladdr(address, &info) == 0 || !info.dli_fbase) {
        return -1;
    }
    const int count = gLibraryCount.load(std::memory_order_acquire);
    for (int i = 0; i < count; ++i) {
        if (gLibraries[i].base.load(std::memory_order_relaxed) == info.dli_fbase) {
            return i;
        }
    }
    static std::atomic_flag adding = ATOMIC_FLAG_INIT;
    while (adding.test_and_set(std::memory_order_acquire)) {
    }
    int slot = -1;
    const int now = gLibraryCount.load(std::memory_order_relaxed);
    for (int i = 0; i < now; ++i) {
        if (gLibraries[i].base.load(std::memory_order_relaxed) == info.dli_fbase) {
            slot = i;
        }
    }
    if (slot < 0 && now < kMaxLibraries) {
        slot = now;
        Library& library = gLibraries[slot];
        const char* path = info.dli_fname && info.dli_fname[0] ? info.dli_fname : "program";
        const char* name = std::strrchr(path, '/');
        std::snprintf(library.name, kNameLength, "%s", name ? name + 1 : path);
        library.runtime = isRuntime(path);
        library.base.store(info.dli_fbase, std::memory_order_relaxed);
        gLibraryCount.store(now + 1, std::memory_order_release);
    }
    adding.clear(std::memory_order_release);
    return slot;
}

/// Counts one allocation asked for from `caller` (a return address in the allocator's caller).
void count(const void* caller) {
    if (!gArmed.load(std::memory_order_relaxed) || tGuard != 0) {
        return;
    }
    Guard guard;
    int slot = librarySlot(caller);
    void* frames[24];
    int depth = 0;
    if (slot >= 0 && gLibraries[slot].runtime) {
        depth = backtrace(frames, 24);
        for (int i = 1; i < depth; ++i) {
            const int outer = librarySlot(frames[i]);
            if (outer >= 0 && !gLibraries[outer].runtime) {
                slot = outer;
                break;
            }
        }
    }
    if (gStacks && slot == gProgram && gMark.load(std::memory_order_relaxed) != 0 && gMarkAtFrameStart != 0) {
        // Offsets into the program, for addr2line -f -C -e PROGRAM.
        if (depth == 0) {
            depth = backtrace(frames, 24);
        }
        const auto base = reinterpret_cast<std::uintptr_t>(gLibraries[gProgram].base.load(std::memory_order_relaxed));
        char line[24 * 20 + 32];
        int used = std::snprintf(line, sizeof line, "stack %ld", gFrame);
        for (int i = 1; i < depth; ++i) {
            const auto address = reinterpret_cast<std::uintptr_t>(frames[i]);
            if (librarySlot(frames[i]) == gProgram) {
                used += std::snprintf(line + used, sizeof line - static_cast<std::size_t>(used), " 0x%lx",
                                      static_cast<unsigned long>(address - base - 1));
            }
        }
        line[used++] = '\n';
        const ssize_t written = ::write(gOut, line, static_cast<std::size_t>(used));
        (void)written;
    }
    gLibraries[slot < 0 ? kUnknown : slot].frameCount.fetch_add(1, std::memory_order_relaxed);
    if (tGLCall) {
        countCall(tGLCall);
    }
}

void finishPending(bool steadyAfter) {
    if (!gPending) {
        return;
    }
    const bool steady = gPendingSteady && steadyAfter;
    const int libraries = gLibraryCount.load(std::memory_order_acquire);
    char line[2048];
    int used = std::snprintf(line, sizeof line, "frame %ld %s", gPendingFrame, steady ? "steady" : "other");
    bool any = false;
    for (int i = 0; i < libraries; ++i) {
        const std::uint32_t n = gPendingCounts[i];
        if (n == 0) {
            continue;
        }
        any = true;
        if (used < static_cast<int>(sizeof line) - 80) {
            used += std::snprintf(line + used, sizeof line - static_cast<std::size_t>(used), " %s=%u",
                                  gLibraries[i].name, n);
        }
        if (steady) {
            Library& library = gLibraries[i];
            library.steadyTotal += n;
            ++library.steadyFramesWith;
            library.steadyMost = std::max(library.steadyMost, n);
        }
    }
    if (steady) {
        ++gSteadyFrames;
    }
    for (int i = 0; i < kMaxCalls; ++i) {
        if (gPendingCallCounts[i] == 0) {
            continue;
        }
        if (used < static_cast<int>(sizeof line) - 80) {
            used += std::snprintf(line + used, sizeof line - static_cast<std::size_t>(used), " gl:%s=%u",
                                  gCalls[i].name.load(std::memory_order_relaxed), gPendingCallCounts[i]);
        }
        if (steady) {
            gCalls[i].steadyTotal += gPendingCallCounts[i];
        }
    }
    if (any && gOut >= 0) {
        line[used++] = '\n';
        const ssize_t written = ::write(gOut, line, static_cast<std::size_t>(used));
        (void)written;
    }
    gPending = false;
}

/// The end of a presented frame: its counts wait for the next mark to know whether it was steady.
void endFrame() {
    Guard guard;
    if (!gArmed.load(std::memory_order_relaxed)) {
        gArmed.store(true, std::memory_order_relaxed);
        ++gFrame;
        return;
    }
    const int mark = gMark.load(std::memory_order_relaxed);
    finishPending(mark != 0);
    const int libraries = gLibraryCount.load(std::memory_order_acquire);
    for (int i = 0; i < libraries; ++i) {
        gPendingCounts[i] = gLibraries[i].frameCount.exchange(0, std::memory_order_relaxed);
    }
    for (int i = 0; i < kMaxCalls; ++i) {
        gPendingCallCounts[i] = gCalls[i].frameCount.exchange(0, std::memory_order_relaxed);
    }
    gPending = true;
    gPendingSteady = gMarkAtFrameStart != 0 && mark != 0;
    gPendingFrame = gFrame++;
    gMarkAtFrameStart = mark;
}

struct Setup {
    Setup() {
        Guard guard;
        if (const char* path = std::getenv("GALE_ALLOC_PROBE_OUT")) {
            gOut = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        }
        const char* stacks = std::getenv("GALE_ALLOC_PROBE_STACKS");
        gStacks = gOut >= 0 && stacks && stacks[0] == '1';
        // Programs this one starts inherit the preload, not the report.
        ::unsetenv("GALE_ALLOC_PROBE_OUT");
        std::snprintf(gLibraries[kUnknown].name, kNameLength, "unknown");
        gLibraries[kUnknown].base.store(&gLibraries, std::memory_order_relaxed); // no library's base
        gLibraryCount.store(1, std::memory_order_release);
        void* frames[2];
        backtrace(frames, 2); // loads the unwinder now, not inside a counted allocation
        librarySlot(reinterpret_cast<const void*>(&count));
        // The program's slot: the first object the loader lists.
        dl_iterate_phdr(
            [](dl_phdr_info* info, std::size_t, void*) {
                for (int i = 0; i < info->dlpi_phnum; ++i) {
                    if (info->dlpi_phdr[i].p_type == PT_LOAD) {
                        gProgram = librarySlot(reinterpret_cast<const void*>(info->dlpi_addr + info->dlpi_phdr[i].p_vaddr));
                        break;
                    }
                }
                return 1; // the first object only
            },
            nullptr);    }
    ~Setup() {
        Guard guard;
        finishPending(false);
        writeText("steady frames %ld of %ld\n", gSteadyFrames, gFrame);
        const int libraries = gLibraryCount.load(std::memory_order_acquire);
        for (int i = 0; i < libraries; ++i) {
            const Library& library = gLibraries[i];
            if (library.steadyTotal > 0) {
                writeText("steady %s: %llu allocations, in %u frames, at most %u in one\n", library.name,
                          static_cast<unsigned long long>(library.steadyTotal), library.steadyFramesWith,
                          library.steadyMost);
            }
        }
        for (int i = 0; i < kMaxCalls; ++i) {
            if (gCalls[i].steadyTotal > 0) {
                writeText("steady inside %s: %llu allocations\n", gCalls[i].name.load(std::memory_order_relaxed),
                          static_cast<unsigned long long>(gCalls[i].steadyTotal));
            }
        }
        if (gOut >= 0) {
            ::close(gOut);
            gOut = -1;
        }
    }
};

Setup gSetup;

using GlFlush = void (*)();

} // namespace

extern "C" {

__attribute__((visibility("default"))) void gale_alloc_probe_mark(int steady) {
    gMark.store(steady, std::memory_order_relaxed);
}

__attribute__((visibility("default"))) void glFlush() {
    static GlFlush next = nullptr;
    if (!next) {
        Guard guard;
        next = reinterpret_cast<GlFlush>(dlsym(RTLD_NEXT, "glFlush"));
    }
    if (next) {
        const GLScope scope("glFlush");
        next();
    }
    endFrame();
}

// The GL entry points a frame uses, each naming itself while the driver runs it.
#define PROBE_GL(ret, name, params, args)                                                              \
    __attribute__((visibility("default"))) ret name params {                                           \
        using Next = ret(*) params;                                                                    \
        static Next next = nullptr;                                                                    \
        if (!next) {                                                                                   \
            Guard guard;                                                                               \
            next = reinterpret_cast<Next>(dlsym(RTLD_NEXT, #name));                                    \
        }                                                                                              \
        const GLScope scope(#name);                                                                    \
        return next args;                                                                              \
    }

PROBE_GL(void, glUseProgram, (GLuint p), (p))
PROBE_GL(void, glEnable, (GLenum c), (c))
PROBE_GL(void, glDisable, (GLenum c), (c))
PROBE_GL(void, glBlendFunc, (GLenum s, GLenum d), (s, d))
PROBE_GL(void, glActiveTexture, (GLenum t), (t))
PROBE_GL(void, glBindTexture, (GLenum t, GLuint n), (t, n))
PROBE_GL(void, glEnableVertexAttribArray, (GLuint i), (i))
PROBE_GL(void, glDisableVertexAttribArray, (GLuint i), (i))
PROBE_GL(void, glVertexAttribPointer, (GLuint i, GLint s, GLenum t, GLboolean n, GLsizei st, const void* p),
         (i, s, t, n, st, p))
PROBE_GL(void, glUniform1i, (GLint l, GLint a), (l, a))
PROBE_GL(void, glUniform1f, (GLint l, GLfloat a), (l, a))
PROBE_GL(void, glUniform2f, (GLint l, GLfloat a, GLfloat b), (l, a, b))
PROBE_GL(void, glUniform3f, (GLint l, GLfloat a, GLfloat b, GLfloat c), (l, a, b, c))
PROBE_GL(void, glUniform4f, (GLint l, GLfloat a, GLfloat b, GLfloat c, GLfloat d), (l, a, b, c, d))
PROBE_GL(void, glUniform1fv, (GLint l, GLsizei n, const GLfloat* v), (l, n, v))
PROBE_GL(void, glUniform3fv, (GLint l, GLsizei n, const GLfloat* v), (l, n, v))
PROBE_GL(void, glUniform4fv, (GLint l, GLsizei n, const GLfloat* v), (l, n, v))
PROBE_GL(void, glUniformMatrix3fv, (GLint l, GLsizei n, GLboolean t, const GLfloat* v), (l, n, t, v))
PROBE_GL(void, glUniformMatrix4fv, (GLint l, GLsizei n, GLboolean t, const GLfloat* v), (l, n, t, v))
PROBE_GL(void, glPixelStorei, (GLenum p, GLint v), (p, v))
PROBE_GL(void, glTexParameteri, (GLenum t, GLenum p, GLint v), (t, p, v))
PROBE_GL(void, glTexImage2D,
         (GLenum t, GLint l, GLint i, GLsizei w, GLsizei h, GLint b, GLenum f, GLenum ty, const void* p),
         (t, l, i, w, h, b, f, ty, p))
PROBE_GL(void, glTexSubImage2D,
         (GLenum t, GLint l, GLint x, GLint y, GLsizei w, GLsizei h, GLenum f, GLenum ty, const void* p),
         (t, l, x, y, w, h, f, ty, p))
PROBE_GL(void, glGenBuffers, (GLsizei n, GLuint* b), (n, b))
PROBE_GL(void, glDeleteBuffers, (GLsizei n, const GLuint* b), (n, b))
PROBE_GL(void, glBindBuffer, (GLenum t, GLuint b), (t, b))
PROBE_GL(void, glBufferData, (GLenum t, GLsizeiptr s, const void* d, GLenum u), (t, s, d, u))
PROBE_GL(void, glBufferSubData, (GLenum t, GLintptr o, GLsizeiptr s, const void* d), (t, o, s, d))
PROBE_GL(void, glDrawElements, (GLenum m, GLsizei c, GLenum t, const void* i), (m, c, t, i))
PROBE_GL(void, glDrawArrays, (GLenum m, GLint f, GLsizei c), (m, f, c))
PROBE_GL(void, glClear, (GLbitfield m), (m))
PROBE_GL(void, glClearColor, (GLfloat r, GLfloat g, GLfloat b, GLfloat a), (r, g, b, a))
PROBE_GL(void, glViewport, (GLint x, GLint y, GLsizei w, GLsizei h), (x, y, w, h))
PROBE_GL(void, glScissor, (GLint x, GLint y, GLsizei w, GLsizei h), (x, y, w, h))
PROBE_GL(void, glBindFramebuffer, (GLenum t, GLuint f), (t, f))
PROBE_GL(void, glDepthMask, (GLboolean f), (f))
PROBE_GL(void, glColorMask, (GLboolean r, GLboolean g, GLboolean b, GLboolean a), (r, g, b, a))
PROBE_GL(void, glStencilFunc, (GLenum f, GLint r, GLuint m), (f, r, m))
PROBE_GL(void, glStencilOp, (GLenum a, GLenum b, GLenum c), (a, b, c))
PROBE_GL(void, glStencilMask, (GLuint m), (m))
PROBE_GL(void, glLineWidth, (GLfloat w), (w))
PROBE_GL(GLenum, glGetError, (), ())

// The extension entry points come through eglGetProcAddress: those named here are handed back wrapped.
namespace {
void* gMapBuffer = nullptr;
void* gUnmapBuffer = nullptr;
void* gBindVertexArray = nullptr;
void* wrapMapBuffer(GLenum target, GLenum access) {
    const GLScope scope("glMapBufferOES");
    return reinterpret_cast<void* (*)(GLenum, GLenum)>(gMapBuffer)(target, access);
}
GLboolean wrapUnmapBuffer(GLenum target) {
    const GLScope scope("glUnmapBufferOES");
    return reinterpret_cast<GLboolean (*)(GLenum)>(gUnmapBuffer)(target);
}
void wrapBindVertexArray(GLuint array) {
    const GLScope scope("glBindVertexArrayOES");
    reinterpret_cast<void (*)(GLuint)>(gBindVertexArray)(array);
}
} // namespace

__attribute__((visibility("default"))) void (*eglGetProcAddress(const char* name))() {
    using Lookup = void (*(*)(const char*))();
    static Lookup next = nullptr;
    if (!next) {
        Guard guard;
        next = reinterpret_cast<Lookup>(dlsym(RTLD_NEXT, "eglGetProcAddress"));
    }
    auto found = next ? next(name) : nullptr;
    if (!found || !name) {
        return found;
    }
    auto wrap = [&](void*& slot, auto wrapper) {
        slot = reinterpret_cast<void*>(found);
        return reinterpret_cast<void (*)()>(wrapper);
    };
    if (std::strcmp(name, "glMapBufferOES") == 0) {
        return wrap(gMapBuffer, &wrapMapBuffer);
    }
    if (std::strcmp(name, "glUnmapBufferOES") == 0) {
        return wrap(gUnmapBuffer, &wrapUnmapBuffer);
    }
    if (std::strcmp(name, "glBindVertexArrayOES") == 0) {
        return wrap(gBindVertexArray, &wrapBindVertexArray);
    }
    return found;
}

__attribute__((visibility("default"))) void* malloc(std::size_t size) {
    count(__builtin_return_address(0));
    return __libc_malloc(size);
}

__attribute__((visibility("default"))) void* calloc(std::size_t n, std::size_t size) {
    count(__builtin_return_address(0));
    return __libc_calloc(n, size);
}

__attribute__((visibility("default"))) void* realloc(void* pointer, std::size_t size) {
    if (size > 0) {
        count(__builtin_return_address(0));
    }
    return __libc_realloc(pointer, size);
}

__attribute__((visibility("default"))) void* memalign(std::size_t alignment, std::size_t size) {
    count(__builtin_return_address(0));
    return __libc_memalign(alignment, size);
}

__attribute__((visibility("default"))) void* aligned_alloc(std::size_t alignment, std::size_t size) {
    count(__builtin_return_address(0));
    return __libc_memalign(alignment, size);
}

__attribute__((visibility("default"))) int posix_memalign(void** out, std::size_t alignment, std::size_t size) {
    if (alignment < sizeof(void*) || (alignment & (alignment - 1)) != 0) {
        return EINVAL;
    }
    count(__builtin_return_address(0));
    void* pointer = __libc_memalign(alignment, size);
    if (!pointer) {
        return ENOMEM;
    }
    *out = pointer;
    return 0;
}

} // extern "C"

namespace {

void* counted(std::size_t size, const void* caller) {
    count(caller);
    return __libc_malloc(size ? size : 1);
}

void* countedAligned(std::size_t size, std::align_val_t alignment, const void* caller) {
    count(caller);
    return __libc_memalign(static_cast<std::size_t>(alignment), size ? size : 1);
}

} // namespace

__attribute__((visibility("default"))) void* operator new(std::size_t size) {
    if (void* p = counted(size, __builtin_return_address(0))) {
        return p;
    }
    throw std::bad_alloc();
}
__attribute__((visibility("default"))) void* operator new[](std::size_t size) {
    if (void* p = counted(size, __builtin_return_address(0))) {
        return p;
    }
    throw std::bad_alloc();
}
__attribute__((visibility("default"))) void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return counted(size, __builtin_return_address(0));
}
__attribute__((visibility("default"))) void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return counted(size, __builtin_return_address(0));
}
__attribute__((visibility("default"))) void* operator new(std::size_t size, std::align_val_t alignment) {
    if (void* p = countedAligned(size, alignment, __builtin_return_address(0))) {
        return p;
    }
    throw std::bad_alloc();
}
__attribute__((visibility("default"))) void* operator new[](std::size_t size, std::align_val_t alignment) {
    if (void* p = countedAligned(size, alignment, __builtin_return_address(0))) {
        return p;
    }
    throw std::bad_alloc();
}
