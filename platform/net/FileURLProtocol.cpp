/*
 * Loads a file: URL synchronously inside startLoading by reading the whole file through
 * FileManager, then reports to the client in a fixed order: a response whose MIME type comes from
 * the path extension and whose expected length is the byte count, the data, then the finish. Each
 * failure reports exactly one error and returns before any response is sent.
 */
#include "platform/net/FileURLProtocol.h"

#include "platform/foundation/FileManager.h"
#include "platform/foundation/MIMETypes.h"
#include "platform/net/URLError.h"

namespace platform {

bool FileURLProtocol::canInitWithRequest(const URLRequest& request) { return request.URL().isFileURL(); }

std::string FileURLProtocol::MIMETypeForExtension(std::string_view extension) {
    return MIMETypes::typeForExtension(extension).value_or("application/octet-stream");
}

void FileURLProtocol::startLoading() {
    const URL& url = request().URL();
    const std::string path = url.path();
    const auto& fileManager = FileManager::defaultManager();
    bool isDirectory = false;
    // An empty path is reported as a missing file; isDirectory is only meaningful when the file
    // exists.
    if (path.empty() || !fileManager.fileExistsAtPath(path, &isDirectory)) {
        client()->URLProtocol_didFailWithError(*this, URLError::make(URLError::FileDoesNotExist, url));
        return;
    }
    if (isDirectory) {
        client()->URLProtocol_didFailWithError(*this, URLError::make(URLError::FileIsDirectory, url));
        return;
    }
    // The size is checked before reading only when a limit is set; if the attributes cannot be
    // read the check is skipped and the read goes ahead.
    if (auto limit = request().maximumResponseBodyLength()) {
        auto attributes = fileManager.attributesOfItemAtPath(path);
        if (attributes.hasValue() && attributes.value().size > *limit) {
            client()->URLProtocol_didFailWithError(*this, URLError::bodyExceedsLimit(url, *limit));
            return;
        }
    }
    auto contents = fileManager.contentsAtPath(path);
    if (contents.isError()) {
        auto underlying = std::make_shared<const Error>(contents.releaseError());
        client()->URLProtocol_didFailWithError(
            *this, URLError::make(URLError::NoPermissionsToReadFile, url, std::move(underlying)));
        return;
    }
    Bytes data = contents.releaseValue();
    auto response = std::make_shared<const URLResponse>(
        url, MIMETypeForExtension(url.pathExtension()), static_cast<std::int64_t>(data.size()), std::nullopt);
    client()->URLProtocol_didReceiveResponse_cacheStoragePolicy(
        *this, std::move(response), URLCacheStoragePolicy::Allowed);
    // An empty file still gets a response and a finish, but no data call.
    if (!data.empty())
        client()->URLProtocol_didLoadData(*this, std::move(data));
    client()->URLProtocolDidFinishLoading(*this);
}

} // namespace platform
