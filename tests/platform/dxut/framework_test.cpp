// The window framework on a real X server and GL device: window, device creation and its
// failures, the frame loop and its clock, window messages from real focus, minimise, keys and
// resizes, device resets and re-creations, shutdown, and text drawn into a frame.
#include "platform/dxut/dxut.h"
#include "tests/platform/dxut/framescript.h"
#include "tests/platform/dxut/xwindow.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace
{

// What the callbacks saw, in order (framescript::events): "acceptable 22", "modify 22 800x600
// windowed", "created 800x600", "reset 800x600", "lost", "destroyed", "move" (or "move0" for an
// elapsed time of 0), "render", "msg WM_ACTIVATE 0x10000", "msg WM_SIZE 0x0" followed by
// "msg size 1000x700", "step 2", ...
using framescript::events;
using framescript::From;
using framescript::SeenInStep;
using framescript::Step;
using framescript::steps;
std::vector<float> elapsedTimes;
std::vector<double> times;
// Whether the last WM_ACTIVATE told the program it is active.
bool active;

struct Options
{
    std::vector<D3DFORMAT> rejected;
    std::function<void(DXUTDeviceSettings*)> modify;
    bool modifyAnswer = true;
    HRESULT createdResult = S_OK;
    HRESULT resetResult = S_OK;
    bool vetoClose = false;
    std::function<void(IDirect3DDevice9*)> render;
    // The program's own handling of Alt+Enter; it keeps the message when it sets noFurther.
    std::function<void(bool* noFurther)> altEnter;
};
Options options;

// The framework's traces on standard error, kept in a file while the object lives, and read back
// at any time.
class Traces
{
public:
    Traces() : path("traces.txt")
    {
        std::fflush(stderr);
        saved = dup(2);
        const int file = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(file, 2);
        close(file);
    }
    ~Traces()
    {
        std::fflush(stderr);
        dup2(saved, 2);
        close(saved);
    }
    Traces(const Traces&) = delete;
    Traces& operator=(const Traces&) = delete;

    std::string Text() const
    {
        std::fflush(stderr);
        std::ifstream in(path);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    bool Hold(const std::string& part) const { return Text().find(part) != std::string::npos; }

private:
    std::string path;
    int saved;
};

std::string Hex(std::uintptr_t value)
{
    char text[32];
    std::snprintf(text, sizeof(text), "0x%lx", static_cast<unsigned long>(value));
    return text;
}

std::string Size(UINT width, UINT height)
{
    return std::to_string(width) + "x" + std::to_string(height);
}

bool CALLBACK Acceptable(D3DCAPS9* caps, D3DFORMAT adapterFormat, D3DFORMAT backBufferFormat,
                         bool windowed, void*)
{
    events.push_back("acceptable " + std::to_string(backBufferFormat));
    EXPECT_EQ(caps->AdapterOrdinal, static_cast<UINT>(D3DADAPTER_DEFAULT));
    EXPECT_EQ(caps->DeviceType, D3DDEVTYPE_HAL);
    EXPECT_EQ(adapterFormat, D3DFMT_X8R8G8B8);
    EXPECT_TRUE(windowed);
    return std::find(options.rejected.begin(), options.rejected.end(), backBufferFormat) ==
           options.rejected.end();
}

bool CALLBACK Modify(DXUTDeviceSettings* settings, const D3DCAPS9*, void*)
{
    events.push_back("modify " + std::to_string(settings->pp.BackBufferFormat) + " " +
                     Size(settings->pp.BackBufferWidth, settings->pp.BackBufferHeight) +
                     (settings->pp.Windowed ? " windowed" : " full screen"));
    if (options.modify)
    {
        options.modify(settings);
    }
    return options.modifyAnswer;
}

HRESULT CALLBACK Created(IDirect3DDevice9* device, const D3DSURFACE_DESC* backBuffer, void*)
{
    EXPECT_NE(device, nullptr);
    events.push_back("created " + Size(backBuffer->Width, backBuffer->Height));
    return options.createdResult;
}

HRESULT CALLBACK Reset(IDirect3DDevice9* device, const D3DSURFACE_DESC* backBuffer, void*)
{
    EXPECT_EQ(device, DXUTGetD3D9Device());
    events.push_back("reset " + Size(backBuffer->Width, backBuffer->Height));
    return options.resetResult;
}

void CALLBACK Lost(void*)
{
    events.push_back("lost");
}

void CALLBACK Destroyed(void*)
{
    events.push_back("destroyed");
}

void CALLBACK FrameMove(IDirect3DDevice9* device, double time, float elapsedTime, void*)
{
    EXPECT_EQ(device, DXUTGetD3D9Device());
    events.push_back(elapsedTime == 0.0f ? "move0" : "move");
    elapsedTimes.push_back(elapsedTime);
    times.push_back(time);
    framescript::Run();
}

void CALLBACK FrameRender(IDirect3DDevice9* device, double, float, void*)
{
    events.push_back("render");
    if (options.render)
    {
        options.render(device);
    }
}

LRESULT CALLBACK MsgProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, bool* noFurther,
                         void*)
{
    EXPECT_EQ(window, DXUTGetHWND());
    const char* name = message == WM_ACTIVATE     ? "WM_ACTIVATE"
                       : message == WM_SIZE       ? "WM_SIZE"
                       : message == WM_CLOSE      ? "WM_CLOSE"
                       : message == WM_PAINT      ? "WM_PAINT"
                       : message == WM_SYSKEYDOWN ? "WM_SYSKEYDOWN"
                                                  : "other";
    events.push_back(std::string("msg ") + name + " " + Hex(wParam));
    if (message == WM_SIZE)
    {
        events.push_back("msg size " + Size(LOWORD(lParam), HIWORD(lParam)));
    }
    if (message == WM_ACTIVATE)
    {
        active = LOWORD(wParam) != WA_INACTIVE;
    }
    if (message == WM_CLOSE && options.vetoClose)
    {
        *noFurther = true;
    }
    if (message == WM_SYSKEYDOWN && wParam == VK_RETURN && options.altEnter)
    {
        options.altEnter(noFurther);
    }
    return 0;
}

// The life-cycle events only, without frames, messages and steps.
std::vector<std::string> LifeCycle()
{
    std::vector<std::string> kept;
    for (const std::string& event : events)
    {
        if (event.rfind("move", 0) != 0 && event != "render" && event.rfind("msg", 0) != 0 &&
            event.rfind("step", 0) != 0)
        {
            kept.push_back(event);
        }
    }
    return kept;
}

// What the clock did across a pause between two places in events: the elapsed time of the first
// frame move that ran again from the second on, and how far the clock went from the last frame
// move before the first place to that one. Both are -1 when no such moves were seen.
struct AcrossPause
{
    double elapsed = -1.0;
    double time = -1.0;
};

AcrossPause ClockAcross(size_t pausedFrom, size_t resumedFrom)
{
    AcrossPause across;
    // The frame moves run one for one with the elapsed times and times kept.
    size_t move = 0;
    double before = -1.0;
    for (size_t i = 0; i < events.size() && move < elapsedTimes.size(); ++i)
    {
        if (events[i] != "move" && events[i] != "move0")
        {
            continue;
        }
        if (i < pausedFrom)
        {
            before = times[move];
        }
        else if (i >= resumedFrom && events[i] == "move" && before >= 0.0)
        {
            across.elapsed = elapsedTimes[move];
            across.time = times[move] - before;
            break;
        }
        ++move;
    }
    return across;
}

// How long a pause lasts in the tests of what it does to the clock.
const double pauseSeconds = 1.5;

// Each case starts from a framework that has never run and leaves it shut down.
class Framework : public ::testing::Test
{
protected:
    void SetUp() override
    {
        framescript::Reset();
        elapsedTimes.clear();
        times.clear();
        options = Options();
        active = false;
        ASSERT_TRUE(client.Connected()) << "these tests need an X server";
    }

    void TearDown() override { DXUTShutdown(); }

    // The start-up of the game: callbacks, init, window, windowed 800 by 600 device.
    // beforeDevice runs once the window exists, before its device.
    HRESULT Start(bool handleAltEnter = true, const std::function<void()>& beforeDevice = nullptr)
    {
        DXUTSetCallbackDeviceCreated(Created);
        DXUTSetCallbackDeviceReset(Reset);
        DXUTSetCallbackDeviceLost(Lost);
        DXUTSetCallbackDeviceDestroyed(Destroyed);
        DXUTSetCallbackMsgProc(MsgProc);
        DXUTSetCallbackFrameRender(FrameRender);
        DXUTSetCallbackFrameMove(FrameMove);
        DXUTInit(false, false, false, handleAltEnter);
        DXUTSetCursorSettings(true, true);
        HRESULT hr =
            DXUTCreateWindow(L"Dorvask", nullptr, nullptr, nullptr, CW_USEDEFAULT, CW_USEDEFAULT);
        if (FAILED(hr))
        {
            return hr;
        }
        if (beforeDevice)
        {
            beforeDevice();
        }
        return DXUTCreateDevice(D3DADAPTER_DEFAULT, true, 800, 600, Acceptable, Modify, nullptr);
    }

    Window XWindow() { return xwindow::Of(DXUTGetHWND()); }

    // The widest and the tallest back buffer the device draws: its largest viewport, within its
    // largest renderbuffer.
    static int Widest() { return Largest(0); }
    static int Tallest() { return Largest(1); }
    static int Largest(int dimension)
    {
        GLint viewport[2] = {};
        GLint renderbuffer = 0;
        glGetIntegerv(GL_MAX_VIEWPORT_DIMS, viewport);
        glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &renderbuffer);
        return std::min(viewport[dimension], renderbuffer);
    }

    // A window manager of the test's own, coming now.
    static std::unique_ptr<xwindow::Manager> ManagerComes(xwindow::ManagerKind kind = {})
    {
        auto manager = std::make_unique<xwindow::Manager>(kind);
        EXPECT_TRUE(manager->Running()) << "another window manager runs";
        return manager;
    }

    static SDL_Rect DisplayArea()
    {
        SDL_Rect display = {};
        SDL_GetDisplayBounds(0, &display);
        return display;
    }

    // The window's geometry when it covers its display.
    static std::string Covering()
    {
        const SDL_Rect display = DisplayArea();
        return Size(display.w, display.h) + "+" + std::to_string(display.x) + "+" +
               std::to_string(display.y);
    }

    static std::string BackBuffer()
    {
        const DXUTDeviceSettings settings = DXUTGetDeviceSettings();
        return Size(settings.pp.BackBufferWidth, settings.pp.BackBufferHeight);
    }

    static bool Windowed() { return DXUTGetDeviceSettings().pp.Windowed != FALSE; }

    // Gives the window the keyboard focus, as a player's click does, once it is shown: a window
    // manager maps it in its own time, and a window not shown cannot take the focus.
    void Focus(Window window)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!client.Viewable(window) && std::chrono::steady_clock::now() < end)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        EXPECT_TRUE(xwindow::XDoTool("windowfocus --sync", window));
    }

    // Whether the cursor is held inside the window.
    static bool CursorHeld()
    {
        SDL_Window* window = SDL_GetWindowFromID(
            static_cast<Uint32>(reinterpret_cast<std::uintptr_t>(DXUTGetHWND())));
        return window != nullptr && SDL_GetWindowGrab(window) == SDL_TRUE;
    }

    // One connection for the whole program: an X server with no client left resets itself, and
    // refuses the next case's connections while it does.
    static xwindow::Client& SharedClient()
    {
        static xwindow::Client shared;
        return shared;
    }

    xwindow::Client& client = SharedClient();
};

