/*
 * Serves the page's file-system actions, all confined to the app's Documents and temporary
 * directories. Most actions first call begin to take the callback identifier and check the
 * argument count. Each page path then goes through containment_, which gives the on-disk path used
 * for file operations, while answers echo paths in the page's normalized form. Failures are
 * usually sent through the error callback as an Ok-status result whose message is an integer code.
 * initWithWebView must run before any action, because it fills the root paths and the containment
 * roots that every check uses.
 */
#include "trellis/TRLFile.h"

#include "platform/core/Base64.h"
#include "platform/core/Format.h"
#include "platform/core/Log.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/MIMETypes.h"
#include "platform/foundation/PercentEscapes.h"
#include "platform/foundation/SearchPaths.h"
#include "platform/foundation/URL.h"
#include "platform/foundation/UserDefaults.h"
#include "trellis/TRLPluginResult.h"
#include "trellis/TRLQueue.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using platform::Error;
using platform::FileManager;
using platform::PathContainment;

namespace {

// Passed to argument verification as the caller file name, next to each action's function name.
constexpr const char* FileName = "TrellisLib/Classes/TRLFile";
// Where the exclusion is kept for file systems without extended attributes.
constexpr const char* ExcludedPathsKey = "TRLFileBackupExcludedPaths";

FileManager& files() { return FileManager::defaultManager(); }

// Answers nullopt for an index past the end or for a value that isn't text, so each caller picks
// its own fallback, often "".
std::optional<std::string> textAt(const platform::Array& arguments, std::size_t index) {
    if (index >= arguments.size() || !arguments[index].text())
        return std::nullopt;
    return *arguments[index].text();
}

// Only a numeric value counts: a missing key, or a string such as "true", reads as false.
bool flag(const platform::Dictionary& options, std::string_view key) {
    const platform::Value* value = options.find(key);
    return value && value->isNumber() && value->boolValue();
}

// Normalizes first and then takes the text after the last slash; "/a/b" gives "b", and a string
// with no slash comes back whole.
std::string lastComponent(const std::string& path) {
    const std::string normal = PathContainment::lexicallyNormalized(path);
    const std::size_t slash = normal.rfind('/');
    return slash == std::string::npos ? normal : normal.substr(slash + 1);
}

// Avoids doubling the separator: ("/", "x") gives "/x" and ("/a", "x") gives "/a/x". The name is
// not checked for slashes.
std::string appended(const std::string& parent, const std::string& name) {
    if (!parent.empty() && parent.back() == '/')
        return parent + name;
    return parent + "/" + name;
}

// Whether path lies at or below ancestor, comparing whole components.
bool isAtOrBelow(const std::string& path, const std::string& ancestor) {
    // "/" is an ancestor of everything. Otherwise the character right after the prefix must be
    // '/', so "/ab" is not below "/a" but "/a/b" is.
    if (ancestor == "/")
        return true;
    return path == ancestor
        || (path.size() > ancestor.size() && path.compare(0, ancestor.size(), ancestor) == 0
            && path[ancestor.size()] == '/');
}

// Answers the errno carried by the underlying error, or 0 when there is none or it is in another
// domain; setMetadata uses this to tell ENODATA and EOPNOTSUPP apart.
int posixCode(const Error& error) {
    const auto& underlying = error.underlyingError();
    return underlying && underlying->domain() == Error::POSIXErrorDomain ? static_cast<int>(underlying->code()) : 0;
}

// Any removal failure other than a missing item or a denied write is reported as Abort.
int removalCode(const Error& error) {
    switch (error.code()) {
    case Error::FileNoSuchFile:
        return TRLFile::NotFound;
    case Error::FileWriteNoPermission:
        return TRLFile::NoModificationAllowed;
    default:
        return TRLFile::Abort;
    }
}

// Read failures become NotReadable, a denied write NoModificationAllowed, a full disk
// QuotaExceeded, and everything else InvalidModification.
int copyMoveCode(const Error& error) {
    switch (error.code()) {
    case Error::FileReadUnknown:
    case Error::FileReadTooLarge:
        return TRLFile::NotReadable;
    case Error::FileWriteNoPermission:
        return TRLFile::NoModificationAllowed;
    case Error::FileWriteOutOfSpace:
        return TRLFile::QuotaExceeded;
    default:
        return TRLFile::InvalidModification;
    }
}

// Maps errno values from open, ftruncate and replaceTail. ENOENT and ENOTDIR both mean that some
// part of the path is missing, and EISDIR means the target is a directory.
int writeCode(int errnoValue) {
    switch (errnoValue) {
    case ENOENT:
    case ENOTDIR:
        return TRLFile::NotFound;
    case EACCES:
    case EPERM:
    case EROFS:
        return TRLFile::NoModificationAllowed;
    case ENOSPC:
    case EDQUOT:
        return TRLFile::QuotaExceeded;
    case EISDIR:
        return TRLFile::TypeMismatch;
    default:
        return TRLFile::InvalidModification;
    }
}

// Missing paths and non-directories answer false. A directory whose listing fails counts as
// non-empty, so remove and move refuse it rather than act on unknown contents.
bool isNonEmptyDirectory(const std::string& path) {
    bool isDirectory = false;
    if (!files().fileExistsAtPath(path, &isDirectory) || !isDirectory)
        return false;
    auto names = files().contentsOfDirectoryAtPath(path);
    return names.isError() || !names.value().empty();
}

// write may accept fewer bytes than asked, so this loops over the rest. EINTR retries, and a
// return of 0 counts as failure so the loop cannot spin forever.
bool writeAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

// Replaces path with its first `position` bytes (zero-filled past its end)
// followed by text: built in a temporary file beside it, then renamed over it,
// so a failure at any point leaves the old file as it was. Answers 0 or errno.
int replaceTail(const std::string& path, std::uint64_t position, std::string_view text) {
    // The temporary name is ".<name>.XXXXXX" in the same directory, so the final rename stays on
    // one file system. With no slash, rfind's npos plus 1 wraps to 0 and the whole path becomes
    // the name.
    const std::size_t slash = path.rfind('/');
    std::string temporary = path.substr(0, slash + 1) + "." + path.substr(slash + 1) + ".XXXXXX";
    const int out = ::mkstemp(temporary.data());
    if (out < 0)
        return errno;
    // Each early exit goes through here, which closes and deletes the temporary file, so no stray
    // file is left behind.
    auto fail = [&](int error) {
        ::close(out);
        ::unlink(temporary.c_str());
        return error;
    };
    // Used only when path doesn't exist yet; an existing file's permission bits replace it below.
    mode_t mode = 0644;
    const int in = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    // A missing file is not an error: the result is then position zero bytes followed by text.
    if (in < 0 && errno != ENOENT)
        return fail(errno);
    if (in >= 0) {
        struct stat status {};
        // Only regular files are rewritten. If fstat fails, status stays zeroed so S_ISDIR is
        // false and fstat's errno is reported; a directory reports EISDIR, which becomes
        // TypeMismatch.
        if (::fstat(in, &status) != 0 || !S_ISREG(status.st_mode)) {
            const int error = S_ISDIR(status.st_mode) ? EISDIR : errno;
            ::close(in);
            return fail(error);
        }
        mode = status.st_mode & 07777;
        // Copies at most position bytes of the old file. For a 4-byte file, position 2 copies 2
        // bytes; position 10 copies all 4, and ftruncate below pads the result to 10 with zeros.
        std::uint64_t remaining = std::min<std::uint64_t>(position, static_cast<std::uint64_t>(status.st_size));
        char buffer[64 * 1024];
        while (remaining > 0) {
            const ssize_t got = ::read(in, buffer, std::min<std::uint64_t>(remaining, sizeof buffer));
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0 || !writeAll(out, buffer, static_cast<std::size_t>(got))) {
                // read answering 0 before remaining reaches 0 means the file got shorter during
                // the copy, and this is reported as EIO.
                const int error = got == 0 ? EIO : errno;
                ::close(in);
                return fail(error);
            }
            remaining -= static_cast<std::uint64_t>(got);
        }
        ::close(in);
    }
    // ftruncate sets the length to exactly position, which cuts a longer copy or zero-fills a
    // shorter one. lseek then places text right after it: position 10 and "abc" give 13 bytes.
    // fchmod gives the temporary file the original's permission bits, and fsync runs before the
    // rename that publishes the file.
    if (::ftruncate(out, static_cast<off_t>(position)) != 0 || ::lseek(out, 0, SEEK_END) < 0
        || !writeAll(out, text.data(), text.size()) || ::fchmod(out, mode) != 0 || ::fsync(out) != 0)
        return fail(errno);
    // close can report a delayed write error. out is already closed here, so only the unlink is
    // left to do instead of calling fail, which would close it a second time.
    if (::close(out) != 0) {
        const int error = errno;
        ::unlink(temporary.c_str());
        return error;
    }
    // rename swaps the new file in at once; if it fails, path is untouched and the temporary file
    // is removed.
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
        const int error = errno;
        ::unlink(temporary.c_str());
        return error;
    }
    return 0;
}

} // namespace

