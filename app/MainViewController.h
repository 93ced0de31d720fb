#pragma once
// MainViewController — the app's own web view host. Its start page is stored
// encrypted in the bundle (resource "index.html" at the top, see
// StartPageCipher) and is decrypted afresh at every load of the view; the
// markup is loaded with www/index.html as base URL. After every finished
// load it places the banner at the bottom centre of the web view (AdManager),
// hands the page the launch URL as `invokeString` (escaped for its string
// literal) and blackens the web view's background before the host's own
// handling. Made with std::make_shared, then init(). Main thread only.

#include "trellis/TRLViewController.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

class MainViewController : public TRLViewController {
public:
    void enableAES(bool& encrypted) override { encrypted = true; }
    // The decrypted markup; the corrupted-file page naming the encrypted
    // file when it does not decrypt to UTF-8; empty when there is no file.
    std::string decodeHtml() override;
    void webViewDidFinishLoad(platform::WebView& webView) override;

    // The markup in stored, the encrypted page at path (named in the
    // corrupted-file page): every whole block decrypted, nothing stripped.
    static std::string decryptedPage(std::span<const std::uint8_t> stored, std::string_view path);
};