TEST_F(Framework, CreatesTheWindowAndTheDeviceThroughTheCallbacks)
{
    options.rejected = {D3DFMT_X8R8G8B8};
    ASSERT_EQ(Start(), S_OK);

    EXPECT_EQ(LifeCycle(), (std::vector<std::string>{"acceptable 22", "acceptable 21",
                                                     "modify 21 800x600 windowed",
                                                     "created 800x600", "reset 800x600"}));
    ASSERT_NE(XWindow(), 0u);
    int width = 0;
    int height = 0;
    client.ClientSize(XWindow(), &width, &height);
    EXPECT_EQ(client.Title(XWindow()), "Dorvask");
    EXPECT_EQ(Size(width, height), "800x600");
    EXPECT_TRUE(client.Viewable(XWindow()));
    // Window managers are told the largest size the device draws.
    EXPECT_EQ(client.LargestSize(XWindow()), Size(Widest(), Tallest()));
    EXPECT_EQ(DXUTGetHINSTANCE(), GetModuleHandleW(nullptr));
    EXPECT_NE(DXUTGetD3DObject(), nullptr);
    DXUTDeviceSettings settings = DXUTGetDeviceSettings();
    EXPECT_EQ(settings.pp.BackBufferFormat, D3DFMT_A8R8G8B8);
    EXPECT_TRUE(settings.pp.Windowed);
    EXPECT_EQ(settings.pp.hDeviceWindow, DXUTGetHWND());
    // Depth without stencil, as the framework asks and reports, and a context with that depth. A
    // driver may add stencil bits nobody asked for: they are not counted on.
    EXPECT_EQ(settings.pp.EnableAutoDepthStencil, TRUE);
    EXPECT_EQ(settings.pp.AutoDepthStencilFormat, D3DFMT_D24X8);
    GLint depthBits = 0;
    glGetIntegerv(GL_DEPTH_BITS, &depthBits);
    EXPECT_GE(depthBits, 24);
    EXPECT_EQ(DXUTGetExitCode(), 0);
}

TEST_F(Framework, SettingsChangedByTheProgramMakeTheDevice)
{
    options.modify = [](DXUTDeviceSettings* settings)
    {
        settings->pp.BackBufferWidth = 640;
        settings->pp.BackBufferHeight = 400;
    };
    ASSERT_EQ(Start(), S_OK);

    EXPECT_EQ(LifeCycle(), (std::vector<std::string>{"acceptable 22", "modify 22 800x600 windowed",
                                                     "created 640x400", "reset 640x400"}));
    int width = 0;
    int height = 0;
    client.ClientSize(XWindow(), &width, &height);
    EXPECT_EQ(Size(width, height), "640x400");
}

TEST_F(Framework, AFailedCreationEndsTheDeviceAndTheLoopReturnsAtOnceWithItsCode)
{
    struct Case
    {
        const char* name;
        std::vector<D3DFORMAT> rejected;
        bool modifyAnswer;
        HRESULT createdResult;
        HRESULT resetResult;
        std::vector<std::string> lifeCycle;
        int exitCode;
    };
    const std::vector<D3DFORMAT> all = {D3DFMT_X8R8G8B8, D3DFMT_A8R8G8B8, D3DFMT_A2R10G10B10,
                                        D3DFMT_R5G6B5,   D3DFMT_X1R5G5B5, D3DFMT_A1R5G5B5};
    const std::vector<std::string> everyFormat = {"acceptable 22", "acceptable 21",
                                                  "acceptable 35", "acceptable 23",
                                                  "acceptable 24", "acceptable 25"};
    const Case cases[] = {
        {"no format", all, true, S_OK, S_OK, everyFormat, DXUTERR_NOCOMPATIBLEDEVICES},
        {"settings refused",
         {},
         false,
         S_OK,
         S_OK,
         {"acceptable 22", "modify 22 800x600 windowed"},
         DXUTERR_NOCOMPATIBLEDEVICES},
        {"created fails",
         {},
         true,
         E_FAIL,
         S_OK,
         {"acceptable 22", "modify 22 800x600 windowed", "created 800x600", "destroyed"},
         DXUTERR_CREATINGDEVICEOBJECTS},
        {"reset fails",
         {},
         true,
         S_OK,
         E_FAIL,
         {"acceptable 22", "modify 22 800x600 windowed", "created 800x600", "reset 800x600", "lost",
          "destroyed"},
         DXUTERR_RESETTINGDEVICEOBJECTS},
    };
    for (const Case& c : cases)
    {
        SetUp();
        options.rejected = c.rejected;
        options.modifyAnswer = c.modifyAnswer;
        options.createdResult = c.createdResult;
        options.resetResult = c.resetResult;
        EXPECT_TRUE(FAILED(Start())) << c.name;
        EXPECT_EQ(DXUTGetD3D9Device(), nullptr) << c.name;
        EXPECT_TRUE(FAILED(DXUTMainLoop(nullptr))) << c.name;
        EXPECT_EQ(LifeCycle(), c.lifeCycle) << c.name;
        EXPECT_EQ(elapsedTimes.size(), 0u) << c.name << ": a frame ran";
        EXPECT_EQ(DXUTGetExitCode(), c.exitCode) << c.name;
        DXUTShutdown();
        EXPECT_EQ(LifeCycle(), c.lifeCycle) << c.name << ": shutdown ended the device again";
    }
}

TEST_F(Framework, EachFrameMovesThenRendersWithAClockThatNeverGoesBack)
{
    ASSERT_EQ(Start(), S_OK);
    for (int i = 0; i < 10; ++i)
    {
        steps.push_back({nullptr, nullptr});
    }

    EXPECT_EQ(DXUTMainLoop(nullptr), S_OK);

    std::vector<std::string> frames;
    for (const std::string& event : events)
    {
        if (event == "move" || event == "move0" || event == "render")
        {
            frames.push_back(event == "move0" ? "move" : event);
        }
    }
    ASSERT_GE(frames.size(), 20u);
    for (size_t i = 0; i + 1 < frames.size(); i += 2)
    {
        EXPECT_EQ(frames[i] + "," + frames[i + 1], "move,render") << "frame " << i / 2 + 1;
    }
    double sum = 0.0;
    for (size_t i = 0; i < elapsedTimes.size(); ++i)
    {
        EXPECT_GE(elapsedTimes[i], 0.0f) << "frame " << i + 1;
        sum += elapsedTimes[i];
        EXPECT_NEAR(times[i], sum, 1e-4) << "frame " << i + 1;
    }
    EXPECT_EQ(events.back(), "msg WM_CLOSE 0x0");
    EXPECT_EQ(DXUTGetExitCode(), 0);
    EXPECT_FALSE(client.Viewable(XWindow()));
}

TEST_F(Framework, TheWindowManagersCloseEndsTheLoopUnlessTheProgramKeepsTheMessage)
{
    ASSERT_EQ(Start(), S_OK);
    options.vetoClose = true;
    Window window = XWindow();
    steps = {
        {[&] { client.SendDeleteWindow(window); }, [] { return SeenInStep("msg WM_CLOSE 0x0"); }},
        {nullptr, [] { return framescript::CountInStep("render") >= 3; }},
        {[&]
         {
             options.vetoClose = false;
             client.SendDeleteWindow(window);
         },
         [] { return false; }},
    };

    EXPECT_EQ(DXUTMainLoop(nullptr), S_OK);

    EXPECT_EQ(framescript::stepIndex, 2u) << "the loop did not end at the second close";
    EXPECT_EQ(std::count(events.begin(), events.end(), "msg WM_CLOSE 0x0"), 2);
    EXPECT_EQ(events.back(), "msg WM_CLOSE 0x0") << "a frame ran after the close";
    EXPECT_EQ(DXUTGetExitCode(), 0);
}

TEST_F(Framework, AHangUpEndsTheLoopAsAnInterruptOrATerminationDoes)
{
    struct Case
    {
        int signal;
        // The hang-up is the framework's own to keep: it must not depend on room in the queue.
        bool fullQueue;
    };
    const Case cases[] = {{SIGINT, false}, {SIGTERM, false}, {SIGHUP, false}, {SIGHUP, true}};
    for (const Case& c : cases)
    {
        const std::string name =
            std::string(strsignal(c.signal)) + (c.fullQueue ? ", event queue full" : "");
        framescript::Reset();
        ASSERT_EQ(Start(), S_OK);
        steps = {{[c]
                  {
                      if (c.fullQueue)
                      {
                          SDL_Event user = {};
                          user.type = SDL_USEREVENT;
                          while (SDL_PushEvent(&user) > 0)
                          {
                          }
                      }
                      raise(c.signal);
                  },
                  [] { return false; }}};

        EXPECT_EQ(DXUTMainLoop(nullptr), S_OK) << name;

        EXPECT_EQ(framescript::stepIndex, 0u) << name;
        EXPECT_EQ(std::count(events.begin(), events.end(), "msg WM_CLOSE 0x0"), 0) << name;
        EXPECT_EQ(DXUTGetExitCode(), 0) << name;
        DXUTShutdown();
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    }
}

