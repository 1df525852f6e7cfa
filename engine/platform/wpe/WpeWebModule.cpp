// The web engine module: WPE WebKit drawing into shared memory through the freedesktop backend (no
// display needed). Each page's pictures are handed to the host as they come; navigation questions,
// load results and the page process's end go to the host's callbacks. Opened by the web view on its
// first use; never closed, since the web engine cannot be unloaded.
#include "platform/views/WebModule.h"

#include <wayland-server.h>
#include <wpe/fdo.h>
#include <wpe/unstable/fdo-shm.h>
#include <wpe/webkit.h>

#include <cstdio>
#include <new>
#include <string>

// One per web view, made by create and freed by destroy; its address is the user data of the
// backend client and all four signal handlers, so destroy disconnects them before deleting it.
struct GaleWebView {
    // A copy of the host's callbacks, so the caller's GaleWebHost need not outlive create; `owner`
    // goes back unchanged in every callback.
    GaleWebHost host{};
    wpe_view_backend_exportable_fdo* exportable = nullptr; // ended with the web view's backend
    WebKitWebView* view = nullptr;
    // Keeping the string here makes the pointer currentUri answers stay valid until currentUri is
    // called again.
    std::string uri;     // the last answer of currentUri
    bool failed = false;    // the load under way has been reported as failed
    bool abandoned = false; // the host gave the load up: nothing more is reported of it
    bool visible = true;
};

namespace {

// Set on the first attempt whether it succeeds or not: later calls answer the cached result and
// never retry, so the first view's sandbox choice holds.
bool s_started = false;
std::string s_startError;

// The engine's process-wide set-up, once: the backend, shared-memory export, and the sandbox of the
// page processes (the host has checked that it can start).
bool startEngine(bool sandboxed) {
    if (s_started) {
        // Success after the first attempt is read from whether an error message was recorded.
        return s_startError.empty();
    }
    s_started = true;
    if (!wpe_loader_init("libWPEBackend-fdo-1.0.so.1")) {
        s_startError = "the WPE freedesktop backend (libWPEBackend-fdo-1.0.so.1) cannot be loaded";
        return false;
    }
    if (!wpe_fdo_initialize_shm()) {
        s_startError = "the WPE freedesktop backend cannot export pictures in shared memory";
        return false;
    }
    // Set on the default context here, before create makes any web view from it.
    webkit_web_context_set_sandbox_enabled(webkit_web_context_get_default(), sandboxed ? TRUE : FALSE);
    return true;
}

// Called by the backend for each picture drawn into shared memory. Pixels reach the host only
// while the view is visible; begin and end access bracket the read. The buffer is released and the
// frame reported complete in every case, so the engine goes on drawing even while nothing is
// shown.
void exportShmBuffer(void* data, wpe_fdo_shm_exported_buffer* buffer) {
    auto* self = static_cast<GaleWebView*>(data);
    wl_shm_buffer* shm = wpe_fdo_shm_exported_buffer_get_shm_buffer(buffer);
    if (shm != nullptr && self->visible && self->host.frame != nullptr) {
        wl_shm_buffer_begin_access(shm);
        self->host.frame(self->host.owner, static_cast<const uint8_t*>(wl_shm_buffer_get_data(shm)),
                         wl_shm_buffer_get_width(shm), wl_shm_buffer_get_height(shm), wl_shm_buffer_get_stride(shm));
        wl_shm_buffer_end_access(shm);
    }
    wpe_view_backend_exportable_fdo_dispatch_release_shm_exported_buffer(self->exportable, buffer);
    wpe_view_backend_exportable_fdo_dispatch_frame_complete(self->exportable);
}

// Only the shared-memory export slot is filled; the other slots stay null.
const wpe_view_backend_exportable_fdo_client kClient = {nullptr, nullptr, exportShmBuffer, nullptr, nullptr};

// Handed to webkit_web_view_backend_new, so it runs when the web view's backend ends and destroys
// the exportable made in create.
void destroyBackend(gpointer data) {
    wpe_view_backend_exportable_fdo_destroy(static_cast<wpe_view_backend_exportable_fdo*>(data));
}

// TRUE tells the engine the decision was taken here. Navigations go to the host; one with no URI,
// or a host without decideNavigation, is allowed.
gboolean onDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer data) {
    auto* self = static_cast<GaleWebView*>(data);
    if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
        webkit_policy_decision_ignore(decision); // pages open no windows of their own
        return TRUE;
    }
    if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
        // Returning FALSE leaves the engine's default decision in place.
        return FALSE; // responses: the engine's own choice
    }
    WebKitNavigationAction* action =
        webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    WebKitURIRequest* request = webkit_navigation_action_get_request(action);
    const char* uri = request != nullptr ? webkit_uri_request_get_uri(request) : nullptr;
    if (uri != nullptr && self->host.decideNavigation != nullptr &&
        self->host.decideNavigation(self->host.owner, uri) == 0) {
        webkit_policy_decision_ignore(decision);
    } else {
        webkit_policy_decision_use(decision);
    }
    return TRUE;
}

