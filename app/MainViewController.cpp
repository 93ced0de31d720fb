/*
 * Supplies the app's start page: decodeHtml finds the encrypted index.html in the main bundle, and
 * decryptedPage turns its bytes back into markup with AES in ECB mode under StartPageCipher's key.
 * After each page load the controller adds the banner, gives the page its launch URL and blackens
 * the background, then calls the base class's handler.
 */
#include "app/MainViewController.h"

#include "app/AdManager.h"
#include "app/StartPageCipher.h"
#include "platform/core/Format.h"
#include "platform/core/UTF8.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/FileManager.h"
#include "platform/graphics/Color.h"
#include "platform/services/Cryptor.h"
#include "trellis/JavaScriptString.h"

#include <array>
#include <cstring>

std::string MainViewController::decryptedPage(std::span<const std::uint8_t> stored, std::string_view path) {
    // The key is copied into a zeroed buffer, and only its first 32 bytes are used as the AES-256
    // key. A shorter key is therefore zero-filled, and a longer one is cut at 32 bytes.
    std::array<std::uint8_t, 33> key {};
    std::memcpy(key.data(), StartPageCipher::Key.data(), std::min(StartPageCipher::Key.size(), key.size() - 1));

    std::string markup;
    auto cryptor = platform::Cryptor::create(platform::Cryptor::Operation::Decrypt, platform::Cryptor::Algorithm::AES,
        platform::Cryptor::ECBMode, std::span<const std::uint8_t>(key.data(), 32));
    if (cryptor.hasValue()) {
        auto& decryptor = *cryptor.value();
        // Sized for update and final output together, then trimmed to the bytes actually produced.
        // Nothing is stripped, so zero bytes that fill the last block stay in the markup.
        markup.resize(decryptor.outputLength(stored.size(), true));
        auto output = std::span<std::uint8_t>(reinterpret_cast<std::uint8_t*>(markup.data()), markup.size());
        auto updated = decryptor.update(stored, output);
        // A failed step counts as zero bytes, so the string keeps only what the succeeding steps
        // wrote. If the cryptor cannot be created, markup stays as constructed.
        std::size_t updateCount = updated.hasValue() ? updated.value() : 0;
        auto finished = decryptor.final(output.subspan(updateCount));
        std::size_t finalCount = finished.hasValue() ? finished.value() : 0;
        markup.resize(updateCount + finalCount);
    }
    // Bytes that do not form UTF-8 yield a small page naming path in place of the markup.
    if (!platform::isValidUTF8(markup))
        return platform::format("<html><body>%@ file corrupted</body></html>", path);
    return markup;
}

std::string MainViewController::decodeHtml() {
    auto bundle = platform::Bundle::mainBundle();
    auto path = bundle ? bundle->pathForResource("index", "html") : std::nullopt;
    // A missing bundle, a missing resource or an unreadable file all give an empty string.
    if (!path)
        return {};
    auto contents = platform::FileManager::defaultManager().contentsAtPath(*path);
    if (contents.isError())
        return {};
    return decryptedPage(contents.value(), *path);
}

void MainViewController::webViewDidFinishLoad(platform::WebView& webView) {
    // The banner is placed at relative point (0.5, 1.0) of the web view, that is, at the bottom
    // centre.
    AdManager::getInstance()->addAdViewWithModalController_inView_relativePoint(
        std::dynamic_pointer_cast<platform::ViewController>(shared_from_this()),
        std::dynamic_pointer_cast<platform::View>(webView.shared_from_this()), {0.5f, 1.0f});
    if (invokeString())
        webView.stringByEvaluatingJavaScriptFromString(
            platform::format("var invokeString = \"%@\";", escapedForJavaScriptString(*invokeString())));
    webView.setBackgroundColor(platform::Color::blackColor());
    // The base handler runs last, after the banner, invoke string and background are in place.
    TRLViewController::webViewDidFinishLoad(webView);
}