TEST_F(Framework, FocusAndMinimiseBecomeActivationsAndMinimisingPausesClockAndRendering)
{
    ASSERT_EQ(Start(), S_OK);
    Window window = XWindow();
    size_t minimisedFrom = 0;
    size_t restoredFrom = 0;
    // Under an X server without a window manager the new window may have the focus already.
    steps = {
        {[&] { client.FocusOtherWindow(); }, [] { return !active; }},
        {[&] { Focus(window); }, [] { return SeenInStep("msg WM_ACTIVATE 0x1"); }},
        {[&] { client.FocusOtherWindow(); }, [] { return SeenInStep("msg WM_ACTIVATE 0x0"); }},
        {[&] { Focus(window); }, [] { return SeenInStep("msg WM_ACTIVATE 0x1"); }},
        {[&] { EXPECT_TRUE(xwindow::XDoTool("windowunmap --sync", window)); },
         [&]
         {
             minimisedFrom = framescript::stepFirstEvent;
             return SeenInStep("msg WM_SIZE 0x1") && framescript::CountInStep("move0") >= 3 &&
                    framescript::Seconds() - framescript::stepStart >= pauseSeconds;
         }},
        {[&]
         {
             SDL_Event expose = {};
             expose.type = SDL_WINDOWEVENT;
             expose.window.event = SDL_WINDOWEVENT_EXPOSED;
             expose.window.windowID =
                 static_cast<Uint32>(reinterpret_cast<std::uintptr_t>(DXUTGetHWND()));
             SDL_PushEvent(&expose);
         },
         [] { return SeenInStep("render"); }},
        {[&] { EXPECT_TRUE(xwindow::XDoTool("windowmap --sync", window)); },
         [&]
         {
             restoredFrom = framescript::stepFirstEvent;
             return SeenInStep("msg WM_SIZE 0x0") && SeenInStep("render");
         }},
    };

    EXPECT_EQ(DXUTMainLoop(nullptr), S_OK);

    // Minimising the active window: inactive in the low word, minimised in the high word.
    std::vector<std::string> messages;
    for (const std::string& event : From("step 2"))
    {
        if (event.rfind("msg WM_ACTIVATE", 0) == 0)
        {
            messages.push_back(event);
        }
    }
    EXPECT_EQ(messages,
              (std::vector<std::string>{"msg WM_ACTIVATE 0x1", "msg WM_ACTIVATE 0x0",
                                        "msg WM_ACTIVATE 0x1", "msg WM_ACTIVATE 0x10000"}));
    // While minimised: frame moves with no elapsed time, no rendering but the expose's frame.
    ASSERT_GT(restoredFrom, minimisedFrom);
    std::vector<std::string> minimised(events.begin() + static_cast<long>(minimisedFrom),
                                       events.begin() + static_cast<long>(restoredFrom));
    auto sized = std::find(minimised.begin(), minimised.end(), "msg WM_SIZE 0x1");
    ASSERT_NE(sized, minimised.end());
    EXPECT_EQ(std::count(sized, minimised.end(), "move"), 0);
    EXPECT_GE(std::count(sized, minimised.end(), "move0"), 3);
    EXPECT_EQ(std::count(sized, minimised.end(), "render"), 1);
    auto paint = std::find(sized, minimised.end(), "msg WM_PAINT 0x0");
    ASSERT_NE(paint, minimised.end());
    EXPECT_EQ(*(paint + 1), "render") << "the expose did not draw at once";
    // Restored: the clock runs again, from where it stopped.
    EXPECT_GT(std::count(events.begin() + static_cast<long>(restoredFrom), events.end(), "move"),
              0);
    const AcrossPause across = ClockAcross(minimisedFrom, restoredFrom);
    EXPECT_GE(across.elapsed, 0.0);
    EXPECT_LT(across.elapsed, pauseSeconds / 2) << "the first frame counted the pause";
    EXPECT_GE(across.time, 0.0);
    EXPECT_LT(across.time, pauseSeconds / 2) << "the clock counted the pause";
    EXPECT_EQ(DXUTGetExitCode(), 0);
}

TEST_F(Framework, AFullScreenWindowWithoutTheFocusStopsClockAndRendering)
{
    ASSERT_EQ(Start(), S_OK);
    Window window = XWindow();
    bool clipped = false;
    steps = {
        {[&] { Focus(window); }, [] { return active; }},
        {[] { DXUTToggleFullScreen(); },
         [&]
         {
             clipped = SDL_GetWindowGrab(SDL_GetWindowFromID(static_cast<Uint32>(
                           reinterpret_cast<std::uintptr_t>(DXUTGetHWND())))) == SDL_TRUE;
             return !DXUTGetDeviceSettings().pp.Windowed;
         }},
        {[&] { client.FocusOtherWindow(); },
         []
         {
             return SeenInStep("msg WM_ACTIVATE 0x0") && framescript::CountInStep("move0") >= 3 &&
                    framescript::Seconds() - framescript::stepStart >= pauseSeconds;
         }},
        {[&] { Focus(window); }, []
         { return SeenInStep("msg WM_ACTIVATE 0x1") && framescript::CountInStep("render") >= 2; }},
        // Windowed, a window without the focus goes on.
        {[] { DXUTToggleFullScreen(); },
         [] { return DXUTGetDeviceSettings().pp.Windowed != FALSE; }},
        {[&] { client.FocusOtherWindow(); }, []
         { return SeenInStep("msg WM_ACTIVATE 0x0") && framescript::CountInStep("render") >= 3; }},
    };

    EXPECT_EQ(DXUTMainLoop(nullptr), S_OK);

    std::vector<std::string> inactive = framescript::Between("step 3", "step 4");
    auto paused = std::find(inactive.begin(), inactive.end(), "msg WM_ACTIVATE 0x0");
    ASSERT_NE(paused, inactive.end());
    EXPECT_EQ(std::count(paused, inactive.end(), "move"), 0);
    EXPECT_EQ(std::count(paused, inactive.end(), "render"), 0);
    // Back in focus, the clock goes on from where it stopped.
    const size_t pausedFrom =
        static_cast<size_t>(std::find(events.begin(), events.end(), "step 3") - events.begin());
    const size_t resumedFrom =
        static_cast<size_t>(std::find(events.begin(), events.end(), "step 4") - events.begin());
    const AcrossPause across = ClockAcross(pausedFrom, resumedFrom);
    EXPECT_GE(across.elapsed, 0.0);
    EXPECT_LT(across.elapsed, pauseSeconds / 2) << "the first frame counted the pause";
    EXPECT_GE(across.time, 0.0);
    EXPECT_LT(across.time, pauseSeconds / 2) << "the clock counted the pause";
    std::vector<std::string> windowed = From("step 6");
    EXPECT_EQ(std::count(windowed.begin(), windowed.end(), "move0"), 0);
    // The cursor settings: held inside the window in full screen, free again when windowed.
    EXPECT_TRUE(clipped);
    EXPECT_EQ(SDL_GetWindowGrab(SDL_GetWindowFromID(
                  static_cast<Uint32>(reinterpret_cast<std::uintptr_t>(DXUTGetHWND())))),
              SDL_FALSE);
}

TEST_F(Framework, AltEnterMakesTheWindowCoverItsDisplayAndBringsItBack)
{
    struct Case
    {
        bool handleAltEnter;
        bool toggles;
    };
    const Case cases[] = {
        {true, true},
        {false, false},
    };
    for (const Case& c : cases)
    {
        SetUp();
        ASSERT_EQ(Start(c.handleAltEnter), S_OK);
        SDL_Rect display = {};
        SDL_GetDisplayBounds(0, &display);
        const std::string covering = Size(display.w, display.h) + "+" + std::to_string(display.x) +
                                     "+" + std::to_string(display.y);
        Window window = XWindow();
        const std::string windowed = client.Geometry(window);
        // After each Alt+Enter: the window as X has it, and the back buffer.
        std::string geometry[2];
        std::string backBuffer[2];
        BOOL windowedAfterOne = TRUE;
        auto seen = [&](int i)
        {
            if (!SeenInStep("msg WM_SYSKEYDOWN 0xd"))
            {
                return false;
            }
            geometry[i] = client.Geometry(window);
            const DXUTDeviceSettings settings = DXUTGetDeviceSettings();
            backBuffer[i] = Size(settings.pp.BackBufferWidth, settings.pp.BackBufferHeight);
            windowedAfterOne = i == 0 ? settings.pp.Windowed : windowedAfterOne;
            return true;
        };
        steps = {
            {[&] { Focus(window); }, [] { return active; }},
            {[] { EXPECT_TRUE(xwindow::XDoTool("key alt+Return")); }, [&] { return seen(0); }},
            {[] { EXPECT_TRUE(xwindow::XDoTool("key alt+Return")); }, [&] { return seen(1); }},
        };
        events.clear();

        EXPECT_EQ(DXUTMainLoop(nullptr), S_OK);

        const char* handled = c.handleAltEnter ? "Alt+Enter handled" : "Alt+Enter not handled";
        EXPECT_EQ(windowed, "800x600+" + windowed.substr(windowed.find('+') + 1));
        EXPECT_EQ(geometry[0], c.toggles ? covering : windowed) << handled;
        EXPECT_EQ(backBuffer[0], c.toggles ? Size(display.w, display.h) : "800x600") << handled;
        EXPECT_EQ(windowedAfterOne, c.toggles ? FALSE : TRUE) << handled;
        EXPECT_EQ(geometry[1], windowed) << handled;
        EXPECT_EQ(backBuffer[1], "800x600") << handled;
        std::vector<std::string> expected;
        if (c.toggles)
        {
            expected = {"lost", "reset " + Size(display.w, display.h), "lost", "reset 800x600"};
        }
        EXPECT_EQ(LifeCycle(), expected) << handled;
        DXUTShutdown();
    }
}

