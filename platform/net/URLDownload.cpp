/*
 * Saves the body of a URL load to a file as it arrives, acting as the private delegate of one
 * URLConnection. start() creates that connection. The response callback checks the status and asks
 * the delegate for a destination, which opens a FileReplacement; data is appended to it, and the
 * finish callback commits it and reports where it went. Every way out goes through end(), which
 * sets ended_, keeps the written length, drops the file and cancels the connection, so each
 * callback tests ended_ first and ignores anything that comes later.
 */
#include "platform/net/URLDownload.h"

#include "platform/net/HTTPURLResponse.h"
#include "platform/net/URLError.h"

#include <utility>

namespace platform {

std::shared_ptr<URLDownload> URLDownload::create(
    URLRequest request, std::weak_ptr<URLDownloadDelegate> delegate, std::shared_ptr<RunLoop> loop) {
    // A null loop falls back to the main loop.
    if (!loop)
        loop = RunLoop::main();
    return std::shared_ptr<URLDownload>(new URLDownload(std::move(request), std::move(delegate), std::move(loop)));
}

URLDownload::URLDownload(
    URLRequest request, std::weak_ptr<URLDownloadDelegate> delegate, std::shared_ptr<RunLoop> loop) :
    request_(std::move(request)), delegate_(std::move(delegate)), loop_(std::move(loop)) {}

// Destroying the download cancels its connection through end().
URLDownload::~URLDownload() { end(); }

void URLDownload::start() {
    // A download with a running connection, or one that has ended (cancelled or failed), cannot be
    // started again.
    if (connection_ || ended_)
        return;
    auto self = shared_from_this();
    // This aliasing pointer shares ownership of this download but points at its
    // connection-delegate base; the connection holds it weakly, so it lapses once the download is
    // destroyed.
    std::shared_ptr<URLConnectionDelegate> listener(self, static_cast<URLConnectionDelegate*>(self.get()));
    connection_ = URLConnection::create(request_, listener, loop_.lock());
    connection_->start();
}

void URLDownload::cancel() { end(); }

void URLDownload::end() {
    ended_ = true;
    if (file_) {
        // Keeps the length so bytesWritten() still answers after the file is dropped.
        bytesWritten_ = file_->length();
        file_ = nullptr;
    }
    // Cleared before cancel() so that a call back into end() finds no connection.
    if (auto connection = std::exchange(connection_, nullptr))
        connection->cancel();
}

void URLDownload::connection_didReceiveResponse(URLConnection&, const std::shared_ptr<const URLResponse>& response) {
    // answered_ lets only the first response through.
    if (ended_ || answered_)
        return;
    answered_ = true;
    auto http = std::dynamic_pointer_cast<const HTTPURLResponse>(response);
    statusCode_ = http ? http->statusCode() : 0;
    // Holds the download in case the delegate lets go of it during its call; ended_ is checked
    // afterwards because the delegate may have cancelled.
    auto keepAlive = shared_from_this();
    if (auto delegate = delegate_.lock())
        delegate->download_didReceiveResponse(*this, response);
    if (ended_)
        return;
    // Only HTTP answers are checked: a 404 fails with "The server answered with status 404.",
    // while a non-HTTP response, with status 0, goes straight on to the file.
    if (http && (statusCode_ < 200 || statusCode_ > 299)) {
        fail(URLError::make(URLError::BadServerResponse,
            "The server answered with status " + std::to_string(statusCode_) + ".", request_.URL()));
        return;
    }
    openFile();
}

bool URLDownload::openFile() {
    auto delegate = delegate_.lock();
    auto path = delegate ? delegate->download_decideDestination(*this) : std::nullopt;
    // The delegate may cancel from within download_decideDestination; a delegate that is gone
    // counts as a refusal.
    if (ended_)
        return false;
    if (!path) {
        fail(URLError::make(URLError::CannotCreateFile, request_.URL()));
        return false;
    }
    auto file = FileReplacement::create(*path);
    if (file.isError()) {
        fail(URLError::make(URLError::CannotCreateFile, request_.URL(), std::make_shared<Error>(file.releaseError())));
        return false;
    }
    file_ = file.releaseValue();
    return true;
}

void URLDownload::connection_didReceiveData(URLConnection&, const Bytes& data) {
    // Data that arrives before the file is open, or after the end, is dropped.
    if (ended_ || !file_)
        return;
    if (auto written = file_->append(data); written.isError())
        fail(URLError::make(
            URLError::CannotWriteToFile, request_.URL(), std::make_shared<Error>(written.releaseError())));
}

void URLDownload::connectionDidFinishLoading(URLConnection&) {
    if (ended_)
        return;
    auto keepAlive = shared_from_this();
    // An answer without a response notice (not every protocol sends one) still saves its body.
    if (!file_ && !openFile())
        return;
    if (auto committed = file_->commit(); committed.isError()) {
        fail(URLError::make(
            URLError::CannotWriteToFile, request_.URL(), std::make_shared<Error>(committed.releaseError())));
        return;
    }
    // The path is read before end() drops the file, and end() runs before the delegate hears, so
    // the delegate sees a download that has ended.
    destination_ = file_->path();
    end();
    if (auto delegate = delegate_.lock())
        delegate->downloadDidFinish(*this);
}

void URLDownload::connection_didFailWithError(URLConnection&, const Error& error) {
    if (!ended_)
        fail(error);
}

void URLDownload::fail(const Error& error) {
    // end() drops the connection and the delegate may let go of the download, so this reference
    // keeps it alive until the report is made.
    auto keepAlive = shared_from_this();
    end();
    if (auto delegate = delegate_.lock())
        delegate->download_didFailWithError(*this, error);
}

} // namespace platform
