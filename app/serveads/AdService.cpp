/*
 * Serves the mediation endpoints on cpp-httplib. The constructor sets socket options and registers
 * the routes, bind picks the port, and serve blocks in the library's loop while handlers run on
 * its worker threads. Each handler answers from the immutable configuration bytes or the
 * HouseAdLibrary, resolving ad addresses against serviceBase. It then calls record, which bumps a
 * per-kind atomic counter and writes one escaped line under outMutex_. The atomic cursors nextAd_
 * and nextBanner_ drive the two rotations.
 */
#include "app/serveads/AdService.h"

#include "adsdk/GADAdServer.h"
#include "platform/core/Format.h"
#include "platform/foundation/PercentEscapes.h"
#include "platform/foundation/URL.h"

#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <thread>

namespace {

constexpr std::string_view ErrorDomain = "TamberwhiskServeAdsErrorDomain";
constexpr const char* JSONType = "application/json";

// Escapes control bytes, bytes above 0x7E and the backslash itself, so a literal "\x41" in a
// target shows as "\x5Cx41" and cannot pass for an escape.
std::string printable(std::string_view text) {
    std::string shown;
    for (unsigned char c : text) {
        if (c < 0x20 || c >= 0x7f || c == '\\')
            shown += platform::format("\\x%02X", static_cast<unsigned>(c));
        else
            shown += static_cast<char>(c);
    }
    return shown;
}

// The service's own address as the client reached it: "http://HOST/" from a
// Host header that is only a host and a port, else the socket's address.
platform::URL serviceBase(const httplib::Request& request) {
    auto host = request.get_header_value("Host");
    bool plain = !host.empty()
        && host.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.-:[]")
            == std::string::npos;
    if (plain) {
        if (auto url = platform::URL::URLWithString("http://" + host + "/"); url && !url->host().empty())
            return *url;
    }
    auto address
        = request.local_addr.find(':') == std::string::npos ? request.local_addr : "[" + request.local_addr + "]";
    auto url = platform::URL::URLWithString(platform::format("http://%@:%d/", address, request.local_port));
    return url ? *url : *platform::URL::URLWithString("http://127.0.0.1/");
}

} // namespace