TEST_F(Framework, WithoutAWindowManagerFullScreenIsTheWindowsOwn)
{
    struct Case
    {
        const char* name;
        bool claimLeft; // a manager that ended left its claim to the standard's properties behind
    };
    const Case cases[] = {
        // clang-format off
        {"no manager ever",          false},
        {"a gone manager's claim",   true},
        // clang-format on
    };
    for (const Case& c : cases)
    {
        SetUp();
        ASSERT_EQ(Start(), S_OK);
        Window window = XWindow();
        const std::string windowed = client.Geometry(window);
        events.clear();
        if (c.claimLeft)
        {
            client.LeaveGoneWindowManagersClaim();
        }
        Traces traces;

        EXPECT_EQ(DXUTToggleFullScreen(), S_OK) << c.name;

        // Carried out before the call returns, and written on the window for a manager to come.
        EXPECT_EQ(client.Geometry(window), Covering()) << c.name;
        EXPECT_TRUE(client.FullScreenState(window)) << c.name;
        EXPECT_FALSE(Windowed()) << c.name;
        EXPECT_EQ(BackBuffer(), Size(DisplayArea().w, DisplayArea().h)) << c.name;
        EXPECT_EQ(LifeCycle(), (std::vector<std::string>{
                                   "lost", "reset " + Size(DisplayArea().w, DisplayArea().h)}))
            << c.name;

        EXPECT_EQ(DXUTToggleFullScreen(), S_OK) << c.name;

        EXPECT_EQ(client.Geometry(window), windowed) << c.name;
        EXPECT_FALSE(client.FullScreenState(window)) << c.name;
        EXPECT_TRUE(Windowed()) << c.name;
        EXPECT_EQ(traces.Text(), "") << c.name;
        client.ForgetWindowManager();
        DXUTShutdown();
    }
}

TEST_F(Framework, UnderAWindowManagerFullScreenIsTheStateItGivesWhoeverAsksForIt)
{
    struct Case
    {
        const char* name;
        bool gameEnters; // Alt+Enter asks for full screen, or the manager gives it by its own key
        bool gameLeaves;
    };
    const Case cases[] = {
        // clang-format off
        // name                                       enters  leaves
        {"asked for and left by the game",            true,   true},
        {"given and taken by the manager",            false,  false},
        {"asked for by the game, taken by the manager", true, false},
        {"given by the manager, left by the game",    false,  true},
        // clang-format on
    };
    for (const Case& c : cases)
    {
        SetUp();
        xwindow::ManagerKind kind;
        kind.claimsFullScreen = true;
        xwindow::Manager manager(kind);
        ASSERT_TRUE(manager.Running()) << "another window manager runs";
        ASSERT_EQ(Start(), S_OK);
        Window window = XWindow();
        const SDL_Rect display = DisplayArea();
        const std::string full = Size(display.w, display.h);
        // What held as each step ended.
        struct Seen
        {
            std::string geometry;
            std::string backBuffer;
            bool windowed;
            bool held;
        };
        Seen asked = {};
        Seen given = {};
        Seen left = {};
        Seen taken = {};
        auto see = [&](Seen* seen) {
            *seen = {client.Geometry(window), BackBuffer(), Windowed(), CursorHeld()};
        };
        steps = {
            // The cursor is held only while the window has the focus.
            {[&] { Focus(window); }, [] { return active; }},
            {[&] { manager.Place(window, 10, 20, 1000, 700); },
             [] { return SeenInStep("reset 1000x700"); }},
            {[&]
             {
                 if (c.gameEnters)
                 {
                     EXPECT_EQ(DXUTToggleFullScreen(), S_OK) << c.name;
                 }
                 see(&asked);
             },
             nullptr},
            // The state first: the window is not over its display yet, so the game stays
            // windowed, its back buffer as it was.
            {[&] { manager.SetFullScreen(window, true); },
             [&]
             {
                 see(&given);
                 return framescript::CountInStep("render") >= 3;
             }},
            // Then the size: full screen, with one reset.
            {[&] { manager.Place(window, 0, 0, display.w, display.h); },
             [&] { return SeenInStep("reset " + full) && !Windowed(); }},
            {[&]
             {
                 if (c.gameLeaves)
                 {
                     EXPECT_EQ(DXUTToggleFullScreen(), S_OK) << c.name;
                 }
                 see(&left);
             },
             nullptr},
            {[&] { manager.SetFullScreen(window, false); },
             [&]
             {
                 see(&taken);
                 return taken.windowed;
             }},
            {[&] { manager.Place(window, 10, 20, 1000, 700); },
             [] { return SeenInStep("reset 1000x700"); }},
            // Windowed again, whoever made it so: Alt+Enter asks for full screen.
            {[&] { EXPECT_EQ(DXUTToggleFullScreen(), S_OK) << c.name; }, nullptr},
        };
        events.clear();

        EXPECT_EQ(DXUTMainLoop(nullptr), S_OK) << c.name;

        // Asked, the game goes on windowed as it was until the manager answers.
        EXPECT_EQ(asked.geometry, "1000x700+10+20") << c.name;
        EXPECT_EQ(asked.backBuffer, "1000x700") << c.name;
        EXPECT_TRUE(asked.windowed) << c.name;
        EXPECT_FALSE(asked.held) << c.name;
        EXPECT_EQ(given.backBuffer, "1000x700") << c.name;
        EXPECT_TRUE(given.windowed) << c.name;
        EXPECT_FALSE(given.held) << c.name;
        // Full screen once the window covers its display with the state, the cursor held.
        EXPECT_EQ(left.geometry, full + "+0+0") << c.name;
        EXPECT_FALSE(left.windowed) << c.name;
        EXPECT_TRUE(left.held) << c.name;
        EXPECT_EQ(taken.backBuffer, full) << c.name;
        EXPECT_FALSE(taken.held) << c.name;
        // One reset for each size the manager gave, none for a request.
        EXPECT_EQ(LifeCycle(),
                  (std::vector<std::string>{"lost", "reset 1000x700", "lost", "reset " + full,
                                            "lost", "reset 1000x700"}))
            << c.name;
        std::vector<std::string> requests;
        if (c.gameEnters)
        {
            requests.push_back("full screen add");
        }
        if (c.gameLeaves)
        {
            requests.push_back("full screen remove");
        }
        requests.push_back("full screen add");
        // From the window's creation on, no size was asked for.
        EXPECT_EQ(manager.Requests(window), requests) << c.name;
        DXUTShutdown();
    }
}

TEST_F(Framework, AFullScreenTheManagerGivesStopsTheClockWithoutTheFocusAndItsEndStartsIt)
{
    xwindow::Manager manager;
    ASSERT_TRUE(manager.Running()) << "another window manager runs";
    ASSERT_EQ(Start(), S_OK);
    Window window = XWindow();
    const SDL_Rect display = DisplayArea();
    steps = {
        {[&] { client.FocusOtherWindow(); }, [] { return !active; }},
        // Given while another window has the focus.
        {[&]
         {
             manager.SetFullScreen(window, true);
             manager.Place(window, 0, 0, display.w, display.h);
         },
         [] { return !Windowed() && framescript::CountInStep("move0") >= 3; }},
        {[&] { Focus(window); }, [] { return active && framescript::CountInStep("render") >= 3; }},
        {[&] { client.FocusOtherWindow(); }, []
         { return SeenInStep("msg WM_ACTIVATE 0x0") && framescript::CountInStep("move0") >= 3; }},
        // Windowed again without the focus: the game goes on.
        {[&] { manager.SetFullScreen(window, false); },
         [] { return framescript::CountInStep("render") >= 3; }},
    };

    EXPECT_EQ(DXUTMainLoop(nullptr), S_OK);

    // Paused from the frame that followed the state, and again from the focus's loss.
    for (const auto& span :
         {framescript::Between("step 2", "step 3"), framescript::Between("step 4", "step 5")})
    {
        auto paused = std::find(span.begin(), span.end(), "move0");
        ASSERT_NE(paused, span.end());
        EXPECT_EQ(std::count(paused, span.end(), "move"), 0);
        EXPECT_EQ(std::count(paused, span.end(), "render"), 0);
    }
    const std::vector<std::string> windowed = From("step 5");
    EXPECT_GT(std::count(windowed.begin(), windowed.end(), "move"), 0);
    EXPECT_FALSE(CursorHeld());
}

TEST_F(Framework, AManagerThatLeavesFullScreenUnansweredLeavesTheGameWindowedWithItsRefusal)
{
    xwindow::ManagerKind kind;
    kind.claimsFullScreen = true;
    xwindow::Manager manager(kind);
    ASSERT_TRUE(manager.Running()) << "another window manager runs";
    ASSERT_EQ(Start(), S_OK);
    Window window = XWindow();
    const std::string refusal =
        "DXUT: full screen refused: the window manager offers no full screen; it stays windowed";
    Traces traces;
    steps = {
        {[&] { manager.Place(window, 10, 20, 1000, 700); },
         [] { return SeenInStep("reset 1000x700"); }},
        {[] { EXPECT_EQ(DXUTToggleFullScreen(), S_OK); }, [&] { return traces.Hold(refusal); }},
        {nullptr, [] { return framescript::CountInStep("render") >= 3; }},
        {[] { EXPECT_EQ(DXUTToggleFullScreen(), S_OK); }, nullptr},
    };
    events.clear();

    EXPECT_EQ(DXUTMainLoop(nullptr), S_OK);

    // Frames went on while the answer was awaited.
    const std::vector<std::string> waiting = framescript::Between("step 2", "step 3");
    EXPECT_GE(std::count(waiting.begin(), waiting.end(), "render"), 3);
    EXPECT_EQ(client.Geometry(window), "1000x700+10+20");
    EXPECT_TRUE(Windowed());
    EXPECT_FALSE(CursorHeld());
    EXPECT_EQ(LifeCycle(), (std::vector<std::string>{"lost", "reset 1000x700"}));
    // Still windowed, the next Alt+Enter asks again.
    EXPECT_EQ(manager.Requests(window),
              (std::vector<std::string>{"full screen add", "full screen add"}));
    const std::string text = traces.Text();
    EXPECT_EQ(text.find(refusal), text.rfind(refusal)) << text;
}

