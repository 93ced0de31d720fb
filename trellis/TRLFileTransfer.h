#pragma once
// TRLFileTransfer — moves whole files between the app container and a web
// server for the page: `upload` posts one local file as a multipart/form-data
// body (the file part after one part per form parameter), `download` stores a
// URL's body in a local file. Each transfer runs on the main run loop through
// its own TRLFileTransferDelegate and answers the page once when it ends.
//
// Both directions stream through the URL loading system, so the request
// filter sees every request and redirect and memory stays flat whatever the
// file's size: the upload body is read from the file in pieces as it is sent,
// a download is written piece by piece to a temporary file beside the target
// and renamed over it at the end (a failed or non-2xx download leaves the
// previous file as it was). Only an upload's response body is held, up to
// MaximumResponseSize.
//
// Guards: only http and https are loaded (anything else answers code 2); the
// local path, a plain path or a file URL, must lie inside the container's
// two roots (TRLFile's containment), else code 1; names in the body have `"`,
// CR and LF percent-escaped and header values lose their line breaks; the
// boundary gets a random suffix only when something in the body contains it.
//
// The plugin owns its running transfers; when it goes, they are cancelled
// and answer nothing. Main thread only.

#include "platform/core/ClassRegistry.h"
#include "platform/foundation/Clock.h"
#include "platform/net/URLRequest.h"
#include "trellis/TRLPlugin.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class TRLFileTransferDelegate;

class TRLFileTransfer final : public TRLPlugin {
public:
    enum ErrorCode : int {
        FileNotFound = 1,
        InvalidURL = 2,
        ConnectionError = 3,
    };

    static constexpr std::string_view Boundary = "*****org.trellis.formBoundary";
    // The most bytes of an upload's response the page is answered with; a
    // longer response fails the upload with code 3.
    static constexpr std::uint64_t MaximumResponseSize = 4 * 1024 * 1024;
    // Idle time-out of every transfer's request.
    static constexpr platform::Duration TimeoutInterval = std::chrono::seconds(60);

    // Name "TRLFileTransfer", actions "upload:withDict:" and "download:withDict:".
    static void registerClass(platform::ClassRegistry& registry);

    ~TRLFileTransfer() override;

    static const ActionTable& actionTable();
    const ActionTable& actions() const override { return actionTable(); }

    // Elements: callback id, file path or file URL, server URL, file field
    // name (default "file"), file name (default "no-filename"), MIME type.
    // Options: the form parameters, and "__cookie" for the Cookie header.
    void upload(platform::Array& arguments, platform::Dictionary& options);
    // Elements: callback id, source URL, target path or file URL.
    void download(platform::Array& arguments, platform::Dictionary& options);

    // {"code": code as a decimal text, "source", "target"}.
    static platform::Dictionary createFileTransferError_AndSource_AndTarget(
        int code, const platform::Value& source, const platform::Value& target);

    // The boundary for a body whose texts and file may contain the default one:
    // Boundary itself unless one of them holds it.
    static std::string boundaryFor(const std::vector<std::string>& texts, const std::string& filePath);
    // `"`, CR and LF as %22, %0D and %0A, for a name in a Content-Disposition.
    static std::string escapedFormName(std::string_view name);
    // Without CR, LF and NUL, for a header value.
    static std::string headerValue(std::string_view value);

    // For the delegates: the page's answers, and the end of a transfer.
    void answerSuccess(const std::optional<std::string>& callbackId, platform::Value message);
    void answerError(const std::optional<std::string>& callbackId, int code, const platform::Value& source,
        const platform::Value& target);
    void transferDidEnd(const TRLFileTransferDelegate& transfer);

    std::size_t transfersInFlight() const { return transfers_.size(); }

private:
    void start(std::shared_ptr<TRLFileTransferDelegate> transfer, platform::URLRequest request);

    std::vector<std::shared_ptr<TRLFileTransferDelegate>> transfers_;
};
