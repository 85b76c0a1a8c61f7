// The game states on recording services: the flow from start-up to shutdown, the scene the
// loading state builds, the running frame, the controls, the ball and the ding.
#include "engine/log.h"
#include "engine/system.h"
#include "game/initializingstate.h"
#include "game/runningstate.h"
#include "tests/game/recordingservices.h"
#include "tests/support/logcapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

using namespace recording;

namespace
{

using Lines = std::vector<std::string>;

// A System wired as the program entry wires it, with recording services.
class GameTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Optional so TearDown can end a capture and SetUp can start a new one when a test
        // restarts the fixture row by row.
        capture.emplace("states-log.txt");
        // A global that the ding clears. Resetting it here makes each test, and each restarted
        // row, start before any ding.
        g_firstObjectCollision = true;
        // The Record is a member and is not cleared when SetUp runs again. The mark therefore
        // skips everything already recorded, such as the previous System's deletions.
        mark = record.calls.size();
        system = new Veltrane::System();
        graphics = new RecordingGraphics(record);
        system->SetGraphics(graphics);
        audio = new RecordingAudio(record);
        system->SetAudio(audio);
        input = new RecordingInput(record);
        // System handles the events input and physics raise. This must be set before any scripted
        // poll or query runs.
        input->SetEventHandler(system);
        system->SetInput(input);
        physics = new RecordingPhysics(record);
        physics->SetEventHandler(system);
        system->SetPhysics(physics);
    }

    void TearDown() override
    {
        // Shutdown comes first so the states and services can log and record while the capture
        // still exists.
        Shutdown();
        capture.reset();
    }

    // Deletes the System, and with it the states and the services.
    void Shutdown()
    {
        // Deleting the System deletes the states and all four services, so the service pointers
        // must not be used until SetUp sets them again. Calling this a second time deletes
        // nullptr, which does nothing.
        delete system;
        system = nullptr;
    }

    // The calls since the last look.
    Lines Calls() { return record.Since(mark); }

    // capture must be engaged, which holds between SetUp and TearDown.
    Lines LogLines() const { return capture->Lines(); }

    std::optional<LogCapture> capture;
    Record record;
    std::size_t mark = 0;
    Veltrane::System* system = nullptr;
    RecordingGraphics* graphics = nullptr;
    RecordingAudio* audio = nullptr;
    RecordingInput* input = nullptr;
    RecordingPhysics* physics = nullptr;
};

// Lines that start with one of the prefixes, in order.
Lines Only(const Lines& lines, const std::vector<std::string>& prefixes)
{
    Lines kept;
    for (const std::string& line : lines)
    {
        for (const std::string& prefix : prefixes)
        {
            // compare reports a mismatch when the line is shorter than the prefix, so short lines
            // are never kept.
            if (line.compare(0, prefix.size(), prefix) == 0)
            {
                kept.push_back(line);
                // The break keeps a line only once, even if it matches two prefixes.
                break;
            }
        }
    }
    return kept;
}

int Count(const Lines& lines, const std::string& prefix)
{
    // For example, Count(calls, "input Poll") counts every line that starts with that text.
    return static_cast<int>(Only(lines, {prefix}).size());
}

// Listed in the order they are logged: InitializingState when the test registers it, then the
// other three during its first frame.
const Lines RegistrationLines = {
    "Debug:   System - State Registered InitializingState",
    "Debug:   System - State Registered LoadingState",
    "Debug:   System - State Registered RunningState",
    "Debug:   System - State Registered UnloadingState",
};

