/* Opens the headless EGL display, makes a GLES2 context current, then tears it all down with
   eglTerminate, which unloads the GL driver. Under a driver that keeps a block in its own data the leak
   check at exit must report that block: the control that shows the block-keeping driver check bites. */
#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <stdio.h>

int main(void) {
    PFNEGLGETPLATFORMDISPLAYEXTPROC getPlatformDisplay =
        (PFNEGLGETPLATFORMDISPLAYEXTPROC)eglGetProcAddress("eglGetPlatformDisplayEXT");
    EGLDisplay display = getPlatformDisplay != NULL
                             ? getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, NULL)
                             : EGL_NO_DISPLAY;
    if (display == EGL_NO_DISPLAY || eglInitialize(display, NULL, NULL) != EGL_TRUE) {
        fprintf(stderr, "terminated_display: no headless EGL display (0x%04X)\n", (unsigned)eglGetError());
        return 1;
    }
    const EGLint configAttributes[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_ES2_BIT, EGL_SURFACE_TYPE, 0, EGL_NONE};
    EGLConfig config = NULL;
    EGLint count = 0;
    eglBindAPI(EGL_OPENGL_ES_API);
    const EGLint contextAttributes[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
    EGLContext context = eglChooseConfig(display, configAttributes, &config, 1, &count) == EGL_TRUE && count > 0
                             ? eglCreateContext(display, config, EGL_NO_CONTEXT, contextAttributes)
                             : EGL_NO_CONTEXT;
    if (context == EGL_NO_CONTEXT ||
        eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context) != EGL_TRUE) {
        fprintf(stderr, "terminated_display: no GLES2 context (0x%04X)\n", (unsigned)eglGetError());
        return 1;
    }
    eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    eglDestroyContext(display, context);
    eglTerminate(display);
    return 0;
}
