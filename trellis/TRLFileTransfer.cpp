/*
 * Checks the page's upload and download requests, builds each URL request and hands it to a
 * TRLFileTransferDelegate, which is kept in transfers_ until it reports its end through
 * transferDidEnd. upload resolves the local file with containedLocalFile, turns options into form
 * parts, picks a boundary that nothing in the body contains, and streams a multipart body whose
 * file part is read from disk. download only checks the URL and the target and leaves the write to
 * the delegate. It passes the containment along so the path can be tested again when the file is
 * created. A failure before start answers the page at once; later answers come from the delegate.
 */
#include "trellis/TRLFileTransfer.h"

#include "platform/core/ASCIICase.h"
#include "platform/core/Format.h"
#include "platform/core/Log.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/URL.h"
#include "platform/foundation/UUID.h"
#include "platform/net/HTTPBodyStream.h"
#include "platform/net/URLDownload.h"
#include "platform/web/WebView.h"
#include "trellis/TRLArguments.h"
#include "trellis/TRLFile.h"
#include "trellis/TRLFileTransferDelegate.h"
#include "trellis/TRLPluginResult.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr const char* InvalidServerURL = "File Transfer Error: Invalid server URL";
constexpr const char* InvalidFilePath = "File Transfer Error: Invalid file path or URL";
constexpr const char* CouldNotRead = "File Transfer Error: Could not read file data";

// A missing index yields the null Value instead of failing, so optional elements such as the field
// name fall back to their defaults.
platform::Value elementAt(const platform::Array& arguments, std::size_t index) {
    return TRLArguments::objectAtIndex_withDefault(arguments, index, platform::Value());
}

std::optional<std::string> textAt(const platform::Array& arguments, std::size_t index) {
    if (index >= arguments.size() || !arguments[index].isText())
        return std::nullopt;
    return *arguments[index].text();
}

// The text of a text or the source of the immediate error objects: a text
// element as it is, anything else as null.
platform::Value textOrNull(const platform::Array& arguments, std::size_t index) {
    auto text = textAt(arguments, index);
    return text ? platform::Value(*text) : platform::Value();
}

// A remote URL the transfers load: parsed, and http or https.
std::optional<platform::URL> serverURL(const std::optional<std::string>& text) {
    if (!text)
        return std::nullopt;
    auto url = platform::URL::URLWithString(*text);
    if (!url)
        return std::nullopt;
    const std::string scheme = url->scheme();
    if (!platform::equalIgnoringASCIICase(scheme, "http") && !platform::equalIgnoringASCIICase(scheme, "https"))
        return std::nullopt;
    return url;
}

// The file system path of a local path ("/...") or file URL.
std::optional<std::string> localPath(const std::optional<std::string>& text) {
    if (!text || text->empty())
        return std::nullopt;
    if (text->front() == '/')
        return *text;
    auto url = platform::URL::URLWithString(*text);
    if (!url || !url->isFileURL() || url->path().empty())
        return std::nullopt;
    return url->path();
}

// A local path inside the container's two roots.
struct LocalFile {
    // As the page named it (a file URL's path).
    std::string path;
    // Resolved: what to act on.
    platform::PathContainment::Contained inside;
    // A copy of the roots' test, so the delegate can test the path again later without this
    // plugin.
    platform::PathContainment containment;
};

std::optional<LocalFile> containedLocalFile(
    const std::optional<std::string>& text, const std::shared_ptr<platform::WebView>& webView) {
    auto path = localPath(text);
    if (!path)
        return std::nullopt;
    // A TRLFile set up with the same web view computes the same two roots, so this test matches
    // the one the file plugin applies to the page's paths.
    auto fileSystem = std::make_shared<TRLFile>();
    fileSystem->initWithWebView(webView);
    auto inside = fileSystem->contained(*path);
    if (inside.isError())
        return std::nullopt;
    return LocalFile {std::move(*path), inside.releaseValue(), fileSystem->containment()};
}

// A form value as the body sends it: texts as they are, numbers as their
// decimal text (booleans 1 and 0); anything else is not sent.
std::optional<std::string> formValue(const platform::Value& value) {
    if (auto text = value.text())
        return *text;
    if (auto boolean = value.boolean())
        return std::string(*boolean ? "1" : "0");
    if (auto integer = value.integer())
        return std::to_string(*integer);
    if (value.isDouble()) {
        char buffer[64];
        auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value.doubleValue());
        return error == std::errc() ? std::optional<std::string>(std::string(buffer, end)) : std::nullopt;
    }
    return std::nullopt;
}