void TRLFile::registerClass(platform::ClassRegistry& registry) { registry.registerClass<TRLFile>("TRLFile"); }

// Built once, on first use, from the base plugin's actions plus these; each entry pairs the page's
// action name with its member function.
const TRLPlugin::ActionTable& TRLFile::actionTable() {
    static const ActionTable table = [] {
        ActionTable actions = TRLPlugin::actionTable();
        actions.add("requestFileSystem:withDict:", &TRLFile::requestFileSystem)
            .add("resolveLocalFileSystemURI:withDict:", &TRLFile::resolveLocalFileSystemURI)
            .add("getFile:withDict:", &TRLFile::getFile)
            .add("getDirectory:withDict:", &TRLFile::getDirectory)
            .add("getParent:withDict:", &TRLFile::getParent)
            .add("getMetadata:withDict:", &TRLFile::getMetadata)
            .add("setMetadata:withDict:", &TRLFile::setMetadata)
            .add("remove:withDict:", &TRLFile::remove)
            .add("removeRecursively:withDict:", &TRLFile::removeRecursively)
            .add("copyTo:withDict:", &TRLFile::copyTo)
            .add("moveTo:withDict:", &TRLFile::moveTo)
            .add("getFileMetadata:withDict:", &TRLFile::getFileMetadata)
            .add("readEntries:withDict:", &TRLFile::readEntries)
            .add("readAsText:withDict:", &TRLFile::readAsText)
            .add("readFile:withDict:", &TRLFile::readFile)
            .add("readAsDataURL:withDict:", &TRLFile::readAsDataURL)
            .add("truncate:withDict:", &TRLFile::truncate)
            .add("truncateFile:withDict:", &TRLFile::truncateFile)
            .add("write:withDict:", &TRLFile::write)
            .add("testFileExists:withDict:", &TRLFile::testFileExists)
            .add("testDirectoryExists:withDict:", &TRLFile::testDirectoryExists)
            .add("getFreeDiskSpace:withDict:", &TRLFile::getFreeDiskSpace);
        return actions;
    }();
    return table;
}

