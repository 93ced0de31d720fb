#pragma once
// TRLCameraPicker — the platform's image picker carrying one picture request
// of the page: how to scale, turn, encode and return what is picked, and the
// callback identifier that answer goes to. Main thread only.

#include "platform/graphics/Geometry.h"
#include "platform/services/ImagePickerController.h"
#include "platform/ui/PopoverController.h"

#include <cstdint>
#include <memory>
#include <string>

namespace platform {
class WebView;
}

class TRLCameraPicker final : public platform::ImagePickerController {
public:
    std::int32_t quality = 50;
    std::string postUrl;
    // 0 Base64 text, 1 file URL.
    std::int32_t returnType = 1;
    std::string callbackId;
    // The popover showing the picker on a tablet; forgotten when it closes.
    std::shared_ptr<platform::PopoverController> popoverController;
    // 0 by 0: no scaling.
    platform::Size targetSize;
    bool correctOrientation = false;
    bool saveToPhotoAlbum = false;
    // 0 JPEG, 1 PNG.
    std::int32_t encodingType = 0;
    bool cropToSize = false;
    std::weak_ptr<platform::WebView> webView;
    bool popoverSupported = false;
};
