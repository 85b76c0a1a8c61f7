// FMODAudio on the real OpenAL Soft with its output written to a WAV file: the side a source
// sounds from, its level over distance, and one-shots that end and give their channel back.
#include "audio/fmodaudio.h"
#include "tests/platform/fmod/wavecapture.h"
#include "tests/support/logcapture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

using namespace wavecapture;
using Veltrane::FMODAudio;
using Veltrane::Vector3;

namespace
{

const char* const outputFile = "output.wav";

class RouteToWave : public ::testing::Environment
{
public:
    void SetUp() override
    {
        RouteOutputToWave(outputFile);
        ASSERT_TRUE(WriteSine("tone.wav", 1.0, 440.0));
        for (std::size_t step = 0; step < 5; ++step)
        {
            ASSERT_TRUE(WriteSine("step" + std::to_string(step) + ".wav", 1.0, StepHertz(step)));
        }
        ASSERT_TRUE(WriteSine("burst.wav", 0.15, 440.0));
        ASSERT_TRUE(WriteSine("silence.wav", 0.5, 440.0, 1, 0.0));
    }
};
const auto* const environment = ::testing::AddGlobalTestEnvironment(new RouteToWave);

// One service from construction to destruction, which closes the device and completes the file.
class Session
{
public:
    Session() : audio(new FMODAudio(nullptr))
    {
        audio->CreateSound("Tone", true, "tone.wav");
        audio->CreateSound("Burst", false, "burst.wav");
        audio->CreateSound("Silence", true, "silence.wav");
        for (std::size_t step = 0; step < 5; ++step)
        {
            const std::string name = "Step " + std::to_string(step);
            audio->CreateSound(name, true, "step" + std::to_string(step) + ".wav");
        }
        const Vector3 at = {0, 0, 0}, forward = {0, 0, 1}, up = {0, 1, 0};
        audio->SetListener(&at, &forward, &up);
    }

    FMODAudio& operator*() { return *audio; }
    FMODAudio* operator->() { return audio.get(); }

    StereoRecording Finish()
    {
        audio.reset();
        return ReadStereo(outputFile);
    }

private:
    LogCapture log{"audio-log.txt"}; // the log must stay empty
    struct RemoveOutput
    {
        RemoveOutput() { std::remove(outputFile); }
    } removeOutput;
    std::unique_ptr<FMODAudio> audio;

public:
    ~Session()
    {
        audio.reset();
        EXPECT_TRUE(log.Lines().empty()) << log.Text();
    }
};

std::string Describe(const Levels& levels)
{
    char text[80];
    std::snprintf(text, sizeof text, "left %.5f right %.5f", levels.left, levels.right);
    return text;
}

TEST(FMODAudioOnOutput, ALoopingSourceOnTheRightSoundsRightAndMovingItLeftSwapsThat)
{
    Session audio;
    const Vector3 right = {3, 0, 0}, left = {-3, 0, 0};
    audio->PlaySound("Object", "Tone", &right);
    Sleep(0.35);
    audio->Update();
    audio->SetSoundSourcePosition("Object", &left);
    Sleep(0.35);
    audio->Update();
    audio->StopSound("Object");
    Sleep(0.1);

    EXPECT_EQ(SidesInTurn(audio.Finish()), "right left");
}

TEST(FMODAudioOnOutput, DoublingTheDistanceBeyondTwoUnitsHalvesTheLevel)
{
    // Relative to the level at 2 units, straight ahead of the listener.
    const struct
    {
        float distance;
        double level;
    } rows[] = {
        // clang-format off
        { 2.0f, 1.0},
        { 4.0f, 0.5},
        { 8.0f, 0.25},
        {16.0f, 0.125},
        { 1.0f, 1.0}, // no louder inside two units
        // clang-format on
    };
    Session audio;
    for (std::size_t i = 0; i < std::size(rows); ++i)
    {
        // Each distance with a tone of its own, told apart in the recording by its pitch.
        const Vector3 at = {0, 0, rows[i].distance};
        audio->PlaySound("Object", "Step " + std::to_string(i), &at);
        Sleep(0.2);
        audio->StopSound("Object");
    }
    const std::vector<Levels> levels = StepLevels(audio.Finish(), std::size(rows));
    const double reference = levels[0].Both();
    ASSERT_GT(reference, 0.01);
    for (std::size_t i = 0; i < levels.size(); ++i)
    {
        EXPECT_NEAR(levels[i].Both() / reference, rows[i].level, rows[i].level * 0.05)
            << "at " << rows[i].distance << " units: " << Describe(levels[i]);
    }
}

TEST(FMODAudioOnOutput, AOneShotPlaysOnceAndItsChannelServesALaterPlay)
{
    Session audio;
    // Silent loops hold all channels but one.
    const Vector3 at = {0, 0, 3};
    for (int i = 0; i < 99; ++i)
    {
        audio->PlaySound("Hold " + std::to_string(i), "Silence", &at);
    }
    audio->PlaySound("NoPoint", "Burst", &at);
    Sleep(0.4);
    audio->Update();
    audio->PlaySound("NoPoint", "Burst", &at);
    Sleep(0.4);

    const StereoRecording recording = audio.Finish();
    const auto stretches = SoundingStretches(recording);
    ASSERT_EQ(stretches.size(), 2u) << "two plays, each heard once";
    for (const auto& stretch : stretches)
    {
        EXPECT_NEAR(stretch.second - stretch.first, 0.15, 0.03) << "the burst's length";
    }
}

} // namespace
