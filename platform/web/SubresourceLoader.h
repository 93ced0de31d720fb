#pragma once
// platform::SubresourceLoader — where the web view gets the bytes of the
// documents and scripts it loads. The platform's loader reads file: URLs from
// disk and hands every other URL to the URL loading system, so each load
// passes the process's URL protocols (the request filter among them). It
// gathers a body in memory only up to the request's
// maximumResponseBodyLength, defaultMaximumBodyLength when the request sets
// none; a longer one fails with URLError::DataLengthExceedsMaximum. Main
// thread.

#include "platform/core/ErrorOr.h"
#include "platform/core/Value.h"
#include "platform/net/URLRequest.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace platform {

class SubresourceLoader {
public:
    using Completion = std::function<void(ErrorOr<Bytes>)>;

    // 16 MiB: far beyond any page's document or script, and still little
    // enough to hold in memory.
    static constexpr std::uint64_t defaultMaximumBodyLength = 16 * 1024 * 1024;

    // The loader the web views use unless their configuration names another.
    static std::shared_ptr<SubresourceLoader> platformLoader();

    virtual ~SubresourceLoader() = default;

    // Fetches the request's bytes and calls completion exactly once on the
    // main thread: before returning for file: URLs, on a later turn for loads
    // that wait on the network. Callers that may be gone by then guard their
    // completion themselves.
    virtual void load(const URLRequest& request, Completion completion) = 0;
};

} // namespace platform
