#pragma once
// platform::Label — a view that shows a text in one font and colour, wrapped
// at spaces over at most numberOfLines lines (0: as many as fit), the block
// centred vertically and each line from the left edge. Main thread only.

#include "platform/graphics/GraphicsContext.h"
#include "platform/ui/View.h"

#include <string>

namespace platform {

class Label : public View {
public:
    using View::View;

    const std::string& text() const { return text_; }
    void setText(std::string text) { text_ = std::move(text); }
    const Color& textColor() const { return textColor_; }
    void setTextColor(const Color& color) { textColor_ = color; }
    const GraphicsContext::Font& font() const { return font_; }
    void setFont(GraphicsContext::Font font) { font_ = std::move(font); }
    std::size_t numberOfLines() const { return numberOfLines_; }
    void setNumberOfLines(std::size_t lines) { numberOfLines_ = lines; }

    void drawRect(GraphicsContext& context, const Rect& rect) override;

private:
    std::string text_;
    Color textColor_ = Color::blackColor();
    GraphicsContext::Font font_;
    std::size_t numberOfLines_ = 1;
};

} // namespace platform
