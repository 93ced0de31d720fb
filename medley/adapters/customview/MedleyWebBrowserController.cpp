/*
 * Builds the in-app browser in code, a web view filling the screen above a bottom toolbar, and
 * keeps the toolbar in step with the web view's load callbacks. loadView makes the views and
 * items, viewDidLoad splits the toolbar's items into the two sets by position, and the start,
 * finish and failure callbacks swap between those sets and enable or disable buttons. The item
 * actions and the web view's delegate link reach the controller through shared_from_this, so it
 * must already be owned by a shared_ptr when loadView runs. viewWillAppear swaps a used web view
 * for a fresh one in the same place.
 */
#include "medley/adapters/customview/MedleyWebBrowserController.h"

#include "medley/adapters/customview/MedleyBackButton.h"
#include "platform/core/ASCIICase.h"
#include "platform/ui/Application.h"
#include "platform/ui/Device.h"
#include "platform/ui/Screen.h"
#include "platform/web/WebViewFactory.h"

namespace {

// Set on the first web view and copied to each replacement in viewWillAppear.
constexpr int WebViewTag = 1;

// The status-bar spinner is shown when a load starts and hidden when it ends or fails, and on
// link-out and close.
void setNetworkActivityIndicatorVisible(bool visible) {
    platform::Application::sharedApplication().setNetworkActivityIndicatorVisible(visible);
}

} // namespace

std::shared_ptr<MedleyWebBrowserController> MedleyWebBrowserController::createBrowser() {
    return std::make_shared<MedleyWebBrowserController>();
}

// Detaches from the web view so that it keeps no delegate link to a controller being destroyed.
MedleyWebBrowserController::~MedleyWebBrowserController() {
    if (webView_)
        webView_->setDelegate({});
}

// The configuration follows the device model and system version. The view stretches with its
// container and scales pages to fit.
std::shared_ptr<platform::WebView> MedleyWebBrowserController::makeWebView(const platform::Rect& frame) {
    auto& device = platform::Device::currentDevice();
    auto webView = platform::WebViewFactory::create(
        platform::WebViewConfiguration::forCurrentContainer(device.model(), device.systemVersion()));
    webView->setFrame(frame);
    webView->setAutoresizingMask(platform::View::FlexibleWidth | platform::View::FlexibleHeight);
    webView->setScalesPageToFit(true);
    webView->setDelegate(std::static_pointer_cast<MedleyWebBrowserController>(shared_from_this()));
    return webView;
}

// The action reaches the controller only through a weak pointer, so the toolbar items do not keep
// it alive; a tap after it is gone does nothing.
std::shared_ptr<platform::BarButtonItem> MedleyWebBrowserController::makeItem(
    std::shared_ptr<platform::BarButtonItem> item, void (MedleyWebBrowserController::*action)()) {
    std::weak_ptr<MedleyWebBrowserController> weak
        = std::static_pointer_cast<MedleyWebBrowserController>(shared_from_this());
    item->setAction([weak, action](platform::BarButtonItem&) {
        if (auto self = weak.lock())
            ((*self).*action)();
    });
    return item;
}