// Normalizes the Documents, Library and temporary directories. Only Documents (when one was found)
// and the temporary directory become containment roots, so paths under Library are refused.
// persistentPath_ and temporaryPath_ are "/" plus each directory's last component.
void TRLFile::initWithWebView(std::shared_ptr<platform::WebView> webView) {
    TRLPlugin::initWithWebView(std::move(webView));
    auto documents = platform::searchPathForDirectoriesInDomains(
        platform::SearchPathDirectory::Documents, platform::UserDomainMask, true);
    auto library = platform::searchPathForDirectoriesInDomains(
        platform::SearchPathDirectory::Library, platform::UserDomainMask, true);
    appDocsPath_ = documents.empty() ? std::string() : PathContainment::lexicallyNormalized(documents.front());
    appLibraryPath_ = library.empty() ? std::string() : PathContainment::lexicallyNormalized(library.front());
    appTempPath_ = PathContainment::lexicallyNormalized(platform::temporaryDirectory());
    persistentPath_ = "/" + lastComponent(appDocsPath_);
    temporaryPath_ = "/" + lastComponent(appTempPath_);
    std::vector<std::string> roots;
    if (!appDocsPath_.empty())
        roots.push_back(appDocsPath_);
    roots.push_back(appTempPath_);
    containment_ = PathContainment(std::move(roots));
}

// An error result means path lies outside every root. The value's path is the on-disk path used
// for file operations; callers treat isRoot as meaning the item is a root itself.
platform::ErrorOr<PathContainment::Contained> TRLFile::contained(std::string_view path) const {
    return containment_.contain(path);
}

// isFile is simply the inverse of isDirectory, so anything that isn't a directory is reported as a
// file.
platform::Dictionary TRLFile::getDirectoryEntry_isDirectory(const std::string& fullPath, bool isDirectory) {
    return platform::Dictionary {{"isFile", !isDirectory}, {"isDirectory", isDirectory}, {"fullPath", fullPath},
        {"name", lastComponent(fullPath)}};
}

std::optional<std::string> TRLFile::getMimeTypeFromPath(std::string_view path) {
    return platform::MIMETypes::typeForPath(path);
}

// Answers nullopt when the file system can't be queried; requestFileSystem then skips its quota
// check.
std::optional<std::uint64_t> TRLFile::checkFreeDiskSpace(const std::string& path) {
    auto attributes = files().attributesOfFileSystemForPath(path);
    if (attributes.isError())
        return std::nullopt;
    return attributes.value().freeSize;
}

// The success flag alone picks the callback; the result's own status does not.
void TRLFile::answer(const std::string& callbackId, const TRLPluginResult& result, bool success) {
    writeJavascript(success ? result.toSuccessCallbackString(callbackId) : result.toErrorCallbackString(callbackId));
}

// Sends the Security code itself for a path outside the roots, so callers only return on nullopt.
std::optional<PathContainment::Contained> TRLFile::containedOrRefuse(
    const std::string& callbackId, std::string_view path) {
    auto inside = contained(path);
    if (inside.isError()) {
        answerError(callbackId, Security);
        return std::nullopt;
    }
    return std::move(inside.value());
}

// The code travels as the integer message of an Ok-status result sent through the error callback.
void TRLFile::answerError(const std::string& callbackId, int code) {
    answer(callbackId, *TRLPluginResult::resultWithStatus_messageAsInt(TRLResultStatus::Ok, code), false);
}

void TRLFile::answerEntry(const std::string& callbackId, const std::string& fullPath, bool isDirectory) {
    answer(callbackId,
        *TRLPluginResult::resultWithStatus_messageAsDictionary(
            TRLResultStatus::Ok, getDirectoryEntry_isDirectory(fullPath, isDirectory)),
        true);
}

void TRLFile::answerOk(const std::string& callbackId) {
    answer(callbackId, *TRLPluginResult::resultWithStatus(TRLResultStatus::Ok), true);
}

// TRLQueue::pop removes the callback identifier from arguments, so the remaining arguments index
// from 0. A missing or non-text identifier becomes empty. Answers nullopt when verification
// rejects the count, and the action then stops.
std::optional<std::string> TRLFile::begin(platform::Array& arguments, unsigned count, const char* function) {
    auto identifier = TRLQueue::pop(arguments);
    std::string callbackId = identifier && identifier->text() ? *identifier->text() : std::string();
    if (!verifyArguments_withExpectedCount_andCallbackId_callerFileName_callerFunctionName(
            arguments, count, callbackId, FileName, function))
        return std::nullopt;
    return callbackId;
}

