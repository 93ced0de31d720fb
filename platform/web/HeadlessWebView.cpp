/*
 * Drives the headless view's loads. Host calls and page requests become Navigation values that are
 * put to the delegate and then either handled inside the current document or loaded as a fresh
 * WebPage. navigationGeneration_ lets a newer scheduled navigation or stopLoading drop an older
 * one, and loadGeneration_ lets a cancel or a new load discard late fetch and script callbacks.
 * Page-started navigations collect in pendingNavigations_ until the page returns from script.
 * History entries keep the request, any supplied markup and a document identifier, so a back or
 * forward step can tell a same-document move from a reload.
 */
#include "platform/web/HeadlessWebView.h"

#include "platform/core/ASCIICase.h"
#include "platform/core/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/net/URLError.h"
#include "platform/web/HTMLParser.h"
#include "platform/web/JSString.h"
#include "platform/web/LocalStorageDatabase.h"
#include "platform/web/StorageArea.h"
#include "platform/web/WebPage.h"

#include <algorithm>

namespace platform {

namespace {

// Parsed once, on first use; the dereference relies on this fixed string always parsing.
const URL& aboutBlank() {
    static const URL url = *URL::URLWithString("about:blank");
    return url;
}

bool hasScheme(const URL& url, std::string_view scheme) { return equalIgnoringASCIICase(url.scheme(), scheme); }

// Everything before the first '#', or the whole text when there is none, because npos as a length
// takes the rest.
std::string_view withoutFragment(const std::string& text) { return std::string_view(text).substr(0, text.find('#')); }

} // namespace

std::shared_ptr<HeadlessWebView> HeadlessWebView::create(WebViewConfiguration configuration) {
    return std::shared_ptr<HeadlessWebView>(new HeadlessWebView(std::move(configuration)));
}

HeadlessWebView::HeadlessWebView(WebViewConfiguration configuration) :
    configuration_(std::move(configuration)),
    virtualMachine_(std::make_shared<JSVirtualMachine>(configuration_.scriptTimeLimit)) {
    // Without a loader from the configuration the platform loader is used, so later code calls it
    // unconditionally.
    if (!configuration_.subresourceLoader)
        configuration_.subresourceLoader = SubresourceLoader::platformLoader();
}

HeadlessWebView::~HeadlessWebView() {
    if (page_)
        page_->close();
}

// A request with no main document URL is treated as a top-level load of its own URL.
HeadlessWebView::Navigation HeadlessWebView::navigationTo(URLRequest request, WebViewNavigationType type) {
    if (!request.mainDocumentURL())
        request.setMainDocumentURL(request.URL());
    Navigation navigation(std::move(request));
    navigation.type = type;
    return navigation;
}

void HeadlessWebView::loadHTMLString(std::string html, std::optional<URL> baseURL) {
    // Markup with no base URL is shown at about:blank. beginLoad uses the html and does not fetch.
    Navigation navigation = navigationTo(URLRequest(baseURL.value_or(aboutBlank())), WebViewNavigationType::Other);
    navigation.html = std::move(html);
    scheduleNavigation(std::move(navigation), true);
}

void HeadlessWebView::loadRequest(const URLRequest& request) {
    scheduleNavigation(navigationTo(request, WebViewNavigationType::Other), true);
}

std::optional<URLRequest> HeadlessWebView::request() const {
    if (const HistoryEntry* entry = history_.current())
        return entry->request;
    return std::nullopt;
}

// The reload keeps the entry's markup, so a page from loadHTMLString reloads the same string
// rather than fetching its base URL.
std::optional<HeadlessWebView::Navigation> HeadlessWebView::reloadNavigation() const {
    const HistoryEntry* entry = history_.current();
    if (!entry)
        return std::nullopt;
    Navigation navigation = navigationTo(entry->request, WebViewNavigationType::Reload);
    navigation.kind = Navigation::Kind::Reload;
    navigation.html = entry->html;
    return navigation;
}

void HeadlessWebView::reload() {
    if (auto navigation = reloadNavigation())
        scheduleNavigation(std::move(*navigation), true);
}

void HeadlessWebView::stopLoading() {
    // Bumping the generation drops any navigation that is scheduled but not yet started, besides
    // cancelling a load in progress.
    ++navigationGeneration_;
    cancelLoad();
}

std::optional<HeadlessWebView::Navigation> HeadlessWebView::navigationToEntry(int offset) const {
    auto index = history_.indexAt(offset);
    if (!index)
        return std::nullopt;
    const HistoryEntry* entry = history_.entryAtIndex(*index);
    Navigation navigation = navigationTo(entry->request, WebViewNavigationType::BackForward);
    navigation.kind = Navigation::Kind::Traverse;
    navigation.html = entry->html;
    navigation.historyIndex = *index;
    // The identifier lets staysInDocument treat a step to an entry of the current document as a
    // same-document traversal.
    navigation.documentIdentifier = entry->documentIdentifier;
    return navigation;
}

void HeadlessWebView::goBack() {
    if (auto navigation = navigationToEntry(-1))
        scheduleNavigation(std::move(*navigation), true);
}

void HeadlessWebView::goForward() {
    if (auto navigation = navigationToEntry(1))
        scheduleNavigation(std::move(*navigation), true);
}

std::string HeadlessWebView::stringByEvaluatingJavaScriptFromString(std::string_view script) {
    // protect keeps the view alive if script run by the page drops the last outside reference.
    auto protect = shared_from_this();
    auto page = ensurePage();
    if (!page)
        return {};
    // An undefined, null or failed evaluation gives an empty string; any other value is converted
    // to UTF-8 text.
    return page->runScript([&] {
        auto value = page->evaluate(script);
        JSContextRef context = page->context();
        if (!value || JSValueIsUndefined(context, *value) || JSValueIsNull(context, *value))
            return std::string();
        return toUTF8(context, *value);
    });
}

bool HeadlessWebView::tapLinkWithId(std::string_view identifier) {
    auto protect = shared_from_this();
    // The local copy keeps the page alive while the tap runs script, even if page_ is replaced
    // meanwhile.
    auto page = page_;
    return page && page->tapElementWithId(identifier);
}

bool HeadlessWebView::dismissAlert() {
    if (alerts_.empty())
        return false;
    alerts_.pop_front();
    return true;
}

void HeadlessWebView::pageDidReturnFromScript() { flushNavigations(); }

void HeadlessWebView::requestMainNavigation(Navigation navigation) {
    // Only entries with frame false are erased, so waiting frame navigations keep their place
    // ahead of this one.
    std::erase_if(pendingNavigations_, [](const PendingNavigation& pending) { return !pending.frame; });
    pendingNavigations_.push_back({std::move(navigation), false});
}

void HeadlessWebView::pageRequestsNavigation(NavigationRequest request) {
    // A location reload goes through the history path so that it reuses the current entry's
    // request and markup.
    if (request.type == WebViewNavigationType::Reload) {
        pageRequestsHistoryStep(0);
        return;
    }
    Navigation navigation = navigationTo(URLRequest(std::move(request.url)), request.type);
    navigation.kind = request.replacesEntry ? Navigation::Kind::Replace : Navigation::Kind::New;
    requestMainNavigation(std::move(navigation));
}

void HeadlessWebView::pageRequestsFrameNavigation(URL url) {
    URLRequest request(std::move(url));
    if (page_)
        request.setMainDocumentURL(page_->url());
    Navigation navigation(std::move(request));
    pendingNavigations_.push_back({std::move(navigation), true});
}

void HeadlessWebView::pageRequestsHistoryStep(int delta) {
    // Delta 0 means reload. Any other delta is a traversal, which is dropped when no entry lies
    // that far away.
    if (delta != 0) {
        if (auto navigation = navigationToEntry(delta))
            requestMainNavigation(std::move(*navigation));
        return;
    }
    if (auto navigation = reloadNavigation())
        requestMainNavigation(std::move(*navigation));
}

void HeadlessWebView::pageShowsAlert(std::string message) {
    log("JavaScript alert: %@", message);
    alerts_.push_back(std::move(message));
}

void HeadlessWebView::scheduleNavigation(Navigation navigation, bool askDelegate) {
    // Each scheduled navigation claims a new generation. On its turn the callback returns unless
    // it is still the newest, so two loadRequest calls in one turn start only the second.
    std::uint64_t generation = ++navigationGeneration_;
    RunLoop::main()->dispatchWeak(
        weak_from_this(), [navigation = std::move(navigation), askDelegate, generation](HeadlessWebView& view) {
            if (generation != view.navigationGeneration_)
                return;
            auto protect = view.shared_from_this();
            // askDelegate is false for navigations that flushNavigations already put to the
            // delegate, so they are not asked twice.
            if (askDelegate && !view.delegateAllows(navigation))
                return;
            view.proceed(navigation);
        });
}

bool HeadlessWebView::delegateAllows(const Navigation& navigation) {
    auto delegate = this->delegate().lock();
    return !delegate
        || delegate->webView_shouldStartLoadWithRequest_navigationType(*this, navigation.request, navigation.type);
}

void HeadlessWebView::flushNavigations() {
    // The delegate may run script that starts more navigations; they join this
    // queue and are put to it in turn, never from inside its own answer.
    if (flushing_)
        return;
    flushing_ = true;
    auto protect = shared_from_this();
    while (!pendingNavigations_.empty()) {
        // The entry is moved out and popped before the delegate runs, because the delegate's
        // answer may add to the queue.
        PendingNavigation pending = std::move(pendingNavigations_.front());
        pendingNavigations_.pop_front();
        if (!delegateAllows(pending.navigation))
            continue;
        if (pending.frame) {
            // A frame only reports start and finish, on a later turn, and changes neither the page
            // nor the history.
            RunLoop::main()->dispatchWeak(weak_from_this(), [](HeadlessWebView& view) {
                auto protect = view.shared_from_this();
                if (auto delegate = view.delegate().lock())
                    delegate->webViewDidStartLoad(view);
                if (auto delegate = view.delegate().lock())
                    delegate->webViewDidFinishLoad(view);
            });
            continue;
        }
        if (staysInDocument(pending.navigation))
            navigateWithinDocument(pending.navigation);
        else
            scheduleNavigation(std::move(pending.navigation), false);
    }
    flushing_ = false;
}

void HeadlessWebView::proceed(const Navigation& navigation) {
    if (staysInDocument(navigation))
        navigateWithinDocument(navigation);
    else
        beginLoad(navigation);
}

bool HeadlessWebView::staysInDocument(const Navigation& navigation) const {
    // With no open page nothing can stay in the document, so every navigation loads.
    if (!page_ || page_->isClosed())
        return false;
    // A traversal stays only when the entry belongs to the document on screen, whatever its URL.
    if (navigation.kind == Navigation::Kind::Traverse)
        return navigation.documentIdentifier == page_->documentIdentifier();
    if (navigation.kind == Navigation::Kind::Reload || navigation.html)
        return false;
    std::string target = navigation.request.URL().absoluteString();
    std::string current = page_->url().absoluteString();
    // The target must contain '#' and match the current URL up to it. For example, page.html#b
    // stays when the current URL is page.html#a or page.html, but page.html loads again from
    // page.html#a.
    return target.find('#') != std::string::npos && withoutFragment(target) == withoutFragment(current);
}

void HeadlessWebView::navigateWithinDocument(const Navigation& navigation) {
    URL oldURL = page_->url();
    const URL& newURL = navigation.request.URL();
    // The new entry keeps the current entry's markup, so a later reload of it shows the same
    // string.
    HistoryEntry entry {
        navigation.request, history_.current() ? history_.current()->html : std::nullopt, page_->documentIdentifier()};
    switch (navigation.kind) {
    case Navigation::Kind::Traverse:
        history_.goToIndex(navigation.historyIndex, std::move(entry));
        break;
    case Navigation::Kind::Replace:
        history_.replaceCurrent(std::move(entry));
        break;
    default:
        history_.push(std::move(entry));
        break;
    }
    page_->setURL(newURL);
    // Only a changed fragment fires hashchange, and it does so on a later turn and only if the
    // page is still open then.
    if (oldURL.fragment() == newURL.fragment())
        return;
    RunLoop::main()->dispatchWeak(std::weak_ptr<WebPage>(page_), [oldURL, newURL](WebPage& page) {
        if (!page.isClosed())
            page.fireHashChange(oldURL, newURL);
    });
}

void HeadlessWebView::beginLoad(const Navigation& navigation) {
    auto protect = shared_from_this();
    // cancelLoad reports the cancelled error for any load still in progress before this one
    // starts.
    cancelLoad();
    std::uint64_t generation = ++loadGeneration_;
    loading_ = true;
    loadingURL_ = navigation.request.URL();
    if (auto delegate = this->delegate().lock())
        delegate->webViewDidStartLoad(*this);
    // The delegate's didStartLoad may itself start or stop a load; a changed generation means this
    // one was overtaken.
    if (generation != loadGeneration_)
        return;
    if (navigation.html) {
        commitLoad(generation, navigation, *navigation.html);
        return;
    }
    if (hasScheme(navigation.request.URL(), "about")) {
        commitLoad(generation, navigation, {});
        return;
    }
    configuration_.subresourceLoader->load(
        navigation.request, [weak = weak_from_this(), generation, navigation](ErrorOr<Bytes> result) {
            auto view = weak.lock();
            if (!view || generation != view->loadGeneration_)
                return;
            if (result.isError()) {
                view->failLoad(generation, result.error());
                return;
            }
            const Bytes& bytes = result.value();
            view->commitLoad(
                generation, navigation, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
        });
}

void HeadlessWebView::commitLoad(std::uint64_t generation, const Navigation& navigation, std::string_view html) {
    // A leading byte order mark is stripped before parsing. A parse over budget fails the load and
    // keeps the old page.
    auto nodes = HTMLParser::parseDocument(withoutByteOrderMark(html), configuration_.parseBudget);
    if (nodes.isError()) {
        log("Failed to load %@: %@", navigation.request.URL().absoluteString(), nodes.error().localizedDescription());
        failLoad(generation, nodes.error());
        return;
    }
    if (page_)
        page_->close();
    pendingNavigations_.clear();
    std::uint64_t documentIdentifier = nextDocumentIdentifier_++;
    // History is recorded before the page exists, so a page that fails to set up still leaves its
    // entry.
    recordHistory(navigation, documentIdentifier);
    page_ = makePage(navigation.request.URL(), documentIdentifier);
    if (!page_) {
        failLoad(generation, Error::withDescription("TWWebViewErrorDomain", 1, "The page could not be set up."));
        return;
    }
    auto page = page_;
    page->buildDocument(nodes.value());
    // This runs once the document scripts finish, possibly on later turns. The weak pointer and
    // the generation stop it when the view is gone or the load was overtaken.
    page->runDocumentScripts([weak = weak_from_this(), generation] {
        if (auto view = weak.lock())
            view->finishLoad(generation);
    });
}

void HeadlessWebView::finishLoad(std::uint64_t generation) {
    if (generation != loadGeneration_ || !loading_ || !page_)
        return;
    auto protect = shared_from_this();
    auto page = page_;
    page->finishDocument();
    // The load may have been stopped or replaced during finishDocument, so the check is repeated
    // before reporting finish.
    if (generation != loadGeneration_ || !loading_)
        return;
    loading_ = false;
    loadingURL_.reset();
    if (auto delegate = this->delegate().lock())
        delegate->webViewDidFinishLoad(*this);
}

void HeadlessWebView::failLoad(std::uint64_t generation, const Error& error) {
    // A stale generation or a load that has already ended reports nothing, so an ended load is not
    // reported again.
    if (generation != loadGeneration_ || !loading_)
        return;
    auto protect = shared_from_this();
    loading_ = false;
    loadingURL_.reset();
    if (auto delegate = this->delegate().lock())
        delegate->webView_didFailLoadWithError(*this, error);
}

void HeadlessWebView::cancelLoad() {
    if (!loading_)
        return;
    auto protect = shared_from_this();
    ++loadGeneration_;
    loading_ = false;
    URL url = loadingURL_.value_or(aboutBlank());
    loadingURL_.reset();
    if (page_)
        page_->stopLoading();
    if (auto delegate = this->delegate().lock())
        delegate->webView_didFailLoadWithError(*this, URLError::make(URLError::Cancelled, "cancelled", url));
}

void HeadlessWebView::recordHistory(const Navigation& navigation, std::uint64_t documentIdentifier) {
    HistoryEntry entry {navigation.request, navigation.html, documentIdentifier};
    switch (navigation.kind) {
    case Navigation::Kind::New:
        history_.push(std::move(entry));
        break;
    case Navigation::Kind::Replace:
    case Navigation::Kind::Reload:
        history_.replaceCurrent(std::move(entry));
        break;
    case Navigation::Kind::Traverse:
        // A traversal whose index goToIndex rejects is pushed as a new entry instead.
        if (!history_.goToIndex(navigation.historyIndex, entry))
            history_.push(std::move(entry));
        break;
    }
}

std::shared_ptr<WebPage> HeadlessWebView::ensurePage() {
    // Script evaluated before any load runs in an about:blank page built from empty markup; if
    // that parse fails, the document is left unbuilt.
    if (page_ && !page_->isClosed())
        return page_;
    page_ = makePage(aboutBlank(), nextDocumentIdentifier_++);
    if (!page_)
        return nullptr;
    auto nodes = HTMLParser::parseDocument({}, configuration_.parseBudget);
    if (nodes.hasValue())
        page_->buildDocument(nodes.value());
    auto page = page_;
    // The callback captures the page strongly, so it finishes that page even if page_ changes
    // meanwhile.
    page->runDocumentScripts([page] { page->finishDocument(); });
    return page_;
}

std::shared_ptr<WebPage> HeadlessWebView::makePage(const URL& url, std::uint64_t documentIdentifier) {
    WebPage::Environment environment;
    environment.client = weak_from_this();
    environment.virtualMachine = virtualMachine_;
    environment.loader = configuration_.subresourceLoader;
    environment.localStorage = localStorageFor(url);
    environment.sessionStorage = sessionStorageFor(url);
    environment.userAgent = configuration_.userAgent();
    environment.platformName = configuration_.deviceModel;
    environment.parseBudget = configuration_.parseBudget;
    return WebPage::create(std::move(environment), url, documentIdentifier);
}

std::shared_ptr<StorageArea> HeadlessWebView::localStorageFor(const URL& url) {
    auto fileName = LocalStorageDatabase::fileNameForOrigin(url);
    // A URL without a storage file name gets a fresh area for each page, so nothing it stores
    // survives.
    if (!fileName)
        return StorageArea::createInMemory();
    // With a store folder, each origin's file is opened anew for each page. Otherwise, one
    // in-memory area per origin is shared across pages for the life of the view.
    if (!configuration_.localStorageDirectory.empty())
        return StorageArea::openPersistent(configuration_.localStorageDirectory + "/" + *fileName);
    auto& area = memoryStorage_["local " + *fileName];
    if (!area)
        area = StorageArea::createInMemory();
    return area;
}

std::shared_ptr<StorageArea> HeadlessWebView::sessionStorageFor(const URL& url) {
    auto origin = LocalStorageDatabase::originIdentifier(url);
    if (!origin)
        return StorageArea::createInMemory();
    // The "session " and "local " prefixes keep the two kinds of storage for one origin in
    // separate areas.
    auto& area = memoryStorage_["session " + *origin];
    if (!area)
        area = StorageArea::createInMemory();
    return area;
}

} // namespace platform
