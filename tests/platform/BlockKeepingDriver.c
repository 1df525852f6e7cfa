/* A stand-in for Mesa's software GL driver that keeps a heap block for the life of the process in its
   own data, as some drivers do on some machines: Mesa loads it as swrast_dri.so from the folder
   LIBGL_DRIVERS_PATH names first, and it hands over the real driver's extension table (REAL_DRIVER).
   Once it is unloaded (eglTerminate unloads the driver) nothing refers to its block any more, so a
   leak check at exit reports exactly BLOCK_BYTES bytes, which is how a program that tears its display
   down shows on such a machine. When GALE_DRIVER_LOADED_MARK names a file, loading appends a line to
   it, so a check can tell the stand-in was used. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

static void* kept;
static void* real;

__attribute__((constructor)) static void keepABlock(void) {
    kept = malloc(BLOCK_BYTES);
    const char* mark = getenv("GALE_DRIVER_LOADED_MARK");
    if (mark != NULL && mark[0] != '\0') {
        int fd = open(mark, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
        if (fd >= 0) {
            (void)!write(fd, "loaded\n", 7);
            close(fd);
        }
    }
}

const void* __driDriverGetExtensions_swrast(void) {
    if (real == NULL) {
        real = dlopen(REAL_DRIVER, RTLD_NOW | RTLD_GLOBAL);
    }
    const void* (*get)(void) = NULL;
    if (real != NULL) {
        *(void**)&get = dlsym(real, "__driDriverGetExtensions_swrast");
    }
    return get != NULL ? get() : NULL;
}