void TRLFile::requestFileSystem(platform::Array& arguments, platform::Dictionary&) {
    auto callbackId = begin(arguments, 2, "-[TRLFile requestFileSystem:withDict:]");
    if (!callbackId)
        return;
    // Type 0 selects the temporary directory and 1 the persistent one; 2 and above answer
    // NotFound.
    const std::int64_t type = arguments[0].integerValue();
    const auto size = static_cast<std::uint64_t>(arguments[1].integerValue());
    if (type >= 2) {
        platform::log("iOS only supports TEMPORARY and PERSISTENT file systems");
        answerError(*callbackId, NotFound);
        return;
    }
    const bool temporary = type == 0;
    const std::string& root = temporary ? appTempPath_ : appDocsPath_;
    auto freeSpace = checkFreeDiskSpace(root);
    // The quota check runs only when free space is known: asking for 200 MB with 100 MB free
    // answers QuotaExceeded. The root entry's fullPath is the root's on-disk path.
    if (freeSpace && *freeSpace < size) {
        answerError(*callbackId, QuotaExceeded);
        return;
    }
    platform::Dictionary fileSystem {
        {"name", temporary ? "temporary" : "persistent"}, {"root", getDirectoryEntry_isDirectory(root, true)}};
    answer(*callbackId,
        *TRLPluginResult::resultWithStatus_messageAsDictionary(TRLResultStatus::Ok, std::move(fileSystem)), true);
}

void TRLFile::resolveLocalFileSystemURI(platform::Array& arguments, platform::Dictionary&) {
    auto callbackId = begin(arguments, 1, "-[TRLFile resolveLocalFileSystemURI:withDict:]");
    if (!callbackId)
        return;
    // Unescaping and then escaping again means text that is already escaped isn't escaped twice:
    // "a%20b" becomes "a b" and then "a%20b" again. If unescaping fails, the raw text is escaped.
    const std::string text = textAt(arguments, 0).value_or("");
    const std::string unescaped = platform::stringByReplacingPercentEscapesUsingEncoding(text).value_or(text);
    auto url = platform::URL::URLWithString(platform::stringByAddingPercentEscapesUsingEncoding(unescaped));
    // Text that doesn't parse as a URL, or a URL that isn't a file URL, answers Encoding before
    // any containment check.
    if (!url || !url->isFileURL()) {
        answerError(*callbackId, Encoding);
        return;
    }
    const std::string path = url->path();
    auto inside = containedOrRefuse(*callbackId, path);
    if (!inside)
        return;
    bool isDirectory = false;
    if (!files().fileExistsAtPath(inside.value().path, &isDirectory)) {
        answerError(*callbackId, NotFound);
        return;
    }
    answerEntry(*callbackId, PathContainment::lexicallyNormalized(path), isDirectory);
}

void TRLFile::getDirectory(platform::Array& arguments, platform::Dictionary& options) {
    // Writes into the caller's options dictionary and then reuses getFile, which reads getDir as a
    // flag.
    options.set("getDir", 1);
    getFile(arguments, options);
}

void TRLFile::getFile(platform::Array& arguments, platform::Dictionary& options) {
    auto callbackId = begin(arguments, 2, "-[TRLFile getFile:withDict:]");
    if (!callbackId)
        return;
    const auto parent = textAt(arguments, 0);
    const auto requested = textAt(arguments, 1);
    // Rejects a missing or empty name, any ':' in it, and a relative name that has no parent to
    // join.
    if (!requested || requested->empty() || requested->find(':') != std::string::npos
        || (!parent && requested->front() != '/')) {
        answerError(*callbackId, Encoding);
        return;
    }
    std::string fullPath = *requested;
    // A name already at or below the parent is used as given: parent "/P" and name "/P/a" give
    // "/P/a", while name "a" becomes "/P/a".
    if (parent
        && !isAtOrBelow(
            PathContainment::lexicallyNormalized(*requested), PathContainment::lexicallyNormalized(*parent)))
        fullPath = appended(*parent, *requested);
    auto inside = containedOrRefuse(*callbackId, fullPath);
    if (!inside)
        return;
    const std::string& path = inside.value().path;
    const bool create = flag(options, "create");
    const bool exclusive = flag(options, "exclusive");
    const bool getDir = flag(options, "getDir");
    bool isDirectory = false;
    const bool exists = files().fileExistsAtPath(path, &isDirectory);
    // Without create, an existing item must be the kind asked for; with create, kind isn't checked
    // here.
    if (exists && !create && isDirectory != getDir) {
        answerError(*callbackId, TypeMismatch);
        return;
    }
    if (!exists && !create) {
        answerError(*callbackId, NotFound);
        return;
    }
    // exclusive only matters together with create and refuses an existing item.
    if (exists && create && exclusive) {
        answerError(*callbackId, PathExists);
        return;
    }
    if (create && !exists) {
        if (getDir) {
            auto made = files().createDirectoryAtPath(path, false);
            if (made.isError()) {
                platform::log("error creating directory: %@", made.error().description());
                answerError(*callbackId, Abort);
                return;
            }
        } else if (files().createFileAtPath(path, {}).isError()) {
            answerError(*callbackId, Abort);
            return;
        }
    }
    // Reports the kind that was asked for (getDir) in the page's form of the path.
    answerEntry(*callbackId, PathContainment::lexicallyNormalized(fullPath), getDir);
}

