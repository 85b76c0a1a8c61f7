// A frame of the graphics object on the GL device in the framework's window, read back from the
// framebuffer: each object's colour shows where the camera puts it, in a window of any shape.
#include "graphics/d3dgraphics.h"

#include "engine/system.h"
#include "platform/dxut/dxut.h"
#include "tests/support/pixel.h"

#include <SDL.h>
#include <SDL_opengl.h>
#include <gtest/gtest.h>

// Xlib's macros come after the test framework, and the plain ones before they are undone.
#include "tests/end_to_end/x11window.h"
#include "tests/platform/dxut/xwindow.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

using Veltrane::D3DGraphics;
using Veltrane::Quaternion;
using Veltrane::Vector3;

namespace
{

const int width = 800;
const int height = 600;

class ArenaFrame : public ::testing::Test
{
protected:
    // The test holds video open to the end, beyond the framework's own shutdown: closing the
    // display unloads Mesa's driver, whose allocations kept to the end could then no longer be
    // told apart from ours in the leak report.
    static void SetUpTestSuite() { SDL_InitSubSystem(SDL_INIT_VIDEO); }

    void SetUp() override
    {
        graphics = new D3DGraphics(&system);
        device = DXUTGetD3D9Device();
        ASSERT_NE(device, nullptr) << "no window or device on this display";

        const Vector3 red = {1, 0, 0}, darkGreen = {0, 0.4f, 0}, yellow = {1, 1, 0};
        graphics->CreateMaterial("red", &red);
        graphics->CreateMaterial("darkgreen", &darkGreen);
        graphics->CreateMaterial("yellow", &yellow);
        const Quaternion identity = {0, 0, 0, 1};
        const Vector3 floorAt = {0, -0.5f, 0}, floorSize = {50, 1, 50};
        const Vector3 wallAt = {0, 25, 25.5f}, wallSize = {50, 50, 1};
        const Vector3 boxAt = {-10, 2, 0}, boxSize = {2, 1, 1};
        const Vector3 ghostAt = {5, 2, 0}, ghostSize = {2, 2, 2};
        graphics->CreateBox("Floor", "darkgreen", &floorAt, &identity, &floorSize);
        graphics->CreateBox("Wall", "yellow", &wallAt, &identity, &wallSize);
        graphics->CreateBox("Object", "red", &boxAt, &identity, &boxSize);
        graphics->CreateBox("Ghost", "missing", &ghostAt, &identity, &ghostSize);

        const Vector3 lightAt = {0, 5, 0}, down = {0, -5, 0}, white = {1, 1, 1};
        graphics->SetLight(&lightAt, &down, &white);
        // Far enough back that the whole of "Object" is in view.
        const Vector3 eye = {0, 1, -24}, level = {0, 0, 0};
        graphics->SetCamera(&eye, &level);

        // One frame as the framework draws it, read before it is presented.
        Veltrane::OnFrameRender(device, 0.0, 0.0f, nullptr);
        pixels.resize(width * height * 4);
        glReadBuffer(GL_BACK);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    }

    void TearDown() override
    {
        delete graphics;
        DXUTShutdown();
    }

    // x and y from the top left.
    Pixel At(int x, int y) const
    {
        const unsigned char* p = &pixels[((height - 1 - y) * width + x) * 4];
        return {p[0], p[1], p[2]};
    }

    // Where a world point lands, worked out with the frame's own view and projection.
    void Project(const D3DXVECTOR3& point, float* x, float* y) const
    {
        D3DXMATRIX view, projection;
        D3DXMatrixLookAtLH(&view, &graphics->eye, &graphics->lookAt, &graphics->up);
        D3DXMatrixPerspectiveFovLH(&projection, 0.7853982f, 1.333f, 0.5f, 1000.0f);
        const D3DXMATRIX both = view * projection;
        D3DXVECTOR4 clip;
        D3DXVec3Transform(&clip, &point, &both);
        *x = (clip.x / clip.w + 1.0f) / 2.0f * width;
        *y = (1.0f - clip.y / clip.w) / 2.0f * height;
    }

    Pixel At(const D3DXVECTOR3& point) const
    {
        float x, y;
        Project(point, &x, &y);
        return At(int(x), int(y));
    }

