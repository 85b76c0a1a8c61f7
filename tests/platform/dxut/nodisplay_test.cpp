// The window framework with no display to open: nothing comes up, no callback runs and the loop
// returns at once with a failure code; and its trace, which needs no display.
#include "platform/dxut/dxut.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace
{

// Counts calls into every callback below; no test resets it, so it stays zero only while no
// callback in the whole test program has run.
int callbacks;

bool CALLBACK Acceptable(D3DCAPS9*, D3DFORMAT, D3DFORMAT, bool, void*)
{
    ++callbacks;
    return true;
}
bool CALLBACK Modify(DXUTDeviceSettings*, const D3DCAPS9*, void*)
{
    ++callbacks;
    return true;
}
HRESULT CALLBACK Created(IDirect3DDevice9*, const D3DSURFACE_DESC*, void*)
{
    ++callbacks;
    return S_OK;
}
HRESULT CALLBACK Reset(IDirect3DDevice9*, const D3DSURFACE_DESC*, void*)
{
    ++callbacks;
    return S_OK;
}
void CALLBACK Lost(void*)
{
    ++callbacks;
}
void CALLBACK Destroyed(void*)
{
    ++callbacks;
}
void CALLBACK Frame(IDirect3DDevice9*, double, float, void*)
{
    ++callbacks;
}
LRESULT CALLBACK MsgProc(HWND, UINT, WPARAM, LPARAM, bool*, void*)
{
    ++callbacks;
    return 0;
}

TEST(NoDisplay, NothingComesUpAndTheLoopReturnsAtOnceWithAFailureCode)
{
    // No X server to reach; the framework must not settle for a driver without a display.
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    unsetenv("SDL_VIDEODRIVER");
    // Every callback is registered before DXUTInit, so a call from any stage of startup or
    // shutdown would show up in the count.
    DXUTSetCallbackDeviceCreated(Created);
    DXUTSetCallbackDeviceReset(Reset);
    DXUTSetCallbackDeviceLost(Lost);
    DXUTSetCallbackDeviceDestroyed(Destroyed);
    DXUTSetCallbackMsgProc(MsgProc);
    DXUTSetCallbackFrameRender(Frame);
    DXUTSetCallbackFrameMove(Frame);
    DXUTInit(false, false, false, true);
    DXUTSetCursorSettings(true, true);

    // The window, device and loop are tried in the order a program calls them, and each is
    // expected to fail rather than stop the process.
    EXPECT_TRUE(FAILED(
        DXUTCreateWindow(L"Dorvask", nullptr, nullptr, nullptr, CW_USEDEFAULT, CW_USEDEFAULT)));
    EXPECT_TRUE(
        FAILED(DXUTCreateDevice(D3DADAPTER_DEFAULT, true, 800, 600, Acceptable, Modify, nullptr)));
    EXPECT_TRUE(FAILED(DXUTMainLoop(nullptr)));

    // The count is checked again after DXUTShutdown, so shutdown must not call Lost or Destroyed
    // for a device that never came up either.
    EXPECT_EQ(callbacks, 0);
    EXPECT_NE(DXUTGetExitCode(), 0);
    EXPECT_EQ(DXUTGetHWND(), nullptr);
    EXPECT_EQ(DXUTGetD3DObject(), nullptr);
    // The instance handle is expected to be set even though no window exists.
    EXPECT_NE(DXUTGetHINSTANCE(), nullptr);
    DXUTShutdown();
    EXPECT_EQ(callbacks, 0);
}

TEST(Trace, WritesFileLineTextAndResultToStandardErrorAndAnswersTheResult)
{
    struct Case
    {
        const char* file;
        DWORD line;
        HRESULT hr;
        const wchar_t* text;
        const char* expected;
    };
    // An empty text leaves two spaces between "):" and "hr=", and the third case expects the wide
    // text written out as UTF-8 bytes.
    const Case cases[] = {
        {"d3dgraphics", 42, E_FAIL, L"pd3dDevice->EndScene()",
         "d3dgraphics(42): pd3dDevice->EndScene() hr=0x80004005\n"},
        {"x.cpp", 7, S_OK, L"", "x.cpp(7):  hr=0x00000000\n"},
        {"w", 1, E_FAIL, L"\u00e9t\u00e9", "w(1): \xc3\xa9t\xc3\xa9 hr=0x80004005\n"},
    };
    for (const Case& c : cases)
    {
        testing::internal::CaptureStderr();
        HRESULT answer = DXUTTrace(c.file, c.line, c.hr, c.text, true);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.expected);
        // The trace gives back the result it was passed, so a failing call's result can go through
        // it unchanged.
        EXPECT_EQ(answer, c.hr);
    }
}

} // namespace
