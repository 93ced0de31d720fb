/*
 * Checks where a MedleyConfig gets the base of its config URL: from the installed bundle's
 * Info.plist under MedleyService::InfoDictionaryKey, or from a default. Each case writes a fresh
 * bundle with its own Info.plist, installs it in a temporary app container and makes that
 * container current only while the MedleyConfig is constructed. It then compares the resulting
 * absolute URL, which always ends in the getInfo.php query for app key k.
 */
#include "medley/internal/MedleyConfig.h"
#include "medley/internal/MedleyService.h"
#include "platform/foundation/AppContainer.h"
#include "platform/foundation/PropertyList.h"

#include <gtest/gtest.h>

#include <filesystem>

TEST(MedleyService, base_url_comes_from_the_main_bundle_info_plist_or_the_default) {
    struct Case {
        std::optional<platform::Value> infoValue;
        std::string_view configURL;
    };
    // A missing key, a non-string value, a string that is not a URL and a file URL all fall back
    // to the loopback default on port 8642. An http or https base is used as given, keeping the
    // scheme's letter case.
    const Case cases[] = {
        {std::nullopt, "http://127.0.0.1:8642/getInfo.php?appid=k&appver=300&client=1"},
        {"http://127.0.0.1:9000/", "http://127.0.0.1:9000/getInfo.php?appid=k&appver=300&client=1"},
        {"HTTPS://ads.example/medley/", "HTTPS://ads.example/medley/getInfo.php?appid=k&appver=300&client=1"},
        {"not a url", "http://127.0.0.1:8642/getInfo.php?appid=k&appver=300&client=1"},
        {"file:///srv/medley/", "http://127.0.0.1:8642/getInfo.php?appid=k&appver=300&client=1"},
        {42, "http://127.0.0.1:8642/getInfo.php?appid=k&appver=300&client=1"},
    };
    for (auto& [infoValue, configURL] : cases) {
        SCOPED_TRACE(configURL);
        auto container = platform::AppContainer::createTemporary();
        ASSERT_FALSE(container.isError());
        auto source = std::filesystem::path(container.value()->temporaryDirectory()) / "bundle";
        std::filesystem::create_directories(source);
        platform::Dictionary info {{"CFBundleIdentifier", "com.tamberwhisk.test"}};
        if (infoValue)
            info.set(std::string(MedleyService::InfoDictionaryKey), *infoValue);
        ASSERT_FALSE(platform::PropertyList::writeToFile(info, (source / "Info.plist").string()).isError());
        ASSERT_FALSE(container.value()->installBundle(source.string()).isError());
        platform::AppContainer::setCurrent(container.value());

        MedleyConfig config("k", nullptr);
        platform::AppContainer::setCurrent(nullptr);
        ASSERT_TRUE(config.configURL());
        EXPECT_EQ(config.configURL()->absoluteString(), configURL);
    }
}
