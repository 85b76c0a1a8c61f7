// The sound layer's contract on a real OpenAL Soft device that plays into nothing: results of
// every call, sound modes, and the life of channel handles.
#include "platform/fmod/fmod.hpp"
#include "tests/platform/fmod/wavecapture.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

namespace
{

// Builds an FMOD_VECTOR inline, so the tables below can give positions and directions as plain
// V(x, y, z) values.
FMOD_VECTOR V(float x, float y, float z)
{
    return FMOD_VECTOR{x, y, z};
}

// A quiet NaN and positive infinity, used as coordinates, distances and volumes that the tables
// expect every setter to refuse with FMOD_ERR_INVALID_PARAM.
const float nan = std::nanf("");
const float inf = HUGE_VALF;

// Fixture for every test in the suite: each test gets its own freshly initialised system with 100
// channels and three sounds loaded from the files written once in SetUpTestSuite; TearDown
// releases the system afterwards.
class SoundLayer : public ::testing::Test
{
protected:
    // Writes the input files into the working directory once for the whole suite. The 0.05 s blip
    // is short enough to end during the tests' sleeps, empty.wav has no samples, and float,
    // six-channel and FLAC files cover the other formats the loader must accept.
    static void SetUpTestSuite()
    {
        ASSERT_TRUE(wavecapture::WriteSine("tone.wav", 0.5, 440.0));
        ASSERT_TRUE(wavecapture::WriteSine("stereo.wav", 0.5, 440.0, 2));
        ASSERT_TRUE(wavecapture::WriteSine("blip.wav", 0.05, 440.0));
        ASSERT_TRUE(wavecapture::WriteSine("empty.wav", 0.0, 440.0));
        ASSERT_TRUE(wavecapture::WriteSine("float.wav", 0.5, 440.0, 1, 0.5,
                                           SF_FORMAT_WAV | SF_FORMAT_FLOAT));
        ASSERT_TRUE(wavecapture::WriteSine("six.wav", 0.5, 440.0, 6));
        ASSERT_TRUE(wavecapture::WriteSine("tone.flac", 0.5, 440.0, 1, 0.5,
                                           SF_FORMAT_FLAC | SF_FORMAT_PCM_16));
        // The text starts like a RIFF/WAVE header but holds no valid format data, so loading it
        // must fail with FMOD_ERR_FORMAT rather than FMOD_ERR_FILE_NOTFOUND.
        std::ofstream("corrupt.wav") << "RIFF....WAVEfmt this is not a sound";
        // mkfifo fails when the path already exists, so a pipe left by an earlier run is removed
        // first; otherwise the assertion below would fail.
        std::remove("pipe.wav");
        ASSERT_EQ(mkfifo("pipe.wav", 0644), 0);
    }

    // A fatal assertion here makes gtest skip the test body, so each test can rely on all three
    // sounds being non-null and the system being initialised.
    void SetUp() override
    {
        ASSERT_EQ(FMOD::System_Create(&system), FMOD_OK);
        ASSERT_EQ(system->init(100, FMOD_INIT_NORMAL, nullptr), FMOD_OK);
        // looping never ends by itself, oneShot ends after its 0.05 s, and flat lacks FMOD_3D, so
        // placing its channel gives FMOD_ERR_NEEDS3D.
        looping = Load("tone.wav", FMOD_HARDWARE | FMOD_3D | FMOD_LOOP_NORMAL);
        oneShot = Load("blip.wav", FMOD_HARDWARE | FMOD_3D);
        flat = Load("tone.wav", FMOD_LOOP_NORMAL);
        ASSERT_TRUE(looping && oneShot && flat);
    }

    // The null check covers a failed System_Create in SetUp; sounds and channels are not released
    // one by one here.
    void TearDown() override
    {
        if (system)
        {
            system->release();
        }
    }

    // Turns every failure into nullptr, so callers test the pointer and the FMOD_RESULT is
    // dropped.
    FMOD::Sound* Load(const char* file, FMOD_MODE mode)
    {
        FMOD::Sound* sound = nullptr;
        return system->createSound(file, mode, nullptr, &sound) == FMOD_OK ? sound : nullptr;
    }

    // Always asks for FMOD_CHANNEL_FREE, the only index playSound accepts according to the table
    // below; any failure, including a full pool, returns nullptr.
    FMOD::Channel* Play(FMOD::Sound* sound, bool paused = false)
    {
        FMOD::Channel* channel = nullptr;
        return system->playSound(FMOD_CHANNEL_FREE, sound, paused, &channel) == FMOD_OK ? channel
                                                                                        : nullptr;
    }

