/*
 * Starts GTK once, keeps one engine for the process, and runs GLib's main context inside the main
 * RunLoop. Web contexts and content-filter stores are made on first use for each pair of data
 * directories and cached in folders_. contentFilterFor compiles the host rule again only when
 * WebContentFilter's generation has moved. compile starts WebKit's asynchronous save, then blocks
 * in GLib's loop until the answer comes or the limit passes. start() must succeed before shared(),
 * which dereferences the slot without checking it.
 */
#include "platform/web/webkit/WebKitEngine.h"

#include "platform/core/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Screen.h"
#include "platform/web/WebContentFilter.h"
#include "platform/web/WebViewConfiguration.h"
#include "platform/web/webkit/GLibMainContextLoop.h"
#include "platform/web/webkit/WebKitContentRules.h"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cmath>
#include <unistd.h>

namespace platform {

namespace {

// Compiling a rule list is quick; a WebKit that takes longer has failed.
constexpr Duration compileTimeLimit = std::chrono::seconds(20);

// Null until start succeeds; isStarted and shared both read it, and nothing shown here sets it
// back to null.
WebKitEngine*& engineSlot() {
    static WebKitEngine* engine = nullptr;
    return engine;
}

} // namespace

// A second call after a successful one does nothing. A call after a failed one tries GTK again,
// because a failure leaves the slot null.
ErrorOr<void> WebKitEngine::start() {
    if (isStarted())
        return {};
    // Pages are drawn at the device screen's scale, as on the phone: GTK
    // reads its scale once, when it starts.
    long scale = std::lround(Screen::mainScreen().scale());
    // Set only when the scale rounds to at least 1 and the user has not set GDK_SCALE already; a
    // scale of 2.6 becomes "3". It has to come before gtk_init_check, which is when GTK reads it.
    if (scale >= 1 && !g_getenv("GDK_SCALE"))
        g_setenv("GDK_SCALE", std::to_string(scale).c_str(), TRUE);
    if (!gtk_init_check(nullptr, nullptr))
        return Error::withDescription("TamberwhiskWebKitEngine", 1, std::string(NoDisplayMessage));
    // Made once and kept for the life of the process, as GTK is.
    engineSlot() = new WebKitEngine();
    return {};
}

bool WebKitEngine::isStarted() { return engineSlot() != nullptr; }

WebKitEngine& WebKitEngine::shared() { return *engineSlot(); }

WebKitEngine::WebKitEngine() : glib_(GLibMainContextLoop::shared()) {
    // mkdtemp replaces the X's in the buffer itself; when it fails, temporaryFolder_ stays empty.
    std::string pattern = std::string(g_get_tmp_dir()) + "/tamberwhisk-webkit-XXXXXX";
    if (::mkdtemp(pattern.data()))
        temporaryFolder_ = pattern;
    attachToMainRunLoop();
}

void WebKitEngine::attachToMainRunLoop() { RunLoop::main()->embed(glib_); }

bool WebKitEngine::iterateUntil(const std::function<bool()>& done, Duration timeout) {
    return glib_->iterateUntil(done, timeout);
}

WebKitEngine::DataFolder& WebKitEngine::folderFor(const WebViewConfiguration& configuration) {
    // The newline joins both directories, so two configurations share a folder only when both
    // directories match.
    std::string key = configuration.localStorageDirectory + "\n" + configuration.websiteDataDirectory;
    // try_emplace constructs a DataFolder only for a new key; made says whether it still has to be
    // filled in.
    auto [entry, made] = folders_.try_emplace(key);
    DataFolder& folder = entry->second;
    if (!made)
        return folder;
    WebKitWebsiteDataManager* manager = nullptr;
    std::string storePath;
    if (configuration.websiteDataDirectory.empty()) {
        manager = webkit_website_data_manager_new_ephemeral();
        // folders_.size() already counts the new entry and every persistent folder too. The first
        // folder of all gets "ContentRules1"; an ephemeral folder made after one persistent folder
        // gets "ContentRules2".
        storePath = temporaryFolder_ + "/ContentRules" + std::to_string(folders_.size());
    } else {
        const std::string& data = configuration.websiteDataDirectory;
        // Local storage in the folder the app's backup reads (WebKit keeps the
        // file names it expects there); the rest beside it.
        G_GNUC_BEGIN_IGNORE_DEPRECATIONS
        manager = webkit_website_data_manager_new("base-data-directory", data.c_str(), "base-cache-directory",
            (data + "/Caches").c_str(), "local-storage-directory",
            configuration.localStorageDirectory.empty() ? nullptr : configuration.localStorageDirectory.c_str(),
            nullptr);
        G_GNUC_END_IGNORE_DEPRECATIONS
        storePath = data + "/ContentRules";
    }
    folder.context = webkit_web_context_new_with_website_data_manager(manager);
    // Drops this function's reference now that the context holds the manager.
    g_object_unref(manager);
    folder.filterStore = webkit_user_content_filter_store_new(storePath.c_str());
    return folder;
}

WebKitWebContext* WebKitEngine::contextFor(const WebViewConfiguration& configuration) {
    return folderFor(configuration).context;
}

// A null filter is cached as well. filterCompiled tells "compiled to nothing" apart from "never
// compiled", so an allow-everything result is not worked out again on every call.
WebKitUserContentFilter* WebKitEngine::contentFilterFor(const WebViewConfiguration& configuration) {
    DataFolder& folder = folderFor(configuration);
    auto generation = WebContentFilter::generation();
    if (folder.filterCompiled && folder.filterGeneration == generation)
        return folder.filter;
    if (folder.filter)
        webkit_user_content_filter_unref(std::exchange(folder.filter, nullptr));
    // No value means every host is allowed, and the filter stays null. An empty list compiles to
    // the two block rules alone, which refuses every host.
    if (auto patterns = WebContentFilter::allowedHosts()) {
        folder.filter = compile(folder, WebKitContentRules::fromHostPatterns(*patterns));
        // Closed rather than open: a rule that does not compile refuses every host.
        if (!folder.filter && !patterns->empty())
            folder.filter = compile(folder, WebKitContentRules::fromHostPatterns({}));
    }
    // Recorded even when compiling failed, so a failing rule is not tried again until the rule
    // changes.
    folder.filterGeneration = generation;
    folder.filterCompiled = true;
    return folder.filter;
}

WebKitUserContentFilter* WebKitEngine::compile(DataFolder& folder, const std::string& rules) {
    struct Compilation {
        bool done = false;
        WebKitUserContentFilter* filter = nullptr;
        std::string error;
    };
    // Shared with the callback, which may come after a time-out.
    auto* compilation = new std::shared_ptr<Compilation>(std::make_shared<Compilation>());
    auto result = *compilation;
    GBytes* source = g_bytes_new(rules.data(), rules.size());
    // Every save in a folder uses the same identifier, "host-rule", in that folder's store.
    webkit_user_content_filter_store_save(
        folder.filterStore, "host-rule", source, nullptr,
        [](GObject* store, GAsyncResult* asyncResult, gpointer data) {
            std::unique_ptr<std::shared_ptr<Compilation>> owned(static_cast<std::shared_ptr<Compilation>*>(data));
            auto& compilation = **owned;
            GError* error = nullptr;
            compilation.filter = webkit_user_content_filter_store_save_finish(
                WEBKIT_USER_CONTENT_FILTER_STORE(store), asyncResult, &error);
            if (error) {
                compilation.error = error->message;
                g_error_free(error);
            }
            compilation.done = true;
        },
        compilation);
    g_bytes_unref(source);
    // Only GLib's sources run during the wait. On a time-out the answer is not waited for and the
    // caller gets null.
    if (!glib_->iterateUntil([&] { return result->done; }, compileTimeLimit)) {
        log("WebKit: the host rule was not compiled in time");
        return nullptr;
    }
    // The error text filled in by the callback is logged.
    if (!result->filter)
        log("WebKit: the host rule could not be compiled: %@", result->error);
    return result->filter;
}

} // namespace platform
