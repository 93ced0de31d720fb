/*
 * Shows the simulated screen in a GTK window with two layers: a fixed container where the
 * WebKitGTK web views' widgets are placed, and a drawing area over it that paints the rendered
 * native views. A repeating main run loop timer calls refresh, which first moves shown pages to
 * where their views are, then renders the rest of the screen into overlay_, limits the drawing
 * area's input to the pixels that image draws, and queues a repaint. shown_ remembers the placed
 * pages weakly, so pages that leave the tree, or are left when the window closes, are sent back
 * off screen. close is idempotent and runs from the delete event and from the destructor.
 */
#include "platform/web/webkit/DesktopWindow.h"

#include "platform/foundation/RunLoop.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Application.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ViewRenderer.h"
#include "platform/ui/Window.h"
#include "platform/web/webkit/WebKitEngine.h"
#include "platform/web/webkit/WebKitGTKWebView.h"

#include <gtk/gtk.h>

#include <cmath>
#include <set>

namespace platform {

namespace {

// A screen-sized bitmap is redrawn in a few milliseconds; ten times a second
// keeps animations and banners current without keeping the processor busy.
constexpr Duration refreshInterval = std::chrono::milliseconds(100);

bool isShownOnScreen(const View& view) {
    // A view counts as shown only if it and every ancestor up to the root are visible with alpha
    // above 0.
    for (const View* ancestor = &view; ancestor; ancestor = ancestor->superview().get()) {
        if (ancestor->isHidden() || ancestor->alpha() <= 0)
            return false;
    }
    return true;
}

void collectPages(const std::shared_ptr<View>& view, std::vector<std::shared_ptr<WebKitGTKWebView>>& pages) {
    // Recursion continues below a web view as well, so nested web views are found too.
    if (auto page = std::dynamic_pointer_cast<WebKitGTKWebView>(view); page && isShownOnScreen(*page))
        pages.push_back(page);
    for (const auto& subview : view->subviews())
        collectPages(subview, pages);
}

// The image as a cairo surface over its own pixels, at its scale; the image
// must outlive the surface.
cairo_surface_t* surfaceFor(const Image& image) {
    // The surface borrows the image's pixels without copying, hence the const_cast and the
    // lifetime rule above; the stride is four bytes per ARGB pixel.
    auto pixels = image.pixels();
    cairo_surface_t* surface = cairo_image_surface_create_for_data(
        reinterpret_cast<unsigned char*>(const_cast<std::uint32_t*>(pixels.data())), CAIRO_FORMAT_ARGB32,
        image.pixelWidth(), image.pixelHeight(), image.pixelWidth() * 4);
    cairo_surface_set_device_scale(surface, image.scale(), image.scale());
    return surface;
}

// The points of the screen where the native views drew anything: the clicks
// that are taps rather than clicks on a page.
cairo_region_t* drawnRegion(const Image& image) {
    cairo_region_t* region = cairo_region_create();
    double scale = image.scale();
    // The region is in points: a 640-pixel-wide image at scale 2 gives 320 columns.
    int width = static_cast<int>(image.pixelWidth() / scale);
    int height = static_cast<int>(image.pixelHeight() / scale);
    auto pixels = image.pixels();
    for (int y = 0; y < height; ++y) {
        // Each point samples one pixel, the one at its scaled position; point (10, 3) at scale 2
        // reads pixel (20, 6).
        int row = static_cast<int>(y * scale) * image.pixelWidth();
        int runStart = -1;
        // The loop goes one column past the edge, where drawn is false, so a run touching the
        // right edge is still closed and added.
        for (int x = 0; x <= width; ++x) {
            // Any pixel with a nonzero alpha byte counts as drawn.
            bool drawn = x < width && (pixels[row + static_cast<int>(x * scale)] >> 24) != 0;
            if (drawn && runStart < 0)
                runStart = x;
            if (!drawn && runStart >= 0) {
                // Each run of drawn points becomes a rectangle one point high.
                cairo_rectangle_int_t run {runStart, y, x - runStart, 1};
                cairo_region_union_rectangle(region, &run);
                runStart = -1;
            }
        }
    }
    return region;
}

} // namespace

class DesktopWindow::Callbacks {
public:
    static gboolean draw(GtkWidget*, cairo_t* cairo, gpointer data) {
        auto* self = static_cast<DesktopWindow*>(data);
        // FALSE before the first render lets GTK handle the draw itself.
        if (!self->overlay_)
            return FALSE;
        // The surface only borrows overlay_'s pixels, so it is destroyed before overlay_ can
        // change.
        cairo_surface_t* surface = surfaceFor(*self->overlay_);
        cairo_set_source_surface(cairo, surface, 0, 0);
        cairo_paint(cairo);
        cairo_surface_destroy(surface);
        return TRUE;
    }

    static gboolean click(GtkWidget*, GdkEventButton* event, gpointer data) {
        // Only the primary button is taken; other buttons propagate.
        if (event->button != GDK_BUTTON_PRIMARY)
            return FALSE;
        auto* self = static_cast<DesktopWindow*>(data);
        // Event coordinates are in widget points, the same units as the overlay's region.
        self->tap_(Point {event->x, event->y});
        return TRUE;
    }

