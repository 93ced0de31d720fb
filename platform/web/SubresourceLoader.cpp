/*
 * Fetches subresource bytes for a web view: file: URLs are read from disk at once, and any other
 * URL goes through URLConnection and finishes later on the main run loop. Both paths enforce the
 * request's body limit, which load() fills in with defaultMaximumBodyLength when the caller set
 * none. One loader instance is shared by every caller of platformLoader().
 */
#include "platform/web/SubresourceLoader.h"

#include "platform/core/Format.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/RunLoop.h"
#include "platform/net/HTTPURLResponse.h"
#include "platform/net/URLConnection.h"
#include "platform/net/URLError.h"

namespace platform {

namespace {

class PlatformSubresourceLoader final : public SubresourceLoader {
public:
    void load(const URLRequest& original, Completion completion) override {
        // The request is copied so the default limit can be set without changing the caller's
        // request.
        URLRequest request = original;
        if (!request.maximumResponseBodyLength())
            request.setMaximumResponseBodyLength(defaultMaximumBodyLength);
        const URL& url = request.URL();
        if (!url.isFileURL()) {
            loadThroughURLConnection(request, std::move(completion));
            return;
        }
        // file: URLs complete synchronously, before load() returns.
        completion(readFile(url, *request.maximumResponseBodyLength()));
    }

private:
    static ErrorOr<Bytes> readFile(const URL& url, std::uint64_t limit) {
        auto& files = FileManager::defaultManager();
        // The size on disk is checked first, so an oversized file is refused without reading it;
        // when the attributes cannot be read, the code goes on to read and lets that step fail.
        if (auto attributes = files.attributesOfItemAtPath(url.path());
            attributes.hasValue() && attributes.value().size > limit)
            return URLError::bodyExceedsLimit(url, limit);
        auto contents = files.contentsAtPath(url.path());
        if (contents.isError()) {
            // A failed read becomes FileDoesNotExist, with the file manager's error kept as the
            // underlying error.
            return URLError::make(URLError::FileDoesNotExist, "The requested URL was not found on this server.", url,
                std::make_shared<const Error>(contents.releaseError()));
        }
        // The file grew after it was measured.
        if (contents.value().size() > limit)
            return URLError::bodyExceedsLimit(url, limit);
        return contents.releaseValue();
    }

    // Every other load passes the process's URL protocols (the request filter
    // among them) like any request; an HTTP error status is a failed load, as a
    // browser does not run a script that came with one.
    static void loadThroughURLConnection(const URLRequest& request, Completion completion) {
        // The completion is scheduled on the main run loop, which keeps the loader's main-thread
        // rule.
        URLConnection::sendAsynchronousRequest_queue_completionHandler(request, RunLoop::main(),
            [completion = std::move(completion), url = request.URL()](ErrorOr<URLConnectionResult> result) {
                if (result.isError()) {
                    completion(result.releaseError());
                    return;
                }
                // Only HTTP responses are checked for status; a response of any other kind passes
                // its data through.
                auto http = std::dynamic_pointer_cast<const HTTPURLResponse>(result.value().response);
                // Only 2xx passes: 204 gives its body, while 404 or 301 fails with
                // BadServerResponse.
                if (http && (http->statusCode() < 200 || http->statusCode() >= 300)) {
                    completion(URLError::make(URLError::BadServerResponse,
                        format("the server answered with HTTP status %d", http->statusCode()), url));
                    return;
                }
                completion(std::move(result.value().data));
            });
    }
};

} // namespace

std::shared_ptr<SubresourceLoader> SubresourceLoader::platformLoader() {
    // A function-local static, so the loader is made on first call and then shared.
    static auto loader = std::make_shared<PlatformSubresourceLoader>();
    return loader;
}

} // namespace platform