void onLoadChanged(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
    auto* self = static_cast<GaleWebView*>(data);
    // Each new load clears both flags, so an earlier failure or abandon does not silence it.
    if (event == WEBKIT_LOAD_STARTED) {
        self->failed = false;
        self->abandoned = false;
    } else if (event == WEBKIT_LOAD_FINISHED && !self->failed && !self->abandoned && self->host.didFinish != nullptr) {
        const char* uri = webkit_web_view_get_uri(view);
        self->host.didFinish(self->host.owner, uri != nullptr ? uri : "");
    }
}

// TRUE stops the engine's own handling of the failure.
gboolean onLoadFailed(WebKitWebView*, WebKitLoadEvent, gchar* failingUri, GError* error, gpointer data) {
    auto* self = static_cast<GaleWebView*>(data);
    // A navigation the host refused is not a failure of the page.
    if (g_error_matches(error, WEBKIT_POLICY_ERROR, WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE)) {
        // Returning before the flag is set keeps a refused navigation from reaching didFail or
        // marking the load failed.
        return TRUE;
    }
    // Marked even when abandoned, so a later finish of the same load stays silent too.
    self->failed = true;
    if (!self->abandoned && self->host.didFail != nullptr) {
        self->host.didFail(self->host.owner, failingUri != nullptr ? failingUri : "");
    }
    return TRUE; // no error page of the engine's own
}

void onProcessTerminated(WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer data) {
    auto* self = static_cast<GaleWebView*>(data);
    // Only the memory limit is told apart; every other reason shares one message. Both are
    // literals, valid for the whole process.
    const char* why = reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT
                          ? "the page's process went over its memory limit"
                          : "the page's process ended (it crashed, was ended, or could not start)";
    if (self->host.terminated != nullptr) {
        self->host.terminated(self->host.owner, why);
    }
}

// snprintf truncates the message to `errorSize` bytes. The view starts visible, in a window and
// focused, so the page draws and takes input from the start.
GaleWebView* create(const GaleWebHost* host, int width, int height, int sandboxed, char* error, size_t errorSize) {
    if (!startEngine(sandboxed != 0)) {
        std::snprintf(error, errorSize, "%s", s_startError.c_str());
        return nullptr;
    }
    // An allocation failure answers null with a message instead of throwing across the C
    // interface.
    auto* self = new (std::nothrow) GaleWebView();
    if (self == nullptr) {
        std::snprintf(error, errorSize, "out of memory");
        return nullptr;
    }
    self->host = *host;
    self->exportable = wpe_view_backend_exportable_fdo_create(&kClient, self, static_cast<uint32_t>(width),
                                                              static_cast<uint32_t>(height));
    if (self->exportable == nullptr) {
        std::snprintf(error, errorSize, "the WPE backend cannot make a view of %d x %d", width, height);
        // No web view exists yet, so only the struct is freed.
        delete self;
        return nullptr;
    }
    wpe_view_backend* backend = wpe_view_backend_exportable_fdo_get_view_backend(self->exportable);
    WebKitWebViewBackend* viewBackend = webkit_web_view_backend_new(backend, destroyBackend, self->exportable);
    self->view = webkit_web_view_new(viewBackend);
    wpe_view_backend_add_activity_state(backend, wpe_view_activity_state_visible | wpe_view_activity_state_in_window |
                                                     wpe_view_activity_state_focused);
    g_signal_connect(self->view, "decide-policy", G_CALLBACK(onDecidePolicy), self);
    g_signal_connect(self->view, "load-changed", G_CALLBACK(onLoadChanged), self);
    g_signal_connect(self->view, "load-failed", G_CALLBACK(onLoadFailed), self);
    g_signal_connect(self->view, "web-process-terminated", G_CALLBACK(onProcessTerminated), self);
    return self;
}

void destroy(GaleWebView* self) {
    if (self == nullptr) {
        return;
    }
    // Disconnecting first keeps any signal raised while closing from reaching the struct about to
    // be deleted.
    g_signal_handlers_disconnect_by_data(self->view, self);
    webkit_web_view_try_close(self->view);
    g_object_unref(self->view); // ends the backend and with it the exported view
    delete self;
}

wpe_view_backend* backendOf(GaleWebView* self) {
    // The backend is looked up through the web view on each call rather than stored.
    return webkit_web_view_backend_get_wpe_backend(webkit_web_view_get_backend(self->view));
}

