/*
 * Builds and drives one document's script world. create() makes a JavaScriptCore global context
 * whose global object points back at the page, then installs the native bindings and the embedded
 * scripts, which receive the internals object that callInternal later reads functions from. Every
 * entry goes through runScript, whose EntryScope keeps the page alive and tells the client when
 * the outermost entry returns. Document scripts run through the ScriptRunner that buildDocument
 * makes, and scripts the page inserts get runners of their own. After close(), evaluate, call and
 * callInternal all give none.
 */
#include "platform/web/WebPage.h"

#include "platform/core/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/net/URLError.h"
#include "platform/web/ConsoleBinding.h"
#include "platform/web/DocumentBinding.h"
#include "platform/web/EventBinding.h"
#include "platform/web/HistoryBinding.h"
#include "platform/web/JSBindingSupport.h"
#include "platform/web/JSString.h"
#include "platform/web/LocationBinding.h"
#include "platform/web/NavigatorBinding.h"
#include "platform/web/ScriptRunner.h"
#include "platform/web/StorageArea.h"
#include "platform/web/StorageBinding.h"
#include "platform/web/WindowBinding.h"
#include "platform/web/WindowTimers.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace platform {

namespace {

// Escapes what a URL cannot hold (spaces, controls, non-ASCII, a few
// punctuation marks) and leaves escapes already there alone.
std::string escapedForURL(std::string_view text) {
    // Each byte is checked on its own, so a UTF-8 character becomes one %XX per byte. '%' is not
    // in the set, which is how existing escapes survive: "a b" gives "a%20b" and "é" gives
    // "%C3%A9".
    std::string escaped;
    for (char c : text) {
        auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte >= 0x7F || std::string_view("\"<>\\^`{|}").find(c) != std::string_view::npos) {
            char buffer[4];
            std::snprintf(buffer, sizeof buffer, "%%%02X", byte);
            escaped += buffer;
        } else {
            escaped += c;
        }
    }
    return escaped;
}

// The source names of the browser environment's own scripts start with this.
constexpr std::string_view internalSourcePrefix = "internal:";

// The source and line of the first frame of an engine stack trace
// ("function@source:line:column" per line) outside the environment's scripts.
std::optional<std::pair<std::string, int>> firstPageFrame(std::string_view stack) {
    while (!stack.empty()) {
        std::string_view frame = stack.substr(0, stack.find('\n'));
        stack.remove_prefix(std::min(frame.size() + 1, stack.size()));
        // With no '@', find gives npos, npos + 1 wraps to 0, and the whole frame is taken as the
        // location.
        std::string_view location = frame.substr(std::min(frame.find('@') + 1, frame.size()));
        std::size_t columnColon = location.rfind(':');
        // Two colons are needed. The columnColon == 0 check keeps columnColon - 1 from wrapping
        // below zero.
        std::size_t lineColon = columnColon == std::string_view::npos || columnColon == 0
            ? std::string_view::npos
            : location.rfind(':', columnColon - 1);
        if (lineColon == std::string_view::npos || location.starts_with(internalSourcePrefix))
            continue;
        // atoi gives 0 for a line part that is not a number.
        int line = std::atoi(std::string(location.substr(lineColon + 1, columnColon - lineColon - 1)).c_str());
        return std::pair {std::string(location.substr(0, lineColon)), line};
    }
    return std::nullopt;
}

} // namespace

// shared_from_this needs the page to be owned by a shared_ptr already, so runScript cannot be used
// inside the constructor. The held pointer keeps the page alive until the entry ends.
WebPage::EntryScope::EntryScope(WebPage& page) : page_(page.shared_from_this()) { ++page_->depth_; }

WebPage::EntryScope::~EntryScope() {
    // Only the outermost entry of a page that is still open tells the client.
    if (--page_->depth_ > 0 || page_->closed_)
        return;
    if (auto client = page_->client())
        client->pageDidReturnFromScript();
}

std::shared_ptr<WebPage> WebPage::create(Environment environment, URL url, std::uint64_t documentIdentifier) {
    // The constructor is private, so the page is made with new rather than make_shared.
    std::shared_ptr<WebPage> page(new WebPage(std::move(environment), std::move(url), documentIdentifier));
    if (!page->installEnvironment()) {
        log("The browser environment could not be set up in the page");
        // Closing stops the timers and clears the global object's pointer before the failed page
        // is dropped.
        page->close();
        return nullptr;
    }
    return page;
}

WebPage* WebPage::fromContext(JSContextRef context) {
    if (!context)
        return nullptr;
    // The global object's private data is the page, set by the constructor and cleared by close(),
    // so the result is null after close.
    return static_cast<WebPage*>(JSObjectGetPrivate(JSContextGetGlobalObject(context)));
}

