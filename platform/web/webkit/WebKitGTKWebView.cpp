/*
 * Hosts a WebKitWebView in a GTK offscreen window, or in a GtkFixed the host hands over. The view
 * is built on the engine's web context for its data folders, with the page-console script and the
 * compiled host filter. Signals turns GObject signals into delegate calls posted to the main
 * RunLoop, carrying a weak pointer so that a view destroyed in the meantime gets nothing. Script
 * evaluation and snapshots start WebKit's asynchronous call, then block in the engine's
 * iterateUntil until a heap-shared record is marked done or a time limit passes. Every load path
 * calls prepareToLoad first, so size, media setting and filter are current.
 */
#include "platform/web/webkit/WebKitGTKWebView.h"

#include "platform/core/Log.h"
#include "platform/foundation/JSONWriter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/Image.h"
#include "platform/net/URLError.h"
#include "platform/web/WebContentFilter.h"
#include "platform/web/webkit/WebKitEngine.h"
#include "platform/web/webkit/WebKitScripts.h"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace platform {

namespace {

// The name is both the script message handler registered with the content manager and the detail
// of the signal that logMessage listens to.
constexpr const char* logChannel = "tamberwhiskLog";
// Drawing a page is quick; a snapshot that takes longer is left out of the picture.
constexpr Duration snapshotTimeLimit = std::chrono::seconds(5);

// Each named WebKit type maps to its platform type. OTHER, and any value not listed, falls through
// to Other.
WebViewNavigationType navigationTypeOf(WebKitNavigationAction* action) {
    switch (webkit_navigation_action_get_navigation_type(action)) {
    case WEBKIT_NAVIGATION_TYPE_LINK_CLICKED:
        return WebViewNavigationType::LinkClicked;
    case WEBKIT_NAVIGATION_TYPE_FORM_SUBMITTED:
        return WebViewNavigationType::FormSubmitted;
    case WEBKIT_NAVIGATION_TYPE_BACK_FORWARD:
        return WebViewNavigationType::BackForward;
    case WEBKIT_NAVIGATION_TYPE_RELOAD:
        return WebViewNavigationType::Reload;
    case WEBKIT_NAVIGATION_TYPE_FORM_RESUBMITTED:
        return WebViewNavigationType::FormResubmitted;
    case WEBKIT_NAVIGATION_TYPE_OTHER:
        break;
    }
    return WebViewNavigationType::Other;
}

// Null or empty text gives no URL; anything else gives whatever URLWithString returns, which may
// also be nothing.
std::optional<URL> URLOf(const char* text) {
    if (!text || !*text)
        return std::nullopt;
    return URL::URLWithString(text);
}

// A GLib error of a load as the platform's error: a cancelled load is the
// URL loading system's cancelled error, as on every engine.
Error loadError(const GError* error, const char* failingURI) {
    // about:blank stands in when the failing URI is missing or does not parse.
    auto failingURL = URLOf(failingURI).value_or(*URL::URLWithString("about:blank"));
    if (g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED))
        return URLError::make(URLError::Cancelled, failingURL);
    // Every other error keeps GLib's domain name, its code and its message.
    return Error::withDescription(g_quark_to_string(error->domain), error->code, error->message);
}

// Gives an image only for an ARGB32 image surface with data and a positive size; anything else
// gives null. Rows are copied one by one because the stride may exceed width × 4. With width 100
// and stride 416, each row copies 400 bytes and skips 16.
std::shared_ptr<Image> imageFromSurface(cairo_surface_t* surface) {
    if (!surface || cairo_surface_get_type(surface) != CAIRO_SURFACE_TYPE_IMAGE)
        return nullptr;
    // Flushing first makes sure any pending drawing is in the memory about to be read.
    cairo_surface_flush(surface);
    int width = cairo_image_surface_get_width(surface);
    int height = cairo_image_surface_get_height(surface);
    int stride = cairo_image_surface_get_stride(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    if (!data || width <= 0 || height <= 0 || cairo_image_surface_get_format(surface) != CAIRO_FORMAT_ARGB32)
        return nullptr;
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) * height);
    for (int row = 0; row < height; ++row)
        std::memcpy(&pixels[static_cast<std::size_t>(row) * width], data + static_cast<std::ptrdiff_t>(row) * stride,
            static_cast<std::size_t>(width) * 4);
    double scaleX = 1;
    double scaleY = 1;
    // The horizontal device scale becomes the image's scale, and a non-positive one falls back to
    // 1; the vertical scale is not used.
    cairo_surface_get_device_scale(surface, &scaleX, &scaleY);
    return Image::create(width, height, scaleX > 0 ? scaleX : 1, std::move(pixels));
}

} // namespace

