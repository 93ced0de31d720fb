/*
 * Tests for platform::AudioFile that write WAV files, reopen them and compare frame count, sample
 * rate, channels, duration and decoded samples. A second test feeds it files that are not audio
 * and checks how each kind of failure is reported in the error.
 */
#include "platform/media/AudioFile.h"

#include "tests/support/ErrorOrAssertions.h"
#include "tests/support/TemporaryDirectory.h"
#include "tests/support/ToneFile.h"

#include <gtest/gtest.h>

using platform::AudioFile;
using tw::test::succeeded;

TEST(AudioFile, a_written_wav_decodes_to_its_samples) {
    tw::test::TemporaryDirectory directory;
    // Six interleaved samples over two channels make three frames.
    const std::vector<float> samples {0, 0.5f, -0.5f, 0.25f, 1, -1};
    ASSERT_TRUE(succeeded(AudioFile::writeWAV(directory / "stereo.wav", samples, 22050, 2)));
    auto file = AudioFile::open(directory / "stereo.wav");
    ASSERT_TRUE(succeeded(file));
    EXPECT_EQ(file.value()->frameCount(), 3);
    EXPECT_EQ(file.value()->sampleRate(), 22050);
    EXPECT_EQ(file.value()->channelCount(), 2);
    // The test asks for more frames than exist. Only the three available frames come back, as all
    // six samples.
    auto decoded = file.value()->readFrames(100);
    ASSERT_TRUE(succeeded(decoded));
    ASSERT_EQ(decoded.value().size(), samples.size());
    for (std::size_t i = 0; i < samples.size(); ++i)
        EXPECT_NEAR(decoded.value()[i], samples[i], 1.0 / 16384) << i;

    ASSERT_TRUE(succeeded(tw::test::writeToneWAV(directory / "tone.wav", 0.25)));
    auto tone = AudioFile::open(directory / "tone.wav");
    ASSERT_TRUE(succeeded(tone));
    EXPECT_DOUBLE_EQ(tone.value()->duration(), 0.25);
}

TEST(AudioFile, what_the_decoder_refuses_is_not_audio) {
    tw::test::TemporaryDirectory directory;
    ASSERT_TRUE(succeeded(tw::test::writeToneWAV(directory / "tone.wav", 0.1)));
    // The first 20 bytes of a real WAV file give a plausible header with nothing after it.
    std::string header = directory.read("tone.wav").substr(0, 20);
    struct Row {
        std::string name;
        std::string contents;
    };
    const Row rows[] = {
        {"text.wav", "This is not a sound.\n"},
        {"empty.wav", ""},
        {"header-only.wav", header},
        {"page.html", "<html><body>RIFF</body></html>"},
    };
    // Every refused file must report NotAudio and carry the libsndfile error beneath it, so
    // callers can see the cause.
    for (const auto& row : rows) {
        auto file = AudioFile::open(directory.write(row.name, row.contents));
        ASSERT_TRUE(file.isError()) << row.name;
        EXPECT_EQ(file.error().domain(), AudioFile::ErrorDomain) << row.name;
        EXPECT_EQ(file.error().code(), AudioFile::NotAudio) << row.name;
        ASSERT_TRUE(file.error().underlyingError()) << row.name;
        EXPECT_EQ(file.error().underlyingError()->domain(), "libsndfile");
    }
    // A directory opens as NotAudio, not as a missing file.
    auto folder = AudioFile::open(directory.path());
    ASSERT_TRUE(folder.isError());
    EXPECT_EQ(folder.error().code(), AudioFile::NotAudio);
    // Only a path that does not exist gives FileNotFound.
    auto missing = AudioFile::open(directory / "missing.wav");
    ASSERT_TRUE(missing.isError());
    EXPECT_EQ(missing.error().code(), AudioFile::FileNotFound);
}
