#pragma once
// AdService — the mediation service of `tamberwhisk serve-ads`, for app
// developers, on an embedded HTTP server (cpp-httplib). It answers, for GET
// (and HEAD):
//   /getInfo.php    the configuration document, byte for byte;
//   /custom.php     the next house ad's description in turn (first, second,
//                   ..., first again), its service addresses pointing back at
//                   the address the request came in on (its Host header when
//                   that is a plain host and port, else the socket's address);
//   /ads/feed.php   the next ad in the same turn as an MdotM feed (a JSON
//                   array of one ad; its query is not examined);
//   /ads/PATH       a file the ads name (images, landing pages);
//   /gad/ad.php     for the ad network SDK's banners, the next image banner
//                   of the ads in a turn of its own (HouseAdLibrary): its
//                   picture's bytes with their type, and its landing address
//                   (absolute, a file of the folder pointing back here as
//                   above) in the header X-Ad-Landing-URL, left out when the
//                   ad has none; 204 (no fill) when no ad is an image banner.
//                   The query (ad unit, size, targeting) is not examined;
//   /exmet.php, /exclick.php
//                   impression and click pings: an empty 200;
//   /adclick.php?ad=NAME
//                   a house ad's click ping: an empty 200;
// and 404 to anything else. Every request is written to out as one line,
// flushed, when it has been answered:
//   serve-ads: GET TARGET -> WHAT
// with the target as it arrived (bytes outside printable ASCII as \xNN, so a
// client cannot forge lines or drive the terminal).
//
// bind() then serve() on one thread; stop() from any thread, once
// waitUntilServing() has returned, makes serve() return. Requests are handled on the server's own threads; counts() is
// safe from any thread.

#include "app/serveads/HouseAdLibrary.h"
#include "platform/core/ErrorOr.h"
#include "platform/core/Value.h"

#include <httplib.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <ostream>
#include <string>

class AdService {
public:
    enum class Kind { Configuration, Ad, File, Impression, Click, HouseAdClick, NotFound };
    static constexpr std::size_t KindCount = 7;

    AdService(platform::Bytes configuration, HouseAdLibrary ads, std::ostream& out);
    AdService(const AdService&) = delete;
    AdService& operator=(const AdService&) = delete;

    // Listens on host:port (port 0: a free one). The port listened on, or an
    // error saying why not (the port is taken, the host is no address here).
    // A port another process listens on is refused, never shared.
    platform::ErrorOr<int> bind(const std::string& host, int port);
    // Answers requests until stop(); false when the server failed.
    bool serve();
    // Blocks until serve() answers requests or has returned; a stop() before
    // that would be lost, as the server is not running yet.
    void waitUntilServing() const;
    void stop();

    // Requests answered so far, by kind.
    std::array<std::uint64_t, KindCount> counts() const;

private:
    void route();
    void record(const httplib::Request& request, Kind kind, const std::string& outcome);

    const platform::Bytes configuration_;
    const HouseAdLibrary ads_;
    std::ostream& out_;
    std::mutex outMutex_;
    std::atomic<std::uint64_t> nextAd_ {0};
    std::atomic<std::uint64_t> nextBanner_ {0};
    std::atomic<bool> served_ {false};
    std::array<std::atomic<std::uint64_t>, KindCount> counts_ {};
    httplib::Server server_;
};