// The GObject signal handlers. Each gets the view as its data; the view
// disconnects them all before it lets go of the engine's objects. Whatever
// reaches the delegate is posted to the main RunLoop and finds the view, if
// it is still there, through a weak pointer.
class WebKitGTKWebView::Signals {
public:
    static void connect(WebKitGTKWebView& view) {
        g_signal_connect(view.view_, "decide-policy", G_CALLBACK(decidePolicy), &view);
        g_signal_connect(view.view_, "load-changed", G_CALLBACK(loadChanged), &view);
        g_signal_connect(view.view_, "load-failed", G_CALLBACK(loadFailed), &view);
        g_signal_connect(view.view_, "script-dialog", G_CALLBACK(scriptDialog), &view);
        g_signal_connect(view.view_, "web-process-terminated", G_CALLBACK(processTerminated), &view);
        auto* manager = webkit_web_view_get_user_content_manager(view.view_);
        // The detailed signal name limits this handler to messages sent to logChannel.
        g_signal_connect(
            manager, (std::string("script-message-received::") + logChannel).c_str(), G_CALLBACK(logMessage), &view);
        webkit_user_content_manager_register_script_message_handler(manager, logChannel);
    }

    // Removes every handler connected with this view as data, on both the web view and its content
    // manager.
    static void disconnect(WebKitGTKWebView& view) {
        g_signal_handlers_disconnect_by_data(view.view_, &view);
        g_signal_handlers_disconnect_by_data(webkit_web_view_get_user_content_manager(view.view_), &view);
    }

private:
    // Response decisions return FALSE, which leaves them to WebKit. Navigation and new-window
    // decisions are held (TRUE) and answered later on the main RunLoop, after the delegate has
    // been asked. A request without a usable URL is refused at once.
    static gboolean decidePolicy(
        WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer data) {
        if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE)
            return FALSE;
        auto* action
            = webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
        auto url = URLOf(webkit_uri_request_get_uri(webkit_navigation_action_get_request(action)));
        if (!url) {
            webkit_policy_decision_ignore(decision);
            return TRUE;
        }
        URLRequest request(*url);
        auto navigationType = navigationTypeOf(action);
        bool newWindow = type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION;
        // The extra reference keeps the decision alive until the posted block answers it and drops
        // the reference.
        g_object_ref(decision);
        auto* self = static_cast<WebKitGTKWebView*>(data);
        RunLoop::main()->dispatch([weak = self->weak_from_this(), decision, request, navigationType, newWindow] {
            auto view = weak.lock();
            // When the view is gone, the load is refused; when the view is there but has no
            // delegate, it is allowed.
            bool allowed = view != nullptr;
            if (view) {
                if (auto delegate = view->delegate().lock())
                    allowed
                        = delegate->webView_shouldStartLoadWithRequest_navigationType(*view, request, navigationType);
            }
            // A phone's web view has no second window: an allowed one loads here.
            if (allowed && !newWindow)
                webkit_policy_decision_use(decision);
            else
                webkit_policy_decision_ignore(decision);
            // An allowed new-window request: the decision was ignored above, and the same request
            // loads in this view instead.
            if (allowed && newWindow && view)
                view->loadRequest(request);
            g_object_unref(decision);
        });
        return TRUE;
    }

    // documentCommitted_ becomes true at the first commit and is not cleared here. loadFailed_ is
    // cleared when a load starts, so a finish is reported only when no failure has come since that
    // start.
    static void loadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
        auto* self = static_cast<WebKitGTKWebView*>(data);
        if (event == WEBKIT_LOAD_COMMITTED)
            self->documentCommitted_ = true;
        if (event == WEBKIT_LOAD_STARTED) {
            self->loadFailed_ = false;
            post(*self, [](WebViewDelegate& delegate, WebKitGTKWebView& view) { delegate.webViewDidStartLoad(view); });
        } else if (event == WEBKIT_LOAD_FINISHED && !self->loadFailed_) {
            post(*self, [](WebViewDelegate& delegate, WebKitGTKWebView& view) { delegate.webViewDidFinishLoad(view); });
        }
    }

    // Setting loadFailed_ keeps the LOAD_FINISHED that follows from being reported as a finish.
    // This holds for the policy interruption too, even though the delegate hears nothing of it.
    static gboolean loadFailed(WebKitWebView*, WebKitLoadEvent, gchar* failingURI, GError* error, gpointer data) {
        auto* self = static_cast<WebKitGTKWebView*>(data);
        self->loadFailed_ = true;
        // A navigation turned into something else (a refused one, a download)
        // is not a failure of the page shown.
        if (!g_error_matches(error, WEBKIT_POLICY_ERROR, WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE)) {
            Error failure = loadError(error, failingURI);
            post(*self, [failure](WebViewDelegate& delegate, WebKitGTKWebView& view) {
                delegate.webView_didFailLoadWithError(view, failure);
            });
        }
        // No error page: the app decides what the user sees.
        return TRUE;
    }

    // Alerts are logged, confirms are answered no, before-unload is answered yes, and prompts are
    // left as they are. Returning TRUE marks every dialog as handled, so WebKit shows none.
    static gboolean scriptDialog(WebKitWebView*, WebKitScriptDialog* dialog, gpointer) {
        switch (webkit_script_dialog_get_dialog_type(dialog)) {
        case WEBKIT_SCRIPT_DIALOG_ALERT:
            log("JavaScript alert: %@", std::string(webkit_script_dialog_get_message(dialog)));
            break;
        case WEBKIT_SCRIPT_DIALOG_CONFIRM:
            webkit_script_dialog_confirm_set_confirmed(dialog, FALSE);
            break;
        case WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM:
            // Nobody is there to be asked: the navigation goes on, as in the headless view.
            webkit_script_dialog_confirm_set_confirmed(dialog, TRUE);
            break;
        case WEBKIT_SCRIPT_DIALOG_PROMPT:
            break;
        }
        return TRUE;
    }

    // Only logged: the view is neither reloaded nor told about it.
    static void processTerminated(WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer) {
        log("WebKit: the web content process ended (%@)",
            std::string(reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT ? "it exceeded its memory limit"
                    : reason == WEBKIT_WEB_PROCESS_CRASHED                 ? "it crashed"
                                                                           : "the app ended it"));
    }

    // A message that is not a string is dropped. The text from jsc_value_to_string belongs to this
    // function and is freed after logging.
    static void logMessage(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer) {
        JSCValue* value = webkit_javascript_result_get_js_value(result);
        if (!jsc_value_is_string(value))
            return;
        gchar* text = jsc_value_to_string(value);
        log(std::string_view(text));
        g_free(text);
    }

    // The notice runs later on the main RunLoop, and only when both the view and its delegate
    // still exist by then.
    template <typename Notice>
    static void post(WebKitGTKWebView& self, Notice notice) {
        RunLoop::main()->dispatch([weak = self.weak_from_this(), notice = std::move(notice)] {
            auto view = weak.lock();
            if (!view)
                return;
            if (auto delegate = view->delegate().lock())
                notice(*delegate, *view);
        });
    }
};

