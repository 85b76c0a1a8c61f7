// FMODAudio on the real sound layer, with a device that plays into nothing: what each operation
// logs and keeps, and the game's two sounds as the build makes them.
#include "audio/fmodaudio.h"
#include "tests/platform/fmod/wavecapture.h"
#include "tests/support/logcapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

using Veltrane::FMODAudio;
using Veltrane::Vector3;

namespace
{

// The exact lines FMODAudio writes for each failure; every row compares its whole log against a
// list of these, so the service's wording must match character for character.
const std::string sourceExists = "!!Error: FMODAudio - sound source already exists";
const std::string sourceMissing = "!!Error: FMODAudio - sound source doesn't exist";
const std::string soundExists = "!!Error: FMODAudio - sound already exists";
const std::string soundMissing = "!!Error: FMODAudio - sound doesn't exist";
const std::string loadFailed = "!!Error: FMODAudio - failed to create sound";
const std::string playFailed = "!!Error: FMODAudio - failed to play sound";
const std::string placeFailed = "!!Error: FMODAudio - failed to set 3D sound attributes";
const std::string listenerFailed = "!!Error: FMODAudio - failed to set 3D listener attributes";
const std::string volumeFailed = "!!Error: FMODAudio - failed to set group volume";

// Only the x of nowhere is NaN; rows use it wherever a placement of a source or of the listener is
// meant to fail.
const float nan = std::nanf("");
const Vector3 here = {-10.0f, 2.0f, 0.0f};
const Vector3 there = {3.0f, 1.0f, 4.0f};
const Vector3 nowhere = {nan, 0.0f, 0.0f};
const Vector3 ahead = {0.0f, 0.0f, 1.0f};
const Vector3 up = {0.0f, 1.0f, 0.0f};

// CreateSound is given bare names, so the game's sounds are copied from the run folder into the
// working directory, overwriting earlier copies; corrupt.wav starts like a WAVE file but holds no
// valid chunks, so it exists yet does not decode.
void CopyGameSounds()
{
    for (const char* name : {"Tone.wav", "Ding.wav"})
    {
        std::filesystem::copy_file(std::string(DORVASK_RUN_DIR) + "/" + name, name,
                                   std::filesystem::copy_options::overwrite_existing);
    }
    std::ofstream("corrupt.wav") << "RIFF....WAVEfmt not a sound at all";
}

// Indents each line by four spaces for a failure message; an empty list prints "(nothing)", so an
// empty log shows plainly.
std::string Join(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
    {
        text += "    " + line + "\n";
    }
    return text.empty() ? "    (nothing)\n" : text;
}

// Each row starts from a service that has loaded the game's sounds as the loading state does,
// then runs its calls; the log must then hold exactly the expected lines.
TEST(FMODAudioOperations, LogAndKeepWhatEachCaseCallsFor)
{
    CopyGameSounds();
    // Each row holds its description, the calls it makes, and every line the log must hold
    // afterwards, in order.
    const struct
    {
        const char* what;
        std::function<void(FMODAudio&)> run;
        std::vector<std::string> logged;
    } rows[] = {
        {"a sound created twice keeps the first: Ding stays one-shot",
         [](FMODAudio& a)
         {
             a.CreateSound("Ding", true, "missing.wav"); // not opened, so no failed load
             // Ding is still the one-shot from the setup, and a one-shot source is not kept, so
             // moving "Bell" logs sourceMissing.
             a.PlaySound("Bell", "Ding", &here);
             a.SetSoundSourcePosition("Bell", &there);
         },
         {soundExists, sourceMissing}},
        {"a missing file loads nothing",
         [](FMODAudio& a)
         {
             // A failed load registers nothing, so the play that follows finds no sound named
             // "Gone" and logs soundMissing.
             a.CreateSound("Gone", false, "missing.wav");
             a.PlaySound("Source", "Gone", &here);
         },
         {loadFailed, soundMissing}},
        {"a corrupt file loads nothing",
         [](FMODAudio& a)
         {
             a.CreateSound("Bad", true, "corrupt.wav");
             a.PlaySound("Source", "Bad", &here);
         },
         {loadFailed, soundMissing}},
        {"a failed load leaves the name free",
         [](FMODAudio& a)
         {
             a.CreateSound("Late", true, "missing.wav");
             // The first load failed without taking the name, so this one succeeds with no
             // soundExists, and the looping source it plays is kept, which the silent move shows.
             a.CreateSound("Late", true, "Tone.wav");
             a.PlaySound("Source", "Late", &here);
             a.SetSoundSourcePosition("Source", &there);
         },
         {loadFailed}},
        {"a looping source played twice",
         [](FMODAudio& a)
         {
             a.PlaySound("Object", "Tone", &here);
             // "Object" plays a loop and is kept, so each later play under that name logs
             // sourceExists, whatever sound it asks for: two lines here.
             a.PlaySound("Object", "Tone", &there);
             a.PlaySound("Object", "Ding", &there);
             a.SetSoundSourcePosition("Object", &there);
         },
         {sourceExists, sourceExists}},
        {"a one-shot source played many times",
         [](FMODAudio& a)
         {
             for (int i = 0; i < 5; ++i)
             {
                 // Five plays of a one-shot log nothing, yet none is kept under "NoPoint": the
                 // move logs sourceMissing, and the stop, like any stop of an unknown name, logs
                 // nothing.
                 a.PlaySound("NoPoint", "Ding", &here);
             }
             a.SetSoundSourcePosition("NoPoint", &there);
             a.StopSound("NoPoint");
         },
         {sourceMissing}},
        {"a stopped source frees its name",
         [](FMODAudio& a)
         {
             a.PlaySound("Object", "Tone", &here);
             a.StopSound("Object");
             a.SetSoundSourcePosition("Object", &there);
             // After the first stop the name is free: the next move logs sourceMissing and the
             // second stop is silent; playing again keeps the source, so the last move logs
             // nothing.
             a.StopSound("Object");
             a.PlaySound("Object", "Tone", &here);
             a.SetSoundSourcePosition("Object", &there);
         },
         {sourceMissing}},
        {"stopping a name never kept", [](FMODAudio& a) { a.StopSound("Nobody"); }, {}},
        {"moving a source never played",
         [](FMODAudio& a)
         {
             a.SetSoundSourcePosition("Object", &here);
             a.SetSoundSourcePosition("Object", &here);
         },
         {sourceMissing, sourceMissing}},
        {"sound and source names share strings",
         [](FMODAudio& a)
         {
             // Sounds and sources are looked up apart, so a sound named "Object" and a source
             // named "Tone" clash with nothing, and stopping the source "Tone" leaves the source
             // "Object" in place.
             a.CreateSound("Object", true, "Tone.wav");
             a.PlaySound("Tone", "Object", &here);
             a.PlaySound("Object", "Tone", &here);
             a.SetSoundSourcePosition("Tone", &there);
             a.SetSoundSourcePosition("Object", &there);
             a.StopSound("Tone");
             a.SetSoundSourcePosition("Object", &there);
         },
         {}},
        {"a source that cannot be placed is not kept",
         [](FMODAudio& a)
         {
             // A source whose first placement fails logs placeFailed and is not kept, so the move
             // after it logs sourceMissing.
             a.PlaySound("Object", "Tone", &nowhere);
             a.SetSoundSourcePosition("Object", &there);
         },
         {placeFailed, sourceMissing}},
        {"a kept source that cannot be moved stays",
         [](FMODAudio& a)
         {
             a.PlaySound("Object", "Tone", &here);
             // A failed move logs placeFailed but keeps the source, so the next move succeeds
             // silently.
             a.SetSoundSourcePosition("Object", &nowhere);
             a.SetSoundSourcePosition("Object", &there);
         },
         {placeFailed}},
        {"the listener and the volume",
         [](FMODAudio& a)
         {
             a.SetListener(&here, &ahead, &up);
             // A NaN position fails, and so does a forward equal to up; of the three volumes only
             // -1.0 is refused, while 2.0 is taken.
             a.SetListener(&nowhere, &ahead, &up);
             a.SetListener(&here, &up, &up);
             a.SetVolume(0.5f);
             a.SetVolume(2.0f);
             a.SetVolume(-1.0f);
             a.Update();
         },
         {listenerFailed, listenerFailed, volumeFailed}},
        {"channels run out, and a stop gives one back",
         [](FMODAudio& a)
         {
             // With the source every row starts with, the last of these finds no channel.
             for (int i = 0; i < 100; ++i)
             {
                 // Start and Loop 0 to 98 hold every channel, so Loop 99 logs playFailed and is
                 // not kept; stopping Loop 7 frees a channel for the replay, so the final move
                 // logs nothing.
                 a.PlaySound("Loop " + std::to_string(i), "Tone", &here);
             }
             a.SetSoundSourcePosition("Loop 99", &there);
             a.StopSound("Loop 7");
             a.PlaySound("Loop 99", "Tone", &here);
             a.SetSoundSourcePosition("Loop 99", &there);
         },
         {playFailed, sourceMissing}},
        {"channels that were never kept are given back",
         [](FMODAudio& a)
         {
             for (int i = 0; i < 120; ++i)
             {
                 // All 120 plays log placeFailed; had their channels stayed taken, 120 would use
                 // up every channel and the play at here would log playFailed, so its silence
                 // shows each channel was given back.
                 a.PlaySound("Object", "Tone", &nowhere);
             }
             a.PlaySound("Object", "Tone", &here);
             a.SetSoundSourcePosition("Object", &there);
         },
         std::vector<std::string>(120, placeFailed)},
    };
    for (const auto& row : rows)
    {
        // The capture outlives the inner scope, so lines the service logs while it is destroyed
        // count toward the row too.
        LogCapture log;
        {
            FMODAudio audio(nullptr);
            audio.CreateSound("Tone", true, "Tone.wav");
            audio.CreateSound("Ding", false, "Ding.wav");
            audio.PlaySound("Start", "Tone", &here);
            // ASSERT ends the whole test, so a setup that logs anything stops every later row.
            ASSERT_TRUE(log.Lines().empty()) << Join(log.Lines());
            row.run(audio);
        }
        const std::vector<std::string> lines = log.Lines();
        EXPECT_EQ(lines, row.logged) << row.what << "\n  logged:\n"
                                     << Join(lines) << "  expected:\n"
                                     << Join(row.logged);
    }
}

// The game's sounds as the build writes them into the run folder.
struct Samples
{
    // A rate of 0 and no values mean the file did not open.
    int rate = 0;
    int channels = 0;
    std::vector<float> values;
};

// Reads every frame, channels interleaved, as floats; the count sf_readf_float returns is not
// checked, so a short read leaves zeros at the end.
Samples Read(const std::string& path)
{
    Samples samples;
    SF_INFO info = {};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (!file)
    {
        return samples;
    }
    samples.rate = info.samplerate;
    samples.channels = info.channels;
    samples.values.resize(static_cast<std::size_t>(info.frames * info.channels));
    sf_readf_float(file, samples.values.data(), info.frames);
    sf_close(file);
    return samples;
}

// The largest absolute difference between neighbouring samples, 0 for fewer than two: {0, 0.5,
// 0.2} gives 0.5.
double LargestStep(const std::vector<float>& values)
{
    double largest = 0.0;
    for (std::size_t i = 1; i < values.size(); ++i)
    {
        largest = std::max(largest, std::fabs(double(values[i]) - values[i - 1]));
    }
    return largest;
}

TEST(GameSounds, ToneLoopsWithoutAClickAndDingRingsOutToSilence)
{
    const Samples tone = Read(std::string(DORVASK_RUN_DIR) + "/Tone.wav");
    ASSERT_EQ(tone.channels, 1);
    ASSERT_GT(tone.values.size(), 0u);
    // With one channel, values are frames, so 22050 values at 44100 Hz give 0.5 seconds.
    const double seconds = double(tone.values.size()) / tone.rate;
    EXPECT_GE(seconds, 0.2);
    EXPECT_LE(seconds, 5.0);
    // Across the loop's seam the wave moves no more than between any two neighbouring samples.
    const double seam = std::fabs(double(tone.values.front()) - tone.values.back());
    EXPECT_LE(seam, LargestStep(tone.values));
    // Over the whole loop the level must stay above 0.05, so the tone is not near silence.
    EXPECT_GT(wavecapture::Rms(tone.values, tone.rate, 0.0, seconds), 0.05);

    const Samples ding = Read(std::string(DORVASK_RUN_DIR) + "/Ding.wav");
    ASSERT_EQ(ding.channels, 1);
    ASSERT_GT(ding.values.size(), 0u);
    const double length = double(ding.values.size()) / ding.rate;
    EXPECT_LE(length, 3.0);
    const double start = wavecapture::Rms(ding.values, ding.rate, 0.0, 0.1);
    // The final 0.1 seconds must fall below a twentieth of the first 0.1 seconds' level, a drop of
    // about 26 dB.
    const double end = wavecapture::Rms(ding.values, ding.rate, length - 0.1, length);
    EXPECT_GT(start, 0.1);
    EXPECT_LT(end, start / 20.0) << "a struck bell dies away";
    // Starting and ending within 0.01 of zero keeps the one-shot from clicking as it starts and
    // stops.
    EXPECT_LT(std::fabs(ding.values.front()), 0.01);
    EXPECT_LT(std::fabs(ding.values.back()), 0.01);
}

} // namespace
