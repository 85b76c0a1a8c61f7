// The graphics object driven by the real framework on the X server: its window, the engine's
// tick each frame, window activation reaching the input service, what a device reset and a device
// re-creation leave of the scene, the picture in full screen and back, and the end of the loop
// when the window manager closes it.
#include "graphics/d3dgraphics.h"

#include "engine/log.h"
#include "engine/system.h"
#include "platform/dxut/dxut.h"
#include "tests/platform/dxut/framescript.h"
#include "tests/support/logcapture.h"
#include "tests/support/nullservices.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

// Xlib's macros come after the test framework, and the plain ones before they are undone.
#include "tests/end_to_end/x11window.h"
#include "tests/platform/dxut/xwindow.h"

#include <cmath>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

using framescript::events;
using framescript::SeenInStep;
using Veltrane::D3DGraphics;
using Veltrane::Quaternion;
using Veltrane::Vector3;

namespace
{

// Each frame's elapsed time as the framework gave it, and as System::Update received it.
std::vector<float> given;
// Compared with given bit for bit after the loop, frame by frame.
std::vector<float> received;

// Writes "update" into the shared event stream, so its order against the move and render events
// can be checked.
class RecordingSystem : public Veltrane::System
{
public:
    void Update(float dt) override
    {
        events.push_back("update");
        received.push_back(dt);
    }
};

// Writes the input service's calls into the same event stream as the frames, so focus changes can
// be matched to the steps that caused them.
class RecordingInput : public NullInput
{
public:
    bool IsInitialized() override { return true; }
    void Acquire() override { events.push_back("Acquire"); }
    void Unacquire() override { events.push_back("Unacquire"); }
};

// The centre pixel of the last frame drawn, read before it was presented.
unsigned char centre[3];

// The graphics object's own callbacks, watched: each frame's elapsed time, and its picture.
void CALLBACK FrameMove(IDirect3DDevice9* device, double time, float elapsedTime, void* context)
{
    // Zero elapsed time is marked apart as move0: it is what a frame gets while the window is
    // minimised. framescript::Run comes after the engine tick, so a step's action runs after that
    // frame's update.
    events.push_back(elapsedTime == 0.0f ? "move0" : "move");
    given.push_back(elapsedTime);
    Veltrane::OnFrameMove(device, time, elapsedTime, context);
    framescript::Run();
}

void CALLBACK FrameRender(IDirect3DDevice9* device, double time, float elapsedTime, void* context)
{
    // The pixel is read after the graphics object has drawn and before the framework presents,
    // from the back buffer. For an 800x600 viewport that is pixel (400, 300). Pack alignment 1
    // makes the 3-byte read fill exactly centre.
    Veltrane::OnFrameRender(device, time, elapsedTime, context);
    events.push_back("render");
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(viewport[2] / 2, viewport[3] / 2, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, centre);
}

// Black means nothing was drawn over the centre of the cleared frame.
bool CentreIsBlack()
{
    return centre[0] == 0 && centre[1] == 0 && centre[2] == 0;
}

// Keeps the events of the listed kinds in their order, repeats included.
std::vector<std::string> Only(const std::vector<std::string>& list,
                              const std::vector<std::string>& kinds)
{
    std::vector<std::string> kept;
    for (const std::string& event : list)
    {
        if (std::find(kinds.begin(), kinds.end(), event) != kinds.end())
        {
            kept.push_back(event);
        }
    }
    return kept;
}

class Lifecycle : public ::testing::Test
{
protected:
    // The log capture starts before the graphics object exists, so its warnings are kept. The
    // device check follows the graphics object's construction, which must leave a window and a
    // device behind. The frame callbacks are set last, so they wrap the graphics object's own
    // callbacks.
    void SetUp() override
    {
        ASSERT_TRUE(client.Connected()) << "these tests need an X server";
        framescript::Reset();
        given.clear();
        received.clear();
        capture.emplace("Log.txt");
        system = new RecordingSystem();
        graphics = new D3DGraphics(system);
        system->SetGraphics(graphics);
        input = new RecordingInput();
        system->SetInput(input);
        ASSERT_NE(DXUTGetD3D9Device(), nullptr) << "no window or device on this display";
        DXUTSetCallbackFrameMove(FrameMove);
        DXUTSetCallbackFrameRender(FrameRender);
        window = xwindow::Of(DXUTGetHWND());
    }

