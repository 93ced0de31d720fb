/*
 * Draws the image, when there is one, stretched over the rectangle that drawing passes in; an
 * image-made view starts at the image's size.
 */
#include "platform/ui/ImageView.h"

#include "platform/graphics/GraphicsContext.h"

namespace platform {

ImageView::ImageView(std::shared_ptr<Image> image) :
    View(image ? Rect({0, 0}, image->size()) : Rect()), image_(std::move(image)) {}

void ImageView::drawRect(GraphicsContext& context, const Rect& rect) {
    if (image_)
        context.drawImage(*image_, rect);
}

} // namespace platform