// An unreadable or missing file counts as not containing the needle, so boundaryFor then relies on
// the texts alone.
bool fileContains(const std::string& path, std::string_view needle) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    std::string window;
    char buffer[64 * 1024];
    bool found = false;
    while (!found) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        // A read interrupted by a signal is retried; an error other than EINTR or end of file
        // stops the scan.
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        window.append(buffer, static_cast<std::size_t>(got));
        // The match is tested before trimming, so a needle lying across the join of two reads is
        // still found.
        found = window.find(needle) != std::string::npos;
        // Keeps what a match across the next read could start with.
        if (window.size() >= needle.size())
            window.erase(0, window.size() - (needle.size() - 1));
    }
    ::close(fd);
    return found;
}

struct FormPart {
    std::string name;
    std::string value;
};

// The form parameters the body sends, in the page's order, names escaped.
std::vector<FormPart> formParameters(const platform::Dictionary& options) {
    std::vector<FormPart> parameters;
    for (const auto& [key, value] : options) {
        if (auto text = formValue(value))
            parameters.push_back({TRLFileTransfer::escapedFormName(key), *text});
    }
    return parameters;
}

// Each form part is the boundary line, a Content-Disposition with the name, a blank line, the
// value and CRLF. The file part comes last, with an optional Content-Type and a Content-Length
// taken from the file piece. The closing "--boundary--" is preceded by CRLF because the file bytes
// end without one.
std::shared_ptr<platform::HTTPBodyStream> multipartBody(const std::vector<FormPart>& parameters,
    const std::string& fieldName, const std::string& fileName, const std::optional<std::string>& mimeType,
    const std::string& boundary, platform::HTTPBodyStream::FilePiece file) {
    auto body = std::make_shared<platform::HTTPBodyStream>();
    for (const auto& [name, value] : parameters) {
        body->appendBytes(platform::format("--%@\r\n", boundary))
            .appendBytes(platform::format("Content-Disposition: form-data; name=\"%@\"\r\n\r\n", name))
            .appendBytes(value)
            .appendBytes(std::string_view("\r\n"));
    }
    body->appendBytes(platform::format("--%@\r\n", boundary))
        .appendBytes(platform::format("Content-Disposition: form-data; name=\"%@\"; filename=\"%@\"\r\n",
            TRLFileTransfer::escapedFormName(fieldName), TRLFileTransfer::escapedFormName(fileName)));
    if (mimeType)
        body->appendBytes(platform::format("Content-Type: %@\r\n", *mimeType));
    body->appendBytes(platform::format("Content-Length: %@\r\n\r\n", std::to_string(file.length)))
        .appendFile(std::move(file))
        .appendBytes(platform::format("\r\n--%@--\r\n", boundary));
    return body;
}

} // namespace

void TRLFileTransfer::registerClass(platform::ClassRegistry& registry) {
    registry.registerClass<TRLFileTransfer>("TRLFileTransfer");
}

const TRLPlugin::ActionTable& TRLFileTransfer::actionTable() {
    // Built once. The base table is copied first so the plugin keeps TRLPlugin's own actions, and
    // the two transfer actions are added to it.
    static const ActionTable table = [] {
        ActionTable actions = TRLPlugin::actionTable();
        actions.add("upload:withDict:", &TRLFileTransfer::upload).add("download:withDict:", &TRLFileTransfer::download);
        return actions;
    }();
    return table;
}

TRLFileTransfer::~TRLFileTransfer() {
    // The list is emptied before any cancel, so a transferDidEnd reached during cancellation finds
    // nothing to erase. cancel marks each delegate ended, so it answers nothing afterwards.
    for (auto& transfer : std::exchange(transfers_, {}))
        transfer->cancel();
}

platform::Dictionary TRLFileTransfer::createFileTransferError_AndSource_AndTarget(
    int code, const platform::Value& source, const platform::Value& target) {
    // The code goes to the page as a decimal text, for example 3 as "3", and source and target are
    // sent as the caller passed them.
    return platform::Dictionary {{"code", platform::format("%d", code)}, {"source", source}, {"target", target}};
}