    static gboolean closeRequested(GtkWidget*, GdkEvent*, gpointer data) {
        auto* self = static_cast<DesktopWindow*>(data);
        // close destroys the window itself; returning TRUE stops GTK's default handling of the
        // delete event from destroying it a second time.
        self->close();
        if (self->closed_)
            self->closed_();
        return TRUE;
    }
};

std::unique_ptr<DesktopWindow> DesktopWindow::open(std::function<void(Point)> tap, std::function<void()> closed) {
    // The GTK widgets below need a started engine, so without it no window is made.
    if (!WebKitEngine::isStarted())
        return nullptr;
    return std::unique_ptr<DesktopWindow>(new DesktopWindow(std::move(tap), std::move(closed)));
}

DesktopWindow::DesktopWindow(std::function<void(Point)> tap, std::function<void()> closed) :
    tap_(std::move(tap)), closed_(std::move(closed)) {
    Size size = Screen::mainScreen().bounds().size;
    int width = static_cast<int>(std::lround(size.width));
    int height = static_cast<int>(std::lround(size.height));

    window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window_), "Tamberwhisk");
    gtk_window_set_resizable(GTK_WINDOW(window_), FALSE);
    GtkWidget* layers = gtk_overlay_new();
    pages_ = gtk_fixed_new();
    // The page layer is sized to the screen in points, and the non-resizable window fits it.
    gtk_widget_set_size_request(pages_, width, height);
    gtk_container_add(GTK_CONTAINER(layers), pages_);
    nativeViews_ = gtk_drawing_area_new();
    // Without these event masks the drawing area receives no button events, and taps would never
    // arrive.
    gtk_widget_add_events(nativeViews_, GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK);
    gtk_overlay_add_overlay(GTK_OVERLAY(layers), nativeViews_);
    gtk_container_add(GTK_CONTAINER(window_), layers);

    g_signal_connect(nativeViews_, "draw", G_CALLBACK(Callbacks::draw), this);
    g_signal_connect(nativeViews_, "button-release-event", G_CALLBACK(Callbacks::click), this);
    g_signal_connect(window_, "delete-event", G_CALLBACK(Callbacks::closeRequested), this);
    gtk_widget_show_all(window_);

    // The first refresh fills the overlay at once instead of waiting for the first timer tick.
    refresh();
    // The timer captures this, so close must invalidate it before the window goes away.
    refreshTimer_ = RunLoop::main()->startRepeating(refreshInterval, [this] { refresh(); });
}

DesktopWindow::~DesktopWindow() { close(); }

void DesktopWindow::placePages() {
    std::vector<std::shared_ptr<WebKitGTKWebView>> pages;
    for (const auto& window : Application::sharedApplication().windows()) {
        if (!window->isHidden())
            collectPages(window, pages);
    }
    std::set<const WebKitGTKWebView*> placed;
    for (const auto& page : pages) {
        auto window = page->window();
        if (!window)
            continue;
        // The page's origin in its window is converted once more to the window's superview
        // coordinates, which the fixed container uses as its own.
        Point origin = window->convertPointToSuperview(page->convertPoint_toView({0, 0}, nullptr));
        page->placeInFixed(pages_, origin);
        // A page already in shown_ is only moved again; the map keeps one weak entry per page.
        shown_[page.get()] = page;
        placed.insert(page.get());
    }
    for (auto entry = shown_.begin(); entry != shown_.end();) {
        if (placed.contains(entry->first)) {
            ++entry;
            continue;
        }
        // A page that is no longer shown goes back off screen, unless it has already been
        // destroyed.
        if (auto page = entry->second.lock())
            page->returnOffScreen();
        entry = shown_.erase(entry);
    }
}

void DesktopWindow::refresh() {
    if (!window_)
        return;
    placePages();
    overlay_ = ViewRenderer::renderScreen(
        [](const View& view) { return dynamic_cast<const WebKitGTKWebView*>(&view) != nullptr; });
    // The input shape can be set only on a realized widget; clicks outside the drawn region pass
    // through to the pages below.
    if (overlay_ && gtk_widget_get_realized(nativeViews_)) {
        cairo_region_t* region = drawnRegion(*overlay_);
        gtk_widget_input_shape_combine_region(nativeViews_, region);
        cairo_region_destroy(region);
    }
    gtk_widget_queue_draw(nativeViews_);
}

void DesktopWindow::close() {
    if (!window_)
        return;
    if (refreshTimer_)
        refreshTimer_->invalidate();
    for (auto& [key, weak] : shown_) {
        if (auto page = weak.lock())
            page->returnOffScreen();
    }
    shown_.clear();
    // window_ is cleared before the destroy, so a refresh reached during or after the destruction
    // returns early.
    gtk_widget_destroy(std::exchange(window_, nullptr));
}

} // namespace platform
