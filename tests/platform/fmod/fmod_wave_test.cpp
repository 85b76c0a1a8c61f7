// The sound layer on the real OpenAL Soft, its output written to a WAV file: where a 3D channel
// sounds from, how its level falls with distance, and how one-shot channels end and are reused.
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

class RouteToWave : public ::testing::Environment
{
public:
    void SetUp() override
    {
        RouteOutputToWave(outputFile);
        ASSERT_TRUE(WriteSine("tone.wav", 1.0, 440.0));
        ASSERT_TRUE(WriteSine("left-only.wav", 1.0, 440.0, 2));
        ASSERT_TRUE(WriteSine("burst.wav", 0.15, 440.0));
    }
};
const auto* const environment = ::testing::AddGlobalTestEnvironment(new RouteToWave);

FMOD_VECTOR V(float x, float y, float z)
{
    return FMOD_VECTOR{x, y, z};
}

// One device session on a fresh system. Steps are applied in turn while the gate channel is
// paused; each is then heard for a while and followed by a gap of silence.
struct Step
{
    std::function<void()> apply;
};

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

    // The levels of each sounding stretch, measured once the device is closed.
    std::vector<Levels> Run(FMOD::Channel* gate, const std::vector<Step>& steps)
    {
        for (const Step& step : steps)
        {
            step.apply();
            gate->setPaused(false);
            system->update();
            Sleep(0.3);
            gate->setPaused(true);
            Sleep(0.06);
        }
        return Finish();
    }

    // Closing the device completes the recording.
    std::vector<Levels> Finish()
    {
        if (system)
        {
            system->release();
            system = nullptr;
            recording = ReadStereo(outputFile);
        }
        return StretchLevels(recording);
    }

    StereoRecording recording;

private:
    FMOD::System* system = nullptr;
};

FMOD::Sound* Load(FMOD::System* system, const char* file, FMOD_MODE mode)
{
    FMOD::Sound* sound = nullptr;
    EXPECT_EQ(system->createSound(file, mode, nullptr, &sound), FMOD_OK) << file;
    if (sound)
    {
        sound->set3DMinMaxDistance(2.0f, 10000.0f);
    }
    return sound;
}

FMOD::Channel* Play(FMOD::System* system, FMOD::Sound* sound, const FMOD_VECTOR& at,
                    bool paused = false)
{
    FMOD::Channel* channel = nullptr;
    EXPECT_EQ(system->playSound(FMOD_CHANNEL_FREE, sound, true, &channel), FMOD_OK);
    if (channel)
    {
        EXPECT_EQ(channel->set3DAttributes(&at, nullptr), FMOD_OK);
        EXPECT_EQ(channel->setPaused(paused), FMOD_OK);
    }
    return channel;
}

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
    if (levels.right > 1.5 * levels.left)
    {
        return "right";
    }
    if (levels.left > 1.5 * levels.right)
    {
        return "left";
    }
    return "centre";
}

std::string Describe(const Levels& levels)
{
    char text[80];
    std::snprintf(text, sizeof text, "left %.4f right %.4f", levels.left, levels.right);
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
        {"moved listener, source right", V(5, 0, 5), V(0, 0, 1),  V(8, 0, 5),  "right"},
        // clang-format on
    };
    Session session;
    FMOD::Sound* tone = Load(session.Get(), "tone.wav", FMOD_HARDWARE | FMOD_3D | FMOD_LOOP_NORMAL);
    ASSERT_NE(tone, nullptr);
    FMOD::Channel* channel = Play(session.Get(), tone, V(0, 0, 0), true);
    ASSERT_NE(channel, nullptr);
    std::vector<Step> steps;
    for (const auto& row : rows)
    {
        steps.push_back({[&row, &session, channel]
                         {
                             Listen(session.Get(), row.listener, row.forward);
                             channel->set3DAttributes(&row.source, nullptr);
                         }});
    }
    const std::vector<Levels> levels = session.Run(channel, steps);
    ASSERT_EQ(levels.size(), std::size(rows));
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
        {    2.0f, 2.0},    // full level up to the minimum distance
        {    0.0f, 2.0},
        {  400.0f, 0.01},
        {10000.0f, 0.0004},
        {40000.0f, 0.0004}, // constant beyond the maximum distance
        // clang-format on
    };
    Session session;
    FMOD::Sound* tone = Load(session.Get(), "tone.wav", FMOD_3D | FMOD_LOOP_NORMAL);
    ASSERT_NE(tone, nullptr);
    FMOD::Channel* channel = Play(session.Get(), tone, V(0, 0, 4), true);
    ASSERT_NE(channel, nullptr);
    std::vector<Step> steps;
    for (const auto& row : rows)
    {
        steps.push_back({[&row, channel]
                         {
                             const FMOD_VECTOR at = V(0, 0, row.distance);
                             channel->set3DAttributes(&at, nullptr);
                         }});
    }
    const std::vector<Levels> levels = session.Run(channel, steps);
    ASSERT_EQ(levels.size(), std::size(rows));
    const double reference = levels[0].Both();
    ASSERT_GT(reference, 0.01);
    for (std::size_t i = 0; i < levels.size(); ++i)
    {
        const double relative = levels[i].Both() / reference;
        EXPECT_NEAR(relative, rows[i].level, rows[i].level * 0.05)
            << "at " << rows[i].distance << " units: " << Describe(levels[i]);
    }
}

