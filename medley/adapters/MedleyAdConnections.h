#pragma once
// MedleyAdConnections — the two downloads of an adapter that draws its own
// ads (house ads, MdotM): first the ad's description, then its image. Each
// phase is one URL connection for a plain GET, its body capped at the length
// the adapter gives, with a body buffer: a response empties the buffer, data
// is appended to it whatever the HTTP status, and the end hands the whole
// body, or the connection's error, to the client together with the phase.
//
// Starting a phase empties its buffer and replaces its connection; callbacks
// of a replaced connection, or of any other, are ignored. Connections are
// never cancelled: each is kept until its phase starts again or this object
// goes, after which its callbacks reach nobody.
//
// Main thread only. Made with std::make_shared, as the connections' delegate
// (weak). The client is weak too; it is kept alive while it handles a
// callback, and so is this object, so the client may drop it meanwhile.

#include "platform/core/Error.h"
#include "platform/core/Value.h"
#include "platform/foundation/URL.h"
#include "platform/net/URLConnection.h"

#include <array>
#include <cstdint>
#include <memory>

class MedleyAdConnections final : public platform::URLConnectionDelegate,
                                  public std::enable_shared_from_this<MedleyAdConnections> {
public:
    enum class Phase { Description, Image };

    class Client {
    public:
        virtual ~Client() = default;
        virtual void adConnections_didLoad(Phase phase, const platform::Bytes& body) = 0;
        virtual void adConnections_didFail(Phase phase, const platform::Error& error) = 0;
    };

    explicit MedleyAdConnections(std::weak_ptr<Client> client) : client_(std::move(client)) {}

    // Starts phase's GET of url; a body longer than maximumLength fails it.
    void start(Phase phase, const platform::URL& url, std::uint64_t maximumLength);
    // The phase's connection; none before it has started.
    std::shared_ptr<platform::URLConnection> connection(Phase phase) const { return download(phase).connection; }

    void connection_didReceiveResponse(
        platform::URLConnection& connection, const std::shared_ptr<const platform::URLResponse>& response) override;
    void connection_didReceiveData(platform::URLConnection& connection, const platform::Bytes& data) override;
    void connection_didFailWithError(platform::URLConnection& connection, const platform::Error& error) override;
    void connectionDidFinishLoading(platform::URLConnection& connection) override;

private:
    struct Download {
        std::shared_ptr<platform::URLConnection> connection;
        platform::Bytes body;
    };
    Download& download(Phase phase) { return downloads_[static_cast<std::size_t>(phase)]; }
    const Download& download(Phase phase) const { return downloads_[static_cast<std::size_t>(phase)]; }
    // The phase connection belongs to; none for a connection of no current phase.
    std::optional<Phase> phaseOf(const platform::URLConnection& connection) const;

    std::weak_ptr<Client> client_;
    std::array<Download, 2> downloads_;
};
