/*
 * Integration tests for the Camera plugin's takePicture. start boots a simulated device profile,
 * builds a key window holding the host controller and web view, registers the plugin and loads the
 * page, so it must run before take. Each test then asks for a picture from script, drives the
 * picker through Automation by picking a generated image or movie or by cancelling, and inspects
 * the answers, the written files, the photo album and the visible popovers. The destructor drops
 * the plugins, resets the application and restarts the phone profile so the next test starts from
 * the default device.
 */
#include "tests/trellis/BridgeFixture.h"

#include "platform/core/Base64.h"
#include "platform/foundation/FileManager.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/Image.h"
#include "platform/services/PhotoAlbum.h"
#include "platform/sim/Automation.h"
#include "platform/ui/Application.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"
#include "tests/support/CurrentAppContainer.h"
#include "tests/support/ValuePrinter.h"
#include "trellis/TRLCamera.h"
#include "trellis/TRLCameraPicker.h"

#include <gmock/gmock.h>

using platform::Value;
using platform::sim::Automation;
using platform::sim::DeviceProfile;
using testing::Contains;

namespace {

// A started device whose window shows the host controller with the page's
// web view; the page's answers collect in `answers` as ["ok"|"error", text].
class CameraTest : public tw::test::BridgeTest {
protected:
    // The host gets the controller and the plugin map before the page loads, so the first exec
    // already finds the Camera plugin and a controller to present from.
    void start(DeviceProfile profile = DeviceProfile::phone()) {
        Automation::startDevice(profile);
        window = std::make_shared<platform::Window>(platform::Screen::mainScreen().bounds());
        controller->view()->setFrame(platform::Screen::mainScreen().applicationFrame());
        controller->view()->addSubview(webView);
        window->addSubview(controller->view());
        window->makeKeyAndVisible();
        host->setViewControllerForPlugins(controller);
        host->setPluginsMap(TRLCommandHost::pluginsMapFromPlugins(platform::Dictionary {{"Camera", "TRLCamera"}}));
        loadBridgePage();
        evaluate("var answers = [];");
    }
    ~CameraTest() override {
        host->dropPlugins();
        platform::Application::sharedApplication().reset();
        Automation::startDevice(DeviceProfile::phone());
    }

    // The arguments are JSON inserted as the exec argument list. Due work is run so the request
    // reaches the plugin, and then the simulated clock moves half a second before the test drives
    // the picker.
    void take(const std::string& argumentsJSON) {
        evaluate(platform::format(
            "trellis.exec('Camera', 'takePicture', %@, {},"
            " function (m) { answers.push(['ok', m]); }, function (m) { answers.push(['error', m]); });",
            argumentsJSON));
        runDueWork();
        automation.advance(platform::seconds(0.5));
    }
    // The page array is cleared after each read, so every call sees only the answers that arrived
    // since the previous call.
    Value answers() {
        runDueWork();
        Value value = pageValue("answers");
        evaluate("answers = [];");
        return value;
    }
    // This is false while no Camera instance exists yet, as well as when the instance has no
    // outstanding operation.
    bool pending() {
        auto camera = plugin();
        return camera && camera->hasPendingOperation();
    }
    std::shared_ptr<TRLCamera> plugin() {
        return std::dynamic_pointer_cast<TRLCamera>(host->getCommandInstance("Camera"));
    }

    // A PNG picture whose left half is red and right half blue.
    std::string picture(const std::string& name, int width, int height) {
        // Scale 1 makes the pixel size equal the requested width and height. The file goes into
        // the container's documents directory.
        auto context = platform::GraphicsContext::createBitmap({double(width), double(height)}, 1);
        context->setFillColor(platform::Color(1, 0, 0, 1));
        context->fillRect(platform::Rect(0, 0, width / 2.0, height));
        context->setFillColor(platform::Color(0, 0, 1, 1));
        context->fillRect(platform::Rect(width / 2.0, 0, width / 2.0, height));
        const std::string path = container->documentsDirectory() + "/" + name;
        EXPECT_FALSE(context->makeImage()->writePNGToFile(path).isError());
        return path;
    }
    // This returns null instead of failing when the bytes are not an image, so the caller's
    // ASSERT_TRUE can name the row.
    static std::shared_ptr<platform::Image> decoded(const std::string& base64) {
        auto bytes = platform::dataFromBase64String(base64);
        auto image = platform::Image::imageWithData(std::span(bytes.data(), bytes.size()));
        return image.isError() ? nullptr : image.releaseValue();
    }
    // The second element of an answer is a URL string; only its path part is compared.
    static std::string pathOf(const Value& answer) {
        const std::string url = *(*answer.array())[1].text();
        return platform::URL::URLWithString(url)->path();
    }

