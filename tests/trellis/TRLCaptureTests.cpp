/*
 * Integration tests for the Capture plugin, optionally paired with the File plugin: media modes,
 * format data, image and video capture, and the audio recorder screen. start boots a device
 * profile, hosts the page in a key window, and replaces navigator.device.capture with a stub whose
 * setSupportedModes stores its argument in the page variable modes. Errors reach the page as
 * {code: n} dictionaries, and the static helpers build the expected answer values in the same
 * shape. The destructor drops the plugins, resets the application and restarts the phone profile.
 */
#include "tests/trellis/BridgeFixture.h"

#include "platform/foundation/FileManager.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/Image.h"
#include "platform/media/MediaProbe.h"
#include "platform/services/PhotoAlbum.h"
#include "platform/sim/Automation.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"
#include "tests/support/CurrentAppContainer.h"
#include "tests/support/MovieFile.h"
#include "tests/support/ToneFile.h"
#include "tests/support/ValuePrinter.h"
#include "trellis/TRLAudioRecorderViewController.h"

#include <gmock/gmock.h>

#include <cmath>

using platform::Value;
using platform::sim::Automation;
using platform::sim::DeviceProfile;
using testing::Contains;
using testing::Not;

namespace {

// A started device whose window shows the host controller with the page;
// "Capture" and "File" services; answers collect as ["ok"|"error", message].
class CaptureTest : public tw::test::BridgeTest {
protected:
    // With withFile false only Capture is registered; the format-data test uses this to show that
    // code 0 is answered without the File plugin.
    void start(DeviceProfile profile = DeviceProfile::phone(), bool withFile = true) {
        Automation::startDevice(profile);
        window = std::make_shared<platform::Window>(platform::Screen::mainScreen().bounds());
        controller->view()->setFrame(platform::Screen::mainScreen().applicationFrame());
        controller->view()->addSubview(webView);
        window->addSubview(controller->view());
        window->makeKeyAndVisible();
        host->setViewControllerForPlugins(controller);
        platform::Dictionary plugins {{"Capture", "TRLCapture"}};
        if (withFile)
            plugins.set("File", "TRLFile");
        host->setPluginsMap(TRLCommandHost::pluginsMapFromPlugins(plugins));
        loadBridgePage();
        // modes starts as 'unset' so a test can tell whether setSupportedModes was ever called.
        evaluate("var answers = []; var modes = 'unset';"
                 "navigator.device = navigator.device || {};"
                 "navigator.device.capture = { setSupportedModes: function (m) { modes = m; } };");
        docs = container->documentsDirectory();
    }
    ~CaptureTest() override {
        host->dropPlugins();
        platform::Application::sharedApplication().reset();
        Automation::startDevice(DeviceProfile::phone());
    }

    // The action name and the JSON arguments and options are placed into one exec call. The clock
    // then moves half a second, as in the camera tests.
    void send(std::string_view action, const std::string& argumentsJSON, const std::string& optionsJSON = "{}") {
        evaluate(platform::format(
            "trellis.exec('Capture', '%@', %@, %@,"
            " function (m) { answers.push(['ok', m]); }, function (m) { answers.push(['error', m]); });",
            std::string(action), argumentsJSON, optionsJSON));
        runDueWork();
        automation.advance(platform::seconds(0.5));
    }
    Value answers() {
        runDueWork();
        Value value = pageValue("answers");
        evaluate("answers = [];");
        return value;
    }
    static Value answer(const char* kind, Value message) { return Value(platform::Array {kind, std::move(message)}); }
    static Value code(int code) { return answer("error", Value(platform::Dictionary {{"code", code}})); }
    static Value list(std::initializer_list<Value> items) { return Value(platform::Array(items)); }
    // As the page's JSON reads it back: whole numbers are integers.
    static Value format(int bitrate, int height, int width, double duration) {
        // A duration of 2.0 becomes the integer 2 and 1.5 stays a double, matching what the page's
        // JSON gives back. codecs is always null.
        const Value seconds
            = duration == std::trunc(duration) ? Value(static_cast<std::int64_t>(duration)) : Value(duration);
        return Value(platform::Dictionary {
            {"codecs", Value()}, {"bitrate", bitrate}, {"height", height}, {"width", width}, {"duration", seconds}});
    }
    // The picture is one solid green colour, stored in the documents directory.
    std::string picture(const std::string& name, int width, int height) {
        auto context = platform::GraphicsContext::createBitmap({double(width), double(height)}, 1);
        context->setFillColor(platform::Color(0, 1, 0, 1));
        context->fillRect(platform::Rect(0, 0, width, height));
        const std::string path = docs + "/" + name;
        EXPECT_FALSE(context->makeImage()->writePNGToFile(path).isError());
        return path;
    }

