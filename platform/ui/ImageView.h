#pragma once
// platform::ImageView — a view that shows an image stretched over its bounds.
// Made with an image, it takes the image's size in points. Main thread only.

#include "platform/graphics/Image.h"
#include "platform/ui/View.h"

namespace platform {

class ImageView : public View {
public:
    ImageView() = default;
    // Frame (0, 0, image size), or empty without an image.
    explicit ImageView(std::shared_ptr<Image> image);

    const std::shared_ptr<Image>& image() const { return image_; }
    // Does not change the frame.
    void setImage(std::shared_ptr<Image> image) { image_ = std::move(image); }

    void drawRect(GraphicsContext& context, const Rect& rect) override;

private:
    std::shared_ptr<Image> image_;
};

} // namespace platform