// All of frame 2 in order: seven materials, then each object's graphics box next to its physics
// body. The dynamic Object gets velocity (5, 20, 0); static bodies get null velocities. The tone
// starts at the box, and the light is set last.
const Lines LoadingCalls = {
    "graphics CreateMaterial blue (0, 0, 1)",
    "graphics CreateMaterial red (1, 0, 0)",
    "graphics CreateMaterial green (0, 1, 0)",
    "graphics CreateMaterial dark_green (0, 0.5, 0)",
    "graphics CreateMaterial yellow (1, 1, 0)",
    "graphics CreateMaterial cyan (0, 1, 1)",
    "graphics CreateMaterial purple (1, 0, 1)",
    "graphics CreateBox Object red (-10, 2, 0) (0, 0, 0, 1) (2, 1, 1)",
    "physics CreateBoxBody Object dynamic (-10, 2, 0) (0, 0, 0, 1) (5, 20, 0) (0, 0, 0) (2, 1, 1) "
    "20",
    "audio CreateSound Tone looping Tone.wav",
    "audio CreateSound Ding one-shot Ding.wav",
    "audio PlaySound Object Tone (-10, 2, 0)",
    "graphics CreateBox Ground dark_green (0, -2.5, 0) (0, 0, 0, 1) (50, 5, 50)",
    "physics CreateBoxBody Ground static (0, -2.5, 0) (0, 0, 0, 1) null null (50, 5, 50) 20",
    "graphics CreateBox Wall_1 yellow (0, 25, 27.5) (0, 0, 0, 1) (50, 50, 5)",
    "physics CreateBoxBody Wall_1 static (0, 25, 27.5) (0, 0, 0, 1) null null (50, 50, 5) 20",
    "graphics CreateBox Wall_2 yellow (0, 25, -27.5) (0, 0, 0, 1) (50, 50, 5)",
    "physics CreateBoxBody Wall_2 static (0, 25, -27.5) (0, 0, 0, 1) null null (50, 50, 5) 20",
    "graphics CreateBox Wall_3 yellow (27.5, 25, 0) (0, 0, 0, 1) (5, 50, 50)",
    "physics CreateBoxBody Wall_3 static (27.5, 25, 0) (0, 0, 0, 1) null null (5, 50, 50) 20",
    "graphics CreateBox Wall_4 yellow (-27.5, 25, 0) (0, 0, 0, 1) (5, 50, 50)",
    "physics CreateBoxBody Wall_4 static (-27.5, 25, 0) (0, 0, 0, 1) null null (5, 50, 50) 20",
    "graphics SetLight (0, 5, 0) (0, -1, 0) (1, 1, 1)",
};

// The order in which System deletes the services.
const Lines ServicesDeleted = {"graphics deleted", "audio deleted", "input deleted",
                               "physics deleted"};

using FlowTest = GameTest;

TEST_F(FlowTest, InitializingThenLoadingThenRunningAndTheRunningStateEndsAtShutdown)
{
    system->RegisterState(new InitializingState(system));
    // The registration line is written at once, before any Update.
    EXPECT_EQ(LogLines(), Lines(RegistrationLines.begin(), RegistrationLines.begin() + 1));

    system->Update(0.016f); // frame 1: the other three are registered, nothing else happens
    EXPECT_EQ(LogLines(), RegistrationLines);
    EXPECT_EQ(Calls(), Lines{});

    system->Update(0.016f); // frame 2: the scene is built
    EXPECT_EQ(Calls(), LoadingCalls);

    system->Update(0.016f); // frame 3: the running state brings up input before its first frame
    const Lines frame3 = Calls();
    // Only the first four lines are pinned here; the rest of the running frame is checked by
    // RunningTest.
    ASSERT_GE(frame3.size(), 4u);
    EXPECT_EQ(Lines(frame3.begin(), frame3.begin() + 4),
              (Lines{"input Initialize", "input Acquire", "input Poll", "physics Step 0.016"}));
    EXPECT_EQ(Count(frame3, "graphics SetCamera"), 1);

    Shutdown();
    // The running state releases input on exit, before System deletes the services.
    Lines expected = {"input Unacquire", "input Shutdown"};
    expected.insert(expected.end(), ServicesDeleted.begin(), ServicesDeleted.end());
    EXPECT_EQ(Calls(), expected);
    // The states log nothing of their own.
    EXPECT_EQ(LogLines(), RegistrationLines);
}

TEST_F(FlowTest, ClosedBeforeTheRunningStateWasEnteredLeavesTheInputAlone)
{
    struct Row
    {
        int frames;
        int registrations;
        int sceneCalls;
    };
    const Row rows[] = {
        // frames  registrations  sceneCalls
        {0, 1, 0},
        {1, 4, 0},
        {2, 4, static_cast<int>(LoadingCalls.size())},
    };
    for (const Row& row : rows)
    {
        // Restarts the fixture so each row gets its own System. The previous row's deletions fall
        // before the new mark.
        TearDown();
        SetUp();
        system->RegisterState(new InitializingState(system));
        for (int frame = 0; frame < row.frames; ++frame)
        {
            system->Update(0.016f);
        }
        // Read before Shutdown, so these counts are what the frames alone produced.
        const int sceneCalls = static_cast<int>(Calls().size());
        const int registrations = static_cast<int>(LogLines().size());
        Shutdown();
        // No input Unacquire or Shutdown appears here, unlike the shutdown after the running state
        // has been entered.
        EXPECT_EQ(Calls(), ServicesDeleted) << "closed after " << row.frames << " frames";
        EXPECT_EQ(registrations, row.registrations) << "closed after " << row.frames << " frames";
        EXPECT_EQ(sceneCalls, row.sceneCalls) << "closed after " << row.frames << " frames";
    }
}

