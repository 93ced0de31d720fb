/*
 * Receives the URL loading system's callbacks for one transfer, either a connection for an upload
 * or a download to a file, and answers the page exactly once. succeed and fail check and set
 * ended_ before answering, then end drops the connection or download and tells the plugin last,
 * which may destroy this object. Every callback after the end returns early, and so does every
 * callback after cancel, which sets ended_ without answering. For a download,
 * download_decideDestination tests the target path against the stored containment again just
 * before the file is created.
 */
#include "trellis/TRLFileTransferDelegate.h"

#include "platform/core/Format.h"
#include "platform/core/Log.h"
#include "platform/core/UTF8.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/PercentEscapes.h"
#include "platform/net/HTTPURLResponse.h"
#include "platform/net/URLError.h"
#include "trellis/TRLFile.h"
#include "trellis/TRLFileTransfer.h"

TRLFileTransferDelegate::TRLFileTransferDelegate(std::weak_ptr<TRLFileTransfer> command, Direction direction,
    std::optional<std::string> callbackId, platform::Value source, platform::Value target) :
    command_(std::move(command)),
    direction_(direction),
    callbackId_(std::move(callbackId)),
    source_(std::move(source)),
    target_(std::move(target)) {}

void TRLFileTransferDelegate::setDownloadTarget(
    std::string path, std::string entryPath, platform::PathContainment containment) {
    targetPath_ = std::move(path);
    entryPath_ = std::move(entryPath);
    containment_ = std::move(containment);
}

void TRLFileTransferDelegate::cancel() {
    ended_ = true;
    if (auto connection = std::exchange(connection_, nullptr))
        connection->cancel();
    // Each pointer is cleared before cancel runs, so a callback reached during cancellation sees
    // no connection or download to act on.
    if (auto download = std::exchange(download_, nullptr))
        download->cancel();
}

void TRLFileTransferDelegate::connection_didReceiveResponse(
    platform::URLConnection&, const std::shared_ptr<const platform::URLResponse>& response) {
    auto http = std::dynamic_pointer_cast<const platform::HTTPURLResponse>(response);
    // A response that is not HTTP gives code 0. Each response starts the body afresh, so only the
    // last response's bytes are answered.
    responseCode_ = http ? http->statusCode() : 0;
    responseData_.clear();
}

void TRLFileTransferDelegate::connection_didReceiveData(platform::URLConnection&, const platform::Bytes& data) {
    if (!ended_)
        responseData_.insert(responseData_.end(), data.begin(), data.end());
}

void TRLFileTransferDelegate::connection_didSendBodyData_totalBytesWritten_totalBytesExpectedToWrite(
    platform::URLConnection&, std::int64_t, std::int64_t totalBytesWritten, std::int64_t) {
    // The running total is kept, not the increment, and the last value is reported as bytesSent.
    bytesWritten_ = totalBytesWritten;
}

void TRLFileTransferDelegate::connectionDidFinishLoading(platform::URLConnection&) {
    if (!ended_)
        finishUpload();
}

void TRLFileTransferDelegate::finishUpload() {
    platform::Dictionary answer;
    std::string_view body(reinterpret_cast<const char*>(responseData_.data()), responseData_.size());
    // The body is only answered when it is valid UTF-8, percent-escaped (for example "a b" becomes
    // "a%20b"); otherwise "response" is left out and only the counts are sent.
    if (platform::isValidUTF8(body))
        answer.set("response", platform::stringByAddingPercentEscapesUsingEncoding(body));
    answer.set("bytesSent", bytesWritten_);
    answer.set("responseCode", responseCode_);
    succeed(platform::Value(std::move(answer)));
}

void TRLFileTransferDelegate::connection_didFailWithError(platform::URLConnection&, const platform::Error& error) {
    if (ended_)
        return;
    platform::log(platform::format("File Transfer Error: %@", error.localizedDescription()));
    fail(TRLFileTransfer::ConnectionError);
}

void TRLFileTransferDelegate::download_didReceiveResponse(
    platform::URLDownload& download, const std::shared_ptr<const platform::URLResponse>&) {
    responseCode_ = download.statusCode();
}

std::optional<std::string> TRLFileTransferDelegate::download_decideDestination(platform::URLDownload&) {
    // Looked at again now: a link placed since the action must not redirect the write.
    auto inside = containment_.contain(targetPath_);
    // Returning none refuses the destination, and the download then fails through its error
    // callback.
    if (inside.isError() || inside.value().isRoot)
        return std::nullopt;
    const std::string& path = inside.value().path;
    // The parent folders are created first; slash > 0 skips a path whose only slash is the leading
    // one. Example: "/d/x/f.txt" creates "/d/x".
    if (auto slash = path.rfind('/'); slash != std::string::npos && slash > 0)
        (void)platform::FileManager::defaultManager().createDirectoryAtPath(path.substr(0, slash), true);
    return path;
}

void TRLFileTransferDelegate::downloadDidFinish(platform::URLDownload&) {
    if (ended_)
        return;
    platform::log(platform::format("File Transfer Finished with response code %d", responseCode_));
    // The entry names the path as the page gave it, as a file.
    succeed(platform::Value(TRLFile::getDirectoryEntry_isDirectory(entryPath_, false)));
}

void TRLFileTransferDelegate::download_didFailWithError(platform::URLDownload&, const platform::Error& error) {
    if (ended_)
        return;
    // An error from another domain is treated as Unknown and ends in the generic log and code 3.
    switch (error.domain() == platform::URLError::Domain ? error.code() : platform::URLError::Unknown) {
    case platform::URLError::BadServerResponse:
        // A bad server response with a status code answers code 3 after logging that code; without
        // a status code it falls through to the generic log, also with code 3.
        if (responseCode_ != 0) {
            platform::log(platform::format("File Transfer Finished with response code %d", responseCode_));
            fail(TRLFileTransfer::ConnectionError);
            return;
        }
        break;
    case platform::URLError::CannotCreateFile:
    case platform::URLError::CannotWriteToFile:
        platform::log(platform::format("File Transfer Finished with response code %d", responseCode_));
        // A failure to create or write the local file answers code 2.
        fail(TRLFileTransfer::InvalidURL);
        return;
    default:
        break;
    }
    platform::log(platform::format("File Transfer Error: %@", error.localizedDescription()));
    fail(TRLFileTransfer::ConnectionError);
}

void TRLFileTransferDelegate::succeed(platform::Value message) {
    if (ended_)
        return;
    ended_ = true;
    // When the plugin is gone the lock fails, so no answer is sent and end has nothing to tell.
    auto command = command_.lock();
    if (command)
        command->answerSuccess(callbackId_, std::move(message));
    end(command);
}

void TRLFileTransferDelegate::fail(int code) {
    if (ended_)
        return;
    ended_ = true;
    // Copies are taken so the connection or download stays alive through its own cancel even if a
    // callback clears the member.
    if (auto connection = connection_)
        connection->cancel();
    if (auto download = download_)
        download->cancel();
    auto command = command_.lock();
    if (command)
        command->answerError(callbackId_, code, source_, target_);
    end(command);
}

void TRLFileTransferDelegate::end(const std::shared_ptr<TRLFileTransfer>& command) {
    ended_ = true;
    connection_ = nullptr;
    download_ = nullptr;
    // Last: the plugin may let go of this object.
    if (command)
        command->transferDidEnd(*this);
}