// Without a started engine there is no view: the constructor relies on WebKitEngine::shared().
std::shared_ptr<WebKitGTKWebView> WebKitGTKWebView::create(WebViewConfiguration configuration) {
    if (!WebKitEngine::isStarted())
        return nullptr;
    std::shared_ptr<WebKitGTKWebView> view(new WebKitGTKWebView(std::move(configuration)));
    return view;
}

WebKitGTKWebView::WebKitGTKWebView(WebViewConfiguration configuration) : configuration_(std::move(configuration)) {
    auto& engine = WebKitEngine::shared();
    // Attached again in case a new main RunLoop was installed since the engine was made.
    engine.attachToMainRunLoop();
    WebKitUserContentManager* manager = webkit_user_content_manager_new();
    // The page-console script is injected into the top frame only, at document start, before the
    // page's own scripts.
    auto console = scripts::pageConsole.source;
    WebKitUserScript* script = webkit_user_script_new(std::string(console).c_str(),
        WEBKIT_USER_CONTENT_INJECT_TOP_FRAME, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(manager, script);
    webkit_user_script_unref(script);
    // The web context comes from the engine for this configuration's data folders. The local
    // reference to the manager is dropped once the view holds it.
    view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", engine.contextFor(configuration_),
        "user-content-manager", manager, nullptr));
    g_object_unref(manager);
    // Sinking the floating reference makes view_ owned here. The widget therefore outlives its
    // removal from any container, until the destructor's unref.
    g_object_ref_sink(view_);

    WebKitSettings* settings = webkit_web_view_get_settings(view_);
    webkit_settings_set_user_agent(settings, configuration_.userAgent().c_str());
    // Software drawing works on every display server, virtual ones included.
    webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    // A bundled page reads its own files, as on the phone.
    webkit_settings_set_allow_file_access_from_file_urls(settings, TRUE);
    // Console messages do not go to stdout.
    webkit_settings_set_enable_write_console_messages_to_stdout(settings, FALSE);
    webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
    webkit_settings_set_enable_developer_extras(settings, FALSE);

    // The offscreen window gives the widget a toplevel, so it can lay out and draw without being
    // on screen.
    offscreenWindow_ = gtk_offscreen_window_new();
    gtk_container_add(GTK_CONTAINER(offscreenWindow_), GTK_WIDGET(view_));
    fitWidgetToFrame();
    gtk_widget_show_all(offscreenWindow_);
    // Signals are connected last, once the widget is fully set up.
    Signals::connect(*this);
}