TEST_F(Framework, AManagerThatLeavesOrComesIsNoticedBeforeFullScreenChanges)
{
    enum Entry
    {
        gameAsks,     // Alt+Enter asks the manager, which gives the state and then the size
        stateFirst,   // the manager's own key: the state, then the size
        sizeFirst,    // the manager's own key: the size, then the state
        movedFirst,   // the state, then the place, then the size, as openbox moves its frame first
        fromTheStart, // the manager covers the display with the window before its first frame
        gameOwn,      // no manager: the game's own
    };
    enum Change
    {
        ends,               // the manager ends with the window full screen
        endsGivingAreaBack, // it gives the window its area back as it ends, its state left on it
        comes,              // a manager comes while the game is full screen on its own
    };
    struct Case
    {
        const char* name;
        Entry entry;
        Change change;
        const char* after;     // "windowed" or "full screen", once Alt+Enter is pressed after it
        const char* area;      // the window's area then, when windowed
        const char* requested; // what that Alt+Enter asked of a manager, "" for nothing
    };
    // clang-format off
    const Case cases[] = {
        // name                                            entry         change              after          area              requested
        {"asked for, and the manager ends",                gameAsks,     ends,               "windowed",    "1000x700+10+20", ""},
        {"given, the state first, and the manager ends",   stateFirst,   ends,               "windowed",    "1000x700+10+20", ""},
        {"given, the size first, and the manager ends",    sizeFirst,    ends,               "windowed",    "1000x700+10+20", ""},
        {"given, moved before sized, the manager ends",    movedFirst,   ends,               "windowed",    "1000x700+10+20", ""},
        {"given from the start, and the manager ends",     fromTheStart, ends,               "windowed",    "800x600+0+0",    ""},
        {"the manager gives the area back as it ends",     gameAsks,     endsGivingAreaBack, "full screen", "",               ""},
        {"a manager comes to the game's own full screen",  gameOwn,      comes,              "full screen", "",               "full screen remove"},
    };
    // clang-format on
    for (const Case& c : cases)
    {
        SetUp();
        std::unique_ptr<xwindow::Manager> manager;
        if (c.change != comes)
        {
            manager = ManagerComes();
        }
        ASSERT_EQ(Start(true,
                        [&]
                        {
                            if (c.entry == fromTheStart)
                            {
                                const SDL_Rect area = DisplayArea();
                                manager->SetFullScreen(XWindow(), true);
                                manager->Place(XWindow(), area.x, area.y, area.w, area.h);
                            }
                        }),
                  S_OK);
        Window window = XWindow();
        const SDL_Rect display = DisplayArea();
        const std::string full = Size(display.w, display.h);
        bool held = false;
        Window managed = 0;
        // The cursor is held only while the window has the focus.
        steps = {{[&] { Focus(window); }, [] { return active; }}};
        const Step state = {[&]
                            {
                                if (c.entry == gameAsks)
                                {
                                    EXPECT_EQ(DXUTToggleFullScreen(), S_OK);
                                }
                                manager->SetFullScreen(window, true);
                            },
                            [&] {
                                return c.entry == sizeFirst
                                           ? !Windowed()
                                           : framescript::CountInStep("render") >= 3;
                            }};
        const Step size = {
            [&] { manager->Place(window, 0, 0, display.w, display.h); },
            [&] { return SeenInStep("reset " + full) && (c.entry == sizeFirst || !Windowed()); }};
        if (c.change == comes)
        {
            steps.insert(steps.end(),
                         {
                             {[] { EXPECT_EQ(DXUTToggleFullScreen(), S_OK); }, nullptr},
                             {[&]
                              {
                                  manager = ManagerComes();
                                  managed = window;
                              },
                              nullptr},
                         });
        }
        else if (c.entry == fromTheStart)
        {
            steps.push_back({nullptr, [] { return !Windowed(); }});
            steps.push_back({[&] { manager.reset(); }, [&] { return !client.ManagerRuns(); }});
        }
        else
        {
            steps.push_back({[&] { manager->Place(window, 10, 20, 1000, 700); },
                             [] { return SeenInStep("reset 1000x700"); }});
            steps.push_back(c.entry == sizeFirst ? size : state);
            if (c.entry == movedFirst)
            {
                // Seen on its way: at the display's corner, not yet covering it.
                steps.push_back({[&] { manager->Place(window, 0, 0, 1000, 700); },
                                 [&] {
                                     return client.Geometry(window) == "1000x700+0+0" &&
                                            framescript::CountInStep("move") >= 3;
                                 }});
            }
            steps.push_back(c.entry == sizeFirst ? state : size);
            steps.push_back({[&]
                             {
                                 if (c.change == endsGivingAreaBack)
                                 {
                                     manager->Place(window, 10, 20, 1000, 700);
                                 }
                                 manager.reset();
                             },
                             [&] { return !client.ManagerRuns(); }});
        }
        steps.push_back({[&]
                         {
                             EXPECT_EQ(DXUTToggleFullScreen(), S_OK);
                             held = CursorHeld();
                         },
                         nullptr});
        events.clear();

        EXPECT_EQ(DXUTMainLoop(nullptr), S_OK) << c.name;

        const bool fullScreen = std::string(c.after) == "full screen";
        EXPECT_EQ(Windowed(), !fullScreen) << c.name;
        EXPECT_EQ(client.FullScreenState(window), fullScreen) << c.name;
        EXPECT_EQ(held, fullScreen) << c.name;
        // Windowed, back where the window was before full screen, as the manager had placed it,
        // or where it would first have been when it never was elsewhere.
        const std::string area = fullScreen ? Covering() : c.area;
        EXPECT_EQ(client.Geometry(window), area) << c.name;
        EXPECT_EQ(BackBuffer(), area.substr(0, area.find('+'))) << c.name;
        if (manager)
        {
            const std::vector<std::string> requested = std::string(c.requested).empty()
                                                           ? std::vector<std::string>{}
                                                           : std::vector<std::string>{c.requested};
            EXPECT_EQ(manager->Requests(managed), requested) << c.name;
        }
        manager.reset();
        DXUTShutdown();
    }
}

TEST_F(Framework, AManagersReportOfASizeTheServerHasNotGivenIsNotFollowed)
{
    xwindow::Manager manager;
    ASSERT_TRUE(manager.Running()) << "another window manager runs";
    ASSERT_EQ(Start(), S_OK);
    Window window = XWindow();
    steps = {
        {[&]
         {
             manager.Place(window, 10, 20, 1000, 700);
             Focus(window);
         },
         [] { return SeenInStep("reset 1000x700") && active; }},
        // A program that handles Alt+Enter itself changes its device within the same batch of
        // events as the report, before the frame looks at the window: the change takes the size
        // the server gave.
        {[&]
         {
             manager.ReportSize(window, 640, 480);
             EXPECT_TRUE(xwindow::XDoTool("key alt+Return"));
         },
         [] {
             return SeenInStep("msg WM_SYSKEYDOWN 0xd") && framescript::CountInStep("render") >= 10;
         }},
    };
    options.altEnter = [](bool* noFurther)
    {
        *noFurther = true;
        DXUTDeviceSettings settings = DXUTGetDeviceSettings();
        settings.pp.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
        EXPECT_EQ(DXUTChangeDevice(&settings), S_OK);
    };
    events.clear();

    EXPECT_EQ(DXUTMainLoop(nullptr), S_OK);

    EXPECT_EQ(client.Geometry(window), "1000x700+10+20");
    EXPECT_EQ(BackBuffer(), "1000x700");
    EXPECT_EQ(LifeCycle(),
              (std::vector<std::string>{"lost", "reset 1000x700", "lost", "reset 1000x700"}));
    EXPECT_EQ(std::count(events.begin(), events.end(), "msg size 640x480"), 0);
}

TEST_F(Framework, AWindowManagerThatComesLaterSizesTheWindowAndNothingGoesBackToIt)
{
    // Without a manager the framework takes the window's resizes itself.
    ASSERT_EQ(Start(), S_OK);
    Window window = XWindow();
    const bool takenAlone = client.ResizesTaken(window);
    std::unique_ptr<xwindow::Manager> manager;
    steps = {
        // Three sizes in a row from the manager as it takes the window on, all before the
        // framework sees any: the last one holds.
        {[&]
         {
             manager = ManagerComes();
             manager->Place(window, 0, 0, 700, 1000);
             manager->Place(window, 0, 0, 660, 1000);
             manager->Place(window, 0, 0, 640, 1000);
         },
         [] { return SeenInStep("reset 640x1000"); }},
        {[&] { manager->Place(window, 640, 0, 640, 1000); },
         [&] { return client.Geometry(window) == "640x1000+640+0"; }},
        {[&] { manager->Place(window, 0, 500, 1280, 500); },
         [] { return SeenInStep("reset 1280x500"); }},
    };
    events.clear();

    EXPECT_EQ(DXUTMainLoop(nullptr), S_OK);

    EXPECT_TRUE(takenAlone);
    EXPECT_EQ(client.Geometry(window), "1280x500+0+500");
    EXPECT_EQ(LifeCycle(),
              (std::vector<std::string>{"lost", "reset 640x1000", "lost", "reset 1280x500"}));
    // The window's resizes are the manager's alone now, and no request of the window's went
    // around it.
    EXPECT_FALSE(client.ResizesTaken(window));
    EXPECT_FALSE(client.OverrideRedirect(window));
    ASSERT_TRUE(manager);
    EXPECT_EQ(manager->Requests(window), std::vector<std::string>{});
}