void MedleyWebBrowserController::loadView() {
    platform::Rect frame = platform::Screen::mainScreen().applicationFrame();
    auto root = std::make_shared<platform::View>(frame);
    root->setAutoresizingMask(platform::View::FlexibleWidth | platform::View::FlexibleHeight);
    root->setBackgroundColor(platform::Color::whiteColor());
    // The web view gets all the height above the toolbar: with a 460-point frame and a 44-point
    // toolbar, barTop is 416, so the web view spans 0 to 416 and the toolbar 416 to 460.
    double barTop = frame.size.height - platform::Toolbar::height;

    webView_ = makeWebView({0, 0, frame.size.width, barTop});
    webView_->setTag(WebViewTag);
    root->addSubview(webView_);

    toolBar_
        = std::make_shared<platform::Toolbar>(platform::Rect(0, barTop, frame.size.width, platform::Toolbar::height));
    // A flexible top margin keeps the toolbar at the bottom when the root view resizes.
    toolBar_->setAutoresizingMask(platform::View::FlexibleWidth | platform::View::FlexibleTopMargin);
    root->addSubview(toolBar_);

    // The items must be built and placed in ItemIndex order, because viewDidLoad picks the two
    // sets by position.
    backButton_ = makeItem(std::make_shared<MedleyBackButton>(), &MedleyWebBrowserController::back);
    forwardButton_
        = makeItem(std::make_shared<platform::BarButtonItem>("Forward", nullptr), &MedleyWebBrowserController::forward);
    linkOutButton_
        = makeItem(std::make_shared<platform::BarButtonItem>("Safari", nullptr), &MedleyWebBrowserController::linkOut);
    reloadButton_
        = makeItem(std::make_shared<platform::BarButtonItem>("Reload", nullptr), &MedleyWebBrowserController::reload);
    stopButton_
        = makeItem(std::make_shared<platform::BarButtonItem>("Stop", nullptr), &MedleyWebBrowserController::stop);
    closeButton_
        = makeItem(std::make_shared<platform::BarButtonItem>("Close", nullptr), &MedleyWebBrowserController::close);
    toolBar_->setItems({backButton_, forwardButton_, platform::BarButtonItem::flexibleSpace(), linkOutButton_,
        reloadButton_, stopButton_, platform::BarButtonItem::flexibleSpace(), closeButton_});
    setView(std::move(root));
}

// Each item except reload (index 4) goes into loadingButtons_, and each except stop (index 5) into
// loadedButtons_, so both sets have seven of the eight items. This needs toolBar_, which loadView
// has set.
void MedleyWebBrowserController::viewDidLoad() {
    const auto& items = toolBar_->items();
    for (std::size_t index = 0; index < items.size(); ++index) {
        if (index != ReloadIndex)
            loadingButtons_.push_back(items[index]);
        if (index != StopIndex)
            loadedButtons_.push_back(items[index]);
    }
}

platform::ViewController::ModalTransitionStyle MedleyWebBrowserController::transitionStyleFor(int animationType) {
    switch (animationType) {
    case 1:
    case 2:
        return ModalTransitionStyle::FlipHorizontal;
    case 7:
        return ModalTransitionStyle::CrossDissolve;
    default:
        return ModalTransitionStyle::CoverVertical;
    }
}

void MedleyWebBrowserController::presentWithController_transition(
    const std::shared_ptr<platform::ViewController>& controller, int animationType) {
    // Held weakly. Once it is gone, close dismisses nothing and autorotation is refused.
    viewControllerForPresenting_ = controller;
    // Set before presenting so the presentation uses it.
    setModalTransitionStyle(transitionStyleFor(animationType));
    // A null controller is still remembered, and the browser is then not presented.
    if (controller)
        controller->presentModalViewController_animated(
            std::static_pointer_cast<MedleyWebBrowserController>(shared_from_this()), true);
}

void MedleyWebBrowserController::loadURL(const platform::URL& url) {
    // Asking for the view runs loadView the first time, so webView_ exists before the request goes
    // out.
    view();
    webView_->loadRequest(platform::URLRequest(url));
}

// The navigation actions do nothing before the view has loaded.
void MedleyWebBrowserController::back() {
    if (webView_)
        webView_->goBack();
}

void MedleyWebBrowserController::forward() {
    if (webView_)
        webView_->goForward();
}

void MedleyWebBrowserController::reload() {
    if (webView_)
        webView_->reload();
}

void MedleyWebBrowserController::stop() {
    if (webView_)
        webView_->stopLoading();
}

void MedleyWebBrowserController::linkOut() {
    setNetworkActivityIndicatorVisible(false);
    // With no web view or no request yet, nothing is opened. The browser stays presented either
    // way.
    auto request = webView_ ? webView_->request() : std::nullopt;
    if (request)
        platform::Application::sharedApplication().openURL(request->URL());
}