void TRLFile::getParent(platform::Array& arguments, platform::Dictionary&) {
    auto callbackId = begin(arguments, 1, "-[TRLFile getParent:withDict:]");
    if (!callbackId)
        return;
    // The parent is cut from the normalized page path: "/P/x/y" gives "/P/x", and "/P" gives "/"
    // because rfind's 0 is raised to 1.
    const std::string given = PathContainment::lexicallyNormalized(textAt(arguments, 0).value_or(""));
    auto inside = containedOrRefuse(*callbackId, textAt(arguments, 0).value_or(""));
    if (!inside)
        return;
    std::string parent = given;
    // A root's parent is the root itself.
    if (!inside.value().isRoot)
        parent = given.substr(0, std::max<std::size_t>(given.rfind('/'), 1));
    auto parentInside = contained(parent);
    bool isDirectory = false;
    // The parent is checked again: one outside the roots answers Security, and one that is missing
    // answers NotFound.
    if (parentInside.isError() || !files().fileExistsAtPath(parentInside.value().path, &isDirectory)) {
        answerError(*callbackId, parentInside.isError() ? Security : NotFound);
        return;
    }
    answerEntry(*callbackId, parent, isDirectory);
}

void TRLFile::getMetadata(platform::Array& arguments, platform::Dictionary&) {
    auto callbackId = begin(arguments, 1, "-[TRLFile getMetadata:withDict:]");
    if (!callbackId)
        return;
    // Unlike answerError, this action sends Error-status results. On success it answers the
    // modification time as milliseconds since 1970.
    auto inside = contained(textAt(arguments, 0).value_or(""));
    if (inside.isError()) {
        answer(*callbackId, *TRLPluginResult::resultWithStatus_messageAsInt(TRLResultStatus::Error, Security), false);
        return;
    }
    auto attributes = files().attributesOfItemAtPath(inside.value().path);
    if (attributes.isError()) {
        platform::log("error getting metadata: %@", attributes.error().description());
        // Only a missing item maps to NotFound; every other failure is Abort.
        const int code = attributes.error().code() == Error::FileNoSuchFile ? NotFound : Abort;
        answer(*callbackId, *TRLPluginResult::resultWithStatus_messageAsInt(TRLResultStatus::Error, code), false);
        return;
    }
    answer(*callbackId,
        *TRLPluginResult::resultWithStatus_messageAsDouble(
            TRLResultStatus::Ok, attributes.value().modificationDate.millisecondsSince1970()),
        true);
}

void TRLFile::setMetadata(platform::Array& arguments, platform::Dictionary& options) {
    auto callbackId = begin(arguments, 1, "-[TRLFile setMetadata:withDict:]");
    if (!callbackId)
        return;
    // The BackupAttribute option must be numeric, otherwise the answer is an Error result without
    // a code.
    const platform::Value* value = options.find(BackupAttribute);
    if (!value || !value->isNumber()) {
        answer(*callbackId, *TRLPluginResult::resultWithStatus(TRLResultStatus::Error), false);
        return;
    }
    auto inside = contained(textAt(arguments, 0).value_or(""));
    if (inside.isError()) {
        answer(*callbackId, *TRLPluginResult::resultWithStatus_messageAsInt(TRLResultStatus::Error, Security), false);
        return;
    }
    const std::string& path = inside.value().path;
    // A missing item also answers an Error result without a code.
    if (!files().fileExistsAtPath(path)) {
        answer(*callbackId, *TRLPluginResult::resultWithStatus(TRLResultStatus::Error), false);
        return;
    }
    // A nonzero setting is stored as a one-byte extended attribute holding its low byte, so 1 is
    // stored as the byte 1. A setting of 0 removes the attribute.
    const std::int64_t setting = value->integerValue();
    const std::string name(BackupAttribute);
    platform::ErrorOr<void> done = setting != 0 ? files().setExtendedAttribute(path, name,
                                       std::vector<std::uint8_t> {static_cast<std::uint8_t>(setting & 0xff)})
                                                : files().removeExtendedAttribute(path, name);
    // Removing an attribute that is not there leaves the state asked for.
    if (done.isError() && setting == 0 && posixCode(done.error()) == ENODATA)
        done = {};
    // The stored list is copied, the path is erased from it and added back only for a nonzero
    // setting, so it appears at most once. The list is then saved and synchronized, and a failed
    // setObject turns into a FileWriteUnknown error.
    if (done.isError() && posixCode(done.error()) == EOPNOTSUPP) {
        // A file system without extended attributes: the exclusion is kept in
        // the app's preferences, by resolved path.
        auto defaults = platform::UserDefaults::standardUserDefaults();
        platform::Array excluded;
        if (const platform::Array* stored = defaults->objectForKey(ExcludedPathsKey).array())
            excluded = *stored;
        std::erase(excluded, platform::Value(path));
        if (setting != 0)
            excluded.emplace_back(path);
        done = defaults->setObject(platform::Value(std::move(excluded)), ExcludedPathsKey)
            ? defaults->synchronize()
            : platform::ErrorOr<void>(Error(std::string(Error::CocoaErrorDomain), Error::FileWriteUnknown));
    }
    if (done.isError()) {
        answer(*callbackId, *TRLPluginResult::resultWithStatus(TRLResultStatus::Error), false);
        return;
    }
    answerOk(*callbackId);
}

// Shared by remove and removeRecursively once each has refused what it must.
void TRLFile::removeItem(const std::string& callbackId, const std::string& path) {
    auto removed = files().removeItemAtPath(path);
    if (removed.isError()) {
        answerError(callbackId, removalCode(removed.error()));
        return;
    }
    answerOk(callbackId);
}

