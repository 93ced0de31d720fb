/*
 * Turns a URL text into JPEG bytes for a contact photo, and writes a record's photo bytes to a
 * temporary file. load normalises the escapes, then fetch picks download or readContainedFile by
 * scheme. The bytes are decoded to prove they are an image within maximumSide; they pass through
 * unchanged when they already start with a JPEG marker, and are otherwise encoded again at quality
 * 0.9. fileFor keeps written_, a record identifier mapped to a path, so unchanged bytes get the
 * same file back and changed bytes replace the old file. Every failure is an Error in one domain
 * with code 1, and its description names the URL or path.
 */
#include "trellis/TRLContactPhotos.h"

#include "platform/core/ASCIICase.h"
#include "platform/core/Format.h"
#include "platform/foundation/AppContainer.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/PathContainment.h"
#include "platform/foundation/PercentEscapes.h"
#include "platform/foundation/SearchPaths.h"
#include "platform/foundation/URL.h"
#include "platform/graphics/Image.h"
#include "platform/net/HTTPURLResponse.h"
#include "platform/net/URLConnection.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

using platform::Bytes;
using platform::Error;
using platform::ErrorOr;

constexpr std::string_view ErrorDomain = "TRLContactPhotoErrorDomain";

// All photo errors share this domain and code 1, so callers can tell them apart only by the
// description.
Error photoError(std::string description) {
    return Error::withDescription(std::string(ErrorDomain), 1, std::move(description));
}

ErrorOr<Bytes> download(const platform::URL& url) {
    platform::URLRequest request(url);
    // The cap is set on the request, so an oversized body fails the load instead of being read
    // whole.
    request.setMaximumResponseBodyLength(TRLContactPhotos::maximumBytes);
    auto loaded = platform::URLConnection::sendSynchronousRequest(request);
    if (loaded.isError())
        return photoError(
            platform::format("cannot load %@: %@", url.absoluteString(), loaded.error().localizedDescription()));
    // A response that is not HTTP leaves http null and is refused with status 0 in the message.
    // Any status outside 200–299 is refused too, such as 304 or 404.
    auto http = std::dynamic_pointer_cast<const platform::HTTPURLResponse>(loaded.value().response);
    if (!http || http->statusCode() < 200 || http->statusCode() > 299)
        return photoError(
            platform::format("cannot load %@: HTTP status %d", url.absoluteString(), http ? http->statusCode() : 0));
    return loaded.releaseValue().data;
}

ErrorOr<Bytes> readContainedFile(const platform::URL& url) {
    // Without a current container, no file URL can be accepted.
    auto container = platform::AppContainer::current();
    if (!container)
        return photoError(platform::format("%@ is outside the app's container", url.absoluteString()));
    platform::PathContainment containment({container->homeDirectory()});
    // contain fails for a path that leads out of the home directory. The contained path, not
    // url.path(), is the one opened below.
    auto contained = containment.contain(url.path());
    if (contained.isError())
        return photoError(platform::format("%@ is outside the app's container", url.absoluteString()));
    const std::string& path = contained.value().path;
    // O_NOFOLLOW refuses a symbolic link as the last component, and O_CLOEXEC keeps the descriptor
    // from being inherited across exec.
    int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (descriptor < 0)
        return photoError(platform::format("cannot read %@: %s", path, std::strerror(errno)));
    struct stat status {};
    // Type and size are taken from the opened descriptor, so they describe the file actually read;
    // a directory or device is refused.
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(descriptor);
        return photoError(platform::format("%@ is not a file", path));
    }
    if (static_cast<std::uint64_t>(status.st_size) > TRLContactPhotos::maximumBytes) {
        ::close(descriptor);
        return photoError(platform::format(
            "%@ is larger than %lu bytes", path, static_cast<unsigned long>(TRLContactPhotos::maximumBytes)));
    }
    // The buffer is sized from fstat. A file that shrinks meanwhile stops early and resize(done)
    // trims the buffer; a file that grows is read only up to the stat size.
    Bytes bytes(static_cast<std::size_t>(status.st_size));
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t count = ::read(descriptor, bytes.data() + done, bytes.size() - done);
        // An interrupted read is retried; end of file (0) or any other error stops with the bytes
        // read so far.
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            break;
        done += static_cast<std::size_t>(count);
    }
    ::close(descriptor);
    bytes.resize(done);
    return bytes;
}

