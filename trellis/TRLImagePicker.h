#pragma once
// TRLImagePicker — the platform's image picker carrying one capture request:
// its callback identifier and the image type asked for. Main thread only.

#include "platform/services/ImagePickerController.h"

#include <cstdint>
#include <string>

class TRLImagePicker final : public platform::ImagePickerController {
public:
    std::int32_t quality = 0;
    std::string callbackId;
    std::string mimeType;
};