// Example: a"b becomes a%22b, and a name holding CR LF becomes %0D%0A, so a name cannot close the
// quoted field or begin a new header line.
std::string TRLFileTransfer::escapedFormName(std::string_view name) {
    std::string escaped;
    escaped.reserve(name.size());
    for (char c : name) {
        if (c == '"')
            escaped += "%22";
        else if (c == '\r')
            escaped += "%0D";
        else if (c == '\n')
            escaped += "%0A";
        else
            escaped += c;
    }
    return escaped;
}

// The characters are removed, not replaced: "a\r\nb" becomes "ab".
std::string TRLFileTransfer::headerValue(std::string_view value) {
    std::string kept(value);
    std::erase_if(kept, [](char c) { return c == '\r' || c == '\n' || c == '\0'; });
    return kept;
}

std::string TRLFileTransfer::boundaryFor(const std::vector<std::string>& texts, const std::string& filePath) {
    std::string boundary(Boundary);
    auto isUsed = [&](const std::string& candidate) {
        return std::ranges::any_of(texts, [&](const std::string& text) {
            return text.find(candidate) != std::string::npos;
        }) || fileContains(filePath, candidate);
    };
    // There are at most 8 tries, each with a fresh UUID suffix and a new scan of the file; if all
    // of them are found, the last candidate is used anyway. Example: when the file holds Boundary,
    // the first try yields Boundary followed by "-" and a UUID.
    for (int attempt = 0; attempt < 8 && isUsed(boundary); ++attempt)
        boundary = std::string(Boundary) + "-" + platform::UUID::generateString();
    return boundary;
}

void TRLFileTransfer::answerSuccess(const std::optional<std::string>& callbackId, platform::Value message) {
    // Without a callback identifier the page asked for no answer, so nothing is written.
    if (!callbackId)
        return;
    writeJavascript(TRLPluginResult::initWithStatus_message(TRLResultStatus::Ok, std::move(message))
                        ->toSuccessCallbackString(*callbackId));
}

void TRLFileTransfer::answerError(const std::optional<std::string>& callbackId, int code, const platform::Value& source,
    const platform::Value& target) {
    if (!callbackId)
        return;
    // The error dictionary goes out with an Ok status, but through the error callback string,
    // which is what routes it to the page's failure handler.
    writeJavascript(TRLPluginResult::resultWithStatus_messageAsDictionary(
        TRLResultStatus::Ok, createFileTransferError_AndSource_AndTarget(code, source, target))
                        ->toErrorCallbackString(*callbackId));
}

void TRLFileTransfer::transferDidEnd(const TRLFileTransferDelegate& transfer) {
    // Delegates are matched by address. Erasing may drop the last owner of the delegate, which is
    // why the delegate calls this as its last step. The pending-operation flag stays set while any
    // transfer remains.
    std::erase_if(transfers_, [&](const auto& running) { return running.get() == &transfer; });
    setHasPendingOperation(!transfers_.empty());
}

// The delegate is stored in transfers_ before loading starts, so it stays alive for the callbacks
// that loading triggers. The time-out applies to both directions.
void TRLFileTransfer::start(std::shared_ptr<TRLFileTransferDelegate> transfer, platform::URLRequest request) {
    request.setTimeoutInterval(TimeoutInterval);
    if (transfer->direction() == TRLFileTransferDelegate::Download) {
        auto download = platform::URLDownload::create(std::move(request), transfer);
        transfer->setDownload(download);
        transfers_.push_back(std::move(transfer));
        setHasPendingOperation(true);
        download->start();
        return;
    }
    auto connection = platform::URLConnection::create(std::move(request), transfer);
    transfer->setConnection(connection);
    transfers_.push_back(std::move(transfer));
    setHasPendingOperation(true);
    connection->start();
}