// Disconnecting first means no handler runs against a view being destroyed. Then loading stops,
// the widget leaves whatever parent it has, the window goes, and the view's own reference is
// dropped.
WebKitGTKWebView::~WebKitGTKWebView() {
    Signals::disconnect(*this);
    webkit_web_view_stop_loading(view_);
    if (GtkWidget* parent = gtk_widget_get_parent(GTK_WIDGET(view_)))
        gtk_container_remove(GTK_CONTAINER(parent), GTK_WIDGET(view_));
    gtk_widget_destroy(offscreenWindow_);
    g_object_unref(view_);
}

// The origin is rounded to whole pixels. When the widget is already in this fixed, it is only
// moved. Otherwise it is moved over from its parent, holding an extra reference across the
// removal.
void WebKitGTKWebView::placeInFixed(GtkWidget* fixed, Point origin) {
    GtkWidget* widget = GTK_WIDGET(view_);
    int x = static_cast<int>(std::lround(origin.x));
    int y = static_cast<int>(std::lround(origin.y));
    GtkWidget* parent = gtk_widget_get_parent(widget);
    if (parent == fixed) {
        gtk_fixed_move(GTK_FIXED(fixed), widget, x, y);
    } else {
        g_object_ref(widget);
        if (parent)
            gtk_container_remove(GTK_CONTAINER(parent), widget);
        gtk_fixed_put(GTK_FIXED(fixed), widget, x, y);
        g_object_unref(widget);
        gtk_widget_show(widget);
    }
    fitWidgetToFrame();
}

// Does nothing when the widget is already in the offscreen window.
void WebKitGTKWebView::returnOffScreen() {
    GtkWidget* widget = GTK_WIDGET(view_);
    GtkWidget* parent = gtk_widget_get_parent(widget);
    if (parent == offscreenWindow_)
        return;
    g_object_ref(widget);
    if (parent)
        gtk_container_remove(GTK_CONTAINER(parent), widget);
    gtk_container_add(GTK_CONTAINER(offscreenWindow_), widget);
    g_object_unref(widget);
    fitWidgetToFrame();
}