void resize(GaleWebView* self, int width, int height) {
    // Later pictures come at the new size; the host learns it from the sizes passed to its frame
    // callback.
    wpe_view_backend_dispatch_set_size(backendOf(self), static_cast<uint32_t>(width), static_cast<uint32_t>(height));
}

void setVisible(GaleWebView* self, int visible) {
    // The flag decides whether exportShmBuffer hands pictures to the host; the activity state
    // tells the engine the page is shown or hidden.
    self->visible = visible != 0;
    if (self->visible) {
        wpe_view_backend_add_activity_state(backendOf(self), wpe_view_activity_state_visible);
    } else {
        wpe_view_backend_remove_activity_state(backendOf(self), wpe_view_activity_state_visible);
    }
}

void loadUri(GaleWebView* self, const char* uri) {
    webkit_web_view_load_uri(self->view, uri);
}

void loadHtml(GaleWebView* self, const char* html, const char* baseUri) {
    webkit_web_view_load_html(self->view, html, baseUri);
}

void loadBytes(GaleWebView* self, const void* data, size_t size, const char* mimeType, const char* encoding,
               const char* baseUri) {
    // g_bytes_new copies the data, so the caller's buffer need not outlive the call; the unref
    // drops only this function's reference.
    GBytes* bytes = g_bytes_new(data, size);
    webkit_web_view_load_bytes(self->view, bytes, mimeType, encoding, baseUri);
    g_bytes_unref(bytes);
}

void runScript(GaleWebView* self, const char* script) {
    // No cancellable and no callback: the script's result and errors are not collected.
    webkit_web_view_run_javascript(self->view, script, nullptr, nullptr, nullptr);
}

const char* currentUri(GaleWebView* self) {
    const char* uri = webkit_web_view_get_uri(self->view);
    // A null URI is stored as "".
    self->uri = uri != nullptr ? uri : "";
    return self->uri.c_str();
}

void stop(GaleWebView* self) {
    webkit_web_view_stop_loading(self->view);
}
void abandon(GaleWebView* self) {
    // Set before stopping, so the failure the stop raises is not reported; it holds until the next
    // load starts.
    self->abandoned = true;
    webkit_web_view_stop_loading(self->view);
}
void reload(GaleWebView* self) {
    webkit_web_view_reload(self->view);
}
void goBack(GaleWebView* self) {
    webkit_web_view_go_back(self->view);
}
void goForward(GaleWebView* self) {
    webkit_web_view_go_forward(self->view);
}
int canGoBack(GaleWebView* self) {
    return webkit_web_view_can_go_back(self->view) ? 1 : 0;
}
int canGoForward(GaleWebView* self) {
    return webkit_web_view_can_go_forward(self->view) ? 1 : 0;
}

void pointer(GaleWebView* self, int kind, int x, int y) {
    wpe_input_pointer_event event{};
    // Milliseconds of the monotonic clock, cut to 32 bits.
    event.time = static_cast<uint32_t>(g_get_monotonic_time() / 1000);
    event.x = x;
    event.y = y;
    if (kind == GALE_WEB_POINTER_MOTION) {
        event.type = wpe_input_pointer_event_type_motion;
        // Every motion carries button 1 held, so it reaches the page as a drag.
        event.modifiers = wpe_input_pointer_modifier_button1;
    } else {
        // Any kind other than motion or press is taken as a release of button 1; the press holds
        // the button-1 modifier and the release clears it.
        event.type = wpe_input_pointer_event_type_button;
        event.button = 1;
        event.state = kind == GALE_WEB_POINTER_PRESS ? 1 : 0;
        event.modifiers = kind == GALE_WEB_POINTER_PRESS ? wpe_input_pointer_modifier_button1 : 0;
    }
    wpe_view_backend_dispatch_pointer_event(backendOf(self), &event);
}

// At most 64 iterations, each without blocking; the loop ends early once an iteration dispatches
// nothing.
void pump() {
    // Whatever is ready now, and no more: a frame never waits on the page.
    for (int i = 0; i < 64 && g_main_context_iteration(nullptr, FALSE); ++i) {
    }
}

// Entries follow GaleWebModule's field order; the version lets the host's check refuse a module of
// another interface version.
const GaleWebModule kModule = {GALE_WEB_MODULE_VERSION,
                               create,
                               destroy,
                               resize,
                               setVisible,
                               loadUri,
                               loadHtml,
                               loadBytes,
                               runScript,
                               currentUri,
                               stop,
                               abandon,
                               reload,
                               goBack,
                               goForward,
                               canGoBack,
                               canGoForward,
                               pointer,
                               pump};

} // namespace

// Default visibility keeps the symbol visible to dlsym; the table is static and stays valid while
// the module stays loaded.
extern "C" __attribute__((visibility("default"))) const GaleWebModule* gale_web_module(void) {
    return &kModule;
}
