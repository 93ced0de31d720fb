#pragma once
// StartPageCipher — how the app's start page is stored in its bundle: the
// page's UTF-8 markup, filled with zero bytes up to a whole number of 16-byte
// blocks, encrypted with AES-256 in ECB mode without padding under Key (its
// 32 ASCII characters are the 32 key bytes). No header, no IV. The app
// decrypts it at every load; the packaging command encrypts it. Any thread.

#include "platform/core/ErrorOr.h"

#include <span>
#include <string_view>

class StartPageCipher {
public:
    static constexpr std::string_view Key = "Xq7LmR2vTa9KpW4zNc8BhY3sDf6GjU1e";

    // The stored form of markup (any bytes; callers check they are UTF-8).
    static platform::ErrorOr<platform::Bytes> encrypt(std::span<const std::uint8_t> markup);
};
