// The framework's callbacks without the framework: the frame tick, the frame's device calls and
// their failures, window activation, and callbacks that find no graphics object.
#include "graphics/d3dgraphics.h"

#include "engine/system.h"
#include "recordingdevice.h"
#include "tests/support/nullservices.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using Veltrane::D3DGraphics;

namespace
{

// Stands in for the engine: each elapsed time that reaches Update is appended to updates and
// nothing else runs, so a test can compare what OnFrameMove passed on with what it was given.
class RecordingSystem : public Veltrane::System
{
public:
    void Update(float dt) override { updates.push_back(dt); }
    std::vector<float> updates;
};

// Reports itself initialized, and appends each Acquire and Unacquire to a vector that belongs to
// the test body, which clears it before each row.
class RecordingInput : public NullInput
{
public:
    explicit RecordingInput(std::vector<std::string>* log) : calls(log) {}
    bool IsInitialized() override { return true; }
    void Acquire() override { calls->push_back("Acquire"); }
    void Unacquire() override { calls->push_back("Unacquire"); }

    // Borrowed, not owned: it points at the test's own vector.
    std::vector<std::string>* calls;
};

// Fails the calls it is told to.
class FailingDevice : public RecordingDevice
{
public:
    // Writes its arguments as text, so that a row can compare the whole call. With count 0, no
    // rects, flags 0x3, colour 0, z 1 and stencil 0 it reads "Clear 0 null 0x3 0x00000000 1 0". It
    // returns D3DERR_INVALIDCALL only while failClear is set.
    HRESULT Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR colour, float z,
                  DWORD stencil) override
    {
        // 96 bytes is room for the widest form; snprintf cuts off anything longer instead of
        // overrunning.
        char text[96];
        std::snprintf(text, sizeof text, "Clear %u %s 0x%x 0x%08x %g %u", unsigned(count),
                      rects ? "rects" : "null", unsigned(flags), unsigned(colour), z,
                      unsigned(stencil));
        Note(text);
        return failClear ? D3DERR_INVALIDCALL : D3D_OK;
    }
    HRESULT BeginScene() override
    {
        Note("BeginScene");
        // A failing BeginScene skips the base class; otherwise the base class's result is returned
        // unchanged.
        return failBegin ? D3DERR_INVALIDCALL : D3D9NullDevice::BeginScene();
    }
    HRESULT EndScene() override
    {
        Note("EndScene");
        // The base EndScene runs even when the call is made to fail, so only the returned code
        // differs.
        const HRESULT result = D3D9NullDevice::EndScene();
        return failEnd ? D3DERR_INVALIDCALL : result;
    }

    bool failClear = false;
    bool failBegin = false;
    bool failEnd = false;
};

class Callbacks : public ::testing::Test
{
protected:
    // Constructing the graphics object sets the global instance, and the free callbacks then find
    // it. Create comes before reset, as in the framework, so the instance builds its device
    // resources on the FailingDevice.
    void SetUp() override
    {
        graphics = new D3DGraphics(&system);
        device = new FailingDevice;
        Veltrane::OnCreateDevice(device, nullptr, nullptr);
        Veltrane::OnResetDevice(device, nullptr, nullptr);
    }

    // Deleting the graphics object must clear the global instance and give back each reference it
    // took. The test's own reference is then the last one, so Release returns 0.
    void TearDown() override
    {
        delete graphics;
        EXPECT_EQ(Veltrane::g_pD3DGraphics, nullptr);
        EXPECT_EQ(device->Release(), 0u);
    }

    RecordingSystem system;
    D3DGraphics* graphics = nullptr;
    FailingDevice* device = nullptr;
};

