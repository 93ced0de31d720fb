/*
 * Keeps one connection and body buffer per phase, matches each delegate callback to its phase by
 * connection identity, and hands completion or failure to the weak client.
 */
#include "medley/adapters/MedleyAdConnections.h"

void MedleyAdConnections::start(Phase phase, const platform::URL& url, std::uint64_t maximumLength) {
    platform::URLRequest request(url);
    request.setMaximumResponseBodyLength(maximumLength);
    auto& started = download(phase);
    // Emptied before the new connection is made, so bytes of an earlier download never reach the
    // client.
    started.body.clear();
    started.connection = platform::URLConnection::connectionWithRequest_delegate(
        std::move(request), std::weak_ptr<platform::URLConnectionDelegate>(shared_from_this()));
}

std::optional<MedleyAdConnections::Phase> MedleyAdConnections::phaseOf(
    const platform::URLConnection& connection) const {
    // Compares addresses with each phase's current connection; a replaced connection matches
    // neither, so its late callbacks are dropped.
    for (Phase phase : {Phase::Description, Phase::Image})
        if (download(phase).connection.get() == &connection)
            return phase;
    return std::nullopt;
}

void MedleyAdConnections::connection_didReceiveResponse(
    platform::URLConnection& connection, const std::shared_ptr<const platform::URLResponse>&) {
    // Each response restarts the body, so only data after the latest response is delivered.
    if (auto phase = phaseOf(connection))
        download(*phase).body.clear();
}

void MedleyAdConnections::connection_didReceiveData(platform::URLConnection& connection, const platform::Bytes& data) {
    if (auto phase = phaseOf(connection)) {
        auto& body = download(*phase).body;
        body.insert(body.end(), data.begin(), data.end());
    }
}

void MedleyAdConnections::connection_didFailWithError(
    platform::URLConnection& connection, const platform::Error& error) {
    auto phase = phaseOf(connection);
    // Nothing is reported when the client is gone or the connection has no current phase.
    if (auto client = client_.lock(); client && phase)
        client->adConnections_didFail(*phase, error);
}

void MedleyAdConnections::connectionDidFinishLoading(platform::URLConnection& connection) {
    auto phase = phaseOf(connection);
    if (auto client = client_.lock(); client && phase)
        client->adConnections_didLoad(*phase, download(*phase).body);
}
