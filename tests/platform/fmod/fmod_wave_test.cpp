// The sound layer on the real OpenAL Soft, its output written to a WAV file: where a 3D channel
// sounds from, how its level falls with distance and with the master volume, and how one-shot
// channels end and are reused.
#include "platform/fmod/fmod.hpp"
#include "tests/platform/fmod/wavecapture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

using namespace wavecapture;

namespace
{

const char* const outputFile = "output.wav";
constexpr std::size_t stepTones = 8;

std::string StepFile(std::size_t step)
{
    return "step" + std::to_string(step) + ".wav";
}

class RouteToWave : public ::testing::Environment
{
public:
    void SetUp() override
    {
        RouteOutputToWave(outputFile);
        for (std::size_t step = 0; step < stepTones; ++step)
        {
            ASSERT_TRUE(WriteSine(StepFile(step), 1.0, StepHertz(step)));
        }
        ASSERT_TRUE(WriteSine("left-only.wav", 1.0, 440.0, 2));
        ASSERT_TRUE(WriteSine("burst.wav", 0.15, 440.0));
    }
};
const auto* const environment = ::testing::AddGlobalTestEnvironment(new RouteToWave);

FMOD_VECTOR V(float x, float y, float z)
{
    return FMOD_VECTOR{x, y, z};
}

// One device session on a fresh system; closing the device completes the recording.
class Session
{
public:
    explicit Session(int channels = 100)
    {
        std::remove(outputFile);
        if (FMOD::System_Create(&system) != FMOD_OK ||
            system->init(channels, FMOD_INIT_NORMAL, nullptr) != FMOD_OK)
        {
            ADD_FAILURE() << "no sound system";
        }
    }
    ~Session() { Finish(); }

    FMOD::System* Get() { return system; }

    const StereoRecording& Finish()
    {
        if (system)
        {
            system->release();
            system = nullptr;
            recording = ReadStereo(outputFile);
        }
        return recording;
    }

    // Runs each step with its own looping tone, heard for a moment and paused before the next;
    // the step places the channel it is given (paused) and may change the listener or volume.
    std::vector<Levels> Steps(std::size_t count,
                              const std::function<void(std::size_t, FMOD::Channel*)>& step)
    {
        for (std::size_t i = 0; i < count && i < stepTones; ++i)
        {
            FMOD::Sound* tone = nullptr;
            FMOD::Channel* channel = nullptr;
            EXPECT_EQ(system->createSound(StepFile(i).c_str(), FMOD_3D | FMOD_LOOP_NORMAL, nullptr,
                                          &tone),
                      FMOD_OK);
            EXPECT_EQ(tone->set3DMinMaxDistance(2.0f, 10000.0f), FMOD_OK);
            EXPECT_EQ(system->playSound(FMOD_CHANNEL_FREE, tone, true, &channel), FMOD_OK);
            step(i, channel);
            EXPECT_EQ(channel->setPaused(false), FMOD_OK);
            system->update();
            Sleep(0.2);
            // Paused rather than stopped, so that every step starts on a source never played
            // before: a reused source fades in from where its last play left off.
            EXPECT_EQ(channel->setPaused(true), FMOD_OK);
        }
        return StepLevels(Finish(), count);
    }