TEST_F(Framework, AWindowLargerThanTheDeviceDrawsGetsNoFrameUntilItFitsAgain)
{
    struct Case
    {
        const char* name;
        bool tall; // too tall rather than too wide
    };
    const Case cases[] = {{"too wide", false}, {"too tall", true}};
    for (const Case& c : cases)
    {
        SetUp();
        ASSERT_EQ(Start(), S_OK);
        Window window = XWindow();
        // The largest the device draws across the dimension that grows, and beyond it.
        const int largest = c.tall ? Tallest() : Widest();
        const auto sized = [&](int size) { return c.tall ? Size(700, size) : Size(size, 700); };
        const auto place = [&](xwindow::Manager& manager, int size)
        { manager.Place(window, 0, 0, c.tall ? 700 : size, c.tall ? size : 700); };
        const std::string tooLarge = sized(largest + 16);
        // A manager that ignores the largest size the window tells it.
        std::unique_ptr<xwindow::Manager> manager;
        steps = {
            {[&]
             {
                 manager = ManagerComes();
                 manager->Place(window, 0, 0, 700, 700);
             },
             [] { return SeenInStep("reset 700x700"); }},
            {[&] { place(*manager, largest + 16); },
             [&] { return framescript::CountInStep("move") >= 10; }},
            // A device change meanwhile gives the back buffer no more than the device draws.
            {[&]
             {
                 DXUTDeviceSettings settings = DXUTGetDeviceSettings();
                 settings.pp.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
                 EXPECT_EQ(DXUTChangeDevice(&settings), S_OK);
             },
             [&] { return framescript::CountInStep("move") >= 10; }},
            // Exactly as large as the device draws.
            {[&] { place(*manager, largest); }, [] { return SeenInStep("render"); }},
        };
        events.clear();

        EXPECT_EQ(DXUTMainLoop(nullptr), S_OK) << c.name;

        // From the frame after the one whose move made the window too large: that one was drawn
        // as it stood.
        std::vector<std::string> whileTooLarge = framescript::Between("step 2", "step 4");
        whileTooLarge.erase(whileTooLarge.begin(),
                            std::find(whileTooLarge.begin(), whileTooLarge.end(), "move"));
        EXPECT_GE(std::count(whileTooLarge.begin(), whileTooLarge.end(), "move"), 20) << c.name;
        EXPECT_EQ(std::count(whileTooLarge.begin(), whileTooLarge.end(), "render"), 0) << c.name;
        EXPECT_EQ(std::count(events.begin(), events.end(), "msg size " + tooLarge), 0) << c.name;
        EXPECT_EQ(std::count(events.begin(), events.end(), "reset " + tooLarge), 0) << c.name;
        EXPECT_EQ(LifeCycle(), (std::vector<std::string>{"lost", "reset 700x700", "lost",
                                                         "reset " + sized(largest)}))
            << c.name;
        EXPECT_EQ(BackBuffer(), sized(largest)) << c.name;
        EXPECT_EQ(client.Geometry(window), sized(largest) + "+0+0") << c.name;
        // Under a manager the size is the manager's: nothing was asked of it.
        ASSERT_TRUE(manager);
        EXPECT_EQ(manager->Requests(window), std::vector<std::string>{}) << c.name;
        manager.reset();
        DXUTShutdown();
    }
}

TEST_F(Framework, AnotherProgramsResizeDuringAFrameNeverReachesTheDriver)
{
    // Without a manager, resized by another program between the frame's events and its drawing:
    // the driver reads the window's size as it draws, and a frame into a window this large ends
    // the process.
    ASSERT_EQ(Start(), S_OK);
    Window window = XWindow();
    const int widest = Widest();
    // Each frame fills the window with triangles, as the game's scene does.
    options.render = [](IDirect3DDevice9* device)
    {
        device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
        device->BeginScene();
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glBegin(GL_TRIANGLES);
        glVertex2f(-1.0f, -1.0f);
        glVertex2f(3.0f, -1.0f);
        glVertex2f(-1.0f, 3.0f);
        glEnd();
        device->EndScene();
    };
    std::string during;
    steps = {
        {[&]
         {
             client.Resize(window, 32767, 32767);
             int width = 0;
             int height = 0;
             client.ClientSize(window, &width, &height);
             during = Size(width, height);
         },
         nullptr},
        {nullptr, [] { return framescript::CountInStep("render") >= 2; }},
        {[&] { client.Resize(window, 800, 600); }, [] { return SeenInStep("reset 800x600"); }},
    };
    events.clear();

    EXPECT_EQ(DXUTMainLoop(nullptr), S_OK);

    EXPECT_EQ(during, "800x600");
    // Carried out within what the device draws.
    EXPECT_EQ(std::count(events.begin(), events.end(), "reset " + Size(widest, widest)), 1);
    EXPECT_EQ(BackBuffer(), "800x600");
}

TEST_F(Framework, AWindowManagerThatEndsLeavesTheWindowKeptWithinWhatTheDeviceDraws)
{
    struct Case
    {
        const char* name;
        bool frames;          // the manager put the window in a frame of its own
        bool noticedAtItsEnd; // the window's resizes are taken back as the manager ends
    };
    const Case cases[] = {
        // clang-format off
        // name                           frames  noticed at its end
        {"a manager that frames windows", true,   true},
        {"a manager that frames none",    false,  false},
        // clang-format on
    };
    for (const Case& c : cases)
    {
        SetUp();
        ASSERT_EQ(Start(), S_OK);
        Window window = XWindow();
        const int widest = Widest();
        std::unique_ptr<xwindow::Manager> manager;
        bool takenAtItsEnd = false;
        steps = {
            {[&]
             {
                 xwindow::ManagerKind kind;
                 kind.frames = c.frames;
                 manager = ManagerComes(kind);
                 // Shown again, so that a manager that frames windows frames it.
                 EXPECT_TRUE(xwindow::XDoTool("windowunmap --sync", window));
                 EXPECT_TRUE(xwindow::XDoTool("windowmap --sync", window));
             },
             // Given over to the manager as it takes the window on.
             [&] {
                 return client.Viewable(window) && SeenInStep("render") &&
                        !client.ResizesTaken(window);
             }},
            {[&] { manager.reset(); },
             [&]
             {
                 takenAtItsEnd = client.ResizesTaken(window);
                 return !client.ManagerRuns() && framescript::CountInStep("render") >= 3 &&
                        (takenAtItsEnd || !c.noticedAtItsEnd);
             }},
            // Another program asks for more than the device draws.
            {[&] { client.Resize(window, static_cast<unsigned>(widest + 64), 700); },
             [&]
             {
                 return client.Geometry(window).find(Size(widest, 700) + "+") == 0 &&
                        SeenInStep("reset " + Size(widest, 700)) && SeenInStep("render");
             }},
        };
        events.clear();

        EXPECT_EQ(DXUTMainLoop(nullptr), S_OK) << c.name;

        if (c.noticedAtItsEnd)
        {
            EXPECT_TRUE(takenAtItsEnd) << c.name;
        }
        EXPECT_TRUE(client.ResizesTaken(window)) << c.name;
        EXPECT_EQ(BackBuffer(), Size(widest, 700)) << c.name;
        DXUTShutdown();
    }
}

TEST_F(Framework, AnotherProgramThatTookTheWindowsResizesLeavesItRunningButNotFullScreen)
{
    // Only one program may take a window's resizes. One took them while a manager ran, which then
    // ended without a word: the framework's own try is refused, and its own full screen cannot be
    // had.
    auto manager = ManagerComes();
    ASSERT_EQ(Start(), S_OK);
    Window window = XWindow();
    const std::string windowed = client.Geometry(window);
    Traces traces;
    HRESULT toggled = S_OK;
    steps = {
        {[&]
         {
             client.TakeResizes(window, true);
             manager.reset();
         },
         [&] { return !client.ManagerRuns(); }},
        // Shown again with nobody to show it, the framework tries to take the resizes.
        {[&]
         {
             EXPECT_TRUE(xwindow::XDoTool("windowunmap --sync", window));
             EXPECT_TRUE(xwindow::XDoTool("windowmap --sync", window));
         },
         [&] { return client.Viewable(window) && framescript::CountInStep("render") >= 3; }},
        {[&] { toggled = DXUTToggleFullScreen(); },
         [] { return framescript::CountInStep("render") >= 3; }},
    };
    events.clear();

    EXPECT_EQ(DXUTMainLoop(nullptr), S_OK);

    EXPECT_TRUE(FAILED(toggled));
    EXPECT_TRUE(traces.Hold("DXUT: full screen refused: the window does not cover its display; it "
                            "stays windowed"))
        << traces.Text();
    EXPECT_EQ(traces.Text().find("X error"), std::string::npos) << traces.Text();
    EXPECT_EQ(client.Geometry(window), windowed);
    EXPECT_TRUE(Windowed());
    EXPECT_FALSE(client.FullScreenState(window));
    EXPECT_EQ(LifeCycle(), std::vector<std::string>{});
    client.TakeResizes(window, false);
    EXPECT_EQ(DXUTGetExitCode(), 0);
}

TEST_F(Framework, AResizeResetsTheDeviceWithTheNewBackBuffer)
{
    ASSERT_EQ(Start(), S_OK);
    Window window = XWindow();
    const char* sizes[] = {
        "1200 600", // wider
        "1200 700", // taller only
        "900 700",  // narrower only
        "640 480",  // both
    };
    std::vector<std::string> expected;
    for (const char* size : sizes)
    {
        std::string name = size;
        name[name.find(' ')] = 'x';
        steps.push_back({[=] { EXPECT_TRUE(xwindow::XDoTool("windowsize", window, size)); },
                         [=] { return SeenInStep("reset " + name); }});
        expected.push_back("lost");
        expected.push_back("reset " + name);
    }
    events.clear();

    EXPECT_EQ(DXUTMainLoop(nullptr), S_OK);

    EXPECT_EQ(LifeCycle(), expected);
    EXPECT_EQ(BackBuffer(), "640x480");
}