TEST_F(FlowTest, EachSetUpStateRunsOnceAndZeroTimeDoesNotDelayTheSwitches)
{
    system->RegisterState(new InitializingState(system));
    system->Update(0.016f);
    // A dt of 0 still runs the loading state's frame.
    system->Update(0.0f); // frame 2
    EXPECT_EQ(Calls(), LoadingCalls);
    system->Update(0.0f); // frame 3
    const Lines frame3 = Calls();
    ASSERT_FALSE(frame3.empty());
    EXPECT_EQ(frame3.front(), "input Initialize");
    // Frames 3 to 30 are 28 running frames, each polling once, while the set-up work happens only
    // once.
    for (int frame = 4; frame <= 30; ++frame)
    {
        system->Update(0.016f);
    }
    const Lines all = record.calls;
    EXPECT_EQ(Count(all, "graphics CreateMaterial"), 7);
    EXPECT_EQ(Count(all, "input Initialize"), 1);
    EXPECT_EQ(Count(all, "input Poll"), 28);
    EXPECT_EQ(LogLines(), RegistrationLines);
}

// A running state registered on its own, with a box body already in the physics stand-in.
class RunningTest : public GameTest
{
protected:
    void SetUp() override
    {
        GameTest::SetUp();
        // (0, 0.6, 0, 0.8) has length 1. The running state is registered alone, so no loading
        // state creates Object; the pose is seeded here instead.
        physics->bodies["Object"] = {{1.0f, 2.0f, 3.0f}, {0.0f, 0.6f, 0.0f, 0.8f}};
        // Registered first, so it is current and is entered by the first Update.
        system->RegisterState(new RunningState(system));
    }

    // One frame whose poll raises events.
    Lines Frame(float dt, const std::vector<RecordingInput::Event>& events = {})
    {
        // These events are scripted for the single Poll that this Update makes.
        input->polls.push_back(events);
        system->Update(dt);
        return Calls();
    }
};

Vector3 View(float pitch, float yaw)
{
    return {std::sin(yaw) * std::cos(pitch), -std::sin(pitch), std::cos(yaw) * std::cos(pitch)};
}

Vector3 UpOf(const Vector3& f)
{
    return {-f.x * f.y, f.x * f.x + f.z * f.z, -f.y * f.z};
}

std::string CameraVectors(const Vector3& f)
{
    const Vector3 u = UpOf(f);
    return "graphics GetCameraVectors -> " + Str(&f) + " " + Str(&u);
}

std::string Listener(const Vector3& position, const Vector3& f)
{
    const Vector3 u = UpOf(f);
    return "audio SetListener " + Str(&position) + " " + Str(&f) + " " + Str(&u);
}

std::string Camera(const Vector3& position, const Vector3& rotation)
{
    return "graphics SetCamera " + Str(&position) + " " + Str(&rotation);
}

// The three camera lines, in the order each frame makes them.
const std::vector<std::string> CameraPrefixes = {"graphics GetCameraVectors", "audio SetListener",
                                                 "graphics SetCamera"};

TEST_F(RunningTest, FirstFrameMakesTheTenStepsInOrderAndStandsStill)
{
    const Lines expected = {
        "input Initialize",
        "input Acquire",
        "input Poll",
        "physics Step 0.05",
        "physics GetBodyPosition Object -> (1, 2, 3)",
        "physics GetBodyOrientation Object -> (0, 0.6, 0, 0.8)",
        "graphics SetObjectPosition Object (1, 2, 3)",
        "graphics SetObjectOrientation Object (0, 0.6, 0, 0.8)",
        "audio SetSoundSourcePosition Object (1, 2, 3)",
        "physics GetBodyPosition Sphere -> none",
        "physics GetBodyOrientation Sphere -> none",
        // No ball yet: the box's pose is still in hand and is offered under "Sphere".
        "graphics SetObjectPosition Sphere (1, 2, 3)",
        "graphics SetObjectOrientation Sphere (0, 0.6, 0, 0.8)",
        "graphics GetCameraVectors -> (0, 0, 1) (0, 1, 0)",
        "audio SetListener (0, 1, -20) (0, 0, 1) (0, 1, 0)",
        "audio Update",
        "graphics SetCamera (0, 1, -20) (0, 0, 0)",
    };
    // 0.05 is under the 0.1 clamp, so the step receives it unchanged.
    EXPECT_EQ(Frame(0.05f), expected);
}

