#pragma once
// TRLFileTransferDelegate — one running transfer of TRLFileTransfer: it hears
// its connection's notices and answers the page once, at the end or on
// failure, through its plugin (`command`, held weakly: a gone plugin is
// answered nothing).
//
// An upload runs on a URLConnection, keeps the response body (the connection
// caps it) and answers {"response", "bytesSent", "responseCode"} whatever the
// status. A download runs on a URLDownload, which streams a 2xx body into its
// target and leaves the target untouched on any other status or failure.
// Main thread only.

#include "platform/core/Value.h"
#include "platform/foundation/PathContainment.h"
#include "platform/net/URLConnection.h"
#include "platform/net/URLDownload.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

class TRLFileTransfer;

class TRLFileTransferDelegate final : public platform::URLConnectionDelegate, public platform::URLDownloadDelegate {
public:
    enum Direction : int { Upload = 1, Download = 2 };

    TRLFileTransferDelegate(std::weak_ptr<TRLFileTransfer> command, Direction direction,
        std::optional<std::string> callbackId, platform::Value source, platform::Value target);

    // For a download: where the body goes (resolved, inside the container),
    // the path its entry reports, and the containment to check it again with
    // before anything is written.
    void setDownloadTarget(std::string path, std::string entryPath, platform::PathContainment containment);

    const std::optional<std::string>& callbackId() const { return callbackId_; }
    const platform::Value& source() const { return source_; }
    const platform::Value& target() const { return target_; }
    const platform::Bytes& responseData() const { return responseData_; }
    std::int64_t bytesWritten() const { return bytesWritten_; }
    Direction direction() const { return direction_; }
    int responseCode() const { return responseCode_; }

    const std::shared_ptr<platform::URLConnection>& connection() const { return connection_; }
    void setConnection(std::shared_ptr<platform::URLConnection> connection) { connection_ = std::move(connection); }
    void setDownload(std::shared_ptr<platform::URLDownload> download) { download_ = std::move(download); }
    // Stops the transfer without an answer.
    void cancel();

    void connection_didReceiveResponse(
        platform::URLConnection&, const std::shared_ptr<const platform::URLResponse>& response) override;
    void connection_didReceiveData(platform::URLConnection&, const platform::Bytes& data) override;
    void connection_didSendBodyData_totalBytesWritten_totalBytesExpectedToWrite(
        platform::URLConnection&, std::int64_t, std::int64_t totalBytesWritten, std::int64_t) override;
    void connectionDidFinishLoading(platform::URLConnection&) override;
    void connection_didFailWithError(platform::URLConnection&, const platform::Error& error) override;

    void download_didReceiveResponse(
        platform::URLDownload&, const std::shared_ptr<const platform::URLResponse>& response) override;
    std::optional<std::string> download_decideDestination(platform::URLDownload&) override;
    void downloadDidFinish(platform::URLDownload&) override;
    void download_didFailWithError(platform::URLDownload&, const platform::Error& error) override;

private:
    void finishUpload();
    // Answer the page (once) and end the transfer; fail stops the connection
    // when it is still running.
    void succeed(platform::Value message);
    void fail(int code);
    void end(const std::shared_ptr<TRLFileTransfer>& command);

    std::weak_ptr<TRLFileTransfer> command_;
    Direction direction_;
    std::optional<std::string> callbackId_;
    platform::Value source_;
    platform::Value target_;
    platform::Bytes responseData_;
    std::int64_t bytesWritten_ = 0;
    int responseCode_ = 0;

    std::string targetPath_;
    std::string entryPath_;
    platform::PathContainment containment_ {std::vector<std::string>()};

    std::shared_ptr<platform::URLConnection> connection_;
    std::shared_ptr<platform::URLDownload> download_;
    bool ended_ = false;
};