// The bytes url names, from the only places a photo may come from.
ErrorOr<Bytes> fetch(const platform::URL& url) {
    // The scheme is compared case-insensitively, so "HTTPS" is taken like "https".
    std::string scheme = platform::asciiLowercased(url.scheme());
    if (scheme == "http" || scheme == "https")
        return download(url);
    if (scheme == "file")
        return readContainedFile(url);
    return photoError(
        platform::format("%@ is neither http(s) nor a file in the app's container", url.absoluteString()));
}

// This is the JPEG start-of-image marker followed by the first byte of the next marker.
bool isJPEG(const Bytes& bytes) {
    return bytes.size() >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF;
}

// A file that cannot be read counts as not holding data.
bool holds(const std::string& path, const Bytes& data) {
    auto contents = platform::FileManager::defaultManager().contentsAtPath(path);
    return contents.hasValue() && contents.value() == data;
}

} // namespace

ErrorOr<Bytes> TRLContactPhotos::load(std::string_view urlText) {
    // Escapes are normalised: a text given escaped or not names the same resource.
    auto unescaped = platform::stringByReplacingPercentEscapesUsingEncoding(urlText);
    // "a%20b" unescapes to "a b" and escapes back to "a%20b", the same text "a b" escapes to. If
    // unescaping fails, the text is escaped as given.
    std::string escaped = platform::stringByAddingPercentEscapesUsingEncoding(unescaped.value_or(std::string(urlText)));
    auto url = platform::URL::URLWithString(escaped);
    if (!url)
        return photoError(platform::format("%@ is not a URL", std::string(urlText)));
    ErrorOr<Bytes> bytes = fetch(*url);
    if (bytes.isError())
        return bytes;
    // Even a JPEG is decoded, which proves it is an image and gives its pixel size.
    auto image = platform::Image::imageWithData(bytes.value());
    if (image.isError())
        return photoError(
            platform::format("%@ is not an image: %@", url->absoluteString(), image.error().localizedDescription()));
    // For example, 4096×4096 is accepted while 4097×10 is refused.
    if (image.value()->pixelWidth() > maximumSide || image.value()->pixelHeight() > maximumSide)
        return photoError(platform::format("%@ is larger than %d pixels a side", url->absoluteString(), maximumSide));
    if (isJPEG(bytes.value()))
        return bytes;
    return image.value()->JPEGRepresentation(0.9);
}

ErrorOr<std::string> TRLContactPhotos::fileFor(std::int64_t recordID, const Bytes& data) {
    // A changed photo for the same record unlinks its old file first, so each record holds at most
    // one file.
    if (auto written = written_.find(recordID); written != written_.end()) {
        if (holds(written->second, data))
            return written->second;
        ::unlink(written->second.c_str());
        written_.erase(written);
    }
    // Trailing slashes are stripped, so "/tmp/" yields "/tmp/photo_001.jpg" rather than a doubled
    // slash.
    std::string folder = platform::temporaryDirectory();
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    // Numbering starts at 1 and %03d pads it: photo_001 to photo_999, then photo_1000 onward.
    for (int number = 1;; ++number) {
        std::string path = platform::format("%@/photo_%03d.jpg", folder, number);
        // O_EXCL takes the first name nobody holds, even one made meanwhile.
        int descriptor = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (descriptor < 0) {
            if (errno == EEXIST)
                continue;
            return photoError(platform::format("cannot write %@: %s", path, std::strerror(errno)));
        }
        std::size_t done = 0;
        while (done < data.size()) {
            ssize_t count = ::write(descriptor, data.data() + done, data.size() - done);
            if (count < 0 && errno == EINTR)
                continue;
            if (count <= 0)
                break;
            done += static_cast<std::size_t>(count);
        }
        ::close(descriptor);
        // A short write removes the partial file, so it is never answered or remembered.
        if (done != data.size()) {
            ::unlink(path.c_str());
            return photoError(platform::format("cannot write %@", path));
        }
        // The path is remembered only after the whole photo is written.
        written_[recordID] = path;
        return path;
    }
}