TEST_F(RunningTest, VelocityComesFromTheCameraJustSetAndTheListenerTurnsAFrameLate)
{
    // The first frame enters the state, so the next frame's events reach it.
    Frame(0.1f);
    const Vector3 start = {0.0f, 1.0f, -20.0f};
    const Vector3 level = {0.0f, 0.0f, 1.0f};
    // -250 counts on y give pitch 0.5, as the MouseMotionTurnsTheCamera rows show.
    const Vector3 turned = {0.5f, 0.0f, 0.0f}; // pitch 0.5: looking down
    const Vector3 f = View(0.5f, 0.0f);

    // The press and the turn take effect at the end of the frame: no move yet.
    EXPECT_EQ(Only(Frame(0.1f, {KeyDown("W"), MouseMove(0.0f, -250.0f, 0.0f)}), CameraPrefixes),
              (Lines{CameraVectors(level), Listener(start, level), Camera(start, turned),
                     CameraVectors(f)}));

    // Next frame: moved 3 units per second along the pitched view, listener on the new eye.
    const Vector3 velocity = {f.x * 3.0f, f.y * 3.0f, f.z * 3.0f};
    // f is about (0, -0.479, 0.878), so 3 units per second for 0.1 s moves the eye by about (0,
    // -0.144, 0.263), to (0, 0.856, -19.737).
    const Vector3 moved = {start.x + velocity.x * 0.1f, start.y + velocity.y * 0.1f,
                           start.z + velocity.z * 0.1f};
    EXPECT_EQ(Only(Frame(0.1f), CameraPrefixes), (Lines{CameraVectors(f), Listener(moved, f),
                                                        Camera(moved, turned), CameraVectors(f)}));
}

TEST_F(RunningTest, MovementKeysFlyTheCamera)
{
    // The camera looks along +z throughout; each row is one frame of 0.1 s.
    struct Row
    {
        const char* poll;
        std::vector<RecordingInput::Event> events;
        float z; // the eye's z after the frame
    };
    const std::vector<Row> rows = {
        {"", {}, -20.0f},
        {"W down", {KeyDown("W")}, -20.0f},
        {"", {}, -19.7f},
        {"", {}, -19.4f},
        {"W up", {KeyUp("W")}, -19.4f},
        {"", {}, -19.4f},
        {"S down", {KeyDown("S")}, -19.4f},
        {"", {}, -19.7f},
        {"S up", {KeyUp("S")}, -20.0f},
        {"", {}, -20.0f},
        {"W down", {KeyDown("W")}, -20.0f},
        {"S down, W held", {KeyDown("S")}, -19.7f},
        {"", {}, -20.0f},
        {"W up, S held", {KeyUp("W")}, -20.0f},
        {"", {}, -20.0f},
        {"W and S down", {KeyDown("W"), KeyDown("S")}, -20.0f},
        {"", {}, -20.3f},
        {"A down, w down", {KeyDown("A"), KeyDown("w")}, -20.6f},
        {"A up, w up", {KeyUp("A"), KeyUp("w")}, -20.9f},
    };
    // Each 0.1 s frame at 3 units per second moves z by 0.3. A press shows in the eye only after
    // the following frame.
    for (std::size_t i = 0; i < rows.size(); ++i)
    {
        Frame(0.1f, rows[i].events);
        EXPECT_NEAR(graphics->eye.z, rows[i].z, 1e-4f)
            << "frame " << i + 1 << " (" << rows[i].poll << "): z is " << graphics->eye.z
            << ", expected " << rows[i].z;
        // The view stays level along +z, so x and y keep the start values 0 and 1 exactly.
        EXPECT_EQ(graphics->eye.x, 0.0f);
        EXPECT_EQ(graphics->eye.y, 1.0f);
    }
}