// Each side is rounded and kept at least 1: bounds of 0 × 300.4 give a 1 × 300 request. The window
// is resized only while it holds the widget; inside a fixed, the host lays things out.
void WebKitGTKWebView::fitWidgetToFrame() {
    Size size = bounds().size;
    int width = std::max(1, static_cast<int>(std::lround(size.width)));
    int height = std::max(1, static_cast<int>(std::lround(size.height)));
    gtk_widget_set_size_request(GTK_WIDGET(view_), width, height);
    if (gtk_widget_get_parent(GTK_WIDGET(view_)) == offscreenWindow_)
        gtk_window_resize(GTK_WINDOW(offscreenWindow_), width, height);
}

void WebKitGTKWebView::layoutSubviews() {
    WebView::layoutSubviews();
    fitWidgetToFrame();
}

// The filter is set again only the first time or after WebContentFilter's generation changed. All
// filters are removed before one is added, and a null filter leaves none, so every host loads.
void WebKitGTKWebView::prepareToLoad() {
    fitWidgetToFrame();
    // The host sets the page settings after making the view, before loading.
    webkit_settings_set_media_playback_requires_user_gesture(
        webkit_web_view_get_settings(view_), mediaPlaybackRequiresUserAction());
    auto generation = WebContentFilter::generation();
    if (filterApplied_ && generation == filterGeneration_)
        return;
    auto* manager = webkit_web_view_get_user_content_manager(view_);
    webkit_user_content_manager_remove_all_filters(manager);
    if (WebKitUserContentFilter* filter = WebKitEngine::shared().contentFilterFor(configuration_))
        webkit_user_content_manager_add_filter(manager, filter);
    filterGeneration_ = generation;
    filterApplied_ = true;
}

// Without a base URL WebKit gets nullptr. base lives until the call returns, so the pointer passed
// stays valid.
void WebKitGTKWebView::loadHTMLString(std::string html, std::optional<URL> baseURL) {
    prepareToLoad();
    std::string base = baseURL ? baseURL->absoluteString() : std::string();
    webkit_web_view_load_html(view_, html.c_str(), baseURL ? base.c_str() : nullptr);
}

void WebKitGTKWebView::loadRequest(const URLRequest& request) {
    prepareToLoad();
    // Only the request's URL reaches WebKit; nothing else of the request is passed on.
    WebKitURIRequest* uriRequest = webkit_uri_request_new(request.URL().absoluteString().c_str());
    webkit_web_view_load_request(view_, uriRequest);
    g_object_unref(uriRequest);
}

// Rebuilt from the current URI, with that same URL as the main document URL; no URI gives no
// request.
std::optional<URLRequest> WebKitGTKWebView::request() const {
    auto url = URLOf(webkit_web_view_get_uri(view_));
    if (!url)
        return std::nullopt;
    URLRequest request(*url);
    request.setMainDocumentURL(*url);
    return request;
}

bool WebKitGTKWebView::isLoading() const { return webkit_web_view_is_loading(view_); }

void WebKitGTKWebView::reload() {
    prepareToLoad();
    webkit_web_view_reload(view_);
}

void WebKitGTKWebView::stopLoading() { webkit_web_view_stop_loading(view_); }

bool WebKitGTKWebView::canGoBack() const { return webkit_web_view_can_go_back(view_); }

bool WebKitGTKWebView::canGoForward() const { return webkit_web_view_can_go_forward(view_); }

void WebKitGTKWebView::goBack() {
    prepareToLoad();
    webkit_web_view_go_back(view_);
}

void WebKitGTKWebView::goForward() {
    prepareToLoad();
    webkit_web_view_go_forward(view_);
}

