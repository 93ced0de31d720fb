/*
 * Builds the browser's back item with the title "Back" and an arrow image drawn at construction.
 * The arrow is drawn as a white filled triangle in a bitmap context.
 */
#include "medley/adapters/customview/MedleyBackButton.h"

#include "platform/graphics/GraphicsContext.h"

MedleyBackButton::MedleyBackButton() {
    setTitle("Back");
    setImage(arrowImage());
}

std::shared_ptr<platform::Image> MedleyBackButton::arrowImage() {
    auto context = platform::GraphicsContext::createBitmapContext(ArrowSide, ArrowSide);
    // When no context can be made, there is no image and the item keeps only its title.
    if (!context)
        return nullptr;
    context->setFillColor(platform::Color::whiteColor());
    context->beginPath();
    context->moveToPoint({19, 2});
    context->addLineToPoint({4, 11});
    context->addLineToPoint({19, 20});
    context->closePath();
    context->fillPath();
    return context->makeImage();
}