TEST_F(RunningTest, MouseMotionTurnsTheCamera)
{
    struct Row
    {
        std::vector<Vector3> moves; // x, y, wheel counts, one event each
        float pitch;
        float yaw;
    };
    // The rows give one radian per 500 counts: x 500 gives yaw 1, and y -250 gives pitch 0.5.
    // Pitch is held within [-1, 1] after each event, so -400, -400, 250 goes 0.8, then 1 (cut from
    // 1.6), then 0.5. The wheel turns nothing, and yaw is not wrapped, so 3500 gives 7.
    const std::vector<Row> rows = {
        // moves                                       pitch   yaw
        {{{500.0f, 0.0f, 0.0f}}, 0.0f, 1.0f},
        {{{-250.0f, 100.0f, 0.0f}}, -0.2f, -0.5f},
        {{{0.0f, -600.0f, 0.0f}}, 1.0f, 0.0f},
        {{{0.0f, 600.0f, 0.0f}}, -1.0f, 0.0f},
        {{{0.0f, -400.0f, 0.0f}, {0.0f, -400.0f, 0.0f}, {0.0f, 250.0f, 0.0f}}, 0.5f, 0.0f},
        {{{0.0f, 0.0f, 120.0f}}, 0.0f, 0.0f},
        {{{3500.0f, 0.0f, 0.0f}}, 0.0f, 7.0f},
    };
    for (const Row& row : rows)
    {
        // A fresh fixture for each row, so every row turns from a level camera.
        TearDown();
        SetUp();
        Frame(0.1f);
        std::vector<RecordingInput::Event> events;
        std::string moves;
        for (const Vector3& move : row.moves)
        {
            events.push_back(MouseMove(move.x, move.y, move.z));
            moves += Str(&move) + " ";
        }
        Frame(0.1f, events);
        const Vector3 rotation = graphics->rotation;
        EXPECT_NEAR(rotation.x, row.pitch, 1e-6f)
            << moves << "gives pitch " << rotation.x << ", expected " << row.pitch;
        EXPECT_NEAR(rotation.y, row.yaw, 1e-6f)
            << moves << "gives yaw " << rotation.y << ", expected " << row.yaw;
        // Roll is never touched by mouse motion.
        EXPECT_EQ(rotation.z, 0.0f) << moves;
    }
}

TEST_F(RunningTest, EveryPressReplacesTheBallFromTheEyeAlongThePreviousView)
{
    Frame(0.1f);
    const std::vector<std::string> ballPrefixes = {
        "graphics DestroyObject",           "physics DestroyBody",
        "graphics GetCameraVectors",        "graphics CreateSphere",
        "physics CreateSphereBody",         "physics GetBodyPosition Sphere",
        "graphics SetObjectPosition Sphere"};

    // First press, in the poll that also turns the view and starts the flight.
    const Lines first =
        Frame(0.1f, {KeyDown("W"), MouseMove(250.0f, 0.0f, 0.0f), ButtonDown("Mouse Button 1")});
    // The ball starts at the eye (0, 1, -20) and flies along the view from before the turn.
    // GetCameraVectors still answers (0, 0, 1) until the frame's SetCamera, so the velocity is (0,
    // 0, 20). The old ball is destroyed first even though none exists yet.
    const Lines firstBall = {
        "graphics DestroyObject Sphere",
        "physics DestroyBody Sphere",
        "graphics GetCameraVectors -> (0, 0, 1) (0, 1, 0)",
        "graphics CreateSphere Sphere purple (0, 1, -20) (0, 0, 0, 1) 0.5",
        "physics CreateSphereBody Sphere dynamic (0, 1, -20) (0, 0, 0, 1) (0, 0, 20) (0, 0, 0) 0.5 "
        "10",
        // The new ball's pose reaches graphics in the same frame.
        "physics GetBodyPosition Sphere -> (0, 1, -20)",
        "graphics SetObjectPosition Sphere (0, 1, -20)",
    };
    const Lines firstSeen = Only(first, ballPrefixes);
    ASSERT_GE(firstSeen.size(), firstBall.size());
    // Only the first seven filtered lines are compared, because later GetCameraVectors lines of
    // the same frame also match the prefixes.
    EXPECT_EQ(Lines(firstSeen.begin(), firstSeen.begin() + 7), firstBall);

    Frame(0.1f); // the camera flies along the turned view
    // x 250 gives yaw 0.5, so f is about (0.479, 0, 0.878).
    const Vector3 f = View(0.0f, 0.5f);
    // With W held, one frame moves the eye 0.3 along f, to about (0.144, 1, -19.737).
    const Vector3 eye = {f.x * 3.0f * 0.1f, 1.0f, -20.0f + f.z * 3.0f * 0.1f};
    // 20 units along f: about (9.59, 0, 17.55).
    const Vector3 velocity = {f.x * 20.0f, f.y * 20.0f, f.z * 20.0f};
    const Quaternion identity = {0.0f, 0.0f, 0.0f, 1.0f};
    const Lines oneBall = {
        "graphics DestroyObject Sphere",
        "physics DestroyBody Sphere",
        CameraVectors(f),
        "graphics CreateSphere Sphere purple " + Str(&eye) + " (0, 0, 0, 1) 0.5",
        "physics CreateSphereBody Sphere dynamic " + Str(&eye) + " " + Str(&identity) + " " +
            Str(&velocity) + " (0, 0, 0) 0.5 10",
    };
    // Two buttons in one poll: two replacements from the same eye.
    Lines expected = {"input Poll"};
    // Buttons are handled inside the poll, before this frame moves the camera, so both balls start
    // from the previous frame's eye. Any button number launches a ball.
    expected.insert(expected.end(), oneBall.begin(), oneBall.end());
    expected.insert(expected.end(), oneBall.begin(), oneBall.end());
    const Lines later = Frame(0.1f, {ButtonDown("Mouse Button 2"), ButtonDown("Mouse Button 8"),
                                     ButtonUp("Mouse Button 2")});
    ASSERT_GE(later.size(), expected.size());
    EXPECT_EQ(Lines(later.begin(), later.begin() + static_cast<long>(expected.size())), expected);
    EXPECT_EQ(physics->bodies.count("Sphere"), 1u);
}

