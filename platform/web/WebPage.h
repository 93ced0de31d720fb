#pragma once
// platform::WebPage — one loaded document of a headless web view: a fresh
// JavaScriptCore global context with the browser environment installed
// (window, document, location, history, navigator, timers, console, storage),
// the document's tree, its scripts and its timers. A new load makes a new
// page; the old one is closed and nothing of it runs again.
//
// Every call into the page's script goes through runScript(), which counts
// nested entries; when the outermost one returns, the client hears of it (the
// moment a browser acts on navigations the script started). Exceptions are
// logged with their source and line and never escape. Main thread.

#include "platform/core/Error.h"
#include "platform/foundation/URL.h"
#include "platform/web/HTMLParser.h"
#include "platform/web/JSProtectedValue.h"
#include "platform/web/JSVirtualMachine.h"
#include "platform/web/SubresourceLoader.h"
#include "platform/web/WebPageClient.h"

#include <JavaScriptCore/JavaScript.h>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class ScriptRunner;
class StorageArea;
class WindowTimers;

class WebPage : public std::enable_shared_from_this<WebPage> {
public:
    struct Environment {
        std::weak_ptr<WebPageClient> client;
        std::shared_ptr<JSVirtualMachine> virtualMachine;
        std::shared_ptr<SubresourceLoader> loader;
        std::shared_ptr<StorageArea> localStorage;
        std::shared_ptr<StorageArea> sessionStorage;
        std::string userAgent;
        std::string platformName;
        HTMLParser::Budget parseBudget;
    };

    // A page for the document at url with an empty document; none when the
    // browser environment could not be set up.
    static std::shared_ptr<WebPage> create(Environment environment, URL url, std::uint64_t documentIdentifier);
    // The page whose script runs in context; null once the page is closed.
    static WebPage* fromContext(JSContextRef context);

    ~WebPage();
    WebPage(const WebPage&) = delete;
    WebPage& operator=(const WebPage&) = delete;

    // Stops the page for good: timers, pending scripts and storage are let
    // go, and native functions called from its script do nothing any more.
    void close();
    bool isClosed() const { return closed_; }

    JSGlobalContextRef context() const { return context_; }
    const URL& url() const { return url_; }
    // A navigation within the document (a new fragment).
    void setURL(URL url) { url_ = std::move(url); }
    // Identifies the document across history entries that share it.
    std::uint64_t documentIdentifier() const { return documentIdentifier_; }
    std::shared_ptr<WebPageClient> client() const { return environment_.client.lock(); }
    const Environment& environment() const { return environment_; }
    WindowTimers& timers() { return *timers_; }

    // Runs body as one entry into the page's script (see above) and returns
    // what it returns. Values read from script should be converted inside
    // body: the client may run more script when the outermost entry returns.
    template <typename Body>
    auto runScript(Body&& body) {
        EntryScope scope(*this);
        return body();
    }

    // Within runScript: evaluates source, or calls function; exceptions (and
    // scripts stopped by the time limit) are logged and give none.
    std::optional<JSValueRef> evaluate(std::string_view source, std::string_view sourceURL = {}, int line = 1);
    std::optional<JSValueRef> call(
        JSObjectRef function, JSObjectRef thisObject, const JSValueRef* arguments, std::size_t count);
    std::optional<JSValueRef> call(JSObjectRef function, JSObjectRef thisObject, std::initializer_list<JSValueRef> arguments) {
        return call(function, thisObject, arguments.begin(), arguments.size());
    }
    // Calls a function of the page's internal browser code by name.
    std::optional<JSValueRef> callInternal(const char* name, std::initializer_list<JSValueRef> arguments);
    void reportException(JSValueRef exception);

    // Builds the document from parsed nodes; the page's scripts have not run.
    void buildDocument(const std::vector<HTMLNode>& nodes);
    // Runs the document's scripts in order, then calls done (at once when
    // every script is inline or read from disk; later when one waits on the
    // network). Not called when loading is stopped first.
    void runDocumentScripts(std::function<void()> done);
    void stopLoading();
    // "interactive" and DOMContentLoaded, then "complete" and load.
    void finishDocument();
    // hashchange on window after a navigation within the document.
    void fireHashChange(const URL& oldURL, const URL& newURL);
    // Runs a script element inserted by the page's own script: inline text at
    // once, a src script on a later turn once loaded.
    void runInsertedScript(JSObjectRef element, std::optional<std::string> source, std::string text);

    // The steps of running one script element (used by ScriptRunner).
    void executeScript(JSObjectRef element, std::string_view text, std::string_view sourceURL, int line);
    void executeExternalScript(JSObjectRef element, std::string_view bytes, const URL& source);
    void scriptFailedToLoad(JSObjectRef element, const URL& source, const Error& error);

    // The simulated user taps the element with that id: a click event, then a
    // link's navigation unless the click was cancelled. False when no such element.
    bool tapElementWithId(std::string_view identifier);

    // Why the document may not load the resource at url, or none when it may:
    // only a document loaded from file: may load file: resources, so a page
    // from the network cannot read the device's files.
    std::optional<Error> refusalToLoad(const URL& url) const;

    // text resolved against the document's URL, as a browser resolves an
    // attribute: surrounding spaces dropped, spaces and other characters a URL
    // cannot hold escaped. Documents without a hierarchical URL (about:blank)
    // resolve absolute URLs only.
    std::optional<URL> resolveURL(std::string_view text) const;

    JSObjectRef locationObject() const { return location_.object(); }

private:
    class EntryScope {
    public:
        explicit EntryScope(WebPage& page);
        ~EntryScope();
        EntryScope(const EntryScope&) = delete;
        EntryScope& operator=(const EntryScope&) = delete;

    private:
        std::shared_ptr<WebPage> page_;
    };

    WebPage(Environment environment, URL url, std::uint64_t documentIdentifier);
    bool installEnvironment();
    void fire(JSValueRef target, const char* type, bool bubbles, bool cancelable);

    Environment environment_;
    URL url_;
    std::uint64_t documentIdentifier_;
    JSGlobalContextRef context_ = nullptr;
    JSProtectedValue internals_;
    JSProtectedValue location_;
    std::unique_ptr<WindowTimers> timers_;
    std::shared_ptr<ScriptRunner> scriptRunner_;
    std::vector<std::shared_ptr<ScriptRunner>> insertedScripts_;
    int depth_ = 0;
    bool closed_ = false;
};

} // namespace platform