TEST_F(Framework, AManagerThatHoldsTheWindowBackLeavesStartUpAndTheLoopRunning)
{
    xwindow::ManagerKind kind;
    kind.maps = false;
    xwindow::Manager manager(kind);
    ASSERT_TRUE(manager.Running()) << "another window manager runs";
    // A framework that waits for the window to be shown never returns here.
    std::atomic<bool> started{false};
    std::thread watchdog(
        [&]
        {
            for (int i = 0; i < 600 && !started; ++i)
            {
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
            if (!started)
            {
                std::fprintf(stderr, "the framework waited in its start-up for the window manager "
                                     "to show the window\n");
                std::_Exit(1);
            }
        });
    const HRESULT hr = Start();
    started = true;
    watchdog.join();
    ASSERT_EQ(hr, S_OK);
    Window window = XWindow();
    const bool shownAtStart = client.Viewable(window);
    steps = {
        {nullptr, [] { return framescript::CountInStep("move") >= 3; }},
        {[&] { manager.Map(window); },
         [&] { return client.Viewable(window) && framescript::CountInStep("render") >= 3; }},
    };

    EXPECT_EQ(DXUTMainLoop(nullptr), S_OK);

    EXPECT_FALSE(shownAtStart);
    EXPECT_EQ(DXUTGetExitCode(), 0);
}

TEST_F(Framework, UntilTheWindowIsShownItIsAskedForAgainAndOnceShownOrTakenOnNeverAgain)
{
    enum Who
    {
        dropsFirstMap, // a manager that has just started drops the first map request
        mapsNothing,   // a manager that never maps it
        minimises,     // a manager that takes it on minimised
        noManager,     // none: the player withdraws it once it is shown
    };
    struct Case
    {
        const char* name;
        Who who;
        bool shown;         // viewable at the end
        int fewestRequests; // map requests the manager saw, at least
        int mostRequests;   // and at most
        bool traced;        // "not shown yet", once
    };
    // clang-format off
    const Case cases[] = {
        // name                                             who            shown  fewest most traced
        {"a manager that drops the first map request",      dropsFirstMap, true,  2,     2,   true},
        {"a manager that maps nothing",                     mapsNothing,   false, 3,     99,  true},
        {"a manager that takes the window on minimised",    minimises,     false, 1,     1,   false},
        {"no manager, the player withdraws it once shown",  noManager,     false, 0,     0,   false},
    };
    // clang-format on
    const std::string notShown =
        "DXUT: the window is not shown yet; the window manager is asked again to show it";
    // Long enough for two more requests, were any made.
    const double watched = 2.5;
    for (const Case& c : cases)
    {
        SetUp();
        std::unique_ptr<xwindow::Manager> manager;
        if (c.who != noManager)
        {
            xwindow::ManagerKind kind;
            kind.dropsMapRequests = c.who == dropsFirstMap ? 1 : 0;
            kind.maps = c.who != mapsNothing;
            kind.takesOnMinimised = c.who == minimises;
            manager = ManagerComes(kind);
        }
        Traces traces;
        ASSERT_EQ(Start(), S_OK) << c.name;
        Window window = XWindow();
        const double started = framescript::Seconds();
        double shownAfter = -1.0;
        // Seen as the last step ends, before the loop's end hides the window.
        bool viewable = false;
        const auto watchedLongEnough = [&]
        {
            viewable = client.Viewable(window);
            return framescript::Seconds() - framescript::stepStart >= watched;
        };
        switch (c.who)
        {
        case dropsFirstMap:
            steps = {{nullptr,
                      [&]
                      {
                          shownAfter = framescript::Seconds() - started;
                          return client.Viewable(window);
                      }},
                     {nullptr, watchedLongEnough}};
            break;
        case mapsNothing:
            steps = {{nullptr, [&]
                      {
                          viewable = client.Viewable(window);
                          return manager->MapRequests(window) >= 3;
                      }}};
            break;
        case minimises:
            steps = {{nullptr, watchedLongEnough}};
            break;
        case noManager:
            steps = {
                {nullptr, [&] { return client.Viewable(window); }},
                {[&] { EXPECT_TRUE(xwindow::XDoTool("windowunmap --sync", window)); },
                 watchedLongEnough},
            };
            break;
        }
        events.clear();

        EXPECT_EQ(DXUTMainLoop(nullptr), S_OK) << c.name;

        EXPECT_EQ(viewable, c.shown) << c.name;
        const int requests = manager ? manager->MapRequests(window) : 0;
        EXPECT_GE(requests, c.fewestRequests) << c.name;
        EXPECT_LE(requests, c.mostRequests) << c.name;
        if (c.who == dropsFirstMap)
        {
            std::printf("%s: shown %.2f s after start-up\n", c.name, shownAfter);
            // Asked again about once a second; a loaded machine may take longer.
            EXPECT_LT(shownAfter, 5.0) << c.name;
        }
        // Frames went on throughout.
        EXPECT_GE(framescript::CountInStep("move") + framescript::CountInStep("move0"), 3)
            << c.name;
        const std::string text = traces.Text();
        EXPECT_EQ(text.find(notShown) != std::string::npos, c.traced) << c.name << ": " << text;
        EXPECT_EQ(text.find(notShown), text.rfind(notShown)) << c.name << ": " << text;
        EXPECT_EQ(text.find("X error"), std::string::npos) << c.name << ": " << text;
        manager.reset();
        DXUTShutdown();
    }
}

TEST_F(Framework, WithNoManagerLeftTheWindowTakesTheFocusNobodyHolds)
{
    enum Then
    {
        managerEnds,  // the manager that framed the window ends
        endsUnheld,   // it ends while nobody holds the focus
        focusNobody,  // another program gives the focus to nobody
        focusPointer, // or to whatever window the pointer is in
        focusOther,   // or to a window of its own
    };
    struct Case
    {
        const char* name;
        bool manager; // a manager runs, framing the window, until Then
        Then then;
        bool taken;
    };
    // clang-format off
    const Case cases[] = {
        // name                                         manager  then          taken
        {"the manager that framed the window ends",     true,    managerEnds,  true},
        {"it ends while nobody holds the focus",        true,    endsUnheld,   true},
        {"no manager, the focus given to nobody",       false,   focusNobody,  true},
        {"no manager, the focus given to the pointer",  false,   focusPointer, true},
        {"no manager, the focus given to another",      false,   focusOther,   false},
        {"a manager, the focus given to nobody",        true,    focusNobody,  false},
    };
    // clang-format on
    for (const Case& c : cases)
    {
        SetUp();
        std::unique_ptr<xwindow::Manager> manager;
        if (c.manager)
        {
            xwindow::ManagerKind kind;
            kind.frames = true;
            manager = ManagerComes(kind);
        }
        ASSERT_EQ(Start(), S_OK) << c.name;
        Window window = XWindow();
        bool held = false;
        steps = {
            // A manager maps the window in its own time.
            {nullptr, [&] { return client.Viewable(window); }},
            {[&] { Focus(window); }, [] { return active; }},
        };
        if (c.then == endsUnheld)
        {
            // Left to nobody while the manager runs: its to give.
            steps.push_back({[&] { client.SetFocus(0); },
                             [] {
                                 return SeenInStep("msg WM_ACTIVATE 0x0") &&
                                        framescript::CountInStep("move") >= 3;
                             }});
        }
        steps.push_back({[&]
                         {
                             switch (c.then)
                             {
                             case managerEnds:
                                 manager.reset();
                                 break;
                             case endsUnheld:
                                 manager.reset();
                                 break;
                             case focusNobody:
                                 client.SetFocus(0);
                                 break;
                             case focusPointer:
                                 client.SetFocus(PointerRoot);
                                 break;
                             case focusOther:
                                 client.FocusOtherWindow();
                                 break;
                             }
                         },
                         [&]
                         {
                             // Taken back, or long enough left for it to have been.
                             held = client.Focus() == window;
                             return c.taken ? SeenInStep("msg WM_ACTIVATE 0x1") && held
                                            : SeenInStep("msg WM_ACTIVATE 0x0") &&
                                                  framescript::Seconds() - framescript::stepStart >=
                                                      1.0;
                         }});
        events.clear();

        EXPECT_EQ(DXUTMainLoop(nullptr), S_OK) << c.name;

        EXPECT_EQ(held, c.taken) << c.name;
        const std::vector<std::string> then = From(c.then == endsUnheld ? "step 4" : "step 3");
        EXPECT_EQ(std::count(then.begin(), then.end(), "msg WM_ACTIVATE 0x1"), c.taken ? 1 : 0)
            << c.name;
        manager.reset();
        DXUTShutdown();
    }
}

TEST_F(Framework, AltEnterHeldDownSwitchesOnceHoweverOftenTheKeyRepeats)
{
    ASSERT_EQ(Start(), S_OK);
    Window window = XWindow();
    // The key presses of Return as SDL queues them, repeats apart.
    static int presses = 0;
    static int repeats = 0;
    presses = 0;
    repeats = 0;
    const SDL_EventFilter count = [](void*, SDL_Event* event)
    {
        if (event->type == SDL_KEYDOWN && event->key.keysym.sym == SDLK_RETURN)
        {
            ++(event->key.repeat != 0 ? repeats : presses);
        }
        return 1;
    };
    SDL_AddEventWatch(count, nullptr);
    steps = {
        {[&] { Focus(window); }, [] { return active; }},
        {[] { EXPECT_TRUE(xwindow::XDoTool("keydown alt+Return")); }, [] { return repeats >= 3; }},
        {[] { EXPECT_TRUE(xwindow::XDoTool("keyup alt+Return")); }, []
         { return framescript::CountInStep("render") + framescript::CountInStep("move0") >= 5; }},
    };
    events.clear();

    EXPECT_EQ(DXUTMainLoop(nullptr), S_OK);

    SDL_DelEventWatch(count, nullptr);
    EXPECT_EQ(presses, 1);
    EXPECT_GE(repeats, 3);
    EXPECT_FALSE(Windowed());
    EXPECT_EQ(BackBuffer(), Size(DisplayArea().w, DisplayArea().h));
    EXPECT_EQ(LifeCycle(), (std::vector<std::string>{
                               "lost", "reset " + Size(DisplayArea().w, DisplayArea().h)}));
}

TEST_F(Framework, AWindowAnotherProgramDestroysEndsTheLoopAsACloseDoes)
{
    struct Case
    {
        const char* name;
        bool minimised; // nothing is drawn into it then
        bool askedOf;   // the program asks the window to change before its end is read
    };
    // clang-format off
    const Case cases[] = {
        // name                                   minimised  asked of
        {"shown",                                 false,     false},
        {"minimised",                             true,      false},
        {"switched to full screen as it goes",    false,     true},
    };
    // clang-format on
    for (const Case& c : cases)
    {
        SetUp();
        ASSERT_EQ(Start(), S_OK);
        Window window = XWindow();
        Traces traces;
        steps = {
            {[&]
             {
                 if (c.minimised)
                 {
                     EXPECT_TRUE(xwindow::XDoTool("windowunmap --sync", window));
                 }
             },
             [&] {
                 return c.minimised ? SeenInStep("msg WM_SIZE 0x1")
                                    : framescript::CountInStep("render") >= 3;
             }},
            {[&]
             {
                 client.DestroyWindow(window);
                 if (c.askedOf)
                 {
                     DXUTToggleFullScreen();
                 }
             },
             [] { return false; }},
        };
        events.clear();

        EXPECT_EQ(DXUTMainLoop(nullptr), S_OK) << c.name;

        EXPECT_EQ(framescript::stepIndex, 1u) << c.name << ": the loop did not end with the window";
        // The destroy notice comes with the next events: no frame moves after it.
        const std::vector<std::string> after = From("step 2");
        EXPECT_EQ(std::count(after.begin(), after.end(), "move") +
                      std::count(after.begin(), after.end(), "move0"),
                  0)
            << c.name;
        EXPECT_EQ(DXUTGetExitCode(), 0) << c.name;
        events.clear();

        DXUTShutdown();

        EXPECT_EQ(events, (std::vector<std::string>{"lost", "destroyed"})) << c.name;
        EXPECT_EQ(DXUTGetExitCode(), 0) << c.name;
        // Requests on the gone window, up to and with the shutdown's own, fail as expected.
        const std::string text = traces.Text();
        const std::string destroyed = "DXUT: the window was destroyed by another program";
        EXPECT_NE(text.find(destroyed), std::string::npos) << c.name << ": " << text;
        EXPECT_EQ(text.find(destroyed), text.rfind(destroyed)) << c.name << ": " << text;
        EXPECT_EQ(text.find("X error"), std::string::npos) << c.name << ": " << text;
    }
}

TEST_F(Framework, AnXErrorIsTracedWithItsRequestAndTheLoopGoesOn)
{
    ASSERT_EQ(Start(), S_OK);
    Traces traces;
    steps = {
        {[]
         {
             // A request that fails on the framework's own connection, as a driver's might.
             SDL_SysWMinfo info;
             SDL_VERSION(&info.version);
             SDL_GetWindowWMInfo(SDL_GetWindowFromID(static_cast<Uint32>(
                                     reinterpret_cast<std::uintptr_t>(DXUTGetHWND()))),
                                 &info);
             XUnmapWindow(info.info.x11.display, 0x7fffffff);
             XSync(info.info.x11.display, 0);
         },
         [] { return framescript::CountInStep("render") >= 3; }},
    };
    events.clear();

    EXPECT_EQ(DXUTMainLoop(nullptr), S_OK);

    EXPECT_TRUE(traces.Hold("DXUT: X error BadWindow (invalid Window parameter) on request 10.0 "
                            "(X_UnmapWindow), resource 0x7fffffff; the program goes on"))
        << traces.Text();
    EXPECT_EQ(DXUTGetExitCode(), 0);
}

TEST_F(Framework, SteadyFramesAskTheServerAsMuchWithAWindowManagerAsWithout)
{
    // The requests the framework's connection sends from one frame move to the next, through a
    // run of steady frames.
    struct Case
    {
        const char* name;
        bool manager;
    };
    const Case cases[] = {{"no manager", false}, {"a manager", true}};
    std::vector<unsigned long> perFrame[2];
    for (int i = 0; i < 2; ++i)
    {
        SetUp();
        std::unique_ptr<xwindow::Manager> manager;
        if (cases[i].manager)
        {
            manager = ManagerComes();
        }
        ASSERT_EQ(Start(), S_OK);
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        SDL_GetWindowWMInfo(SDL_GetWindowFromID(static_cast<Uint32>(
                                reinterpret_cast<std::uintptr_t>(DXUTGetHWND()))),
                            &info);
        ::Display* display = info.info.x11.display;
        const Window window = XWindow();
        unsigned long last = 0;
        steps = {
            // Shown, and settled after the events that showing it brings.
            {nullptr, [&] { return client.Viewable(window); }},
            {nullptr, [] { return framescript::CountInStep("render") >= 10; }},
            {nullptr,
             [&]
             {
                 const unsigned long next = XNextRequest(display);
                 if (last != 0)
                 {
                     perFrame[i].push_back(next - last);
                 }
                 last = next;
                 return perFrame[i].size() >= 30;
             }},
        };

        EXPECT_EQ(DXUTMainLoop(nullptr), S_OK) << cases[i].name;

        manager.reset();
        DXUTShutdown();
    }
    std::sort(perFrame[0].begin(), perFrame[0].end());
    std::sort(perFrame[1].begin(), perFrame[1].end());
    EXPECT_EQ(perFrame[1], perFrame[0]);
}

TEST_F(Framework, NewSettingsResetTheDeviceOrReCreateIt)
{
    struct Case
    {
        const char* name;
        std::function<void(DXUTDeviceSettings*)> change;
        std::vector<std::string> lifeCycle;
    };
    const Case cases[] = {
        {"new size",
         [](DXUTDeviceSettings* s) { s->pp.BackBufferWidth = 700; },
         {"lost", "reset 700x600"}},
        {"new interval",
         [](DXUTDeviceSettings* s) { s->pp.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE; },
         {"lost", "reset 800x600"}},
        {"new behaviour",
         [](DXUTDeviceSettings* s) { s->BehaviorFlags = D3DCREATE_SOFTWARE_VERTEXPROCESSING; },
         {"lost", "destroyed", "created 800x600", "reset 800x600"}},
    };
    for (const Case& c : cases)
    {
        SetUp();
        ASSERT_EQ(Start(), S_OK);
        events.clear();
        DXUTDeviceSettings settings = DXUTGetDeviceSettings();
        c.change(&settings);

        EXPECT_EQ(DXUTChangeDevice(&settings), S_OK) << c.name;

        EXPECT_EQ(LifeCycle(), c.lifeCycle) << c.name;
        ASSERT_NE(DXUTGetD3D9Device(), nullptr) << c.name;
        D3DDEVICE_CREATION_PARAMETERS creation = {};
        DXUTGetD3D9Device()->GetCreationParameters(&creation);
        EXPECT_EQ(creation.BehaviorFlags, settings.BehaviorFlags) << c.name;
        EXPECT_EQ(DXUTGetDeviceSettings().pp.BackBufferWidth, settings.pp.BackBufferWidth);
        EXPECT_EQ(DXUTGetExitCode(), 0) << c.name;
        DXUTShutdown();
    }
}

TEST_F(Framework, ShutdownEndsTheDeviceThenReleasesIt)
{
    struct Case
    {
        bool extraReference;
        int exitCode;
    };
    const Case cases[] = {
        {false, 0},
        {true, DXUTERR_NONZEROREFCOUNT},
    };
    for (const Case& c : cases)
    {
        SetUp();
        ASSERT_EQ(Start(), S_OK);
        IDirect3DDevice9* device = DXUTGetD3D9Device();
        if (c.extraReference)
        {
            device->AddRef();
        }
        events.clear();

        DXUTShutdown();

        EXPECT_EQ(events, (std::vector<std::string>{"lost", "destroyed"}));
        EXPECT_EQ(DXUTGetExitCode(), c.exitCode) << "extra reference: " << c.extraReference;
        EXPECT_EQ(DXUTGetHWND(), nullptr);
        EXPECT_EQ(DXUTGetD3DObject(), nullptr);
        EXPECT_EQ(DXUTGetD3D9Device(), nullptr);
        EXPECT_TRUE(FAILED(DXUTMainLoop(nullptr)));
        EXPECT_EQ(events.size(), 2u) << "a callback ran after shutdown";
        if (c.extraReference)
        {
            EXPECT_EQ(device->Release(), 0u);
        }
    }
}

// The frame's pixels as RGB, row 0 at the top.
struct Pixels
{
    int width = 0;
    int height = 0;
    std::vector<unsigned char> rgb;

    const unsigned char* At(int x, int y) const
    {
        return &rgb[static_cast<size_t>(((height - 1 - y) * width + x) * 3)];
    }
};

Pixels ReadFrame()
{
    Pixels pixels;
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    pixels.width = viewport[2];
    pixels.height = viewport[3];
    pixels.rgb.resize(static_cast<size_t>(pixels.width * pixels.height * 3));
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, pixels.width, pixels.height, GL_RGB, GL_UNSIGNED_BYTE, pixels.rgb.data());
    return pixels;
}