TEST_F(Callbacks, TheConstructorSetsTheInstanceAndTheDeviceCallbacksFillIt)
{
    EXPECT_EQ(Veltrane::g_pD3DGraphics, graphics);
    EXPECT_EQ(graphics->meshes.size(), 2u);
    ASSERT_NE(graphics->font, nullptr);
    D3DXFONT_DESCA desc;
    graphics->font->GetDescA(&desc);
    EXPECT_STREQ(desc.FaceName, "Verdana");
    EXPECT_EQ(desc.Height, 15);
    EXPECT_EQ(desc.Weight, 700u);
    EXPECT_NE(graphics->sprite, nullptr);
    EXPECT_NE(graphics->matrixStack, nullptr);
    EXPECT_EQ(graphics->textHelper, nullptr);
    EXPECT_EQ(graphics->system, &system);
    // A lost device drops only the sprite. Destroying the device then drops the meshes, the font
    // and the matrix stack.
    Veltrane::OnLostDevice(nullptr);
    EXPECT_EQ(graphics->sprite, nullptr);
    EXPECT_NE(graphics->font, nullptr) << "the font survives a lost device";
    Veltrane::OnDestroyDevice(nullptr);
    EXPECT_TRUE(graphics->meshes.empty());
    EXPECT_EQ(graphics->font, nullptr);
    EXPECT_EQ(graphics->matrixStack, nullptr);
}

TEST_F(Callbacks, FrameMovePassesTheElapsedTimeUnchanged)
{
    // Zero is among the values, to show that a zero step is passed on and not skipped or replaced.
    // The time argument (123.0) plays no part in the check.
    for (float dt : {0.016f, 0.0f, 0.5f})
    {
        Veltrane::OnFrameMove(device, 123.0, dt, nullptr);
    }
    EXPECT_EQ(system.updates, (std::vector<float>{0.016f, 0.0f, 0.5f}));
}

// One frame per row: which device calls fail, the expected sequence of the watched calls, and a
// fragment that must appear on standard error.
struct FrameCase
{
    const char* what;
    bool failClear, failBegin, failEnd;
    std::vector<std::string> calls;
    std::string trace; // a part of what reaches standard error, or "" for nothing
};

TEST_F(Callbacks, FrameRenderClearsBeginsRendersAndEnds)
{
    const std::string clear = "Clear 0 null 0x3 0x00000000 1 0";
    // The light call stands for Render having run. When BeginScene fails, the expected calls stop
    // there: no light and no EndScene. A failing Clear or EndScene still lets the frame run to its
    // end, but leaves a trace.
    const std::string light = "SetLight 0";
    // clang-format off
    const FrameCase cases[] = {
        {"all well",        false, false, false, {clear, "BeginScene", light, "EndScene"}, ""},
        {"clear fails",     true,  false, false, {clear, "BeginScene", light, "EndScene"},
         "d3dgraphics.cpp("},
        {"begin fails",     false, true,  false, {clear, "BeginScene"}, ""},
        {"end fails",       false, false, true,  {clear, "BeginScene", light, "EndScene"},
         "pd3dDevice->EndScene()"},
    };
    // clang-format on
    for (const FrameCase& row : cases)
    {
        // Each row sets all three flags and empties the call log, so no row sees the state or
        // calls left by the one before.
        device->failClear = row.failClear;
        device->failBegin = row.failBegin;
        device->failEnd = row.failEnd;
        device->calls.clear();
        ::testing::internal::CaptureStderr();
        Veltrane::OnFrameRender(device, 0.0, 0.0f, nullptr);
        const std::string trace = ::testing::internal::GetCapturedStderr();
        std::vector<std::string> firstOfRender;
        for (const std::string& call : device->calls)
        {
            // Only the first of Render's calls, to show it ran between the two.
            if (call.rfind("Clear", 0) == 0 || call == "BeginScene" || call == "EndScene" ||
                call == light)
            {
                firstOfRender.push_back(call);
            }
        }
        EXPECT_EQ(firstOfRender, row.calls) << row.what;
        // An empty fragment means nothing at all may reach standard error, not merely that no
        // fragment matches.
        if (row.trace.empty())
        {
            EXPECT_EQ(trace, "") << row.what;
        }
        else
        {
            EXPECT_NE(trace.find(row.trace), std::string::npos) << row.what << ": " << trace;
        }
    }
    ::testing::internal::CaptureStderr();
    // The last row left failEnd set and failBegin clear. This frame fails only Clear, to check the
    // full traced expression, whose flags spell out the 0x3 seen in the recorded call.
    device->failClear = true;
    device->failEnd = false;
    Veltrane::OnFrameRender(device, 0.0, 0.0f, nullptr);
    EXPECT_NE(::testing::internal::GetCapturedStderr().find(
                  "pd3dDevice->Clear( 0 , NULL , D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER , "
                  "D3DCOLOR_ARGB( 0 , 0 , 0 , 0 ) , 1.0f , 0 )"),
              std::string::npos);
}

