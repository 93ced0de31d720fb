#pragma once
// HouseAdLibrary — the house ads of a folder, as `tamberwhisk serve-ads`
// answers them: every "NAME.json" directly in the folder is one ad (a JSON
// object, the description the app's house-ad network reads), taken in name
// order. Address fields that hold a relative reference point back at the
// service:
//   - "img_url", "img_url_640x100" and "redirect_url" name a file of the
//     folder (subfolders allowed, never outside it: links are resolved), which
//     must exist and is served at "ads/PATH";
//   - "metrics_url" absent becomes "adclick.php?ad=NAME", the service's
//     click counter; a relative one is kept as written.
// Absolute addresses and values of other kinds are answered as they are, so
// a developer can try what the app makes of them.
//
// The image banners among the ads ("ad_type" 1, read as the app reads it,
// with an "img_url" that names a PNG or JPEG file of the folder) are what the
// ad network SDK's path answers: the picture itself, and where a tap leads.
// A text ad's image is only its icon, so it is no banner.
//
// Everything is read once by load(); the library is immutable afterwards and
// safe on any thread.

#include "platform/core/ErrorOr.h"
#include "platform/core/Value.h"
#include "platform/foundation/URL.h"

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class HouseAdLibrary {
public:
    static constexpr std::string_view FilesPath = "ads/";
    static constexpr std::string_view ClickPath = "adclick.php";

    struct File {
        std::string mimeType;
        platform::Bytes contents;
    };

    // The ads and the files they name; an error whose description says which
    // file is wrong and why (an unreadable folder, no ads, a description that
    // is not a JSON object, a missing or outside file).
    static platform::ErrorOr<HouseAdLibrary> load(const std::string& folder);

    std::size_t count() const { return ads_.size(); }
    const std::string& name(std::size_t index) const { return ads_.at(index).name; }
    // Ad index's description with its service addresses resolved against base
    // (the service's own address, ending in "/"), as JSON text.
    std::string descriptionJSON(std::size_t index, const platform::URL& base) const;
    // The same ad as an MdotM feed: a JSON array of one object with
    // "ad_text", "ad_type", "launch_type", "img_url" and, from
    // "redirect_url", "landing_url".
    std::string mdotmFeedJSON(std::size_t index, const platform::URL& base) const;
    // A served file by its path below FilesPath (unescaped); none when the
    // ads name no such file.
    const File* file(std::string_view path) const;

    // The image banners, in the ads' order.
    std::size_t bannerCount() const { return banners_.size(); }
    struct Banner {
        std::size_t ad;
        const File* picture;
        // "redirect_url" as an absolute address (a file of the folder resolved
        // against base); none when the ad has no such address.
        std::optional<std::string> landingURL;
    };
    Banner banner(std::size_t index, const platform::URL& base) const;

private:
    platform::Dictionary resolvedDescription(std::size_t index, const platform::URL& base) const;

    struct Ad {
        std::string name;
        platform::Dictionary description;
        // The fields whose text is a reference relative to the service.
        std::vector<std::string> serviceFields;
        // The file "img_url" names, below FilesPath; empty when it names none.
        std::string imageFile;
    };

    std::vector<Ad> ads_;
    // Indexes of the image banners in ads_.
    std::vector<std::size_t> banners_;
    std::map<std::string, File, std::less<>> files_;
};
