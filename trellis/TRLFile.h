#pragma once
// TRLFile — the page's file system: two roots, the app's documents folder
// ("persistent") and its temporary folder ("temporary"), with the W3C file
// API's operations over them (entries, listing, copy, move, removal, reading
// as text or data URL, writing, truncation, metadata, the backup-exclusion
// attribute, free space). Every answer goes to the page through the command's
// callback identifier; failures carry the W3C FileError codes below.
//
// Every path the page sends passes the container's PathContainment: outside
// both roots is SECURITY_ERR, and the action works on the resolved path, so a
// link or ".." can never reach past the roots. Writes and moves replace their
// target atomically; a failure leaves the previous content in place. Whole
// reads are capped at MaximumReadSize. Main thread only.

#include "platform/core/ClassRegistry.h"
#include "platform/foundation/PathContainment.h"
#include "trellis/TRLPlugin.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class TRLFile final : public TRLPlugin {
public:
    enum ErrorCode : int {
        NotFound = 1,
        Security = 2,
        Abort = 3,
        NotReadable = 4,
        Encoding = 5,
        NoModificationAllowed = 6,
        Syntax = 8,
        InvalidModification = 9,
        QuotaExceeded = 10,
        TypeMismatch = 11,
        PathExists = 12,
    };

    // The largest file readAsText and readAsDataURL answer (the answer is held
    // whole in memory and in the page); past it they answer NOT_READABLE_ERR.
    static constexpr std::uint64_t MaximumReadSize = 16 * 1024 * 1024;
    static constexpr std::string_view BackupAttribute = "com.apple.MobileBackup";

    // Name "TRLFile".
    static void registerClass(platform::ClassRegistry& registry);

    static const ActionTable& actionTable();
    const ActionTable& actions() const override { return actionTable(); }

    // Computes the roots.
    void initWithWebView(std::shared_ptr<platform::WebView> webView) override;

    void requestFileSystem(platform::Array& arguments, platform::Dictionary& options);
    void resolveLocalFileSystemURI(platform::Array& arguments, platform::Dictionary& options);
    void getFile(platform::Array& arguments, platform::Dictionary& options);
    void getDirectory(platform::Array& arguments, platform::Dictionary& options);
    void getParent(platform::Array& arguments, platform::Dictionary& options);
    void getMetadata(platform::Array& arguments, platform::Dictionary& options);
    void setMetadata(platform::Array& arguments, platform::Dictionary& options);
    void remove(platform::Array& arguments, platform::Dictionary& options);
    void removeRecursively(platform::Array& arguments, platform::Dictionary& options);
    void copyTo(platform::Array& arguments, platform::Dictionary& options);
    void moveTo(platform::Array& arguments, platform::Dictionary& options);
    void getFileMetadata(platform::Array& arguments, platform::Dictionary& options);
    void readEntries(platform::Array& arguments, platform::Dictionary& options);
    void readAsText(platform::Array& arguments, platform::Dictionary& options);
    void readFile(platform::Array& arguments, platform::Dictionary& options);
    void readAsDataURL(platform::Array& arguments, platform::Dictionary& options);
    void truncate(platform::Array& arguments, platform::Dictionary& options);
    void truncateFile(platform::Array& arguments, platform::Dictionary& options);
    void write(platform::Array& arguments, platform::Dictionary& options);
    void testFileExists(platform::Array& arguments, platform::Dictionary& options);
    void testDirectoryExists(platform::Array& arguments, platform::Dictionary& options);
    void getFreeDiskSpace(platform::Array& arguments, platform::Dictionary& options);

    // {"isFile", "isDirectory", "fullPath" (as given), "name"}.
    static platform::Dictionary getDirectoryEntry_isDirectory(const std::string& fullPath, bool isDirectory);
    static std::optional<std::string> getMimeTypeFromPath(std::string_view path);
    // Free bytes of the file system holding path; none when unknown.
    static std::optional<std::uint64_t> checkFreeDiskSpace(const std::string& path);

    const std::string& appDocsPath() const { return appDocsPath_; }
    const std::string& appTempPath() const { return appTempPath_; }
    // The test of the two roots, for work that checks a path again later.
    const platform::PathContainment& containment() const { return containment_; }
    // The resolved path when path lies inside one of the roots.
    platform::ErrorOr<platform::PathContainment::Contained> contained(std::string_view path) const;
    // The contained path, or none after answering the security error.
    std::optional<platform::PathContainment::Contained> containedOrRefuse(
        const std::string& callbackId, std::string_view path);

private:
    void answer(const std::string& callbackId, const TRLPluginResult& result, bool success);
    void answerError(const std::string& callbackId, int code);
    void answerOk(const std::string& callbackId);
    // The success answer with the entry for fullPath.
    void answerEntry(const std::string& callbackId, const std::string& fullPath, bool isDirectory);
    // Takes the callback identifier and checks the count; none when the action stops.
    std::optional<std::string> begin(platform::Array& arguments, unsigned count, const char* function);
    void copyOrMove(platform::Array& arguments, bool copy, const char* function);
    void removeItem(const std::string& callbackId, const std::string& path);
    void readWhole(platform::Array& arguments, bool asDataURL, const char* function);

    std::string appDocsPath_;
    std::string appLibraryPath_;
    std::string appTempPath_;
    std::string persistentPath_;
    std::string temporaryPath_;
    platform::PathContainment containment_ {std::vector<std::string>()};
};