TEST(SoundLayerOnOutput, AStereoFileIsMixedToOneChannelAndPlaced)
{
    // The file's signal is all in its left channel; placed to the right, it sounds right.
    Session session;
    FMOD::Sound* sound = Load(session.Get(), "left-only.wav", FMOD_3D | FMOD_LOOP_NORMAL);
    ASSERT_NE(sound, nullptr);
    Listen(session.Get(), V(0, 0, 0), V(0, 0, 1));
    FMOD::Channel* channel = Play(session.Get(), sound, V(3, 0, 0), true);
    ASSERT_NE(channel, nullptr);
    const std::vector<Levels> levels = session.Run(channel, {{[] {}}});
    ASSERT_EQ(levels.size(), 1u);
    EXPECT_STREQ(Side(levels[0]), "right") << Describe(levels[0]);
}

TEST(SoundLayerOnOutput, AOneShotPlaysOnceAndItsChannelServesTheNextPlay)
{
    // One channel only: the second play can have it only once the first burst has ended.
    Session session(1);
    FMOD::System* system = session.Get();
    FMOD::Sound* burst = Load(system, "burst.wav", FMOD_HARDWARE | FMOD_3D);
    ASSERT_NE(burst, nullptr);
    FMOD::Channel* first = Play(system, burst, V(0, 0, 3));
    ASSERT_NE(first, nullptr);
    FMOD::Channel* refused = nullptr;
    EXPECT_EQ(system->playSound(FMOD_CHANNEL_FREE, burst, false, &refused), FMOD_ERR_CHANNEL_ALLOC);
    Sleep(0.4);
    EXPECT_EQ(system->update(), FMOD_OK);
    EXPECT_EQ(first->setPaused(false), FMOD_ERR_INVALID_HANDLE);
    FMOD::Channel* second = Play(system, burst, V(0, 0, 3));
    EXPECT_NE(second, nullptr);
    Sleep(0.4);

    session.Finish();
    const auto stretches = SoundingStretches(session.recording);
    ASSERT_EQ(stretches.size(), 2u) << "two plays, each heard once";
    for (const auto& stretch : stretches)
    {
        EXPECT_NEAR(stretch.second - stretch.first, 0.15, 0.03) << "the burst's length";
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
        {3.0f,  1.0}, // counts as 1
        // clang-format on
    };
    Session session;
    FMOD::Sound* tone = Load(session.Get(), "tone.wav", FMOD_3D | FMOD_LOOP_NORMAL);
    ASSERT_NE(tone, nullptr);
    FMOD::Channel* channel = Play(session.Get(), tone, V(0, 0, 2), true);
    ASSERT_NE(channel, nullptr);
    FMOD::ChannelGroup* master = nullptr;
    ASSERT_EQ(session.Get()->getMasterChannelGroup(&master), FMOD_OK);
    std::vector<Step> steps;
    for (const auto& row : rows)
    {
        steps.push_back({[&row, master] { master->setVolume(row.volume); }});
    }
    const std::vector<Levels> levels = session.Run(channel, steps);
    ASSERT_EQ(levels.size(), std::size(rows));
    const double full = levels[0].Both();
    ASSERT_GT(full, 0.01);
    for (std::size_t i = 0; i < levels.size(); ++i)
    {
        EXPECT_NEAR(levels[i].Both() / full, rows[i].level, rows[i].level * 0.05)
            << "volume " << rows[i].volume << ": " << Describe(levels[i]);
    }
}

} // namespace
