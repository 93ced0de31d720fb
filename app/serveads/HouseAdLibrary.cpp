/*
 * Reads an ads folder once and answers from it without changing. load turns each regular
 * "NAME.json" into an Ad. Each file-naming field is checked against the folder, its file read into
 * files_ once per path, and the field rewritten to "ads/ESCAPED-PATH". The names of rewritten
 * fields go into serviceFields, and image banners are indexed in banners_. Each answer copies a
 * description through resolvedDescription, which makes just those service fields absolute against
 * the caller's base; descriptionJSON, mdotmFeedJSON and banner shape that copy, and file() returns
 * the bytes served below "ads/".
 */
#include "app/serveads/HouseAdLibrary.h"

#include "medley/internal/MedleyDocumentNumbers.h"
#include "platform/core/Format.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/JSONReader.h"
#include "platform/foundation/JSONWriter.h"
#include "platform/foundation/MIMETypes.h"
#include "platform/foundation/PathContainment.h"
#include "platform/foundation/PercentEscapes.h"

#include <algorithm>
#include <filesystem>

namespace {

constexpr std::string_view ErrorDomain = "TamberwhiskServeAdsErrorDomain";
constexpr std::string_view DescriptionExtension = ".json";
// Only these three fields may name a file of the folder; no other field is read from disk.
constexpr std::string_view FileFields[] = {"img_url", "img_url_640x100", "redirect_url"};
constexpr std::string_view MetricsField = "metrics_url";
constexpr std::string_view ImageField = "img_url";
constexpr std::string_view BannerPictureTypes[] = {"image/png", "image/jpeg"};
// The ad_type value that marks an image banner; any other number, or none, is not a banner.
constexpr std::int32_t ImageBannerType = 1;

platform::Error failure(std::string description) {
    return platform::Error::withDescription(std::string(ErrorDomain), 1, std::move(description));
}

// Ad names travel in the click counter's query, so they keep to characters
// that need no escaping there.
bool isPlainName(std::string_view name) {
    // An empty name is refused; each byte goes to std::isalnum as unsigned char, so bytes above
    // 127 are valid arguments.
    return !name.empty() && std::all_of(name.begin(), name.end(), [](unsigned char c) {
        return std::isalnum(c) || c == '-' || c == '_' || c == '.';
    });
}

// A reference relative to the service: a valid URL text without a scheme or
// an authority of its own.
std::optional<platform::URL> serviceReference(const platform::Value& value) {
    auto* text = value.text();
    // "//host/x" is rejected before parsing, since it would bring its own host; a value that is
    // not text is never a reference.
    if (!text || text->starts_with("//"))
        return std::nullopt;
    auto url = platform::URL::URLWithString(*text);
    if (!url || !url->scheme().empty())
        return std::nullopt;
    return url;
}

// An ad the app would draw as a banner picture, whose picture the service has.
template <typename Files>
bool isImageBanner(const platform::Dictionary& description, const std::string& imageFile, const Files& files) {
    std::int32_t adType = 0;
    // An ad without an img_url file, with an unreadable ad_type or with any type but 1 is refused
    // before files is consulted.
    if (imageFile.empty() || !medley::readInteger(description.find("ad_type"), adType) || adType != ImageBannerType)
        return false;
    auto file = files.find(imageFile);
    return file != files.end()
        && std::find(std::begin(BannerPictureTypes), std::end(BannerPictureTypes), file->second.mimeType)
        != std::end(BannerPictureTypes);
}

} // namespace