// The answer is empty when no document has committed, on a script error, on a result that is not
// an array, or on a time-out. Otherwise it is the text from scripts::evaluate's [kind, text] pair
// when kind is "value".
std::string WebKitGTKWebView::stringByEvaluatingJavaScriptFromString(std::string_view script) {
    struct Answer {
        bool done = false;
        std::string text;
    };
    // Until a document has arrived there is no page to run in, as on every engine.
    if (!documentCommitted_)
        return {};
    // The script goes in as a JSON string argument, so quotes and newlines in it cannot break the
    // call: 1+1 becomes the evaluate source followed by ("1+1").
    std::string source = std::string(scripts::evaluate.source) + "(" + writeJSON(Value(std::string(script))) + ")";

    // Keeps the view alive while GLib's sources run during the wait below.
    auto protect = shared_from_this();
    // Shared with the callback, which may come after the time-out.
    auto answer = std::make_shared<Answer>();
    webkit_web_view_evaluate_javascript(
        view_, source.data(), static_cast<gssize>(source.size()), nullptr, nullptr, nullptr,
        [](GObject* object, GAsyncResult* result, gpointer data) {
            // The callback owns and deletes the heap copy. done is set first, so the error path
            // and a non-array answer still end the wait.
            std::unique_ptr<std::shared_ptr<Answer>> owned(static_cast<std::shared_ptr<Answer>*>(data));
            Answer& answer = **owned;
            answer.done = true;
            GError* error = nullptr;
            JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(object), result, &error);
            if (error) {
                log("JavaScript error: %@", std::string(error->message));
                g_error_free(error);
                return;
            }
            if (jsc_value_is_array(value)) {
                JSCValue* kind = jsc_value_object_get_property_at_index(value, 0);
                JSCValue* text = jsc_value_object_get_property_at_index(value, 1);
                gchar* kindText = jsc_value_to_string(kind);
                gchar* textText = jsc_value_to_string(text);
                if (std::string_view(kindText) == "value")
                    answer.text = textText;
                else
                    log("JavaScript error: %@", std::string(textText));
                g_free(kindText);
                g_free(textText);
                g_object_unref(kind);
                g_object_unref(text);
            }
            g_object_unref(value);
        },
        new std::shared_ptr<Answer>(answer));
    // On a time-out the caller gets an empty string; a late answer still lands in the Answer,
    // which the heap copy keeps alive.
    if (!WebKitEngine::shared().iterateUntil([&] { return answer->done; }, configuration_.scriptTimeLimit)) {
        log("JavaScript execution exceeded the time limit of %g s; its answer is not waited for",
            std::chrono::duration<double>(configuration_.scriptTimeLimit).count());
        return {};
    }
    return answer->text;
}

// Takes the visible region. The image is null on an error, on a surface that imageFromSurface
// refuses, or when the wait runs out; the result of the wait itself is not checked.
std::shared_ptr<Image> WebKitGTKWebView::snapshot() {
    fitWidgetToFrame();
    struct Picture {
        bool done = false;
        std::shared_ptr<Image> image;
    };
    auto picture = std::make_shared<Picture>();
    webkit_web_view_get_snapshot(
        view_, WEBKIT_SNAPSHOT_REGION_VISIBLE, WEBKIT_SNAPSHOT_OPTIONS_NONE, nullptr,
        [](GObject* object, GAsyncResult* result, gpointer data) {
            std::unique_ptr<std::shared_ptr<Picture>> owned(static_cast<std::shared_ptr<Picture>*>(data));
            GError* error = nullptr;
            cairo_surface_t* surface = webkit_web_view_get_snapshot_finish(WEBKIT_WEB_VIEW(object), result, &error);
            if (error) {
                log("WebKit: no picture of the page: %@", std::string(error->message));
                g_error_free(error);
            } else {
                (*owned)->image = imageFromSurface(surface);
                cairo_surface_destroy(surface);
            }
            (*owned)->done = true;
        },
        new std::shared_ptr<Picture>(picture));
    WebKitEngine::shared().iterateUntil([&] { return picture->done; }, snapshotTimeLimit);
    return picture->image;
}

// The page is drawn over the base drawing, scaled into the bounds. Each draw takes a fresh
// snapshot and may block for up to snapshotTimeLimit.
void WebKitGTKWebView::drawRect(GraphicsContext& context, const Rect& rect) {
    WebView::drawRect(context, rect);
    if (auto image = snapshot())
        context.drawImage(*image, bounds());
}

} // namespace platform