    // Deleting the system comes before the framework's shutdown. In a test that already did both,
    // system is null, so the delete does nothing.
    void TearDown() override
    {
        delete system;
        DXUTShutdown();
        capture.reset();
    }

    // A single X connection for every test in the process, made on first use.
    static xwindow::Client& SharedClient()
    {
        static xwindow::Client shared;
        return shared;
    }

    // Whether the input service's last call was Acquire.
    static bool Acquired()
    {
        for (auto it = events.rbegin(); it != events.rend(); ++it)
        {
            if (*it == "Acquire" || *it == "Unacquire")
            {
                return *it == "Acquire";
            }
        }
        return false;
    }

    xwindow::Client& client = SharedClient();
    std::optional<LogCapture> capture;
    RecordingSystem* system = nullptr;
    D3DGraphics* graphics = nullptr;
    RecordingInput* input = nullptr;
    Window window = 0;
};

TEST_F(Lifecycle, TheGamesWindowTicksTheSystemEachFrameBeforeDrawingUntilTheWindowManagerClosesIt)
{
    int width = 0;
    int height = 0;
    client.ClientSize(window, &width, &height);
    EXPECT_EQ(client.Title(window), "Dorvask");
    EXPECT_EQ(std::to_string(width) + "x" + std::to_string(height), "800x600");
    EXPECT_EQ(Veltrane::g_pD3DGraphics, graphics);
    framescript::steps = {
        {nullptr, [] { return framescript::CountInStep("render") >= 3; }},
        // Minimised: the clock stops, so the engine's tick gets 0.
        {[&] { xwindow::XDoTool("windowunmap --sync", window); },
         [] { return framescript::CountInStep("move0") >= 2; }},
        {[&] { xwindow::XDoTool("windowmap --sync", window); },
         [] { return framescript::CountInStep("render") >= 2; }},
        {[&] { client.SendDeleteWindow(window); }, [] { return false; }},
    };

    // Step 0 waits for 3 drawn frames and step 1 minimises until two zero-time moves are seen.
    // Step 2 restores until two frames are drawn. Step 3's condition is never true, so only the
    // window manager's close ends the loop.
    EXPECT_EQ(DXUTMainLoop(nullptr), S_OK);

    EXPECT_EQ(framescript::stepIndex, 3u) << "the loop did not end at the close";
    EXPECT_EQ(DXUTGetExitCode(), 0);
    // Every frame: the move reaches System::Update, then the frame is drawn unless minimised.
    std::vector<std::string> frames = Only(events, {"move", "move0", "update", "render"});
    // Each move must be followed by an update, and each render preceded by one. A render needs at
    // least a move and an update before it, so its index is at least 2.
    for (size_t i = 0; i < frames.size(); ++i)
    {
        if (frames[i] == "move" || frames[i] == "move0")
        {
            ASSERT_LT(i + 1, frames.size());
            EXPECT_EQ(frames[i + 1], "update") << "frame event " << i;
        }
        if (frames[i] == "render")
        {
            ASSERT_GE(i, 2u);
            EXPECT_EQ(frames[i - 1], "update") << "frame event " << i;
        }
    }
    ASSERT_EQ(received.size(), given.size());
    for (size_t i = 0; i < given.size(); ++i)
    {
        // memcmp compares the bits, so any rounding or change of sign on the way to Update counts
        // as a difference.
        EXPECT_EQ(std::memcmp(&received[i], &given[i], sizeof(float)), 0)
            << "frame " << i + 1 << ": given " << given[i] << ", received " << received[i];
    }
    // At least one zero step from the minimised stretch reached the engine.
    EXPECT_NE(std::find(received.begin(), received.end(), 0.0f), received.end());
    // The frame that ran the unmap is drawn; none after the clock stopped.
    std::vector<std::string> minimised = framescript::Between("step 2", "step 3");
    auto paused = std::find(minimised.begin(), minimised.end(), "move0");
    EXPECT_EQ(std::count(paused, minimised.end(), "render"), 0)
        << "a frame was drawn while minimised";

    // Shutdown releases every reference that the graphics object took on the device.
    delete system;
    system = nullptr;
    DXUTShutdown();
    EXPECT_EQ(DXUTGetExitCode(), 0);
}

TEST_F(Lifecycle, WindowActivationAcquiresAndReleasesTheInputService)
{
    framescript::steps = {
        // The new window may have the focus already: take it away first.
        {[&] { client.FocusOtherWindow(); }, [] { return !Acquired(); }},
        {[&] { xwindow::XDoTool("windowfocus --sync", window); },
         [] { return SeenInStep("Acquire"); }},
        {[&] { client.FocusOtherWindow(); }, [] { return SeenInStep("Unacquire"); }},
        {[&] { xwindow::XDoTool("windowfocus --sync", window); },
         [] { return SeenInStep("Acquire"); }},
        // Minimising the active window deactivates it with the minimised flag set.
        {[&] { xwindow::XDoTool("windowunmap --sync", window); },
         [] { return SeenInStep("Unacquire"); }},
        {[&] { xwindow::XDoTool("windowmap --sync", window); },
         [] { return framescript::CountInStep("render") >= 1; }},
        // Without an input service activation does nothing.
        {[&]
         {
             // The system no longer refers to the input service from here, so the test frees it at
             // the end. Five frames give any activation message time to arrive.
             system->SetInput(nullptr);
             xwindow::XDoTool("windowfocus --sync", window);
         },
         [] { return framescript::CountInStep("render") >= 5; }},
        {[&] { client.FocusOtherWindow(); },
         [] { return framescript::CountInStep("render") >= 5; }},
    };

    EXPECT_EQ(DXUTMainLoop(nullptr), S_OK);

    // The first step is left out, because its outcome depends on where the focus started. The
    // focus after the input service was removed adds no call.
    EXPECT_EQ(Only(framescript::From("step 2"), {"Acquire", "Unacquire"}),
              (std::vector<std::string>{"Acquire", "Unacquire", "Acquire", "Unacquire"}));
    // Only once the system has let go of it does the test own the input service.
    if (system->GetInput() == nullptr)
    {
        delete input;
    }
}

TEST_F(Lifecycle, AResetKeepsTheSceneAndAReCreationEmptiesIt)
{
    const Vector3 purple = {0.6f, 0.0f, 0.6f};
    const Vector3 ballAt = {0.0f, 0.0f, 5.0f};
    const Quaternion identity = {0.0f, 0.0f, 0.0f, 1.0f};
    const Vector3 eye = {0.0f, 0.0f, 0.0f};
    const Vector3 level = {0.0f, 0.0f, 0.0f};
    const Vector3 lightAt = {0.0f, 5.0f, 0.0f};
    // Points the light down and forward, along (0, -1, 1).
    const Vector3 down = {0.0f, -1.0f, 1.0f};
    const Vector3 white = {1.0f, 1.0f, 1.0f};
    graphics->SetCamera(&eye, &level);
    graphics->SetLight(&lightAt, &down, &white);
    graphics->CreateMaterial("purple", &purple);
    graphics->CreateSphere("Sphere", "purple", &ballAt, &identity, 1.0f);
    bool drawnBefore = false;
    bool drawnAfterReset = false;
    framescript::steps = {
        {nullptr, [] { return framescript::CountInStep("render") >= 1; }},
        {[&]
         {
             drawnBefore = !CentreIsBlack();
             // Resizing changes the back buffer, and the device is reset. The step is done once
             // the width reads 1000.
             xwindow::XDoTool("windowsize", window, "1000 600");
         },
         [] { return DXUTGetDeviceSettings().pp.BackBufferWidth == 1000; }},
        {nullptr, [] { return framescript::CountInStep("render") >= 1; }},
        {[&]
         {
             drawnAfterReset = !CentreIsBlack();
             // Other behaviour flags: the device is made anew.
             DXUTDeviceSettings settings = DXUTGetDeviceSettings();
             // Changing the behaviour flags cannot be met by a reset, so the device is released
             // and created again.
             settings.BehaviorFlags = D3DCREATE_SOFTWARE_VERTEXPROCESSING;
             DXUTChangeDevice(&settings);
         },
         nullptr},
        {[&]
         {
             // The re-creation emptied the scene. DestroyObject therefore warns that the ball is
             // gone, and CreateSphere warns about the material, which is gone too. The new ball is
             // still kept, with no material.
             graphics->DestroyObject("Sphere");
             graphics->CreateSphere("Sphere", "purple", &ballAt, &identity, 1.0f);
         },
         [] { return framescript::CountInStep("render") >= 1; }},
    };

    EXPECT_EQ(DXUTMainLoop(nullptr), S_OK);

    EXPECT_TRUE(drawnBefore) << "the ball was not drawn at the centre";
    EXPECT_TRUE(drawnAfterReset) << "the ball was not drawn after the reset";
    // After the re-creation: the new device has its meshes, font, stack and sprite; the scene
    // holds only the new ball, which names a material that is gone and so is never drawn.
    EXPECT_EQ(graphics->meshes.size(), 2u);
    EXPECT_NE(graphics->font, nullptr);
    EXPECT_NE(graphics->matrixStack, nullptr);
    EXPECT_NE(graphics->sprite, nullptr);
    // The re-creation dropped every material.
    EXPECT_EQ(graphics->materials.size(), 0u);
    ASSERT_EQ(graphics->objects.size(), 1u);
    EXPECT_EQ(graphics->objects.begin()->first, "Sphere");
    EXPECT_TRUE(CentreIsBlack()) << "the ball without its material was drawn";
    std::vector<std::string> log = capture->Lines();
    auto missing = std::find(log.begin(), log.end(),
                             "Warning: D3DGraphics - DestroyObject - Object doesn't exist");
    // The CreateSphere warning must be the very next log line after the DestroyObject warning.
    ASSERT_NE(missing, log.end()) << "the old ball was still there";
    ASSERT_NE(missing + 1, log.end());
    EXPECT_EQ((missing + 1)->rfind("Warning: D3DGraphics - CreateSphere - ", 0), 0u)
        << *(missing + 1);
    EXPECT_NE((missing + 1)->find("Material"), std::string::npos) << *(missing + 1);
}

TEST_F(Lifecycle, AResizeIsAResetThatKeepsEverySceneRecord)
{
    const Vector3 grey = {0.5f, 0.5f, 0.5f};
    const Vector3 at = {1.0f, 2.0f, 3.0f};
    const Vector3 size = {2.0f, 1.0f, 1.0f};
    const Quaternion identity = {0.0f, 0.0f, 0.0f, 1.0f};
    graphics->CreateMaterial("grey", &grey);
    graphics->CreateMaterial("unused", &grey);
    // Loose names a material that does not exist, yet it is still kept as an object, so the scene
    // holds three objects.
    graphics->CreateBox("Box", "grey", &at, &identity, &size);
    graphics->CreateSphere("Ball", "grey", &at, &identity, 0.5f);
    graphics->CreateBox("Loose", "missing", &at, &identity, &size);
    // The resources are taken before the resize, to check afterwards that the reset kept the very
    // same ones.
    ID3DXFont* font = graphics->font;
    ID3DXMatrixStack* matrixStack = graphics->matrixStack;
    ID3DXMesh* cube = graphics->meshes["cube"];
    framescript::steps = {
        {[&] { xwindow::XDoTool("windowsize", window, "1200 600"); },
         [] { return DXUTGetDeviceSettings().pp.BackBufferWidth == 1200; }},
    };

    EXPECT_EQ(DXUTMainLoop(nullptr), S_OK);

    EXPECT_EQ(graphics->objects.size(), 3u);
    EXPECT_EQ(graphics->materials.size(), 2u);
    ASSERT_EQ(graphics->materials.count("grey"), 1u);
    // Each material lists the names of the objects that use it; unused keeps an empty list and is
    // still counted.
    EXPECT_EQ(graphics->materials["grey"]->objects, (std::set<std::string>{"Ball", "Box"}));
    EXPECT_EQ(graphics->font, font);
    EXPECT_EQ(graphics->matrixStack, matrixStack);
    EXPECT_EQ(graphics->meshes["cube"], cube);
    EXPECT_NE(graphics->sprite, nullptr);
}

TEST_F(Lifecycle, AltEnterShowsTheWholeSceneInFullScreenAndBack)
{
    // The floor up to the foot of the far wall, from an eye 1 above it and 49 away.
    const Vector3 darkGreen = {0, 0.4f, 0}, yellow = {1, 1, 0};
    graphics->CreateMaterial("darkgreen", &darkGreen);
    graphics->CreateMaterial("yellow", &yellow);
    const Quaternion identity = {0, 0, 0, 1};
    const Vector3 floorAt = {0, -0.5f, 0}, floorSize = {50, 1, 50};
    // The floor's top is at y 0 and the wall's front face at z 25. From the eye at (0, 1, -24) the
    // foot of the wall is 49 away and 1 below.
    const Vector3 wallAt = {0, 25, 25.5f}, wallSize = {50, 50, 1};
    graphics->CreateBox("Floor", "darkgreen", &floorAt, &identity, &floorSize);
    graphics->CreateBox("Wall", "yellow", &wallAt, &identity, &wallSize);
    const Vector3 lightAt = {0, 5, 0}, down = {0, -5, 0}, white = {1, 1, 1};
    graphics->SetLight(&lightAt, &down, &white);
    const Vector3 eye = {0, 1, -24}, level = {0, 0, 0};
    graphics->SetCamera(&eye, &level);
    struct Seen
    {
        std::string geometry;
        x11window::Image image;
    };
    x11window::Display display;
    ASSERT_TRUE(display.IsOpen());
    std::vector<Seen> seen;
    auto look = [&]
    {
        xwindow::Sync(DXUTGetHWND());
        seen.push_back({client.Geometry(window), display.Capture(window)});
    };
    // Returns a predicate for a step: the step is done when the Windowed setting matches and two
    // frames have been drawn since the step began.
    auto drawnAfter = [](BOOL windowed)
    {
        return [windowed]
        {
            return DXUTGetDeviceSettings().pp.Windowed == windowed &&
                   framescript::CountInStep("render") >= 2;
        };
    };
    framescript::steps = {
        {[&] { xwindow::XDoTool("windowfocus --sync", window); },
         [] { return framescript::CountInStep("render") >= 2; }},
        {[&]
         {
             look();
             // Each picture is taken before the toggle, so the three captures are windowed, full
             // screen and windowed again.
             xwindow::XDoTool("key alt+Return");
         },
         drawnAfter(FALSE)},
        {[&]
         {
             look();
             xwindow::XDoTool("key alt+Return");
         },
         drawnAfter(TRUE)},
        {look, nullptr},
    };

    EXPECT_EQ(DXUTMainLoop(nullptr), S_OK);

    ASSERT_EQ(seen.size(), 3u);
    SDL_Rect bounds = {};
    // Display 0's bounds give the geometry that full screen must cover, as "WxH+X+Y".
    SDL_GetDisplayBounds(0, &bounds);
    const std::string windowed = seen[0].geometry;
    const std::string covering = std::to_string(bounds.w) + "x" + std::to_string(bounds.h) + "+" +
                                 std::to_string(bounds.x) + "+" + std::to_string(bounds.y);
    // The foot of the wall lies 1/49 below the eye's level: the horizon's share of the height.
    const double expected = 0.5 + 0.5 * (1.0 / 49.0) / std::tan(0.3926991);
    // Worked example: 1/49 ≈ 0.0204 and tan(0.3926991) ≈ 0.4142, so expected ≈ 0.5 + 0.5 × 0.0204
    // / 0.4142 ≈ 0.5246. For a 600-pixel height that is about row 315.
    const char* names[] = {"windowed", "full screen", "windowed again"};
    const std::string geometries[] = {windowed, covering, windowed};
    for (size_t i = 0; i < seen.size(); ++i)
    {
        EXPECT_EQ(seen[i].geometry, geometries[i]) << names[i];
        const x11window::Image& image = seen[i].image;
        ASSERT_EQ(std::to_string(image.width) + "x" + std::to_string(image.height),
                  geometries[i].substr(0, geometries[i].find('+')))
            << names[i];
        // Across the whole width: the first floor row under the wall.
        for (int column : {image.width / 10, image.width / 2, image.width * 9 / 10})
        {
            int row = -1;
            for (int y = 1; y < image.height && row < 0; ++y)
            {
                const x11window::Pixel above = image.At(column, y - 1), p = image.At(column, y);
                // This finds the first row where yellow (red and green both above 60) gives way to
                // green with little red, the line where the wall meets the floor. If no such row
                // is found, row stays -1 and the check fails.
                if (p.g > 50 && p.r < 30 && above.r > 60 && above.g > 60)
                {
                    row = y;
                }
            }
            // The allowed error is two pixel rows at any screen size.
            EXPECT_NEAR(double(row) / image.height, expected, 2.0 / image.height)
                << names[i] << ", column " << column << ": row " << row << " of " << image.height;
        }
    }
    EXPECT_EQ(windowed.substr(0, windowed.find('+')), "800x600");
}

} // namespace