AdService::AdService(platform::Bytes configuration, HouseAdLibrary ads, std::ostream& out) :
    configuration_(std::move(configuration)), ads_(std::move(ads)), out_(out) {
    // The library's default shares a port another process listens on
    // (SO_REUSEPORT); a second service must be refused instead.
    server_.set_socket_options([](socket_t socket) {
        // This callback replaces the library's default options, so only SO_REUSEADDR is set; it
        // lets a restart bind while old connections linger.
        int yes = 1;
        setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
    // Answers are small: sent at once rather than held for the client's ACK.
    server_.set_tcp_nodelay(true);
    route();
}

platform::ErrorOr<int> AdService::bind(const std::string& host, int port) {
    // Cleared so that the errno read after a failure belongs to this bind.
    errno = 0;
    // With port 0 the result is the port the library chose. A fixed port reports itself or -1, so
    // "bound > 0" means success either way.
    int bound = port == 0 ? server_.bind_to_any_port(host) : (server_.bind_to_port(host, port) ? port : -1);
    if (bound > 0)
        return bound;
    int cause = errno;
    // A failure that left errno at 0 is reported as the host not being an address of this machine.
    std::string reason = cause == EADDRINUSE ? "the port is in use"
        : cause != 0                         ? std::strerror(cause)
                                             : "not an address of this machine";
    return platform::Error::withDescription(
        std::string(ErrorDomain), 2, platform::format("cannot listen on %@ port %d: %@", host, port, reason));
}

bool AdService::serve() {
    // served_ is set whether listening ran or failed, so waitUntilServing cannot wait forever on a
    // server that never started.
    bool succeeded = server_.listen_after_bind();
    served_ = true;
    return succeeded;
}

void AdService::waitUntilServing() const {
    while (!server_.is_running() && !served_)
        std::this_thread::yield();
}

void AdService::stop() { server_.stop(); }

std::array<std::uint64_t, AdService::KindCount> AdService::counts() const {
    std::array<std::uint64_t, KindCount> counts {};
    for (std::size_t i = 0; i < KindCount; ++i)
        counts[i] = counts_[i].load();
    return counts;
}

void AdService::record(const httplib::Request& request, Kind kind, const std::string& outcome) {
    // The count rises before the line is written, so counts() can include a request whose line is
    // not out yet.
    counts_[static_cast<std::size_t>(kind)]++;
    auto line = "serve-ads: " + printable(request.method) + " " + printable(request.target) + " -> " + outcome + "\n";
    // Only the write and flush hold the lock, which keeps the lines from concurrent handler
    // threads whole.
    std::lock_guard lock(outMutex_);
    out_ << line << std::flush;
}

void AdService::route() {
    server_.Get(R"(/getInfo\.php)", [this](const httplib::Request& request, httplib::Response& response) {
        response.set_content(
            std::string(reinterpret_cast<const char*>(configuration_.data()), configuration_.size()), JSONType);
        record(request, Kind::Configuration,
            platform::format("configuration, %lu bytes", static_cast<unsigned long>(configuration_.size())));
    });
    server_.Get(R"(/custom\.php)", [this](const httplib::Request& request, httplib::Response& response) {
        // nextAd_ is shared with /ads/feed.php, so both endpoints advance one rotation: with three
        // ads, the requests custom, feed, custom, custom get ads 0, 1, 2, 0. load refuses a folder
        // without ads, so for a loaded library the divisor is nonzero.
        auto index = static_cast<std::size_t>(nextAd_++ % ads_.count());
        response.set_content(ads_.descriptionJSON(index, serviceBase(request)), JSONType);
        record(request, Kind::Ad,
            platform::format("ad \"%@\" (%lu of %lu)", ads_.name(index), static_cast<unsigned long>(index + 1),
                static_cast<unsigned long>(ads_.count())));
    });
    server_.Get(R"(/ads/feed\.php)", [this](const httplib::Request& request, httplib::Response& response) {
        auto index = static_cast<std::size_t>(nextAd_++ % ads_.count());
        response.set_content(ads_.mdotmFeedJSON(index, serviceBase(request)), JSONType);
        record(request, Kind::Ad,
            platform::format("MdotM ad \"%@\" (%lu of %lu)", ads_.name(index), static_cast<unsigned long>(index + 1),
                static_cast<unsigned long>(ads_.count())));
    });
    server_.Get(R"(/gad/ad\.php)", [this](const httplib::Request& request, httplib::Response& response) {
        // Checked before the modulo below, which would otherwise divide by zero, and without
        // advancing nextBanner_.
        if (ads_.bannerCount() == 0) {
            response.status = 204;
            record(request, Kind::Ad, "204, no image banner among the ads");
            return;
        }
        auto index = static_cast<std::size_t>(nextBanner_++ % ads_.bannerCount());
        auto banner = ads_.banner(index, serviceBase(request));
        if (banner.landingURL)
            response.set_header(std::string(GADAdServer::LandingURLHeader), *banner.landingURL);
        // Not null: an ad counts as a banner only when its img_url file is among the library's
        // files.
        const auto& picture = *banner.picture;
        response.set_content(
            std::string(reinterpret_cast<const char*>(picture.contents.data()), picture.contents.size()),
            picture.mimeType);
        record(request, Kind::Ad,
            platform::format("AdMob ad \"%@\" (%lu of %lu), %@, %lu bytes", ads_.name(banner.ad),
                static_cast<unsigned long>(index + 1), static_cast<unsigned long>(ads_.bannerCount()), picture.mimeType,
                static_cast<unsigned long>(picture.contents.size())));
    });
    server_.Get(R"(/ads/(.+))", [this](const httplib::Request& request, httplib::Response& response) {
        // From the target as it arrived, unescaped once here, whatever the
        // server library makes of the path.
        auto target = std::string_view(request.target).substr(0, request.target.find_first_of("?#"));
        // The leading "/ads/" is skipped, with std::min guarding a shorter target, and the rest is
        // unescaped to "pics/a b.png", the key files_ uses. An escape that does not decode leaves
        // no path and gives a 404.
        auto path = platform::stringByReplacingPercentEscapesUsingEncoding(
            target.substr(std::min(target.size(), HouseAdLibrary::FilesPath.size() + 1)));
        auto* file = path ? ads_.file(*path) : nullptr;
        if (!file) {
            response.status = 404;
            record(request, Kind::NotFound, "404, no such file among the ads");
            return;
        }
        response.set_content(
            std::string(reinterpret_cast<const char*>(file->contents.data()), file->contents.size()), file->mimeType);
        record(request, Kind::File,
            platform::format("%@, %lu bytes", file->mimeType, static_cast<unsigned long>(file->contents.size())));
    });
    // Pings only count and log; the untouched response goes out as an empty 200.
    server_.Get(R"(/exmet\.php)", [this](const httplib::Request& request, httplib::Response&) {
        record(request, Kind::Impression, "impression ping");
    });
    server_.Get(R"(/exclick\.php)",
        [this](const httplib::Request& request, httplib::Response&) { record(request, Kind::Click, "click ping"); });
    server_.Get(R"(/adclick\.php)", [this](const httplib::Request& request, httplib::Response&) {
        // The ad parameter is client text, so it is escaped like the target before it enters the
        // log.
        record(
            request, Kind::HouseAdClick, "house-ad click ping on \"" + printable(request.get_param_value("ad")) + "\"");
    });
    auto notFound = [this](const httplib::Request& request, httplib::Response& response) {
        response.status = 404;
        record(request, Kind::NotFound, "404");
    };
    // These are registered after the specific routes, which therefore match first. Every other
    // path and method gets a 404 that is still counted and logged.
    server_.Get(".*", notFound);
    server_.Post(".*", notFound);
    server_.Put(".*", notFound);
    server_.Patch(".*", notFound);
    server_.Delete(".*", notFound);
    server_.Options(".*", notFound);
}