platform::ErrorOr<HouseAdLibrary> HouseAdLibrary::load(const std::string& folder) {
    auto& files = platform::FileManager::defaultManager();
    bool isDirectory = false;
    if (!files.fileExistsAtPath(folder, &isDirectory) || !isDirectory)
        return failure("the ads folder '" + folder + "' does not exist or is not a folder");
    // The folder is made absolute with its links resolved, so the containment checks below all
    // compare against one real path.
    auto root = platform::PathContainment::resolved(std::filesystem::absolute(folder).string());
    if (root.isError())
        return failure("cannot read the ads folder '" + folder + "': " + root.error().localizedDescription());
    auto names = files.contentsOfDirectoryAtPath(root.value());
    if (names.isError())
        return failure("cannot read the ads folder '" + folder + "': " + names.error().localizedDescription());
    platform::PathContainment containment({root.value()});

    HouseAdLibrary library;
    for (const auto& fileName : names.value()) {
        std::string path = root.value() + "/" + fileName;
        // Only regular files ending in ".json" are ads; a folder named "x.json" and other files
        // are skipped, though an ad may still name them for serving.
        if (!fileName.ends_with(DescriptionExtension) || !files.fileExistsAtPath(path, &isDirectory) || isDirectory)
            continue;
        Ad ad;
        ad.name = fileName.substr(0, fileName.size() - DescriptionExtension.size());
        auto where = "'" + fileName + "' in '" + folder + "'";
        // "promo.json" gives the name "promo". A bad name fails the whole load rather than
        // skipping that ad.
        if (!isPlainName(ad.name))
            return failure("the ad " + where + " needs a name of letters, digits, '-', '_' and '.'");
        auto contents = files.contentsAtPath(path);
        if (contents.isError())
            return failure("cannot read " + where + ": " + contents.error().localizedDescription());
        auto json = platform::readJSON(
            std::string_view(reinterpret_cast<const char*>(contents.value().data()), contents.value().size()));
        if (!json.value)
            return failure(platform::format("%@ is not JSON: %@ (at byte %lu)", where, json.failure.message,
                static_cast<unsigned long>(json.failure.offset)));
        if (!json.value->isDictionary())
            return failure(where + " is not a JSON object");
        ad.description = *json.value->dictionary();

        // A field that is missing, not text, absolute or a network-path reference is left as
        // written and never becomes a service field.
        for (auto field : FileFields) {
            auto* value = ad.description.find(field);
            auto reference = value ? serviceReference(*value) : std::nullopt;
            if (!reference)
                continue;
            auto named = reference->path();
            auto contained = containment.contain(root.value() + "/" + named);
            // A path that containment does not accept, or one that is not an existing regular
            // file, fails the whole load.
            if (contained.isError() || !files.fileExistsAtPath(contained.value().path, &isDirectory) || isDirectory)
                return failure(platform::format(
                    "%@: \"%@\" names '%@', which is not a file of the ads folder", where, std::string(field), named));
            // With root "/srv/ads", "/srv/ads/pics/a.png" becomes the key "pics/a.png".
            auto relative = contained.value().path.substr(root.value().size() + 1);
            // Two ads naming one picture share one entry, read once; its type comes from the
            // extension, else application/octet-stream.
            if (!library.files_.contains(relative)) {
                auto bytes = files.contentsAtPath(contained.value().path);
                if (bytes.isError())
                    return failure(platform::format("%@: \"%@\" names '%@', which cannot be read: %@", where,
                        std::string(field), named, bytes.error().localizedDescription()));
                auto type = platform::MIMETypes::typeForPath(relative).value_or("application/octet-stream");
                library.files_.emplace(relative, File {std::move(type), bytes.releaseValue()});
            }
            *value = std::string(FilesPath) + platform::stringByAddingPercentEscapesUsingEncoding(relative);
            ad.serviceFields.emplace_back(field);
            // Only img_url fills imageFile, so img_url_640x100 never makes an ad a banner.
            if (field == ImageField)
                ad.imageFile = relative;
        }

        auto* metrics = ad.description.find(MetricsField);
        // The default needs no escaping because the name is plain: "promo" gives
        // "adclick.php?ad=promo".
        if (!metrics)
            ad.description.set(std::string(MetricsField), std::string(ClickPath) + "?ad=" + ad.name);
        // The default and any relative metrics_url are resolved per request; an absolute or
        // non-text value stays as written.
        if (!metrics || serviceReference(*metrics))
            ad.serviceFields.emplace_back(MetricsField);
        if (isImageBanner(ad.description, ad.imageFile, library.files_))
            library.banners_.push_back(library.ads_.size());
        library.ads_.push_back(std::move(ad));
    }
    if (library.ads_.empty())
        return failure("no ads in '" + folder + "': an ad is a file NAME.json holding its description");
    return library;
}

std::string HouseAdLibrary::descriptionJSON(std::size_t index, const platform::URL& base) const {
    return platform::writeJSON(platform::Value(resolvedDescription(index, base)));
}

platform::Dictionary HouseAdLibrary::resolvedDescription(std::size_t index, const platform::URL& base) const {
    const auto& ad = ads_.at(index);
    // Each answer works on a copy, so the stored relative references serve the next base too.
    auto description = ad.description;
    for (const auto& field : ad.serviceFields) {
        auto* value = description.find(field);
        if (auto resolved = platform::URL::URLWithString_relativeToURL(*value->text(), base))
            *value = resolved->absoluteString();
    }
    return description;
}

std::string HouseAdLibrary::mdotmFeedJSON(std::size_t index, const platform::URL& base) const {
    auto description = resolvedDescription(index, base);
    // The feed's ad: the house ad's fields under the MdotM names; the house
    // ad's click and animation fields have no place in it.
    platform::Dictionary ad;
    // A key the ad lacks is left out of the feed, not set to null.
    for (std::string_view key : {"ad_text", "ad_type", "launch_type", "img_url"})
        if (auto* value = description.find(key))
            ad.set(std::string(key), *value);
    if (auto* landing = description.find("redirect_url"))
        ad.set("landing_url", *landing);
    return platform::writeJSON(platform::Value(platform::Array {platform::Value(std::move(ad))}));
}

const HouseAdLibrary::File* HouseAdLibrary::file(std::string_view path) const {
    // The transparent comparator std::less<> lets a string_view be looked up without building a
    // std::string.
    auto found = files_.find(path);
    return found == files_.end() ? nullptr : &found->second;
}

HouseAdLibrary::Banner HouseAdLibrary::banner(std::size_t index, const platform::URL& base) const {
    // index counts among banners, not ads: banners_ maps it to the ad, and at() throws beyond
    // bannerCount().
    const auto& ad = ads_.at(banners_.at(index));
    Banner banner {banners_[index], file(ad.imageFile), std::nullopt};
    // As the app reads it: a text that is a valid address with a scheme.
    auto description = resolvedDescription(banner.ad, base);
    auto* landing = description.find("redirect_url");
    auto* text = landing ? landing->text() : nullptr;
    // Only a text that parses with a scheme becomes the landing address; a relative text that
    // failed to resolve, or a value that is not text, leaves none.
    if (auto url = text ? platform::URL::URLWithString(*text) : std::nullopt; url && !url->scheme().empty())
        banner.landingURL = url->absoluteString();
    return banner;
}