// How many pixels of the area [x0, x1) by [y0, y1) pass the test.
int Count(const Pixels& pixels, int x0, int y0, int x1, int y1,
          const std::function<bool(const unsigned char*)>& test)
{
    int count = 0;
    for (int y = std::max(y0, 0); y < std::min(y1, pixels.height); ++y)
    {
        for (int x = std::max(x0, 0); x < std::min(x1, pixels.width); ++x)
        {
            count += test(pixels.At(x, y)) ? 1 : 0;
        }
    }
    return count;
}

bool White(const unsigned char* p)
{
    return p[0] > 200 && p[1] > 200 && p[2] > 200;
}

bool Red(const unsigned char* p)
{
    return p[0] > 200 && p[1] < 60 && p[2] < 60;
}

bool Lit(const unsigned char* p)
{
    return p[0] > 0 || p[1] > 0 || p[2] > 0;
}

TEST_F(Framework, TextLinesAppearAtTheirInsertionPointsInTheirColours)
{
    ASSERT_EQ(Start(), S_OK);
    IDirect3DDevice9* device = DXUTGetD3D9Device();
    ID3DXFont* font = nullptr;
    ID3DXSprite* sprite = nullptr;
    ASSERT_EQ(
        D3DXCreateFontA(device, 15, 0, 700, 1, FALSE, DEFAULT_CHARSET, 0, 0, 0, "Verdana", &font),
        S_OK);
    ASSERT_EQ(D3DXCreateSprite(device, &sprite), S_OK);
    Pixels pixels;
    options.render = [&](IDirect3DDevice9* frameDevice)
    {
        frameDevice->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
        frameDevice->BeginScene();
        CDXUTTextHelper helper(font, sprite, 15);
        helper.Begin();
        helper.DrawTextLine(L"Dorvask");
        helper.SetInsertionPos(100, 200);
        helper.DrawTextLine(L"Dorvask");
        helper.SetForegroundColor(D3DXCOLOR(1.0f, 0.0f, 0.0f, 1.0f));
        helper.DrawTextLine(L"Dorvask");
        helper.End();
        frameDevice->EndScene();
        pixels = ReadFrame();
    };
    steps = {{nullptr, nullptr}};

    EXPECT_EQ(DXUTMainLoop(nullptr), S_OK);

    ASSERT_EQ(pixels.width, 800);
    // White at (0, 0) by default, then white at (100, 200), then red one line below.
    EXPECT_GT(Count(pixels, 0, 0, 80, 15, White), 30);
    EXPECT_GT(Count(pixels, 100, 200, 180, 215, White), 30);
    EXPECT_EQ(Count(pixels, 100, 200, 180, 215, Red), 0);
    EXPECT_GT(Count(pixels, 100, 215, 180, 230, Red), 30);
    EXPECT_EQ(Count(pixels, 100, 215, 180, 230, White), 0);
    // Nothing else: left of and above each line, and below the last, the frame stays black.
    EXPECT_EQ(Count(pixels, 0, 15, 100, 600, Lit), 0);
    EXPECT_EQ(Count(pixels, 100, 15, 800, 200, Lit), 0);
    EXPECT_EQ(Count(pixels, 100, 232, 800, 600, Lit), 0);
    EXPECT_EQ(Count(pixels, 200, 200, 800, 232, Lit), 0);
    sprite->Release();
    font->Release();
}

} // namespace