    Veltrane::System system;
    D3DGraphics* graphics = nullptr;
    IDirect3DDevice9* device = nullptr;
    std::vector<unsigned char> pixels;
};

// Lit from above: tops get the ambient 96/255 and the full light, faces edge-on to the light
// only the ambient.
const Pixel redSide = {96, 0, 0};
const Pixel litFloor = {0, 140, 0}; // 0.4 · (96 + 255)
const Pixel yellowWall = {96, 96, 0};

TEST_F(ArenaFrame, EachColourWhereTheCameraPutsIt)
{
    struct Row
    {
        const char* what;
        D3DXVECTOR3 point;
        Pixel expected;
    };
    const Row rows[] = {
        {"red box's front", {-10, 2, -0.5f}, redSide},
        {"floor's top, lit", {0, 0, -10}, litFloor},
        {"floor's top, far", {10, 0, 20}, litFloor},
        {"wall's front", {0, 10, 25}, yellowWall},
        {"wall behind the box whose material is missing", {5, 2, -1}, yellowWall},
    };
    for (const Row& row : rows)
    {
        EXPECT_TRUE(Near(At(row.point), row.expected)) << row.what;
    }
}

TEST_F(ArenaFrame, TheBoxCoversWhereItsCornersProject)
{
    // Size (2, 1, 1) at (-10, 2, 0): x from -11 to -9, y from 1.5 to 2.5, z from -0.5 to 0.5.
    float left = width, right = 0, top = height, bottom = 0, cx = 0, cy = 0;
    std::vector<std::pair<float, float>> corners;
    for (float x : {-11.0f, -9.0f})
    {
        for (float y : {1.5f, 2.5f})
        {
            for (float z : {-0.5f, 0.5f})
            {
                float sx, sy;
                Project(D3DXVECTOR3(x, y, z), &sx, &sy);
                corners.push_back({sx, sy});
                left = std::min(left, sx);
                right = std::max(right, sx);
                top = std::min(top, sy);
                bottom = std::max(bottom, sy);
                cx += sx / 8;
                cy += sy / 8;
            }
        }
    }
    EXPECT_TRUE(Near(At(int(cx), int(cy)), redSide)) << "middle";
    // Just inside every corner, towards the middle, is box; just outside its extent is wall.
    for (const auto& corner : corners)
    {
        const float dx = cx - corner.first, dy = cy - corner.second;
        const float length = std::sqrt(dx * dx + dy * dy);
        const int x = int(corner.first + 3 * dx / length), y = int(corner.second + 3 * dy / length);
        EXPECT_TRUE(Near(At(x, y), redSide))
            << "inside corner " << corner.first << ", " << corner.second;
    }
    const int mx = int(cx), my = int(cy);
    struct Row
    {
        const char* side;
        int x, y;
    };
    const Row outside[] = {
        {"left", int(left) - 3, my},
        {"right", int(right) + 3, my},
        {"above", mx, int(top) - 3},
        {"below", mx, int(bottom) + 3},
    };
    for (const Row& row : outside)
    {
        EXPECT_TRUE(Near(At(row.x, row.y), yellowWall)) << row.side;
    }
    EXPECT_GT(right - left, 20.0f) << "the box is big enough on screen to tell";
}

// One red cube face-on in front of the eye, drawn in windows of several shapes and seen as the
// X server shows the window.
class CubeFace : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { SDL_InitSubSystem(SDL_INIT_VIDEO); }

    void SetUp() override
    {
        ASSERT_TRUE(display.IsOpen()) << "no X display";
        graphics = new D3DGraphics(&system);
        ASSERT_NE(DXUTGetD3D9Device(), nullptr) << "no window or device on this display";
        const Vector3 red = {1, 0, 0};
        graphics->CreateMaterial("red", &red);
        // The front face, 1 by 1, lies 4.5 ahead of the eye; the sides are edge-on or turned away.
        const Quaternion identity = {0, 0, 0, 1};
        const Vector3 at = {0, 0, 5}, size = {1, 1, 1};
        graphics->CreateBox("Cube", "red", &at, &identity, &size);
        const Vector3 lightAt = {0, 5, 0}, down = {0, -5, 0}, white = {1, 1, 1};
        graphics->SetLight(&lightAt, &down, &white);
        const Vector3 eye = {0, 0, 0}, level = {0, 0, 0};
        graphics->SetCamera(&eye, &level);
    }

    void TearDown() override
    {
        delete graphics;
        DXUTShutdown();
    }

    // One frame drawn and presented as the framework's loop does, then the window's picture.
    x11window::Image Present()
    {
        Veltrane::OnFrameRender(DXUTGetD3D9Device(), 0.0, 0.0f, nullptr);
        SDL_GL_SwapWindow(SDL_GL_GetCurrentWindow());
        xwindow::Sync(DXUTGetHWND());
        return display.Capture(xwindow::Of(DXUTGetHWND()));
    }

    x11window::Display display;
    Veltrane::System system;
    D3DGraphics* graphics = nullptr;
};

TEST_F(CubeFace, StaysSquareInEveryWindowShape)
{
    struct Row
    {
        const char* window;
        std::function<HRESULT()> change;
        int width, height;
    };
    auto resize = []
    {
        // Moved first, so that the whole of the wider window is on the screen to be seen.
        SDL_SetWindowPosition(SDL_GL_GetCurrentWindow(), 0, 0);
        DXUTDeviceSettings settings = DXUTGetDeviceSettings();
        settings.pp.BackBufferWidth = 1200;
        settings.pp.BackBufferHeight = 600;
        return DXUTChangeDevice(&settings);
    };
    SDL_Rect desktop = {};
    SDL_GetDisplayBounds(0, &desktop);
    const Row rows[] = {
        {"as made", [] { return S_OK; }, 800, 600},
        {"wide", resize, 1200, 600},
        {"full screen", [] { return DXUTToggleFullScreen(); }, desktop.w, desktop.h},
    };
    for (const Row& row : rows)
    {
        ASSERT_EQ(row.change(), S_OK) << row.window;
        const x11window::Image image = Present();
        ASSERT_EQ(std::to_string(image.width) + "x" + std::to_string(image.height),
                  std::to_string(row.width) + "x" + std::to_string(row.height))
            << row.window;
        auto red = [&](int x, int y) { return image.At(x, y).r > 50 ? 1 : 0; };
        int faceWidth = 0, faceHeight = 0;
        for (int x = 0; x < image.width; ++x)
        {
            faceWidth += red(x, image.height / 2);
        }
        for (int y = 0; y < image.height; ++y)
        {
            faceHeight += red(image.width / 2, y);
        }
        // The face spans 1 / (2 · 4.5 · tan 22.5°) of the height, and as much across.
        const int expected = int(std::lround(row.height / (9.0 * std::tan(0.3926991))));
        EXPECT_NEAR(faceHeight, expected, 2) << row.window;
        EXPECT_NEAR(faceWidth, faceHeight, 2) << row.window;
    }
}

} // namespace
