/*
 * Draws the text in the label's colour, font and line limit within the given rectangle.
 */
#include "platform/ui/Label.h"

namespace platform {

void Label::drawRect(GraphicsContext& context, const Rect& rect) {
    context.setFillColor(textColor_);
    context.drawTextInRect(text_, rect, font_, numberOfLines_);
}

} // namespace platform