    // The recorder screen shown now; none when it is not up.
    std::shared_ptr<TRLAudioRecorderViewController> recorderScreen() {
        // A recorder is found only when the modal controller is a navigation controller whose top
        // controller is a recorder screen.
        auto navigation = std::dynamic_pointer_cast<platform::NavigationController>(controller->modalViewController());
        return navigation ? std::dynamic_pointer_cast<TRLAudioRecorderViewController>(navigation->topViewController())
                          : nullptr;
    }

    tw::test::CurrentAppContainer container;
    Automation automation {mainLoop.loop};
    std::shared_ptr<platform::ViewController> controller = std::make_shared<platform::ViewController>();
    std::shared_ptr<platform::Window> window;
    std::string docs;
};

// The phone lists JPEG and PNG images and QuickTime video. A profile without camera movies loses
// video, and one without a camera loses both. audio is null in every row.
TEST_F(CaptureTest, the_supported_modes_follow_the_camera) {
    const Value image
        = Value(platform::Array {Value(platform::Dictionary {{"height", 0}, {"width", 0}, {"type", "image/jpeg"}}),
            Value(platform::Dictionary {{"height", 0}, {"width", 0}, {"type", "image/png"}})});
    const Value video = Value(
        platform::Array {Value(platform::Dictionary {{"height", 0}, {"width", 0}, {"type", "video/quicktime"}})});
    DeviceProfile stills;
    stills.imagePicker.cameraMovies = false;
    DeviceProfile none;
    none.imagePicker.camera = false;
    struct Row {
        DeviceProfile profile;
        Value expected;
    };
    const Row rows[] = {
        {DeviceProfile::phone(), Value(platform::Dictionary {{"image", image}, {"video", video}, {"audio", Value()}})},
        {stills, Value(platform::Dictionary {{"image", image}, {"video", Value()}, {"audio", Value()}})},
        {none, Value(platform::Dictionary {{"image", Value()}, {"video", Value()}, {"audio", Value()}})},
    };
    for (const Row& row : rows) {
        // Plugins are dropped before each restart because the loop starts the device again inside
        // one fixture.
        host->dropPlugins();
        start(row.profile);
        send("getMediaModes", "[]");
        EXPECT_EQ(pageValue("modes"), row.expected);
    }
}

// Rows: a text file answers all zeros, the PNG answers 40x30, the movie 64x48 lasting 2 seconds,
// and the 1.5 s tone a bitrate of 128000. An explicit "audio/wav" type on the PNG gives zeros, so
// the given type decides which fields are read. An unknown extension answers code 2, and a system
// file read as image/png answers zeros.
TEST_F(CaptureTest, format_data_of_text_pictures_movies_and_sounds) {
    start();
    EXPECT_FALSE(
        platform::FileManager::defaultManager()
            .createFileAtPath(docs + "/notes.txt", std::span(reinterpret_cast<const std::uint8_t*>("hello"), 5))
            .isError());
    picture("shot.png", 40, 30);
    ASSERT_TRUE(tw::test::writeMovie(docs + "/clip.mov", 64, 48, 20));
    ASSERT_FALSE(tw::test::writeToneWAV(docs + "/tone.wav", 1.5).isError());
    struct Row {
        std::string arguments;
        Value expected;
    };
    const Row rows[] = {
        {"[\"" + docs + "/notes.txt\"]", answer("ok", format(0, 0, 0, 0))},
        {"[\"" + docs + "/shot.png\"]", answer("ok", format(0, 30, 40, 0))},
        {"[\"" + docs + "/clip.mov\"]", answer("ok", format(0, 48, 64, 2))},
        {"[\"" + docs + "/tone.wav\"]", answer("ok", format(128000, 0, 0, 1.5))},
        {"[\"" + docs + "/shot.png\", \"audio/wav\"]", answer("ok", format(0, 0, 0, 0))},
        {"[\"" + docs + "/nothing.unknownkind\"]", code(2)},
        {R"(["/etc/hostname", "image/png"])", answer("ok", format(0, 0, 0, 0))},
    };
    for (const Row& row : rows) {
        send("getFormatData", row.arguments);
        const Value got = answers();
        EXPECT_EQ(got, list({row.expected})) << row.arguments << " " << got.description();
    }
    // Without the File plugin, getFormatData answers code 0 even for a readable file.
    host->dropPlugins();
    start(DeviceProfile::phone(), false);
    send("getFormatData", "[\"" + docs + "/notes.txt\"]");
    EXPECT_EQ(answers(), list({code(0)}));
}

// The "image/png" mode stores PNG bytes (0x89) under a photo_001.jpg name. The entry carries name,
// fullPath and a size equal to the file's byte count but no type, and the picture is also saved to
// the album.
TEST_F(CaptureTest, a_captured_png_is_stored_under_a_jpg_name_and_described) {
    start();
    send("captureImage", "[]", R"({"mode": "image/png"})");
    ASSERT_FALSE(automation.pickPhoto(picture("green.png", 12, 8), platform::ImageOrientation::Up).isError());
    Value got = answers();
    ASSERT_EQ(got.array()->size(), 1u);
    const Value& entry = (*(*(*got.array())[0].array())[1].array())[0];
    const std::string path = container->temporaryDirectory() + "/photo_001.jpg";
    EXPECT_EQ(*entry.dictionary()->find("name"), Value("photo_001.jpg"));
    EXPECT_EQ(*entry.dictionary()->find("fullPath"), Value(path));
    EXPECT_EQ(entry.dictionary()->find("type"), nullptr);
    auto bytes = platform::FileManager::defaultManager().contentsAtPath(path).value();
    EXPECT_EQ(*entry.dictionary()->find("size"), Value(static_cast<std::int64_t>(bytes.size())));
    EXPECT_EQ(bytes[0], 0x89);
    EXPECT_EQ(platform::PhotoAlbum::savedPhotoPaths().size(), 1u);
    automation.advance(platform::seconds(0.5));

    // Cancelling the picker answers code 3.
    send("captureImage", "[]");
    ASSERT_TRUE(automation.cancelPicker());
    EXPECT_EQ(answers(), list({code(3)}));
}

// Unlike image and audio entries, a movie entry carries a type, here video/quicktime.
TEST_F(CaptureTest, a_captured_movie_is_described_with_its_type) {
    start();
    ASSERT_TRUE(tw::test::writeMovie(docs + "/take.mov", 32, 32, 5));
    send("captureVideo", "[]");
    ASSERT_FALSE(automation.pickMovie(docs + "/take.mov").isError());
    Value got = answers();
    const Value& entry = (*(*(*got.array())[0].array())[1].array())[0];
    EXPECT_EQ(*entry.dictionary()->find("type"), Value("video/quicktime"));
}

// Without a camera both captures answer code 20 and each logs its own line.
TEST_F(CaptureTest, without_a_camera_capture_is_not_supported) {
    DeviceProfile none;
    none.imagePicker.camera = false;
    start(none);
    send("captureImage", "[]");
    send("captureVideo", "[]");
    EXPECT_EQ(answers(), list({code(20), code(20)}));
    EXPECT_THAT(log.lines(), Contains("Capture.imageCapture: camera not available."));
    EXPECT_THAT(log.lines(), Contains("Capture.captureVideo: video mode not available."));
}

// A second captureAudio while the screen is up answers code 1. Closing the screen before anything
// is recorded answers code 3.
TEST_F(CaptureTest, the_recorder_screen_is_one_at_a_time_and_done_before_recording_records_nothing) {
    start();
    send("captureAudio", "[]");
    ASSERT_TRUE(recorderScreen());
    send("captureAudio", "[]");
    EXPECT_EQ(answers(), list({code(1)}));
    EXPECT_TRUE(automation.dismissModal());
    EXPECT_EQ(answers(), list({code(3)}));
    automation.advance(platform::seconds(0.5));

    // The screen can be opened again once closed.
    send("captureAudio", "[]");
    // After the screen closes it opens again, and opening it answers nothing yet.
    EXPECT_TRUE(recorderScreen());
    EXPECT_EQ(answers(), list({}));
}

// With duration 3, tapping record switches the button image to stop and shows the recording view.
// Done is refused while recording runs. After 3.5 s the recording stops by itself and an
// announcement is logged, but nothing is answered until Done.
TEST_F(CaptureTest, a_timed_recording_is_kept_until_done_and_described_without_a_type) {
    start();
    send("captureAudio", "[]", R"({"duration": 3})");
    auto screen = recorderScreen();
    ASSERT_TRUE(screen);
    ASSERT_TRUE(automation.tap(screen->recordButton()));
    EXPECT_EQ(screen->recordButtonImageName(), "Capture.bundle/stop_button");
    EXPECT_FALSE(screen->recordingView()->isHidden());
    // Done is disabled while recording.
    EXPECT_FALSE(automation.dismissModal());
    automation.advance(platform::seconds(3.5));
    EXPECT_EQ(screen->recordButtonImageName(), "Capture.bundle/record_button");
    EXPECT_TRUE(screen->recordingView()->isHidden());
    EXPECT_THAT(log.lines(), Contains("Accessibility announcement: timed recording complete"));
    EXPECT_EQ(answers(), list({}));
    ASSERT_TRUE(automation.dismissModal());
    const Value got = answers();
    ASSERT_EQ(got.array()->size(), 1u);
    EXPECT_EQ((*(*got.array())[0].array())[0], Value("ok"));
    const Value& entry = (*(*(*got.array())[0].array())[1].array())[0];
    // The answer is audio_001.wav with no type, and probing the file gives about 3 s.
    const std::string path = container->temporaryDirectory() + "/audio_001.wav";
    EXPECT_EQ(*entry.dictionary()->find("name"), Value("audio_001.wav"));
    EXPECT_EQ(*entry.dictionary()->find("fullPath"), Value(path));
    EXPECT_EQ(entry.dictionary()->find("type"), nullptr);
    auto probed = platform::MediaProbe::probeAudio(path);
    ASSERT_TRUE(probed.hasValue());
    EXPECT_NEAR(probed.value().duration, 3.0, 0.05);

    // The next recording takes the next free name.
    automation.advance(platform::seconds(0.5));
    // A recording stopped by hand after one second and then closed gets the next name,
    // audio_002.wav.
    send("captureAudio", "[]");
    ASSERT_TRUE(automation.tap(recorderScreen()->recordButton()));
    automation.advance(platform::seconds(1));
    ASSERT_TRUE(automation.tap(recorderScreen()->recordButton()));
    ASSERT_TRUE(automation.dismissModal());
    const Value second = answers();
    EXPECT_EQ(*(*(*(*second.array())[0].array())[1].array())[0].dictionary()->find("name"), Value("audio_002.wav"));
}

// Duration 0 counts as untimed. The label shows m:ss, so 59.5 s reads 0:59 and 60 s reads 1:00.
TEST_F(CaptureTest, the_time_label_rolls_from_0_59_to_1_00) {
    start();
    send("captureAudio", "[]", R"({"duration": 0})");
    auto screen = recorderScreen();
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->timerLabel()->text(), "0:00");
    EXPECT_EQ(screen->timerLabel()->accessibilityHint(), "recorded time in minutes and seconds");
    EXPECT_EQ(screen->recordButton()->accessibilityLabel(), "toggle audio recording");
    ASSERT_TRUE(automation.tap(screen->recordButton()));
    automation.advance(platform::seconds(59.5));
    EXPECT_EQ(screen->timerLabel()->text(), "0:59");
    automation.advance(platform::seconds(0.5));
    EXPECT_EQ(screen->timerLabel()->text(), "1:00");
    ASSERT_TRUE(automation.tap(screen->recordButton()));
    // Untimed: no announcement.
    automation.advance(platform::seconds(1));
    EXPECT_THAT(log.lines(), Not(Contains("Accessibility announcement: timed recording complete")));
    EXPECT_TRUE(automation.dismissModal());
}

// A class list without the recorder class answers code 20 and never shows the screen.
TEST_F(CaptureTest, recording_needs_the_recorder_class_and_a_microphone) {
    DeviceProfile noRecorder;
    noRecorder.platformClasses = {"ADBannerView", "UIPopoverController"};
    start(noRecorder);
    send("captureAudio", "[]");
    EXPECT_EQ(answers(), list({code(20)}));
    EXPECT_FALSE(recorderScreen());

    host->dropPlugins();
    // Without a microphone the screen still opens, but tapping record answers code 0 and closes
    // it.
    DeviceProfile deaf;
    deaf.audio.microphone = false;
    start(deaf);
    send("captureAudio", "[]");
    ASSERT_TRUE(automation.tap(recorderScreen()->recordButton()));
    automation.advance(platform::seconds(0.5));
    EXPECT_EQ(answers(), list({code(0)}));
    EXPECT_FALSE(recorderScreen());
}

} // namespace