    StereoRecording recording;

private:
    FMOD::System* system = nullptr;
};

void Listen(FMOD::System* system, const FMOD_VECTOR& at, const FMOD_VECTOR& forward)
{
    const FMOD_VECTOR up = V(0, 1, 0);
    EXPECT_EQ(system->set3DListenerAttributes(0, &at, nullptr, &forward, &up), FMOD_OK);
}

const char* Side(const Levels& levels)
{
    if (levels.left < 1e-4 && levels.right < 1e-4)
    {
        return "silent";
    }
    if (levels.right > 3.0 * levels.left)
    {
        return "right";
    }
    if (levels.left > 3.0 * levels.right)
    {
        return "left";
    }
    return "centre";
}

std::string Describe(const Levels& levels)
{
    char text[80];
    std::snprintf(text, sizeof text, "left %.5f right %.5f", levels.left, levels.right);
    return text;
}

TEST(SoundLayerOnOutput, AChannelSoundsFromItsSideOfTheListenerInTheEngineFrame)
{
    // Left-handed and y up: facing +z, +x is to the right; facing +x, -z is.
    const struct
    {
        const char* what;
        FMOD_VECTOR listener;
        FMOD_VECTOR forward;
        FMOD_VECTOR source;
        const char* side;
    } rows[] = {
        // clang-format off
        {"facing +z, source at +x",      V(0, 0, 0), V(0, 0, 1),  V(3, 0, 0),  "right"},
        {"facing +z, source at -x",      V(0, 0, 0), V(0, 0, 1),  V(-3, 0, 0), "left"},
        {"facing +x, source at -z",      V(0, 0, 0), V(1, 0, 0),  V(0, 0, -3), "right"},
        {"facing +x, source at +z",      V(0, 0, 0), V(1, 0, 0),  V(0, 0, 3),  "left"},
        {"facing -z, source at +x",      V(0, 0, 0), V(0, 0, -1), V(3, 0, 0),  "left"},
        {"moved listener, source ahead", V(5, 0, 5), V(0, 0, 1),  V(5, 0, 9),  "centre"},
        {"moved listener, source right", V(5, 0, 5), V(0, 0, 1),  V(8, 0, 5),  "right"},
        // clang-format on
    };
    Session session;
    const std::vector<Levels> levels =
        session.Steps(std::size(rows),
                      [&](std::size_t i, FMOD::Channel* channel)
                      {
                          Listen(session.Get(), rows[i].listener, rows[i].forward);
                          EXPECT_EQ(channel->set3DAttributes(&rows[i].source, nullptr), FMOD_OK);
                      });
    for (std::size_t i = 0; i < levels.size(); ++i)
    {
        EXPECT_STREQ(Side(levels[i]), rows[i].side) << rows[i].what << ": " << Describe(levels[i]);
    }
}

TEST(SoundLayerOnOutput, LevelFallsAsMinOverDistanceBetweenMinAndMax)
{
    // Relative to the level at 4 units, straight ahead.
    const struct
    {
        float distance;
        double level;
    } rows[] = {
        // clang-format off
        {    4.0f, 1.0},
        {    8.0f, 0.5},
        {   16.0f, 0.25},
        {    2.0f, 2.0},    // full level up to the minimum distance
        {    1.0f, 2.0},
        {    0.0f, 2.0},
        {  400.0f, 0.01},
        {10000.0f, 0.0004},
        // clang-format on
    };
    Session session;
    const std::vector<Levels> levels =
        session.Steps(std::size(rows),
                      [&](std::size_t i, FMOD::Channel* channel)
                      {
                          const FMOD_VECTOR at = V(0, 0, rows[i].distance);
                          EXPECT_EQ(channel->set3DAttributes(&at, nullptr), FMOD_OK);
                      });
    const double reference = levels[0].Both();
    ASSERT_GT(reference, 0.01);
    for (std::size_t i = 0; i < levels.size(); ++i)
    {
        EXPECT_NEAR(levels[i].Both() / reference, rows[i].level, rows[i].level * 0.05)
            << "at " << rows[i].distance << " units: " << Describe(levels[i]);
    }
}

TEST(SoundLayerOnOutput, TheMasterVolumeScalesEveryChannel)
{
    const struct
    {
        float volume;
        double level; // relative to full volume
    } rows[] = {
        // clang-format off
        {1.0f,  1.0},
        {0.5f,  0.5},
        {0.1f,  0.1},
        {0.0f,  0.0},
        {3.0f,  1.0}, // counts as 1
        // clang-format on
    };
    Session session;
    FMOD::ChannelGroup* master = nullptr;
    ASSERT_EQ(session.Get()->getMasterChannelGroup(&master), FMOD_OK);
    const std::vector<Levels> levels =
        session.Steps(std::size(rows),
                      [&](std::size_t i, FMOD::Channel* channel)
                      {
                          const FMOD_VECTOR at = V(0, 0, 2);
                          EXPECT_EQ(channel->set3DAttributes(&at, nullptr), FMOD_OK);
                          EXPECT_EQ(master->setVolume(rows[i].volume), FMOD_OK);
                      });
    const double full = levels[0].Both();
    ASSERT_GT(full, 0.01);
    for (std::size_t i = 0; i < levels.size(); ++i)
    {
        EXPECT_NEAR(levels[i].Both() / full, rows[i].level, 0.002 + rows[i].level * 0.05)
            << "volume " << rows[i].volume << ": " << Describe(levels[i]);
    }
}

TEST(SoundLayerOnOutput, AStereoFileIsMixedToOneChannelAndPlaced)
{
    // The file's signal is all in its left channel; placed to the right, it sounds right.
    Session session;
    FMOD::System* system = session.Get();
    FMOD::Sound* sound = nullptr;
    ASSERT_EQ(system->createSound("left-only.wav", FMOD_3D | FMOD_LOOP_NORMAL, nullptr, &sound),
              FMOD_OK);
    Listen(system, V(0, 0, 0), V(0, 0, 1));
    FMOD::Channel* channel = nullptr;
    ASSERT_EQ(system->playSound(FMOD_CHANNEL_FREE, sound, true, &channel), FMOD_OK);
    const FMOD_VECTOR right = V(3, 0, 0);
    ASSERT_EQ(channel->set3DAttributes(&right, nullptr), FMOD_OK);
    ASSERT_EQ(channel->setPaused(false), FMOD_OK);
    Sleep(0.3);
    EXPECT_EQ(SidesInTurn(session.Finish()), "right");
}

TEST(SoundLayerOnOutput, AOneShotPlaysOnceAndItsChannelServesTheNextPlay)
{
    // One channel only: the second play can have it only once the first burst has ended.
    Session session(1);
    FMOD::System* system = session.Get();
    FMOD::Sound* burst = nullptr;
    ASSERT_EQ(system->createSound("burst.wav", FMOD_HARDWARE | FMOD_3D, nullptr, &burst), FMOD_OK);
    FMOD::Channel* first = nullptr;
    FMOD::Channel* second = nullptr;
    ASSERT_EQ(system->playSound(FMOD_CHANNEL_FREE, burst, false, &first), FMOD_OK);
    EXPECT_EQ(system->playSound(FMOD_CHANNEL_FREE, burst, false, &second), FMOD_ERR_CHANNEL_ALLOC);
    Sleep(0.4);
    EXPECT_EQ(system->update(), FMOD_OK);
    EXPECT_EQ(first->setPaused(false), FMOD_ERR_INVALID_HANDLE);
    EXPECT_EQ(system->playSound(FMOD_CHANNEL_FREE, burst, false, &second), FMOD_OK);
    Sleep(0.4);

    const auto stretches = SoundingStretches(session.Finish());
    ASSERT_EQ(stretches.size(), 2u) << "two plays, each heard once";
    for (const auto& stretch : stretches)
    {
        EXPECT_NEAR(stretch.second - stretch.first, 0.15, 0.01) << "the burst's length";
    }
}

} // namespace