void TRLFileTransfer::upload(platform::Array& arguments, platform::Dictionary& options) {
    const auto callbackId = textAt(arguments, 0);
    // For an upload the source is the local file (element 1) and the target the server (element
    // 2); both go back unchanged in every error answer.
    const platform::Value source = textOrNull(arguments, 1);
    const platform::Value target = textOrNull(arguments, 2);
    // A null line answers without logging anything.
    auto fail = [&](int code, const char* line) {
        if (line)
            platform::log(line);
        answerError(callbackId, code, source, target);
    };

    // The server is checked before the file, so a request with both wrong answers code 2.
    const auto server = serverURL(textAt(arguments, 2));
    if (!server)
        return fail(InvalidURL, InvalidServerURL);
    const auto local = containedLocalFile(textAt(arguments, 1), webView());
    if (!local)
        return fail(FileNotFound, InvalidFilePath);
    const std::string& filePath = local->inside.path;
    bool isDirectory = false;
    // The test runs on the resolved path. A directory is refused with code 1 like a missing file.
    if (!platform::FileManager::defaultManager().fileExistsAtPath(filePath, &isDirectory) || isDirectory)
        return fail(FileNotFound, nullptr);
    auto file = platform::HTTPBodyStream::filePiece(filePath);
    if (file.isError())
        return fail(FileNotFound, CouldNotRead);

    // A non-text name goes through formValue, so a number field name becomes its decimal text; an
    // array or a missing element gives the default.
    const std::string fieldName = formValue(elementAt(arguments, 3)).value_or("file");
    const std::string fileName = formValue(elementAt(arguments, 4)).value_or("no-filename");
    const platform::Value mimeValue = elementAt(arguments, 5);
    const std::optional<std::string> mimeType
        = mimeValue.isText() ? std::optional<std::string>(headerValue(*mimeValue.text())) : std::nullopt;

    platform::URLRequest request(*server);
    request.setHTTPMethod("POST");
    // The cookie is taken out of options so it is not sent as a form parameter. The automatic
    // cookie handling is turned off only when a text cookie was given, so the request carries just
    // this Cookie header.
    if (const platform::Value* cookie = options.find("__cookie")) {
        if (auto text = cookie->text()) {
            request.setValue_forHTTPHeaderField(headerValue(*text), "Cookie");
            request.setHTTPShouldHandleCookies(false);
        }
        options.remove("__cookie");
    }
    const std::vector<FormPart> parameters = formParameters(options);
    // These texts are checked in the form the body writes them: names escaped, and an empty text
    // standing for a missing MIME type.
    std::vector<std::string> texts {escapedFormName(fieldName), escapedFormName(fileName), mimeType.value_or("")};
    for (const auto& [name, value] : parameters) {
        texts.push_back(name);
        texts.push_back(value);
    }
    const std::string boundary = boundaryFor(texts, filePath);
    request.setValue_forHTTPHeaderField(platform::format("multipart/form-data; boundary=%@", boundary), "Content-Type");
    request.setValue_forHTTPHeaderField("XMLHttpRequest", "X-Requested-With");
    // The web view's own User-agent is copied when its current request has one; otherwise the
    // loading system's default stays.
    if (auto view = webView()) {
        if (auto current = view->request()) {
            if (auto userAgent = current->valueForHTTPHeaderField("User-agent"))
                request.setValue_forHTTPHeaderField(headerValue(*userAgent), "User-Agent");
        }
    }
    request.setHTTPBodyStream(multipartBody(parameters, fieldName, fileName, mimeType, boundary, file.releaseValue()));
    request.setMaximumResponseBodyLength(MaximumResponseSize);

    // The delegate gets the plugin through a weak pointer (its constructor takes one), so a
    // running transfer does not keep the plugin alive.
    auto self = std::static_pointer_cast<TRLFileTransfer>(shared_from_this());
    start(std::make_shared<TRLFileTransferDelegate>(self, TRLFileTransferDelegate::Upload, callbackId, source, target),
        std::move(request));
}

void TRLFileTransfer::download(platform::Array& arguments, platform::Dictionary&) {
    const auto callbackId = textAt(arguments, 0);
    // For a download the roles are swapped: the source is the server URL (element 1) and the
    // target the local path (element 2).
    const platform::Value source = textOrNull(arguments, 1);
    const platform::Value target = textOrNull(arguments, 2);
    auto fail = [&](int code, const char* line) {
        platform::log(line);
        answerError(callbackId, code, source, target);
    };

    const auto server = serverURL(textAt(arguments, 1));
    if (!server)
        return fail(InvalidURL, InvalidServerURL);
    const auto local = containedLocalFile(textAt(arguments, 2), webView());
    // A root is refused because the download writes a file at the path, and a root is one of the
    // two folders.
    if (!local || local->inside.isRoot)
        return fail(FileNotFound, InvalidFilePath);

    auto self = std::static_pointer_cast<TRLFileTransfer>(shared_from_this());
    auto transfer = std::make_shared<TRLFileTransferDelegate>(
        self, TRLFileTransferDelegate::Download, callbackId, source, target);
    // Both paths are kept: the resolved one for the write, and the path as the page named it for
    // the entry in the success answer.
    transfer->setDownloadTarget(local->inside.path, local->path, local->containment);
    start(std::move(transfer), platform::URLRequest(*server));
}
