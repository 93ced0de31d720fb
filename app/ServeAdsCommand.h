#pragma once
// ServeAdsCommand — `tamberwhisk serve-ads --config FILE --ads DIR [--port N]
// [--host ADDRESS]`: a local mediation service for app developers
// (AdService over the configuration document FILE and the house ads of DIR,
// see HouseAdLibrary), on 127.0.0.1:8642 by default, the service address an
// app bundle without its own "MedleyServiceURL" uses.
//
// Output: "serve-ads: listening on http://ADDRESS:PORT/ ..." once the port
// listens, one line per request, and a closing count; all flushed as written,
// to out. Problems go to err. Runs until SIGINT, SIGTERM or SIGHUP (which it
// blocks on the calling thread and waits for); exit status 0 then, 1 when it
// cannot listen (a port in use, a host that is not an address of this
// machine) or the server fails, 2 for bad options, an unreadable FILE, an
// unusable DIR or one without ads. Call it from the main thread of a process
// that has no other threads yet, so the signals reach the waiting thread.

#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <variant>

class ServeAdsCommand {
public:
    enum ExitStatus : int { Stopped = 0, CannotServe = 1, Failed = 2 };

    static constexpr int DefaultPort = 8642;
    static constexpr const char* DefaultHost = "127.0.0.1";

    struct Options {
        std::string configPath;
        std::string adsPath;
        int port = DefaultPort;
        std::string host = DefaultHost;
    };

    static constexpr const char* Usage
        = R"(usage: tamberwhisk serve-ads --config FILE --ads DIR [--port N] [--host ADDRESS]

Runs a local mediation service for app developers: the configuration
document, the house ads and their images, and a record of the metric pings.
It answers
  /getInfo.php      with FILE, byte for byte (a mediation configuration
                    document; `tamberwhisk check-config FILE` checks one)
  /custom.php       with the next house ad of DIR in turn, its image,
                    landing and click addresses pointing back at the service
  /ads/PATH         with the files the ads name
  /gad/ad.php       with the next image banner of DIR in turn, as the ad
                    network SDK's banners want it: the picture, its landing
                    address in the header X-Ad-Landing-URL (204: none)
  /exmet.php, /exclick.php, /adclick.php
                    impression, click and house-ad click pings (recorded)
and prints one line per request as it is answered.

  --config FILE     the configuration document (read once, at start)
  --ads DIR         the house ads: one NAME.json description per ad, with the
                    files it names (read once, at start)
  --port N          the port (default 8642, where an app without its own
                    MedleyServiceURL looks; 0 picks a free one)
  --host ADDRESS    the address to listen on (default 127.0.0.1)

Stops on Ctrl-C (SIGINT), SIGTERM or SIGHUP. Exit status 0 when stopped, 1
when it cannot listen (the port is in use) or the server fails, 2 for bad
options, an unreadable FILE, an unusable DIR or one without ads.
)";

    // The options after "serve-ads"; an error text when they are not usable.
    static std::variant<Options, std::string> parse(std::span<const std::string_view> arguments);
    static int run(const Options& options, std::ostream& out, std::ostream& err);
    // parse, then run; "--help" prints the usage to out.
    static int main(std::span<const std::string_view> arguments, std::ostream& out, std::ostream& err);
};
