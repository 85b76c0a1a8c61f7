// FMODAudio when no output device opens: the constructor's report, then every operation silent
// but the moving of a source.
#include "audio/fmodaudio.h"
#include "tests/support/logcapture.h"

#include <gtest/gtest.h>

using Veltrane::FMODAudio;
using Veltrane::Vector3;

TEST(FMODAudioWithoutSoundSystem, ReportsTheFailedInitThenStaysSilentButForMovingSources)
{
    LogCapture log;
    const Vector3 at = {1.0f, 2.0f, 3.0f};
    const Vector3 ahead = {0.0f, 0.0f, 1.0f};
    const Vector3 up = {0.0f, 1.0f, 0.0f};
    {
        // Init failure is logged at construction and checked before any other call, so later lines
        // are known to come from the operations.
        FMODAudio audio(nullptr);
        EXPECT_EQ(log.Lines(),
                  std::vector<std::string>{"!!Error: FMODAudio - failed to init system"});
        // With no system these calls log nothing: a second create, a play of a missing sound, the
        // listener, volume, update and a stop.
        audio.CreateSound("Tone", true, "Tone.wav");
        audio.CreateSound("Tone", true, "Tone.wav");
        audio.PlaySound("Object", "Tone", &at);
        audio.PlaySound("Object", "Missing", &at);
        audio.SetListener(&at, &ahead, &up);
        audio.SetVolume(0.5f);
        audio.Update();
        audio.StopSound("Object");
        // No source is kept here, so each move logs sourceMissing, one line per call.
        audio.SetSoundSourcePosition("Object", &at);
        audio.SetSoundSourcePosition("Object", &at);
    }
    // The service is destroyed before this check, so anything its teardown logs would show up here
    // as an extra line.
    const std::vector<std::string> expected = {
        "!!Error: FMODAudio - failed to init system",
        "!!Error: FMODAudio - sound source doesn't exist",
        "!!Error: FMODAudio - sound source doesn't exist",
    };
    EXPECT_EQ(log.Lines(), expected);
}