WebPage::WebPage(Environment environment, URL url, std::uint64_t documentIdentifier) :
    environment_(std::move(environment)), url_(std::move(url)), documentIdentifier_(documentIdentifier),
    context_(JSGlobalContextCreateInGroup(environment_.virtualMachine->group(), WindowBinding::globalClass())),
    timers_(std::make_unique<WindowTimers>(*this)) {
    JSObjectSetPrivate(JSContextGetGlobalObject(context_), this);
}

WebPage::~WebPage() {
    // The runners and timers may hold protected values of the context, so they go before the
    // context is released.
    close();
    scriptRunner_.reset();
    timers_.reset();
    JSGlobalContextRelease(context_);
}

bool WebPage::installEnvironment() {
    JSObjectRef window = JSContextGetGlobalObject(context_);
    JSObjectRef native = JSObjectMake(context_, nullptr, nullptr);
    // native and dom stay protected only while the environment is installed; internals stays
    // protected for the page's life.
    JSProtectedValue keepNative(context_, native);
    JSObjectRef internals = JSObjectMake(context_, nullptr, nullptr);
    internals_ = JSProtectedValue(context_, internals);
    location_ = JSProtectedValue(context_, LocationBinding::create(*this));

    WindowBinding::install(*this, native);
    ConsoleBinding::install(*this);
    WindowTimers::install(*this);
    HistoryBinding::install(*this);
    NavigatorBinding::install(*this);
    StorageBinding::install(*this);
    EventBinding::install(*this, native);
    DocumentBinding::install(*this, native);

    // Private to the document's files (DocumentBinding::scriptFiles).
    JSObjectRef dom = JSObjectMake(context_, nullptr, nullptr);
    JSProtectedValue keepDom(context_, dom);
    // Each embedded script must evaluate to a function, which is called with (native, internals,
    // window, dom). The event script runs first, then the document scripts in order, and any
    // script that fails stops the install.
    return runScript([&] {
        auto install = [&](const EmbeddedScript& script) {
            auto installer = evaluate(script.source, script.sourceURL);
            if (!installer || !JSValueIsObject(context_, *installer))
                return false;
            return call(JSValueToObject(context_, *installer, nullptr), nullptr, {native, internals, window, dom})
                .has_value();
        };
        if (!install(EventBinding::script()))
            return false;
        for (const EmbeddedScript* script : DocumentBinding::scriptFiles()) {
            if (!install(*script))
                return false;
        }
        return true;
    });
}

void WebPage::close() {
    // close() is idempotent; a second call does nothing.
    if (closed_)
        return;
    closed_ = true;
    if (scriptRunner_)
        scriptRunner_->stop();
    for (auto& runner : insertedScripts_)
        runner->stop();
    insertedScripts_.clear();
    timers_->stopAll();
    JSObjectSetPrivate(JSContextGetGlobalObject(context_), nullptr);
    internals_ = {};
    location_ = {};
    // Only the page's own references to the storage areas are dropped.
    environment_.localStorage.reset();
    environment_.sessionStorage.reset();
}

std::optional<JSValueRef> WebPage::evaluate(std::string_view source, std::string_view sourceURL, int line) {
    if (closed_)
        return std::nullopt;
    JSString script(source);
    JSString url = sourceURL.empty() ? JSString() : JSString(sourceURL);
    JSValueRef exception = nullptr;
    // An exception is logged and gives none, so script errors never reach the caller as C++
    // failures.
    JSValueRef result = JSEvaluateScript(context_, script.get(), nullptr, url.get(), line, &exception);
    if (exception) {
        reportException(exception);
        return std::nullopt;
    }
    if (!result)
        return std::nullopt;
    return result;
}

std::optional<JSValueRef> WebPage::call(
    JSObjectRef function, JSObjectRef thisObject, const JSValueRef* arguments, std::size_t count) {
    if (closed_ || !function)
        return std::nullopt;
    JSValueRef exception = nullptr;
    JSValueRef result = JSObjectCallAsFunction(context_, function, thisObject, count, arguments, &exception);
    if (exception) {
        reportException(exception);
        return std::nullopt;
    }
    if (!result)
        return std::nullopt;
    return result;
}

std::optional<JSValueRef> WebPage::callInternal(const char* name, std::initializer_list<JSValueRef> arguments) {
    JSObjectRef internals = internals_.object();
    if (!internals)
        return std::nullopt;
    // When internals is gone or the name is not a function, the result is none and nothing is
    // logged.
    JSValueRef function = js::property(context_, internals, name);
    if (!function || !JSValueIsObject(context_, function))
        return std::nullopt;
    return call(JSValueToObject(context_, function, nullptr), nullptr, arguments);
}

