// The box thrown by the loading state, on the real physics and the real graphics object, which
// holds the scene without a window: the game drives both directly, frame by frame.
#include "engine/log.h"
#include "engine/system.h"
#include "game/initializingstate.h"
#include "game/runningstate.h"
#include "graphics/d3dgraphics.h"
#include "physics/odephysics.h"
#include "tests/game/recordingservices.h"
#include "tests/support/logcapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

using namespace recording;

namespace
{

int CountLines(const LogCapture& log, const std::string& text)
{
    const std::vector<std::string> lines = log.Lines();
    return static_cast<int>(std::count(lines.begin(), lines.end(), text));
}

TEST(Throw, TheBoxComesDownInsideTheArenaNearXTenPointSixAfterAboutFourSeconds)
{
    // No display: the graphics object gets no window and no device, and keeps its scene.
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    LogCapture log("throw-log.txt");
    g_firstObjectCollision = true;

    Record record;
    auto* system = new Veltrane::System();
    auto* graphics = new Veltrane::D3DGraphics(system);
    system->SetGraphics(graphics);
    auto* audio = new RecordingAudio(record);
    system->SetAudio(audio);
    auto* input = new RecordingInput(record);
    input->SetEventHandler(system);
    system->SetInput(input);
    system->SetPhysics(new Veltrane::ODEPhysics(system));
    system->RegisterState(new InitializingState(system));

    const float dt = 1.0f / 60.0f;
    system->Update(dt); // the initializing state
    system->Update(dt); // the loading state builds the scene
    ASSERT_EQ(graphics->objects.count("Object"), 1u);

    float time = 0.0f;
    float peak = 0.0f;
    float landedAt = -1.0f;
    Vector3 landing = {0.0f, 0.0f, 0.0f};
    float dingAt = -1.0f;
    Vector3 previous = {-10.0f, 2.0f, 0.0f};
    bool falling = false;
    int poseMismatches = 0;
    const int frames = 8 * 60;
    for (int frame = 0; frame < frames; ++frame)
    {
        system->Update(dt);
        time += dt;
        Vector3 box = {0.0f, 0.0f, 0.0f};
        system->GetPhysics()->GetBodyPosition("Object", &box);
        const Veltrane::D3DGraphics::ObjectDescription& drawn = *graphics->objects.at("Object");
        if (drawn.position.x != box.x || drawn.position.y != box.y || drawn.position.z != box.z)
        {
            ++poseMismatches;
        }
        peak = std::max(peak, box.y);
        // Down for the first time: the fall is stopped.
        if (falling && landedAt < 0.0f && box.y >= previous.y)
        {
            landedAt = time;
            landing = box;
        }
        falling = box.y < previous.y;
        previous = box;
        if (dingAt < 0.0f && audio->plays.size() > 1)
        {
            dingAt = time;
        }
    }

    EXPECT_EQ(poseMismatches, 0) << "frames whose drawn box is not where the body is";
    EXPECT_NEAR(peak, 22.4f, 0.3f) << "the box rises to " << peak << ", well under the walls";
    EXPECT_NEAR(landedAt, 4.1f, 0.15f) << "the box first comes down after " << landedAt << " s";
    EXPECT_NEAR(landing.x, 10.65f, 0.25f) << "at x = " << landing.x;
    EXPECT_NEAR(landing.z, 0.0f, 0.05f);

    // After the tone, the ding: once, at the box, on a query of the step that brings it down or
    // of the one before.
    ASSERT_EQ(audio->plays.size(), 2u);
    EXPECT_EQ(audio->plays.front().source, "Object");
    const RecordingAudio::Play& ding = audio->plays.back();
    EXPECT_EQ(ding.source, "NoPoint");
    EXPECT_EQ(ding.sound, "Ding");
    EXPECT_NEAR(dingAt, landedAt, 2.5f * dt);
    EXPECT_NEAR(ding.position.x, landing.x, 0.25f);
    EXPECT_LT(ding.position.y, 1.5f);

    // It stays inside the arena, on the floor.
    EXPECT_GT(previous.x, -24.0f);
    EXPECT_LT(previous.x, 24.0f);
    EXPECT_NEAR(previous.z, 0.0f, 1.0f);
    EXPECT_GT(previous.y, 0.4f);
    EXPECT_LT(previous.y, 1.2f);

    // No ball was fired, so each running frame asked in vain for one.
    EXPECT_EQ(CountLines(log, "Warning: ODEPhysics - GetBodyPosition - Body doesn't exist"),
              frames);
    EXPECT_EQ(CountLines(log, "Warning: ODEPhysics - GetBodyOrientation - Body doesn't exist"),
              frames);

    delete system;
}

} // namespace