void MedleyWebBrowserController::close() {
    setNetworkActivityIndicatorVisible(false);
    // The spinner is hidden even when the presenting controller has gone and nothing is dismissed.
    if (auto presenting = viewControllerForPresenting())
        presenting->dismissModalViewControllerAnimated(true);
}

void MedleyWebBrowserController::viewWillAppear(bool) {
    // Only a web view that has already had a request is replaced. The fresh one gets the old frame
    // and tag, and the old one loses its delegate link before it is dropped.
    if (webView_ && webView_->request()) {
        // Shown again with earlier content: a fresh view starts clean.
        auto fresh = makeWebView(webView_->frame());
        fresh->setTag(webView_->tag());
        auto container = webView_->superview();
        webView_->setDelegate({});
        if (container) {
            const auto& siblings = container->subviews();
            // If the old view is not found, index ends at subviews.size(), so the fresh view is
            // added on top.
            std::size_t index = 0;
            while (index < siblings.size() && siblings[index] != webView_)
                ++index;
            // The index was counted before the removal, so inserting at it puts the fresh view
            // exactly where the old one stood, under the toolbar.
            webView_->removeFromSuperview();
            container->insertSubview_atIndex(fresh, index);
        }
        webView_ = std::move(fresh);
    }
    // Each appearance starts with reload showing and stop hidden, without animation.
    if (toolBar_)
        toolBar_->setItems_animated(loadedButtons_, false);
}

void MedleyWebBrowserController::viewDidDisappear(bool) {
    // The delegate usually drops this browser inside the call.
    auto self = shared_from_this();
    if (auto target = delegate())
        target->webBrowserClosed(*this);
}

// Rotation follows the presenting controller. With none, every orientation is refused.
bool MedleyWebBrowserController::shouldAutorotateToInterfaceOrientation(platform::InterfaceOrientation orientation) {
    auto presenting = viewControllerForPresenting();
    return presenting && presenting->shouldAutorotateToInterfaceOrientation(orientation);
}

bool MedleyWebBrowserController::webView_shouldStartLoadWithRequest_navigationType(
    platform::WebView&, const platform::URLRequest& request, platform::WebViewNavigationType) {
    // The scheme is compared ignoring ASCII case, so "MAILTO" also goes to the mail application.
    // The request is still allowed, as every request is.
    if (platform::equalIgnoringASCIICase(request.URL().scheme(), "mailto"))
        platform::Application::sharedApplication().openURL(request.URL());
    return true;
}

// Back, forward and reload stay disabled until the load finishes or fails. Link-out is left as it
// was.
void MedleyWebBrowserController::webViewDidStartLoad(platform::WebView&) {
    setNetworkActivityIndicatorVisible(true);
    toolBar_->setItems_animated(loadingButtons_, true);
    forwardButton_->setEnabled(false);
    backButton_->setEnabled(false);
    reloadButton_->setEnabled(false);
    stopButton_->setEnabled(true);
}

// Back and forward are enabled only when the history allows. Nothing here disables them, because
// the load start already did. Link-out is enabled once any request exists.
void MedleyWebBrowserController::showLoaded() {
    setNetworkActivityIndicatorVisible(false);
    toolBar_->setItems_animated(loadedButtons_, true);
    if (webView_->canGoForward())
        forwardButton_->setEnabled(true);
    if (webView_->canGoBack())
        backButton_->setEnabled(true);
    reloadButton_->setEnabled(true);
    stopButton_->setEnabled(false);
    if (webView_->request())
        linkOutButton_->setEnabled(true);
}

void MedleyWebBrowserController::webViewDidFinishLoad(platform::WebView&) { showLoaded(); }

// A failed load also brings back the loaded toolbar, so reload can retry it.
void MedleyWebBrowserController::webView_didFailLoadWithError(platform::WebView&, const platform::Error&) {
    showLoaded();
}