void WebPage::reportException(JSValueRef exception) {
    // A script stopped by the time limit is logged as that, not as the exception it left.
    if (environment_.virtualMachine->takeTimeLimitExceeded()) {
        log("JavaScript execution exceeded the time limit of %g s and was stopped",
            toSeconds(environment_.virtualMachine->timeLimit()));
        return;
    }
    if (!exception)
        return;
    std::string message = toUTF8(context_, exception);
    std::string source;
    int line = 0;
    if (JSValueIsObject(context_, exception)) {
        JSObjectRef object = JSValueToObject(context_, exception, nullptr);
        // The error's sourceURL and line are used only when they have the right types; otherwise
        // the message is logged without a location.
        if (JSValueRef value = js::property(context_, object, "sourceURL"); value && JSValueIsString(context_, value))
            source = toUTF8(context_, value);
        if (JSValueRef value = js::property(context_, object, "line"); value && JSValueIsNumber(context_, value))
            line = static_cast<int>(JSValueToNumber(context_, value, nullptr));
        // An error raised inside the browser environment (appendChild refusing a
        // node) is the fault of the page's code that called it.
        if (source.starts_with(internalSourcePrefix)) {
            // For errors raised in "internal:" scripts, the first page frame of the stack takes
            // the location, so the log points at the page's calling code.
            if (JSValueRef stack = js::property(context_, object, "stack"); stack && JSValueIsString(context_, stack)) {
                if (auto frame = firstPageFrame(toUTF8(context_, stack))) {
                    source = frame->first;
                    line = frame->second;
                }
            }
        }
    }
    if (source.empty())
        log("JavaScript error: %@", message);
    else
        log("JavaScript error at %@:%d: %@", source, line, message);
}

void WebPage::fire(JSValueRef target, const char* type, bool bubbles, bool cancelable) {
    // Arguments are passed in the order the internal fire function takes them: target, type,
    // bubbles, cancelable.
    callInternal("fire", {target, makeString(context_, std::string_view(type)), JSValueMakeBoolean(context_, bubbles),
                             JSValueMakeBoolean(context_, cancelable)});
}

void WebPage::buildDocument(const std::vector<HTMLNode>& nodes) {
    std::vector<ScriptRunner::Script> scripts;
    // Script values are converted inside the entry, as runScript requires, before the client may
    // run more script.
    runScript([&] {
        JSObjectRef records = DocumentBinding::makeRecords(context_, nodes);
        JSProtectedValue keepRecords(context_, records);
        auto result = callInternal("buildDocument", {records});
        if (!result || !JSValueIsObject(context_, *result))
            return;
        JSObjectRef list = JSValueToObject(context_, *result, nullptr);
        JSProtectedValue keepList(context_, list);
        // Each entry of the list is read as [element, src, inline text, line].
        auto length = static_cast<unsigned>(JSValueToNumber(context_, js::property(context_, list, "length"), nullptr));
        for (unsigned i = 0; i < length; ++i) {
            JSObjectRef entry = JSValueToObject(context_, JSObjectGetPropertyAtIndex(context_, list, i, nullptr), nullptr);
            if (!entry)
                continue;
            ScriptRunner::Script script;
            script.element = JSProtectedValue(context_, JSObjectGetPropertyAtIndex(context_, entry, 0, nullptr));
            JSValueRef source = JSObjectGetPropertyAtIndex(context_, entry, 1, nullptr);
            script.line = static_cast<int>(JSValueToNumber(context_, JSObjectGetPropertyAtIndex(context_, entry, 3, nullptr), nullptr));
            // A string src marks an external script; a src that does not resolve is logged and
            // left out, while the others keep their order.
            if (JSValueIsString(context_, source)) {
                std::string text = toUTF8(context_, source);
                script.source = resolveURL(text);
                if (!script.source) {
                    log("Failed to load script %@: %@", text, "bad URL");
                    continue;
                }
            } else {
                script.text = toUTF8(context_, JSObjectGetPropertyAtIndex(context_, entry, 2, nullptr));
            }
            scripts.push_back(std::move(script));
        }
    });
    // A runner is made even when the list is empty or the internal call failed, so
    // runDocumentScripts still reaches done.
    scriptRunner_ = std::make_shared<ScriptRunner>(*this, std::move(scripts));
}

void WebPage::runDocumentScripts(std::function<void()> done) {
    if (closed_)
        return;
    // With no runner, done is called at once; on a closed page it is never called.
    if (!scriptRunner_) {
        done();
        return;
    }
    scriptRunner_->start(std::move(done));
}

void WebPage::stopLoading() {
    if (scriptRunner_)
        scriptRunner_->stop();
}