void TRLFile::remove(platform::Array& arguments, platform::Dictionary&) {
    auto callbackId = begin(arguments, 1, "-[TRLFile remove:withDict:]");
    if (!callbackId)
        return;
    auto inside = containedOrRefuse(*callbackId, textAt(arguments, 0).value_or(""));
    if (!inside)
        return;
    // A root can't be removed; this answers NoModificationAllowed.
    if (inside.value().isRoot) {
        answerError(*callbackId, NoModificationAllowed);
        return;
    }
    // Only plain remove makes this check, so it deletes files and empty directories, while
    // removeRecursively doesn't check.
    if (isNonEmptyDirectory(inside.value().path)) {
        answerError(*callbackId, InvalidModification);
        return;
    }
    struct stat status {};
    // lstat doesn't follow a final symbolic link, so a link whose target is gone still counts as
    // present and gets removed.
    if (::lstat(inside.value().path.c_str(), &status) != 0) {
        answerError(*callbackId, NotFound);
        return;
    }
    removeItem(*callbackId, inside.value().path);
}

void TRLFile::removeRecursively(platform::Array& arguments, platform::Dictionary&) {
    auto callbackId = begin(arguments, 1, "-[TRLFile removeRecursively:withDict:]");
    if (!callbackId)
        return;
    auto inside = containedOrRefuse(*callbackId, textAt(arguments, 0).value_or(""));
    if (!inside)
        return;
    if (inside.value().isRoot) {
        answerError(*callbackId, NoModificationAllowed);
        return;
    }
    removeItem(*callbackId, inside.value().path);
}

void TRLFile::copyTo(platform::Array& arguments, platform::Dictionary&) {
    copyOrMove(arguments, true, "-[TRLFile copyTo:withDict:]");
}

void TRLFile::moveTo(platform::Array& arguments, platform::Dictionary&) {
    copyOrMove(arguments, false, "-[TRLFile moveTo:withDict:]");
}

// Arguments are source, destination parent and an optional new name; without a third argument the
// name is the source's last component.
void TRLFile::copyOrMove(platform::Array& arguments, bool copy, const char* function) {
    auto callbackId = begin(arguments, 2, function);
    if (!callbackId)
        return;
    const std::string sourceText = textAt(arguments, 0).value_or("");
    const auto parentText = textAt(arguments, 1);
    // A third argument that isn't text gives nullopt, and that answers Encoding below.
    const auto name = arguments.size() >= 3 ? textAt(arguments, 2) : std::optional(lastComponent(sourceText));
    if (!parentText) {
        answerError(*callbackId, NotFound);
        return;
    }
    auto source = contained(sourceText);
    auto parent = contained(*parentText);
    // Both paths are checked for containment before the name is checked.
    if (source.isError() || parent.isError()) {
        answerError(*callbackId, Security);
        return;
    }
    if (!name || name->empty() || name->find(':') != std::string::npos) {
        answerError(*callbackId, Encoding);
        return;
    }
    // newPathText is the page form that goes back in the answer; newPath is its on-disk path.
    const std::string newPathText = PathContainment::lexicallyNormalized(appended(*parentText, *name));
    auto destination = contained(newPathText);
    if (destination.isError()) {
        answerError(*callbackId, Security);
        return;
    }
    const std::string& sourcePath = source.value().path;
    const std::string& newPath = destination.value().path;
    // Copying or moving an item onto itself answers InvalidModification.
    if (newPath == sourcePath) {
        answerError(*callbackId, InvalidModification);
        return;
    }
    bool sourceIsDirectory = false;
    bool parentIsDirectory = false;
    bool newIsDirectory = false;
    const bool sourceExists = files().fileExistsAtPath(sourcePath, &sourceIsDirectory);
    const bool parentExists = files().fileExistsAtPath(parent.value().path, &parentIsDirectory);
    const bool newExists = files().fileExistsAtPath(newPath, &newIsDirectory);
    if (!sourceExists || !parentExists || !parentIsDirectory) {
        answerError(*callbackId, NotFound);
        return;
    }
    // Moving a root is refused, but copying one is allowed.
    if (!copy && source.value().isRoot) {
        answerError(*callbackId, NoModificationAllowed);
        return;
    }
    // Refused cases: a directory over an existing file; a directory into itself or below it
    // (copying "/P/a" to "/P/a/b"); a copy onto anything that exists; a move of a file over a
    // directory; and a move onto a non-empty directory.
    const bool intoItself = sourceIsDirectory && isAtOrBelow(newPath, sourcePath);
    const bool refused = (newExists && !newIsDirectory && sourceIsDirectory) || intoItself || (copy && newExists)
        || (!copy && newExists && newIsDirectory && !sourceIsDirectory) || (!copy && isNonEmptyDirectory(newPath));
    if (refused) {
        answerError(*callbackId, InvalidModification);
        return;
    }
    platform::ErrorOr<void> done;
    if (copy) {
        done = files().copyItemAtPath(sourcePath, newPath);
    } else if (::rename(sourcePath.c_str(), newPath.c_str()) != 0) {
        // rename replaces an existing file (or empty folder) in one step; only
        // across file systems is the item copied beside its target first.
        const int error = errno;
        done = Error::fromErrno(error, "rename", newPath);
        // Across file systems the source is copied to ".<name>.moving" in the destination parent,
        // after clearing any leftover there. That copy is renamed over the target and the source
        // is removed last; if the removal fails, both copies remain and an error is answered.
        if (error == EXDEV) {
            const std::string staging = appended(parent.value().path, "." + *name + ".moving");
            (void)files().removeItemAtPath(staging);
            done = files().copyItemAtPath(sourcePath, staging);
            if (done.hasValue() && ::rename(staging.c_str(), newPath.c_str()) != 0) {
                done = Error::fromErrno(errno, "rename", newPath);
                (void)files().removeItemAtPath(staging);
            }
            if (done.hasValue())
                done = files().removeItemAtPath(sourcePath);
        }
    }
    if (done.isError()) {
        answerError(*callbackId, copyMoveCode(done.error()));
        return;
    }
    // Answers the page-form path and the source's kind.
    answerEntry(*callbackId, newPathText, sourceIsDirectory);
}

