/* WebModule - the plain C interface between the web view and the module that drives the web engine.
 * The module is a shared library opened on the first web view, so a program that shows no page never
 * loads the web engine. All calls are made on the main thread; the host's callbacks run inside them
 * (mostly inside `pump`). */
#pragma once

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define GALE_WEB_MODULE_VERSION 2

/* Pointer events; x and y in the page's pixels from its top-left corner. */
enum GaleWebPointer { GALE_WEB_POINTER_MOTION = 0, GALE_WEB_POINTER_PRESS = 1, GALE_WEB_POINTER_RELEASE = 2 };

typedef struct GaleWebHost {
    void* owner;
    /* Asked before every navigation of the main frame; non-zero lets it happen. */
    int (*decideNavigation)(void* owner, const char* url);
    void (*didFinish)(void* owner, const char* url);
    void (*didFail)(void* owner, const char* failingUrl);
    /* A new picture of the page: premultiplied pixels, 4 bytes each in B, G, R, A order. */
    void (*frame)(void* owner, const uint8_t* pixels, int width, int height, int stride);
    /* The page's process ended or could not start; `reason` says why. */
    void (*terminated)(void* owner, const char* reason);
} GaleWebHost;

typedef struct GaleWebView GaleWebView;

typedef struct GaleWebModule {
    int version;
    /* Null (with a message in `error`, of `errorSize` bytes) when the engine cannot start. `sandboxed`
     * zero runs the page processes without their sandbox; the first view's choice holds for the process. */
    GaleWebView* (*create)(const GaleWebHost* host, int width, int height, int sandboxed, char* error,
                           size_t errorSize);
    void (*destroy)(GaleWebView* view);
    void (*resize)(GaleWebView* view, int width, int height);
    void (*setVisible)(GaleWebView* view, int visible);
    void (*loadUri)(GaleWebView* view, const char* uri);
    void (*loadHtml)(GaleWebView* view, const char* html, const char* baseUri);
    void (*loadBytes)(GaleWebView* view, const void* data, size_t size, const char* mimeType, const char* encoding,
                      const char* baseUri);
    void (*runScript)(GaleWebView* view, const char* script);
    /* The main frame's current URI; "" when none. Valid until the next call into the module. */
    const char* (*currentUri)(GaleWebView* view);
    void (*stop)(GaleWebView* view);
    /* Stops the load under way without reporting it: the host reports it as failed itself. */
    void (*abandon)(GaleWebView* view);
    void (*reload)(GaleWebView* view);
    void (*goBack)(GaleWebView* view);
    void (*goForward)(GaleWebView* view);
    int (*canGoBack)(GaleWebView* view);
    int (*canGoForward)(GaleWebView* view);
    void (*pointer)(GaleWebView* view, int kind, int x, int y);
    /* Runs the web engine's pending work on the main thread without waiting for more. */
    void (*pump)(void);
} GaleWebModule;

/* The module's one exported symbol. */
const GaleWebModule* gale_web_module(void);

#ifdef __cplusplus
}
#endif