    // Owned by the fixture from SetUp to TearDown; the three sounds are created from it and stay
    // valid for the whole test.
    FMOD::System* system = nullptr;
    FMOD::Sound* looping = nullptr;
    FMOD::Sound* oneShot = nullptr;
    FMOD::Sound* flat = nullptr; // neither 3D nor hardware
};

// Maps results to their names, so EXPECT_STREQ prints readable names on a mismatch. Any result not
// listed prints as "unknown result", so a new expected code needs its own case here before it can
// be told apart from other unlisted codes.
const char* Name(FMOD_RESULT result)
{
    switch (result)
    {
    case FMOD_OK:
        return "FMOD_OK";
    case FMOD_ERR_INVALID_PARAM:
        return "FMOD_ERR_INVALID_PARAM";
    case FMOD_ERR_INVALID_HANDLE:
        return "FMOD_ERR_INVALID_HANDLE";
    case FMOD_ERR_UNINITIALIZED:
        return "FMOD_ERR_UNINITIALIZED";
    case FMOD_ERR_INITIALIZED:
        return "FMOD_ERR_INITIALIZED";
    case FMOD_ERR_OUTPUT_INIT:
        return "FMOD_ERR_OUTPUT_INIT";
    case FMOD_ERR_FILE_NOTFOUND:
        return "FMOD_ERR_FILE_NOTFOUND";
    case FMOD_ERR_FORMAT:
        return "FMOD_ERR_FORMAT";
    case FMOD_ERR_CHANNEL_ALLOC:
        return "FMOD_ERR_CHANNEL_ALLOC";
    case FMOD_ERR_NEEDS3D:
        return "FMOD_ERR_NEEDS3D";
    case FMOD_ERR_MEMORY:
        return "FMOD_ERR_MEMORY";
    case FMOD_ERR_OUTPUT:
        return "FMOD_ERR_OUTPUT";
    }
    return "unknown result";
}

// Rows run in the order listed against the fixture's system and share the sound, channel, group
// and mode outputs, which later rows simply overwrite. Each row's label is added to its failure
// message.
TEST_F(SoundLayer, EachCallAnswersItsResult)
{
    FMOD::Sound* sound = nullptr;
    FMOD::Channel* channel = nullptr;
    FMOD::ChannelGroup* group = nullptr;
    FMOD_MODE mode = 0;
    const FMOD_VECTOR zero = V(0, 0, 0), ahead = V(0, 0, 1), up = V(0, 1, 0);
    const FMOD_VECTOR bad = V(nan, 0, 0), far = V(inf, 0, 0), tilted = V(0, 2, 0.001f);
    FMOD::System* s = system;
    // One row per call: a label, the call wrapped in a lambda so that it runs only inside the
    // loop, and the result it must return.
    const struct
    {
        const char* call;
        std::function<FMOD_RESULT()> run;
        FMOD_RESULT expected;
    } rows[] = {
        // clang-format off
        {"init again",                [&] { return s->init(100, 0, nullptr); },                                          FMOD_ERR_INITIALIZED},
        {"update",                    [&] { return s->update(); },                                                       FMOD_OK},
        {"createSound mono",          [&] { return s->createSound("tone.wav", FMOD_3D, nullptr, &sound); },              FMOD_OK},
        {"createSound stereo",        [&] { return s->createSound("stereo.wav", FMOD_3D, nullptr, &sound); },            FMOD_OK},
        {"createSound float samples", [&] { return s->createSound("float.wav", FMOD_3D, nullptr, &sound); },             FMOD_OK},
        {"createSound six channels",  [&] { return s->createSound("six.wav", FMOD_3D, nullptr, &sound); },               FMOD_OK},
        {"createSound FLAC",          [&] { return s->createSound("tone.flac", FMOD_3D, nullptr, &sound); },             FMOD_OK},
        {"createSound missing file",  [&] { return s->createSound("missing.wav", FMOD_3D, nullptr, &sound); },           FMOD_ERR_FILE_NOTFOUND},
        {"createSound folder",        [&] { return s->createSound(".", FMOD_3D, nullptr, &sound); },                     FMOD_ERR_FILE_NOTFOUND},
        {"createSound named pipe",    [&] { return s->createSound("pipe.wav", FMOD_3D, nullptr, &sound); },              FMOD_ERR_FILE_NOTFOUND},
        {"createSound device",        [&] { return s->createSound("/dev/zero", FMOD_3D, nullptr, &sound); },             FMOD_ERR_FILE_NOTFOUND},
        {"createSound corrupt file",  [&] { return s->createSound("corrupt.wav", FMOD_3D, nullptr, &sound); },           FMOD_ERR_FORMAT},
        {"createSound no samples",    [&] { return s->createSound("empty.wav", FMOD_3D, nullptr, &sound); },             FMOD_ERR_FORMAT},
        {"createSound null name",     [&] { return s->createSound(nullptr, FMOD_3D, nullptr, &sound); },                 FMOD_ERR_INVALID_PARAM},
        {"createSound null out",      [&] { return s->createSound("tone.wav", FMOD_3D, nullptr, nullptr); },             FMOD_ERR_INVALID_PARAM},
        {"playSound",                 [&] { return s->playSound(FMOD_CHANNEL_FREE, looping, true, &channel); },          FMOD_OK},
        {"playSound other index",     [&] { return s->playSound(FMOD_CHANNELINDEX(3), looping, true, &channel); },       FMOD_ERR_INVALID_PARAM},
        {"playSound null sound",      [&] { return s->playSound(FMOD_CHANNEL_FREE, nullptr, true, &channel); },          FMOD_ERR_INVALID_PARAM},
        {"playSound null out",        [&] { return s->playSound(FMOD_CHANNEL_FREE, looping, true, nullptr); },           FMOD_ERR_INVALID_PARAM},
        {"listener",                  [&] { return s->set3DListenerAttributes(0, &zero, nullptr, &ahead, &up); },        FMOD_OK},
        {"listener all null",         [&] { return s->set3DListenerAttributes(0, nullptr, nullptr, nullptr, nullptr); }, FMOD_OK},
        {"listener velocity",         [&] { return s->set3DListenerAttributes(0, nullptr, &ahead, nullptr, nullptr); },  FMOD_OK},
        {"listener up not unit",      [&] { return s->set3DListenerAttributes(0, nullptr, nullptr, &ahead, &tilted); },  FMOD_OK},
        {"listener 1",                [&] { return s->set3DListenerAttributes(1, &zero, nullptr, &ahead, &up); },        FMOD_ERR_INVALID_PARAM},
        {"listener position nan",     [&] { return s->set3DListenerAttributes(0, &bad, nullptr, &ahead, &up); },         FMOD_ERR_INVALID_PARAM},
        {"listener position inf",     [&] { return s->set3DListenerAttributes(0, &far, nullptr, &ahead, &up); },         FMOD_ERR_INVALID_PARAM},
        {"listener velocity nan",     [&] { return s->set3DListenerAttributes(0, nullptr, &bad, nullptr, nullptr); },    FMOD_ERR_INVALID_PARAM},
        {"listener forward zero",     [&] { return s->set3DListenerAttributes(0, nullptr, nullptr, &zero, &up); },       FMOD_ERR_INVALID_PARAM},
        {"listener up zero",          [&] { return s->set3DListenerAttributes(0, nullptr, nullptr, &ahead, &zero); },    FMOD_ERR_INVALID_PARAM},
        {"listener forward along up", [&] { return s->set3DListenerAttributes(0, nullptr, nullptr, &up, &up); },         FMOD_ERR_INVALID_PARAM},
        {"listener forward nan",      [&] { return s->set3DListenerAttributes(0, nullptr, nullptr, &bad, &up); },        FMOD_ERR_INVALID_PARAM},
        {"master group",              [&] { return s->getMasterChannelGroup(&group); },                                  FMOD_OK},
        {"master group null out",     [&] { return s->getMasterChannelGroup(nullptr); },                                 FMOD_ERR_INVALID_PARAM},
        {"min max 2 10000",           [&] { return looping->set3DMinMaxDistance(2.0f, 10000.0f); },                      FMOD_OK},
        {"min max equal",             [&] { return looping->set3DMinMaxDistance(5.0f, 5.0f); },                          FMOD_OK},
        {"min max zero min",          [&] { return looping->set3DMinMaxDistance(0.0f, 10.0f); },                         FMOD_ERR_INVALID_PARAM},
        {"min max below min",         [&] { return looping->set3DMinMaxDistance(5.0f, 2.0f); },                          FMOD_ERR_INVALID_PARAM},
        {"min max nan",               [&] { return looping->set3DMinMaxDistance(nan, 10.0f); },                          FMOD_ERR_INVALID_PARAM},
        {"min max inf",               [&] { return looping->set3DMinMaxDistance(1.0f, inf); },                           FMOD_ERR_INVALID_PARAM},
        {"getMode",                   [&] { return looping->getMode(&mode); },                                           FMOD_OK},
        {"getMode null out",          [&] { return looping->getMode(nullptr); },                                         FMOD_ERR_INVALID_PARAM},
        // clang-format on
    };
    // A load that waits on the pipe for a writer gets one after a while, so that it fails its
    // row instead of hanging the test.
    std::atomic<bool> done(false);
    // The writer waits up to 300 × 10 ms, about 3 s, so that a createSound blocked in opening the
    // FIFO is released well before the test would hang. It stops waiting early once done is set
    // after the last row.
    std::thread writer(
        [&done]
        {
            for (int i = 0; i < 300 && !done; ++i)
            {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            // On a FIFO, a write-only open with O_NONBLOCK fails with ENXIO when no reader has it
            // open, so fd < 0 is normal when the pipe row never blocked. A successful open and
            // close wakes a blocked reader, which then sees end of file.
            const int fd = open("pipe.wav", O_WRONLY | O_NONBLOCK);
            if (fd >= 0)
            {
                close(fd);
            }
        });
    // Running every row before checking any lets a single run report all mismatches rather than
    // stopping at the first one.
    for (const auto& row : rows)
    {
        const FMOD_RESULT actual = row.run();
        EXPECT_STREQ(Name(actual), Name(row.expected)) << row.call;
    }
    // The thread must be joined before its std::thread object is destroyed, or std::terminate is
    // called; setting done first cuts its wait to at most one 10 ms sleep.
    done = true;
    writer.join();
}

// placed is a paused 3D looping channel and unplaced a paused channel of the non-3D sound. The
// stop rows come last because every row after the first stop sees placed as an invalid handle.
TEST_F(SoundLayer, ChannelAndGroupCallsAnswerTheirResults)
{
    FMOD::Channel* placed = Play(looping, true);
    FMOD::Channel* unplaced = Play(flat, true);
    FMOD::ChannelGroup* master = nullptr;
    ASSERT_TRUE(placed && unplaced);
    // The master group shows that setVolume accepts 0 and values above 1 but refuses negative and
    // NaN volumes.
    ASSERT_EQ(system->getMasterChannelGroup(&master), FMOD_OK);
    const FMOD_VECTOR at = V(1, 2, 3), bad = V(0, nan, 0), far = V(0, 0, -inf);
    const struct
    {
        const char* call;
        std::function<FMOD_RESULT()> run;
        FMOD_RESULT expected;
    } rows[] = {
        // clang-format off
        {"place",                 [&] { return placed->set3DAttributes(&at, nullptr); },     FMOD_OK},
        {"place with velocity",   [&] { return placed->set3DAttributes(&at, &at); },         FMOD_OK},
        {"place nothing",         [&] { return placed->set3DAttributes(nullptr, nullptr); }, FMOD_OK},
        {"place at nan",          [&] { return placed->set3DAttributes(&bad, nullptr); },    FMOD_ERR_INVALID_PARAM},
        {"place at infinity",     [&] { return placed->set3DAttributes(&far, nullptr); },    FMOD_ERR_INVALID_PARAM},
        {"velocity nan",          [&] { return placed->set3DAttributes(&at, &bad); },        FMOD_ERR_INVALID_PARAM},
        {"place a sound not 3D",  [&] { return unplaced->set3DAttributes(&at, nullptr); },   FMOD_ERR_NEEDS3D},
        {"unpause",               [&] { return placed->setPaused(false); },                  FMOD_OK},
        {"unpause again",         [&] { return placed->setPaused(false); },                  FMOD_OK},
        {"pause",                 [&] { return placed->setPaused(true); },                   FMOD_OK},
        {"unpause not 3D",        [&] { return unplaced->setPaused(false); },                FMOD_OK},
        {"volume 0.5",            [&] { return master->setVolume(0.5f); },                   FMOD_OK},
        {"volume 0",              [&] { return master->setVolume(0.0f); },                   FMOD_OK},
        {"volume above 1",        [&] { return master->setVolume(4.0f); },                   FMOD_OK},
        {"volume negative",       [&] { return master->setVolume(-0.5f); },                  FMOD_ERR_INVALID_PARAM},
        {"volume nan",            [&] { return master->setVolume(nan); },                    FMOD_ERR_INVALID_PARAM},
        {"stop",                  [&] { return placed->stop(); },                            FMOD_OK},
        {"stop again",            [&] { return placed->stop(); },                            FMOD_ERR_INVALID_HANDLE},
        {"place stopped channel", [&] { return placed->set3DAttributes(&at, nullptr); },     FMOD_ERR_INVALID_HANDLE},
        {"pause stopped channel", [&] { return placed->setPaused(true); },                   FMOD_ERR_INVALID_HANDLE},
        // clang-format on
    };
    // As in the first table, each row's result is compared by name and labelled with its call.
    for (const auto& row : rows)
    {
        const FMOD_RESULT actual = row.run();
        EXPECT_STREQ(Name(actual), Name(row.expected)) << row.call;
    }
}

// Each mode, including 0, must come back exactly, without flags added or dropped. The 0xffff start
// value makes sure getMode really wrote the output; each mode loads tone.wav anew.
TEST_F(SoundLayer, ASoundKeepsTheModeItWasCreatedWith)
{
    const FMOD_MODE modes[] = {0x0, FMOD_3D, FMOD_HARDWARE | FMOD_3D,
                               FMOD_HARDWARE | FMOD_3D | FMOD_LOOP_NORMAL, FMOD_LOOP_NORMAL};
    for (FMOD_MODE created : modes)
    {
        FMOD::Sound* sound = Load("tone.wav", created);
        ASSERT_NE(sound, nullptr);
        FMOD_MODE mode = 0xffff;
        EXPECT_EQ(sound->getMode(&mode), FMOD_OK);
        EXPECT_EQ(mode, created);
    }
}

// A created but uninitialised system refuses its calls with FMOD_ERR_UNINITIALIZED. This holds
// even for playSound given the fixture's sound, which belongs to another system, so that check
// comes before the sound is looked at.
TEST_F(SoundLayer, CallsBeforeInitAreRefused)
{
    FMOD::System* fresh = nullptr;
    ASSERT_EQ(FMOD::System_Create(&fresh), FMOD_OK);
    FMOD::Sound* sound = nullptr;
    FMOD::Channel* channel = nullptr;
    FMOD::ChannelGroup* group = nullptr;
    const FMOD_VECTOR at = V(0, 0, 0);
    EXPECT_STREQ(Name(fresh->update()), "FMOD_ERR_UNINITIALIZED");
    EXPECT_STREQ(Name(fresh->createSound("tone.wav", FMOD_3D, nullptr, &sound)),
                 "FMOD_ERR_UNINITIALIZED");
    EXPECT_STREQ(Name(fresh->playSound(FMOD_CHANNEL_FREE, looping, false, &channel)),
                 "FMOD_ERR_UNINITIALIZED");
    EXPECT_STREQ(Name(fresh->set3DListenerAttributes(0, &at, nullptr, nullptr, nullptr)),
                 "FMOD_ERR_UNINITIALIZED");
    EXPECT_STREQ(Name(fresh->getMasterChannelGroup(&group)), "FMOD_ERR_UNINITIALIZED");
    // Channel counts of 0 and 5000 are both refused, so these init calls leave the system
    // uninitialised and release must still succeed.
    EXPECT_STREQ(Name(fresh->init(0, FMOD_INIT_NORMAL, nullptr)), "FMOD_ERR_INVALID_PARAM");
    EXPECT_STREQ(Name(fresh->init(5000, FMOD_INIT_NORMAL, nullptr)), "FMOD_ERR_INVALID_PARAM");
    EXPECT_STREQ(Name(fresh->release()), "FMOD_OK");
    EXPECT_STREQ(Name(FMOD::System_Create(nullptr)), "FMOD_ERR_INVALID_PARAM");
}

// The pool size is the 100 passed to init in SetUp. Index 40 is any channel other than the first,
// so that the loop below can skip it while loops[0] is stopped later.
TEST_F(SoundLayer, EveryChannelIsBusyUntilStoppedOrItsOneShotEnds)
{
    // The looping plays fill the pool; each later play waits for a channel to come free.
    std::vector<FMOD::Channel*> loops;
    // The bound must match the channel count given to init in SetUp; with fewer plays the pool
    // would not be full and the FMOD_ERR_CHANNEL_ALLOC check below would fail.
    for (int i = 0; i < 100; ++i)
    {
        loops.push_back(Play(looping));
        ASSERT_NE(loops.back(), nullptr) << "play " << i;
    }
    FMOD::Channel* channel = nullptr;
    EXPECT_STREQ(Name(system->playSound(FMOD_CHANNEL_FREE, oneShot, false, &channel)),
                 "FMOD_ERR_CHANNEL_ALLOC");

    // A stopped channel serves the next play, under a new handle.
    ASSERT_EQ(loops[40]->stop(), FMOD_OK);
    FMOD::Channel* blip = Play(oneShot);
    ASSERT_NE(blip, nullptr);
    // The reused channel answers to a new handle, and the stopped one is refused from then on.
    EXPECT_NE(blip, loops[40]);
    EXPECT_STREQ(Name(loops[40]->setPaused(false)), "FMOD_ERR_INVALID_HANDLE");
    EXPECT_STREQ(Name(blip->setPaused(false)), "FMOD_OK");

    // The one-shot ends by itself: its handle is refused, and its channel is free again.
    wavecapture::Sleep(0.3);
    EXPECT_EQ(system->update(), FMOD_OK);
    EXPECT_STREQ(Name(blip->setPaused(false)), "FMOD_ERR_INVALID_HANDLE");
    FMOD::Channel* again = Play(oneShot);
    ASSERT_NE(again, nullptr);
    EXPECT_NE(again, blip);
    // The freed slot has just been taken again, so the pool is full once more.
    EXPECT_STREQ(Name(system->playSound(FMOD_CHANNEL_FREE, oneShot, false, &channel)),
                 "FMOD_ERR_CHANNEL_ALLOC");

    // Looping channels play on; a paused one-shot never ends.
    for (FMOD::Channel* loop : loops)
    {
        // loops[40] was stopped above, so it alone would answer FMOD_ERR_INVALID_HANDLE.
        if (loop != loops[40])
        {
            EXPECT_STREQ(Name(loop->setPaused(false)), "FMOD_OK");
        }
    }
    // Stopping one loop frees the single slot that held needs.
    ASSERT_EQ(loops[0]->stop(), FMOD_OK);
    FMOD::Channel* held = Play(oneShot, true);
    ASSERT_NE(held, nullptr);
    // 0.2 s is four times the blip's length, yet held is still valid because a paused one-shot
    // does not advance.
    wavecapture::Sleep(0.2);
    EXPECT_EQ(system->update(), FMOD_OK);
    EXPECT_STREQ(Name(held->setPaused(true)), "FMOD_OK");
}

// No update is called: the ended one-shot is found to be over when its handle is next used, so
// stop already answers FMOD_ERR_INVALID_HANDLE.
TEST_F(SoundLayer, AChannelWithoutUpdateIsFreedWhenNextTouched)
{
    FMOD::Channel* blip = Play(oneShot);
    ASSERT_NE(blip, nullptr);
    // 0.25 s is five times the blip's 0.05 s length.
    wavecapture::Sleep(0.25);
    EXPECT_STREQ(Name(blip->stop()), "FMOD_ERR_INVALID_HANDLE");
}

// A second system with only 4 channels runs beside the fixture's system; each places its own
// channel.
TEST_F(SoundLayer, TwoSystemsPlayIndependently)
{
    FMOD::System* other = nullptr;
    ASSERT_EQ(FMOD::System_Create(&other), FMOD_OK);
    ASSERT_EQ(other->init(4, FMOD_INIT_NORMAL, nullptr), FMOD_OK);
    FMOD::Sound* sound = nullptr;
    ASSERT_EQ(other->createSound("tone.wav", FMOD_3D | FMOD_LOOP_NORMAL, nullptr, &sound), FMOD_OK);
    FMOD::Channel* theirs = nullptr;
    ASSERT_EQ(other->playSound(FMOD_CHANNEL_FREE, sound, false, &theirs), FMOD_OK);
    FMOD::Channel* ours = Play(looping);
    ASSERT_NE(ours, nullptr);
    const FMOD_VECTOR at = V(1, 0, 0);
    EXPECT_EQ(theirs->set3DAttributes(&at, nullptr), FMOD_OK);
    EXPECT_EQ(ours->set3DAttributes(&at, nullptr), FMOD_OK);
    // other is released while ours is still playing, to show that channels of the remaining system
    // keep working and its update still succeeds.
    EXPECT_EQ(other->release(), FMOD_OK);
    EXPECT_EQ(ours->setPaused(true), FMOD_OK);
    EXPECT_EQ(system->update(), FMOD_OK);
}

} // namespace