void TRLFile::getFileMetadata(platform::Array& arguments, platform::Dictionary&) {
    auto callbackId = begin(arguments, 1, "-[TRLFile getFileMetadata:withDict:]");
    if (!callbackId)
        return;
    const auto given = textAt(arguments, 0);
    if (!given)
        return;
    auto inside = containedOrRefuse(*callbackId, *given);
    if (!inside)
        return;
    bool isDirectory = false;
    auto attributes = files().attributesOfItemAtPath(inside.value().path);
    // Directories answer NotFound, and so do items whose attributes couldn't be read.
    if (!files().fileExistsAtPath(inside.value().path, &isDirectory) || isDirectory || attributes.isError()) {
        answerError(*callbackId, NotFound);
        return;
    }
    // fullPath echoes the path exactly as given, and type is always empty.
    platform::Dictionary metadata {{"size", static_cast<std::int64_t>(attributes.value().size)}, {"fullPath", *given},
        {"type", ""}, {"name", lastComponent(*given)},
        {"lastModifiedDate", attributes.value().modificationDate.millisecondsSince1970()}};
    answer(*callbackId,
        *TRLPluginResult::resultWithStatus_messageAsDictionary(TRLResultStatus::Ok, std::move(metadata)), true);
}

void TRLFile::readEntries(platform::Array& arguments, platform::Dictionary&) {
    auto callbackId = begin(arguments, 1, "-[TRLFile readEntries:withDict:]");
    if (!callbackId)
        return;
    const std::string given = textAt(arguments, 0).value_or("");
    auto inside = containedOrRefuse(*callbackId, given);
    if (!inside)
        return;
    auto names = files().contentsOfDirectoryAtPath(inside.value().path);
    if (names.isError()) {
        answerError(*callbackId, NotFound);
        return;
    }
    platform::Array entries;
    const std::string directory = PathContainment::lexicallyNormalized(given);
    // Each entry's kind is looked up by its on-disk path, while its fullPath joins the page-form
    // directory. If the lookup fails, isDirectory stays false and the entry is reported as a file.
    for (const std::string& name : names.value()) {
        bool isDirectory = false;
        (void)files().fileExistsAtPath(appended(inside.value().path, name), &isDirectory);
        entries.emplace_back(getDirectoryEntry_isDirectory(appended(directory, name), isDirectory));
    }
    answer(
        *callbackId, *TRLPluginResult::resultWithStatus_messageAsArray(TRLResultStatus::Ok, std::move(entries)), true);
}

void TRLFile::readFile(platform::Array& arguments, platform::Dictionary& options) {
    platform::log("readFile is DEPRECATED!  Use readAsText");
    readAsText(arguments, options);
}

void TRLFile::readAsText(platform::Array& arguments, platform::Dictionary&) {
    readWhole(arguments, false, "-[TRLFile readAsText:withDict:]");
}

void TRLFile::readAsDataURL(platform::Array& arguments, platform::Dictionary&) {
    readWhole(arguments, true, "-[TRLFile readAsDataURL:withDict:]");
}