TEST_F(RunningTest, TheFirstQueryNamingTheBoxRingsTheDingOnceAndEveryPairMayTouch)
{
    // One entry per step. Frame 1 names no Object, frame 2 names it in both pairs, and frame 3
    // names it again.
    physics->queries = {
        {{"Ground", "Wall_1"}, {"Wall_3", "Sphere"}},
        {{"Sphere", "Object"}, {"Object", "Ground"}},
        {{"Object", "Ground"}},
    };
    const std::vector<std::string> prefixes = {"physics OnCollision", "audio PlaySound",
                                               "physics GetBodyPosition Object"};
    Frame(0.1f);
    Frame(0.1f);
    Frame(0.1f);
    // The ding reads the box's position and plays before its pair's OnCollision line is written.
    // The second pair in the same step, and frame 3, ring nothing more.
    EXPECT_EQ(Only(record.calls, prefixes),
              (Lines{
                  "physics OnCollision Ground Wall_1 -> true",
                  "physics OnCollision Wall_3 Sphere -> true",
                  "physics GetBodyPosition Object -> (1, 2, 3)", // step 3 of frame 1
                  "physics GetBodyPosition Object -> (1, 2, 3)", // the ding's position
                  "audio PlaySound NoPoint Ding (1, 2, 3)",
                  "physics OnCollision Sphere Object -> true",
                  "physics OnCollision Object Ground -> true",
                  "physics GetBodyPosition Object -> (1, 2, 3)",
                  "physics OnCollision Object Ground -> true",
                  "physics GetBodyPosition Object -> (1, 2, 3)",
              }));
    EXPECT_FALSE(g_firstObjectCollision);
}

TEST_F(RunningTest, OnlyTheWholeNameObjectCountsForTheDing)
{
    struct Row
    {
        const char* first;
        const char* second;
        bool dings;
    };
    // The match is exact and case-sensitive, on either side of the pair.
    const Row rows[] = {
        // first      second     dings
        {"Object", "Ground", true},   {"Wall_4", "Object", true},  {"object", "Ground", false},
        {"Objects", "Sphere", false}, {"Ground", "Wall_2", false},
    };
    for (const Row& row : rows)
    {
        TearDown();
        // A fresh fixture resets g_firstObjectCollision, so every row can ding.
        SetUp();
        physics->queries = {{{row.first, row.second}}};
        const Lines calls = Frame(0.1f);
        const bool dinged = Count(calls, "audio PlaySound NoPoint Ding (1, 2, 3)") == 1;
        EXPECT_EQ(dinged, row.dings) << row.first << " with " << row.second << ": dinged " << dinged
                                     << ", expected " << row.dings;
        EXPECT_EQ(g_firstObjectCollision, !row.dings) << row.first << " with " << row.second;
        // Every pair is answered true, whether it dings or not.
        EXPECT_EQ(Count(calls, std::string("physics OnCollision ") + row.first + " " + row.second +
                                   " -> true"),
                  1)
            << row.first << " with " << row.second;
    }
}

} // namespace