struct ActivateCase
{
    const char* what;
    UINT message;
    WPARAM wParam;
    const char* expected; // the input service's call, or "" for none
};

// The low word of wParam decides. The minimised flag in the high word changes nothing: a minimised
// activation still acquires. Any message other than WM_ACTIVATE causes no call.
TEST_F(Callbacks, ActivationAcquiresAndDeactivationReleasesTheInput)
{
    // clang-format off
    const ActivateCase cases[] = {
        {"activated",              WM_ACTIVATE, MAKEWPARAM(WA_ACTIVE, 0),      "Acquire"},
        {"activated by a click",   WM_ACTIVATE, MAKEWPARAM(WA_CLICKACTIVE, 0), "Acquire"},
        {"deactivated",            WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, 0),    "Unacquire"},
        {"deactivated, minimised", WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, 1),    "Unacquire"},
        {"activated, minimised",   WM_ACTIVATE, MAKEWPARAM(WA_ACTIVE, 1),      "Acquire"},
        {"another message",        0x0005,      0,                             ""},
    };
    // clang-format on
    for (const ActivateCase& row : cases)
    {
        bool noFurtherProcessing = false;
        // Without an input service nothing happens.
        EXPECT_EQ(
            Veltrane::MsgProc(nullptr, row.message, row.wParam, 0, &noFurtherProcessing, nullptr),
            0)
            << row.what;
    }
    std::vector<std::string> calls;
    system.SetInput(new RecordingInput(&calls)); // owned by System from here
    for (const ActivateCase& row : cases)
    {
        calls.clear();
        bool noFurtherProcessing = false;
        EXPECT_EQ(
            Veltrane::MsgProc(nullptr, row.message, row.wParam, 0, &noFurtherProcessing, nullptr),
            0)
            << row.what;
        // MsgProc never asks the framework to skip its own handling of the message.
        EXPECT_FALSE(noFurtherProcessing) << row.what;
        // An empty expected string stands for "no call", which is an empty vector.
        EXPECT_EQ(calls, row.expected[0] ? std::vector<std::string>{row.expected}
                                         : std::vector<std::string>{})
            << row.what;
    }
}

TEST(CallbacksWithoutAnInstance, DoNothingButTheFrameItself)
{
    // No fixture here, so no instance exists. This relies on each earlier fixture's TearDown
    // having cleared the global.
    ASSERT_EQ(Veltrane::g_pD3DGraphics, nullptr);
    FailingDevice* device = new FailingDevice;
    // With no instance, create and reset report success and do nothing else.
    EXPECT_EQ(Veltrane::OnCreateDevice(device, nullptr, nullptr), S_OK);
    EXPECT_EQ(Veltrane::OnResetDevice(device, nullptr, nullptr), S_OK);
    Veltrane::OnFrameMove(device, 0.0, 0.1f, nullptr);
    Veltrane::OnFrameRender(device, 0.0, 0.1f, nullptr);
    Veltrane::OnLostDevice(nullptr);
    Veltrane::OnDestroyDevice(nullptr);
    bool noFurtherProcessing = false;
    EXPECT_EQ(Veltrane::MsgProc(nullptr, WM_ACTIVATE, 1, 0, &noFurtherProcessing, nullptr), 0);
    // Without an instance the frame itself still clears, begins and ends, but nothing is rendered
    // between those calls, so no light is set.
    EXPECT_EQ(device->calls, (std::vector<std::string>{"Clear 0 null 0x3 0x00000000 1 0",
                                                       "BeginScene", "EndScene"}));
    EXPECT_TRUE(device->meshBuffers.empty()) << "no mesh was made";
    EXPECT_TRUE(Veltrane::ModifyDeviceSettings(nullptr, nullptr, nullptr));
    D3DCAPS9 caps = {D3DDEVTYPE_HAL, 0, 8};
    // Even hardware caps are refused while no Direct3D object exists.
    EXPECT_FALSE(
        Veltrane::IsDeviceAcceptable(&caps, D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8, true, nullptr))
        << "no Direct3D object without a device";
    // A count of 0 shows that none of these callbacks kept a reference to the device.
    EXPECT_EQ(device->Release(), 0u);
}

} // namespace