void TRLFile::readWhole(platform::Array& arguments, bool asDataURL, const char* function) {
    auto callbackId = begin(arguments, 1, function);
    if (!callbackId)
        return;
    const auto given = textAt(arguments, 0);
    if (!given) {
        // A missing path answers Syntax for a data URL and NotFound for text.
        answerError(*callbackId, asDataURL ? Syntax : NotFound);
        return;
    }
    const auto mimeType = getMimeTypeFromPath(*given);
    // A data URL needs a MIME type derived from the path; without one the answer is Encoding,
    // before the disk is touched.
    if (asDataURL && !mimeType) {
        answerError(*callbackId, Encoding);
        return;
    }
    auto inside = containedOrRefuse(*callbackId, *given);
    if (!inside)
        return;
    auto attributes = files().attributesOfItemAtPath(inside.value().path);
    // Only regular files are read; directories and other kinds answer NotFound.
    if (attributes.isError() || attributes.value().type != platform::FileAttributes::Type::Regular) {
        answerError(*callbackId, NotFound);
        return;
    }
    // The size is checked before reading and again after it, since the file can grow in between.
    if (attributes.value().size > MaximumReadSize) {
        platform::log("TRLFile: %@ is larger than %qu bytes and is not read whole", *given, MaximumReadSize);
        answerError(*callbackId, NotReadable);
        return;
    }
    auto contents = files().contentsAtPath(inside.value().path);
    // An empty file answers NotFound as a data URL but an empty string as text. Contents that are
    // too large answer NotReadable, and a failed read answers NotFound.
    if (contents.isError() || (asDataURL && contents.value().empty()) || contents.value().size() > MaximumReadSize) {
        answerError(*callbackId, contents.hasValue() && !contents.value().empty() ? NotReadable : NotFound);
        return;
    }
    const platform::Bytes& bytes = contents.value();
    // A data URL reads like "data:<type>;base64,<bytes>"; text is sent as the file's bytes with
    // percent escapes added.
    std::string message = asDataURL
        ? platform::format("data:%@;base64,%@", *mimeType, platform::base64EncodedString(bytes))
        : platform::stringByAddingPercentEscapesUsingEncoding(
            std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    answer(
        *callbackId, *TRLPluginResult::resultWithStatus_messageAsString(TRLResultStatus::Ok, std::move(message)), true);
}

void TRLFile::truncateFile(platform::Array& arguments, platform::Dictionary& options) {
    platform::log("truncateFile is DEPRECATED!  Use truncate");
    truncate(arguments, options);
}

void TRLFile::truncate(platform::Array& arguments, platform::Dictionary&) {
    auto callbackId = begin(arguments, 2, "-[TRLFile truncate:withDict:]");
    if (!callbackId)
        return;
    auto inside = containedOrRefuse(*callbackId, textAt(arguments, 0).value_or(""));
    if (!inside)
        return;
    // The position is clamped to [0, INT32_MAX], so -5 becomes 0 and the answer always fits the
    // int32 message.
    const std::int64_t position = std::clamp<std::int64_t>(arguments[1].integerValue(), 0, INT32_MAX);
    // Opened without O_CREAT, so a missing file gives ENOENT, which maps to NotFound.
    const int fd = ::open(inside.value().path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) {
        answerError(*callbackId, writeCode(errno));
        return;
    }
    const bool done = ::ftruncate(fd, static_cast<off_t>(position)) == 0 && ::fsync(fd) == 0;
    // errno is saved before close, which could overwrite it.
    const int error = errno;
    ::close(fd);
    if (!done) {
        answerError(*callbackId, writeCode(error));
        return;
    }
    answer(*callbackId,
        *TRLPluginResult::resultWithStatus_messageAsInt(TRLResultStatus::Ok, static_cast<std::int32_t>(position)),
        true);
}

void TRLFile::write(platform::Array& arguments, platform::Dictionary&) {
    auto callbackId = begin(arguments, 3, "-[TRLFile write:withDict:]");
    if (!callbackId)
        return;
    const auto given = textAt(arguments, 0);
    if (!given) {
        answerError(*callbackId, NotFound);
        return;
    }
    auto inside = containedOrRefuse(*callbackId, *given);
    if (!inside)
        return;
    const std::string text = textAt(arguments, 1).value_or("");
    // Same clamp as truncate; a position past the end is zero-filled by replaceTail.
    const std::int64_t position = std::clamp<std::int64_t>(arguments[2].integerValue(), 0, INT32_MAX);
    // Empty text is refused, and so is text over INT32_MAX bytes, so the byte count always fits
    // the answer.
    if (text.empty()) {
        answerError(*callbackId, InvalidModification);
        return;
    }
    if (text.size() > INT32_MAX) {
        answerError(*callbackId, InvalidModification);
        return;
    }
    // replaceTail answers 0 or an errno, which writeCode maps. On success the answer is the number
    // of bytes written.
    if (const int error = replaceTail(inside.value().path, static_cast<std::uint64_t>(position), text)) {
        answerError(*callbackId, writeCode(error));
        return;
    }
    answer(*callbackId,
        *TRLPluginResult::resultWithStatus_messageAsInt(TRLResultStatus::Ok, static_cast<std::int32_t>(text.size())),
        true);
}

void TRLFile::testFileExists(platform::Array& arguments, platform::Dictionary&) {
    auto callbackId = begin(arguments, 1, "-[TRLFile testFileExists:withDict:]");
    if (!callbackId)
        return;
    // A path outside the roots answers 0 instead of Security.
    auto inside = contained(textAt(arguments, 0).value_or(""));
    const bool exists = inside.hasValue() && files().fileExistsAtPath(inside.value().path);
    answer(*callbackId, *TRLPluginResult::resultWithStatus_messageAsInt(TRLResultStatus::Ok, exists ? 1 : 0), true);
}

void TRLFile::testDirectoryExists(platform::Array& arguments, platform::Dictionary&) {
    auto callbackId = begin(arguments, 1, "-[TRLFile testDirectoryExists:withDict:]");
    if (!callbackId)
        return;
    auto inside = contained(textAt(arguments, 0).value_or(""));
    bool isDirectory = false;
    // Answers 1 only when the item exists and is a directory; a path outside the roots also
    // answers 0.
    const bool exists = inside.hasValue() && files().fileExistsAtPath(inside.value().path, &isDirectory);
    answer(*callbackId,
        *TRLPluginResult::resultWithStatus_messageAsInt(TRLResultStatus::Ok, exists && isDirectory ? 1 : 0), true);
}

// Skips begin, so the argument count isn't verified. The free space of the Documents file system
// is sent as a decimal string, which carries the whole 64-bit value.
void TRLFile::getFreeDiskSpace(platform::Array& arguments, platform::Dictionary&) {
    auto identifier = TRLQueue::pop(arguments);
    const std::string callbackId = identifier && identifier->text() ? *identifier->text() : std::string();
    auto freeSpace = checkFreeDiskSpace(appDocsPath_);
    if (!freeSpace) {
        answerError(callbackId, Abort);
        return;
    }
    answer(callbackId,
        *TRLPluginResult::resultWithStatus_messageAsString(TRLResultStatus::Ok, platform::format("%qu", *freeSpace)),
        true);
}