void WebPage::finishDocument() {
    // The client may drop the page when an entry returns; protect keeps this valid for the second
    // entry.
    auto protect = shared_from_this();
    runScript([&] {
        // These are two separate entries, so the client hears of navigations from DOMContentLoaded
        // handlers before load fires.
        callInternal("setReadyState", {makeString(context_, std::string_view("interactive"))});
        JSObjectRef internals = internals_.object();
        if (internals)
            fire(js::property(context_, internals, "document"), "DOMContentLoaded", true, false);
    });
    runScript([&] {
        callInternal("setReadyState", {makeString(context_, std::string_view("complete"))});
        fire(JSContextGetGlobalObject(context_), "load", false, false);
    });
}

void WebPage::fireHashChange(const URL& oldURL, const URL& newURL) {
    runScript([&] {
        callInternal("fireHashChange",
            {makeString(context_, oldURL.absoluteString()), makeString(context_, newURL.absoluteString())});
    });
}

void WebPage::executeScript(JSObjectRef element, std::string_view text, std::string_view sourceURL, int line) {
    runScript([&] {
        // currentScript is reset even when the script throws, because evaluate reports the
        // exception and returns none.
        callInternal("setCurrentScript", {element ? JSValueRef(element) : JSValueMakeNull(context_)});
        evaluate(text, sourceURL, line);
        callInternal("setCurrentScript", {JSValueMakeNull(context_)});
    });
}

void WebPage::executeExternalScript(JSObjectRef element, std::string_view bytes, const URL& source) {
    runScript([&] {
        executeScript(element, withoutByteOrderMark(bytes), source.absoluteString(), 1);
        // load fires after the script runs, even when it threw.
        if (element)
            fire(element, "load", false, false);
    });
}

void WebPage::scriptFailedToLoad(JSObjectRef element, const URL& source, const Error& error) {
    log("Failed to load script %@: %@", source.absoluteString(), error.localizedDescription());
    if (element)
        runScript([&] { fire(element, "error", false, false); });
}

void WebPage::runInsertedScript(JSObjectRef element, std::optional<std::string> source, std::string text) {
    if (!source) {
        // Inline inserted scripts run at once, under the document's URL.
        executeScript(element, text, url_.absoluteString(), 1);
        return;
    }
    // The protected element survives until the later turns that use it.
    JSProtectedValue keep(context_, element);
    auto url = resolveURL(*source);
    if (!url) {
        log("Failed to load script %@: %@", *source, "bad URL");
        // The error event goes to a later turn as well; the weak dispatch skips it when the page
        // is gone, and it is also skipped when the page is closed.
        RunLoop::main()->dispatchWeak(weak_from_this(), [keep](WebPage& page) {
            if (!page.closed_)
                page.runScript([&] { page.fire(keep.get(), "error", false, false); });
        });
        return;
    }
    // A script the page inserts runs after the script that inserted it, as in a browser.
    auto runner = std::make_shared<ScriptRunner>(*this, std::vector {ScriptRunner::Script {keep, url, {}, 1}});
    // The page holds the runner, so it lives until done and close() can stop it.
    insertedScripts_.push_back(runner);
    RunLoop::main()->dispatchWeak(weak_from_this(), [runner](WebPage& page) {
        if (page.closed_)
            return;
        // Done removes the runner by pointer. The weak page reference keeps the runner's callback
        // from keeping the page alive.
        runner->start([weak = page.weak_from_this(), done = runner.get()] {
            if (auto page = weak.lock())
                std::erase_if(page->insertedScripts_, [done](const auto& runner) { return runner.get() == done; });
        });
    });
}

bool WebPage::tapElementWithId(std::string_view identifier) {
    // A tap may make the client navigate when the entry returns, so the page is kept alive across
    // it.
    auto protect = shared_from_this();
    return runScript([&] {
        auto tapped = callInternal("tapElement", {makeString(context_, identifier)});
        return tapped && JSValueToBoolean(context_, *tapped);
    });
}

std::optional<Error> WebPage::refusalToLoad(const URL& url) const {
    if (url.isFileURL() && !url_.isFileURL())
        return URLError::make(
            URLError::NoPermissionsToReadFile, "only documents loaded from file: may load file: resources", url);
    return std::nullopt;
}

std::optional<URL> WebPage::resolveURL(std::string_view text) const {
    // Only these five whitespace characters are trimmed.
    auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; };
    while (!text.empty() && isSpace(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isSpace(text.back()))
        text.remove_suffix(1);
    std::string escaped = escapedForURL(text);
    if (auto absolute = URL::URLWithString(escaped); absolute && !absolute->scheme().empty())
        return absolute;
    bool hierarchical = url_.resourceSpecifier().starts_with("/");
    if (!hierarchical)
        return std::nullopt;
    return URL::URLWithString_relativeToURL(escaped, url_);
}

} // namespace platform
