#pragma once
// platform::FileURLProtocol — the built-in protocol for file: URLs: reads the
// file from disk when loading starts and answers with a URLResponse (MIME type
// from the file name's extension), the whole contents and the end; a missing
// file, a directory or an unreadable file fails with the URL error for it.

#include "platform/net/URLProtocol.h"

namespace platform {

class FileURLProtocol final : public URLProtocol {
public:
    using URLProtocol::URLProtocol;

    static bool canInitWithRequest(const URLRequest& request);
    static URLRequest canonicalRequestForRequest(const URLRequest& request) { return request; }
    // The MIME type the platform gives a file extension (any case);
    // "application/octet-stream" for extensions it does not know.
    static std::string MIMETypeForExtension(std::string_view extension);

    void startLoading() override;
    void stopLoading() override {}
};

} // namespace platform
