#pragma once
// platform::URLDownload — loads a URL request and saves the body of its answer
// to a file as it arrives, so memory stays flat whatever the body's size.
//
// The body is written to a FileReplacement beside the destination and renamed
// over it when the load ends. The destination is asked of the delegate once
// the answer has arrived (download_decideDestination), so a caller can check
// the place at the last moment. Only a successful answer is saved: an HTTP
// status outside 200…299 fails the download with BadServerResponse (its body
// is never read), as do a failed load, a body over the request's
// maximumResponseBodyLength, a refused destination (CannotCreateFile) and a
// failed write (CannotWriteToFile). A download that fails or is cancelled
// leaves the destination as it was and no temporary file behind.
//
// Delivery follows URLConnection: everything arrives on later turns of the
// loop, and exactly one of downloadDidFinish and download_didFailWithError
// ends a started download. The delegate is held weakly. After cancel() the
// delegate hears nothing more.
//
// Ownership: the caller owns the download; destroying it cancels the load.
// The delegate may let go of the download from within any of its calls.
//
// Threads: create, start and cancel on the loop's thread.

#include "platform/core/Error.h"
#include "platform/foundation/FileReplacement.h"
#include "platform/foundation/RunLoop.h"
#include "platform/net/URLConnection.h"
#include "platform/net/URLRequest.h"
#include "platform/net/URLResponse.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace platform {

class URLDownload;

class URLDownloadDelegate {
public:
    virtual ~URLDownloadDelegate() = default;

    // Once, before anything is written; an HTTP load answers with an HTTPURLResponse.
    virtual void download_didReceiveResponse(URLDownload&, const std::shared_ptr<const URLResponse>&) {}
    // Where the body of a successful answer goes (its folder must exist);
    // none refuses the download.
    virtual std::optional<std::string> download_decideDestination(URLDownload&) = 0;
    // The body is in place at destination().
    virtual void downloadDidFinish(URLDownload&) {}
    virtual void download_didFailWithError(URLDownload&, const Error&) {}
};

class URLDownload final : private URLConnectionDelegate, public std::enable_shared_from_this<URLDownload> {
public:
    // A download that loads when start() is called, on loop.
    static std::shared_ptr<URLDownload> create(URLRequest request, std::weak_ptr<URLDownloadDelegate> delegate,
        std::shared_ptr<RunLoop> loop = RunLoop::main());
    ~URLDownload() override;
    URLDownload(const URLDownload&) = delete;
    URLDownload& operator=(const URLDownload&) = delete;

    // Begins loading on a later turn of the loop. Does nothing when started before.
    void start();
    // Stops loading and removes what was written; the delegate hears nothing more.
    void cancel();

    const URLRequest& request() const { return request_; }
    // The answer's HTTP status; 0 before the answer or for another kind of URL.
    int statusCode() const { return statusCode_; }
    // Where the body was saved; empty until the download has finished.
    const std::string& destination() const { return destination_; }
    // Body bytes written so far.
    std::uint64_t bytesWritten() const { return file_ ? file_->length() : bytesWritten_; }

private:
    URLDownload(URLRequest request, std::weak_ptr<URLDownloadDelegate> delegate, std::shared_ptr<RunLoop> loop);

    void connection_didReceiveResponse(URLConnection&, const std::shared_ptr<const URLResponse>& response) override;
    void connection_didReceiveData(URLConnection&, const Bytes& data) override;
    void connectionDidFinishLoading(URLConnection&) override;
    void connection_didFailWithError(URLConnection&, const Error& error) override;

    // Asks the delegate for the destination and opens the file; false after failing.
    bool openFile();
    void fail(const Error& error);
    // Ends the download: stops the connection and drops the file.
    void end();

    URLRequest request_;
    std::weak_ptr<URLDownloadDelegate> delegate_;
    std::weak_ptr<RunLoop> loop_;
    std::shared_ptr<URLConnection> connection_;
    std::unique_ptr<FileReplacement> file_;
    std::string destination_;
    std::uint64_t bytesWritten_ = 0;
    int statusCode_ = 0;
    bool answered_ = false;
    bool ended_ = false;
};

} // namespace platform