    // The per-test container supplies the documents, temporary and device data directories that
    // the expected paths are built from.
    tw::test::CurrentAppContainer container;
    Automation automation {mainLoop.loop};
    std::shared_ptr<platform::ViewController> controller = std::make_shared<platform::ViewController>();
    std::shared_ptr<platform::Window> window;
};

// Empty arguments mean a camera source, image media only and quality 50. Each round writes the
// next numbered file, photo_001.jpg and then photo_002.jpg. The bytes start 0xFF 0xD8, the JPEG
// start marker.
TEST_F(CameraTest, by_default_the_camera_takes_a_jpeg_into_numbered_temporary_files) {
    start();
    const std::string photo = picture("shot.png", 40, 30);
    for (int round = 1; round <= 2; ++round) {
        take(R"([])");
        auto picker = plugin()->pickerController();
        ASSERT_TRUE(picker);
        EXPECT_EQ(picker->sourceType(), platform::ImagePickerController::SourceType::Camera);
        EXPECT_EQ(picker->mediaTypes(), std::vector<std::string> {"public.image"});
        EXPECT_EQ(picker->quality, 50);
        EXPECT_TRUE(pending());
        // Picking a photo ends the pending operation before its answer is read.
        ASSERT_FALSE(automation.pickPhoto(photo, platform::ImageOrientation::Up).isError());
        EXPECT_FALSE(pending());
        Value answer = (*answers().array())[0];
        EXPECT_EQ((*answer.array())[0], Value("ok"));
        const std::string path = pathOf(answer);
        EXPECT_EQ(path, container->temporaryDirectory() + platform::format("/photo_%03d.jpg", round));
        auto bytes = platform::FileManager::defaultManager().contentsAtPath(path).value();
        ASSERT_GT(bytes.size(), 3u);
        EXPECT_EQ(bytes[0], 0xFF);
        EXPECT_EQ(bytes[1], 0xD8);
        automation.advance(platform::seconds(0.5));
    }
}

// Rows use the second argument 0, so the answer text is Base64 image data. For the 400x300 source,
// a 100x100 target gives factor min(100/400, 100/300) = 0.25, so 100x75. A zero or missing height
// keeps 400x300. Target 200x600 gives min(0.5, 2) = 0.5, so 200x150, and encoding 1 makes it PNG.
// Quality 500 with a same-size target, and the 1e9 target, both keep the original size.
TEST_F(CameraTest, pictures_are_scaled_to_fit_and_encoded_as_asked) {
    start();
    const std::string photo = picture("wide.png", 400, 300);
    struct Row {
        std::string arguments;
        int width, height;
        bool png;
    };
    // quality, Base64, camera, width, height, encoding
    const Row rows[] = {
        {"[50, 0, 1, 100, 100]", 100, 75, false},
        {"[50, 0, 1, 0, 100]", 400, 300, false},
        {"[50, 0, 1, 100]", 400, 300, false},
        {"[500, 0, 1, 400, 300]", 400, 300, false},
        {"[-3, 0, 1, 200, 600, 1]", 200, 150, true},
        {"[50, 0, 1, 1e9, 1e9]", 400, 300, false},
    };
    for (const Row& row : rows) {
        take(row.arguments);
        ASSERT_FALSE(automation.pickPhoto(photo, platform::ImageOrientation::Up).isError());
        Value answer = (*answers().array())[0];
        auto image = decoded(*(*answer.array())[1].text());
        ASSERT_TRUE(image) << row.arguments;
        EXPECT_EQ(image->pixelWidth(), row.width) << row.arguments;
        EXPECT_EQ(image->pixelHeight(), row.height) << row.arguments;
        const auto signature = platform::dataFromBase64String(*(*answer.array())[1].text());
        // A first byte of 0x89 marks a PNG; the other rows expect JPEG.
        EXPECT_EQ(signature[0] == 0x89, row.png) << row.arguments;
        automation.advance(platform::seconds(0.5));
    }
    // At least one row makes the plugin log this, though every row above still answers with an
    // image.
    EXPECT_THAT(log.lines(), Contains("could not scale image"));
}

TEST_F(CameraTest, a_png_file_and_an_upright_redraw) {
    start();
    const std::string photo = picture("side.png", 40, 20);
    // Destination 1 answers with a file URL, and encoding 1 gives a .png name. From the test's
    // name and its checks, the ninth argument, true, asks for an upright redraw.
    take("[50, 1, 1, null, null, 1, 0, false, true]");
    ASSERT_FALSE(automation.pickPhoto(photo, platform::ImageOrientation::Right).isError());
    const std::string path = pathOf((*answers().array())[0]);
    EXPECT_EQ(path, container->temporaryDirectory() + "/photo_001.png");
    auto image = platform::Image::imageWithContentsOfFile(path).value();
    // The 40x20 source picked with orientation Right comes back as 20x40 after the redraw.
    ASSERT_EQ(image->pixelWidth(), 20);
    ASSERT_EQ(image->pixelHeight(), 40);
    // Turned a quarter clockwise: the left (red) half is now on top.
    EXPECT_EQ(image->colorAt(10, 5), platform::Color(1, 0, 0, 1));
    EXPECT_EQ(image->colorAt(10, 35), platform::Color(0, 0, 1, 1));
}

// Without a camera the default source, logged as type 1, fails at once through the error callback.
// Source 0 is then used; cancelling that picker answers "no image selected" and leaves nothing
// pending.
TEST_F(CameraTest, cancel_a_missing_source_and_a_second_request_answer_the_right_callbacks) {
    DeviceProfile noCamera;
    noCamera.imagePicker.camera = false;
    start(noCamera);
    take("[]");
    EXPECT_EQ(answers(), Value(platform::Array {Value(platform::Array {"error", "no camera available"})}));
    EXPECT_THAT(log.lines(), Contains("Camera.getPicture: source type 1 not available."));

    take("[50, 1, 0]");
    ASSERT_TRUE(automation.cancelPicker());
    EXPECT_EQ(answers(), Value(platform::Array {Value(platform::Array {"error", "no image selected"})}));
    EXPECT_FALSE(pending());
    automation.advance(platform::seconds(0.5));

    // The first picker is still up when the page asks again: its answer goes to its own callback.
    evaluate("trellis.exec('Camera', 'takePicture', [50, 1, 0], {}, function (m) { answers.push(['first', m]); });");
    runDueWork();
    automation.advance(platform::seconds(0.5));
    take("[50, 1, 0]");
    ASSERT_FALSE(automation.pickPhoto(picture("p.png", 8, 8), platform::ImageOrientation::Up).isError());
    Value answer = answers();
    ASSERT_EQ(answer.array()->size(), 1u);
    EXPECT_EQ((*(*answer.array())[0].array())[0], Value("first"));
}

// The seventh argument 1 asks for movies, so picking a still image fails. The picked movie is
// answered as a copy under the temporary directory, not as its original path.
TEST_F(CameraTest, movies_come_back_as_file_urls_and_pictures_can_go_to_the_album) {
    start();
    const std::string movie = container->documentsDirectory() + "/clip.mov";
    EXPECT_FALSE(
        platform::FileManager::defaultManager().createFileAtPath(movie, std::span<const std::uint8_t>()).isError());
    take("[50, 1, 0, null, null, 0, 1]");
    EXPECT_TRUE(automation.pickPhoto(picture("x.png", 4, 4), platform::ImageOrientation::Up).isError());
    ASSERT_FALSE(automation.pickMovie(movie).isError());
    const std::string copy = pathOf((*answers().array())[0]);
    EXPECT_EQ(copy.rfind(container->temporaryDirectory() + "/", 0), 0u);
    EXPECT_TRUE(platform::FileManager::defaultManager().fileExistsAtPath(copy));
    automation.advance(platform::seconds(0.5));

    // The tenth argument, true, saves the picture to the album as the first album file,
    // IMG_0001.JPG, at its full width of 16.
    take("[50, 1, 1, null, null, 0, 0, false, false, true]");
    ASSERT_FALSE(automation.pickPhoto(picture("keep.png", 16, 12), platform::ImageOrientation::Up).isError());
    auto saved = platform::PhotoAlbum::savedPhotoPaths();
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0], container->deviceDataDirectory() + "/PhotoAlbum/IMG_0001.JPG");
    EXPECT_EQ(platform::Image::imageWithContentsOfFile(saved[0]).value()->pixelWidth(), 16);
}

// On a tablet the library picker opens in one popover presented from a rect at y = 32. pending
// stays false while that popover is up.
TEST_F(CameraTest, on_a_tablet_the_library_opens_in_a_popover_that_closes_silently) {
    start(DeviceProfile::tablet());
    take("[50, 1, 0]");
    auto popovers = platform::PopoverController::visiblePopovers();
    ASSERT_EQ(popovers.size(), 1u);
    EXPECT_EQ(popovers[0]->presentedFromRect().origin.y, 32);
    EXPECT_FALSE(pending());
    // Cancelling closes the popover and sends no answer to either callback.
    ASSERT_TRUE(automation.cancelPicker());
    EXPECT_TRUE(platform::PopoverController::visiblePopovers().empty());
    EXPECT_EQ(answers(), Value(platform::Array {}));

    take("[50, 1, 0]");
    // A pick from the popover answers "ok" and also closes the popover.
    ASSERT_FALSE(automation.pickPhoto(picture("t.png", 8, 8), platform::ImageOrientation::Up).isError());
    EXPECT_EQ((*(*answers().array())[0].array())[0], Value("ok"));
    EXPECT_TRUE(platform::PopoverController::visiblePopovers().empty());
}

} // namespace
