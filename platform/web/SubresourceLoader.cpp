#include "platform/web/SubresourceLoader.h"

#include "platform/foundation/FileManager.h"
#include "platform/net/URLError.h"

namespace platform {

namespace {

class PlatformSubresourceLoader final : public SubresourceLoader {
public:
    void load(const URLRequest& request, Completion completion) override {
        const URL& url = request.URL();
        if (!url.isFileURL()) {
            completion(URLError::make(URLError::UnsupportedURL, "unsupported URL", url));
            return;
        }
        auto contents = FileManager::defaultManager().contentsAtPath(url.path());
        if (contents.isError()) {
            completion(URLError::make(URLError::FileDoesNotExist, "The requested URL was not found on this server.", url,
                std::make_shared<const Error>(contents.releaseError())));
            return;
        }
        completion(contents.releaseValue());
    }
};

} // namespace

std::shared_ptr<SubresourceLoader> SubresourceLoader::platformLoader() {
    static auto loader = std::make_shared<PlatformSubresourceLoader>();
    return loader;
}

} // namespace platform
