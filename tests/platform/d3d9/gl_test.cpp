// The GL-backed Direct3D object and device on a real context: formats, clearing, transforms,
// D3D's lighting equation, culling and depth, read back from the framebuffer.
#include "platform/d3d9/d3d9.h"
#include "platform/d3d9/d3dx9.h"
#include "tests/support/pixel.h"

#include <SDL.h>
#include <SDL_opengl.h>
#include <gtest/gtest.h>

#include <cstring>

namespace
{

// The window's size in pixels. The device takes its back buffer size from it, and ReadPixel and
// Project both work in these units.
const int width = 160;
const int height = 120;

// x and y count from the top left, as D3D's do.
Pixel ReadPixel(int x, int y)
{
    unsigned char rgba[4] = {0, 0, 0, 0};
    // GL counts rows from the bottom, so y is flipped: y 0 reads GL row 119, the top row of a
    // 120-high window. Alpha is read but dropped.
    glReadPixels(x, height - 1 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    return {rgba[0], rgba[1], rgba[2]};
}

D3DMATERIAL9 Colour(float r, float g, float b)
{
    // Diffuse and ambient get the same colour, so both the light's term and the global ambient
    // term are scaled by it. Specular and emissive stay zero.
    D3DMATERIAL9 m = {};
    m.Diffuse = {r, g, b, 1};
    m.Ambient = {r, g, b, 1};
    return m;
}

D3DLIGHT9 Directional(float x, float y, float z)
{
    // The light is white, with alpha 0. SetUp points it along (0, -1, 0), travelling down, so it
    // lights top faces fully and leaves side faces edge-on.
    D3DLIGHT9 light = {};
    light.Type = D3DLIGHT_DIRECTIONAL;
    light.Diffuse = {1, 1, 1, 0};
    light.Direction = {x, y, z};
    light.Range = 1000;
    return light;
}

TEST(Direct3D9, OnlyThisVersionAndTheBlendableFormats)
{
    // Only the exact SDK version is accepted; any other gives null rather than an object.
    EXPECT_EQ(Direct3DCreate9(D3D_SDK_VERSION + 1), nullptr);
    IDirect3D9* d3d = Direct3DCreate9(D3D_SDK_VERSION);
    ASSERT_NE(d3d, nullptr);
    struct Row
    {
        UINT adapter;
        D3DDEVTYPE type;
        D3DFORMAT adapterFormat;
        DWORD usage;
        D3DRESOURCETYPE resource;
        D3DFORMAT format;
        HRESULT expected;
    };
    const DWORD blend = D3DUSAGE_QUERY_POSTPIXELSHADER_BLENDING;
    // Four rows pass: 32-bit textures on an X8R8G8B8 adapter, R5G6B5 on R5G6B5, and A1R5G5B5 on
    // X1R5G5B5. A 10-bit format, a depth format as a texture, an A8R8G8B8 adapter format and the
    // REF device are unavailable. Adapter 1 is an invalid call instead, and a D24S8 depth-stencil
    // surface is accepted.
    const Row rows[] = {
        {0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, blend, D3DRTYPE_TEXTURE, D3DFMT_X8R8G8B8, D3D_OK},
        {0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, blend, D3DRTYPE_TEXTURE, D3DFMT_A8R8G8B8, D3D_OK},
        {0, D3DDEVTYPE_HAL, D3DFMT_R5G6B5, blend, D3DRTYPE_TEXTURE, D3DFMT_R5G6B5, D3D_OK},
        {0, D3DDEVTYPE_HAL, D3DFMT_X1R5G5B5, blend, D3DRTYPE_TEXTURE, D3DFMT_A1R5G5B5, D3D_OK},
        {0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, blend, D3DRTYPE_TEXTURE, D3DFMT_A2R10G10B10,
         D3DERR_NOTAVAILABLE},
        {0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, blend, D3DRTYPE_TEXTURE, D3DFMT_D24S8,
         D3DERR_NOTAVAILABLE},
        {0, D3DDEVTYPE_HAL, D3DFMT_A8R8G8B8, blend, D3DRTYPE_TEXTURE, D3DFMT_X8R8G8B8,
         D3DERR_NOTAVAILABLE},
        {0, D3DDEVTYPE_REF, D3DFMT_X8R8G8B8, blend, D3DRTYPE_TEXTURE, D3DFMT_X8R8G8B8,
         D3DERR_NOTAVAILABLE},
        {1, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, blend, D3DRTYPE_TEXTURE, D3DFMT_X8R8G8B8,
         D3DERR_INVALIDCALL},
        {0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE, D3DFMT_D24S8,
         D3D_OK},
    };
    for (const Row& row : rows)
    {
        // The failure message names the row's fields, since the rows share one assertion.
        EXPECT_EQ(d3d->CheckDeviceFormat(row.adapter, row.type, row.adapterFormat, row.usage,
                                         row.resource, row.format),
                  row.expected)
            << "adapter " << row.adapter << " type " << row.type << " adapter format "
            << row.adapterFormat << " format " << row.format;
    }
    D3DCAPS9 caps;
    ASSERT_EQ(d3d->GetDeviceCaps(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, &caps), D3D_OK);
    EXPECT_EQ(caps.DeviceType, D3DDEVTYPE_HAL);
    EXPECT_EQ(caps.AdapterOrdinal, 0u);

    // No GL context is current yet: no device.
    D3DPRESENT_PARAMETERS params = {};
    params.Windowed = TRUE;
    IDirect3DDevice9* device = reinterpret_cast<IDirect3DDevice9*>(1);
    EXPECT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING,
                                &params, &device),
              D3DERR_NOTAVAILABLE);
    EXPECT_EQ(device, nullptr);
    // Zero shows the failed CreateDevice kept no reference to the object.
    EXPECT_EQ(d3d->Release(), 0u);
}

// One window and context for the suite, and a fresh device per test.
class GLDevice : public ::testing::Test
{
protected:
    // An ASSERT here only leaves this function, so SetUp checks the context again before each test
    // runs. The compatibility profile is needed for the fixed-function calls the tests make:
    // glColor4f, glRecti and GL_LIGHTING.
    static void SetUpTestSuite()
    {
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
        // A 24-bit depth buffer backs the D24S8 auto depth-stencil format asked for in SetUp.
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        window = SDL_CreateWindow("d3d9 test", 0, 0, width, height,
                                  SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN);
        ASSERT_NE(window, nullptr) << SDL_GetError();
        context = SDL_GL_CreateContext(window);
        ASSERT_NE(context, nullptr) << SDL_GetError();
        // The context must be current before any device is made; the first test shows CreateDevice
        // refuses without one.
        SDL_GL_MakeCurrent(window, context);
    }

    static void TearDownTestSuite()
    {
        SDL_GL_DeleteContext(context);
        SDL_DestroyWindow(window);
        // Video is not shut down: closing the display unloads Mesa's driver, whose allocations
        // kept to the end could then no longer be told apart from ours in the leak report.
    }

    void SetUp() override
    {
        ASSERT_NE(context, nullptr);
        // Each test gets a new object and device on the shared context. The back buffer size is
        // left at zero to be filled in.
        d3d = Direct3DCreate9(D3D_SDK_VERSION);
        D3DPRESENT_PARAMETERS params = {};
        params.Windowed = TRUE;
        params.EnableAutoDepthStencil = TRUE;
        params.AutoDepthStencilFormat = D3DFMT_D24S8;
        ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING,
                                    &params, &device),
                  D3D_OK);
        // 0 by 0 comes back as 160 by 120, written into params.
        EXPECT_EQ(params.BackBufferWidth, UINT(width)) << "a zero size takes the window's";
        EXPECT_EQ(params.BackBufferHeight, UINT(height));
        // The box is 1 unit on each side, centred on the origin, so its faces lie at ±0.5. The
        // tests aim At face centres such as (0, 0.5, 0).
        ASSERT_EQ(D3DXCreateBox(device, 1, 1, 1, &cube, nullptr), D3D_OK);
        // Looking along +z from 5 units back; the same projection as the game's.
        const D3DXVECTOR3 eye(0, 0, -5), at(0, 0, 0), up(0, 1, 0);
        D3DXMatrixLookAtLH(&view, &eye, &at, &up);
        // A 45° field of view, aspect 160/120, near plane 0.5 and far plane 1000. The culling test
        // probes both planes.
        D3DXMatrixPerspectiveFovLH(&projection, 0.7853982f, float(width) / height, 0.5f, 1000.0f);
        device->SetTransform(D3DTS_VIEW, &view);
        device->SetTransform(D3DTS_PROJECTION, &projection);
        // 0x60 is 96 per channel, the ambient the lighting test's expected colours are built from.
        device->SetRenderState(D3DRS_AMBIENT, 0x00606060);
        const D3DLIGHT9 light = Directional(0, -1, 0);
        device->SetLight(0, &light);
        device->LightEnable(0, TRUE);
        // Depth clears to 1, the farthest value, so the first surface drawn at any pixel passes
        // the depth test.
        device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, D3DCOLOR_ARGB(0, 0, 0, 0),
                      1.0f, 0);
        // Tests start inside a scene; TearDown ends it.
        ASSERT_EQ(device->BeginScene(), D3D_OK);
    }

    void TearDown() override
    {
        device->EndScene();
        // The mesh is released before the device, so the device's count can reach zero.
        cube->Release();
        EXPECT_EQ(device->Release(), 0u);
        EXPECT_EQ(d3d->Release(), 0u);
    }

    void DrawCube(const D3DXMATRIX& world, const D3DMATERIAL9& material)
    {
        device->SetTransform(D3DTS_WORLD, &world);
        device->SetMaterial(&material);
        ASSERT_EQ(cube->DrawSubset(0), D3D_OK);
    }

    // Where a world point lands on screen, worked out with the D3D matrices alone.
    void Project(const D3DXVECTOR3& point, int* x, int* y)
    {
        // D3DX uses row vectors, so view comes before projection. After the divide by w, x and y
        // run from -1 to 1 and are mapped to pixels, with y flipped to count from the top as
        // ReadPixel does. The origin under the default view lands at (80, 60).
        const D3DXMATRIX viewProjection = view * projection;
        D3DXVECTOR4 clip;
        D3DXVec3Transform(&clip, &point, &viewProjection);
        *x = int((clip.x / clip.w + 1.0f) / 2.0f * width);
        *y = int((1.0f - clip.y / clip.w) / 2.0f * height);
    }

    Pixel At(const D3DXVECTOR3& point)
    {
        int x, y;
        Project(point, &x, &y);
        return ReadPixel(x, y);
    }

    static SDL_Window* window;
    static SDL_GLContext context;
    IDirect3D9* d3d = nullptr;
    IDirect3DDevice9* device = nullptr;
    ID3DXMesh* cube = nullptr;
    D3DXMATRIX view, projection;
};

SDL_Window* GLDevice::window = nullptr;
SDL_GLContext GLDevice::context = nullptr;

const D3DXMATRIX identity(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);

// Uniform scale on the diagonal and translation in the last row, in D3D's row-vector layout.
// Moved(0, 0, -5, 4) makes a 4-unit cube centred at z -5.
D3DXMATRIX Moved(float x, float y, float z, float scale = 1.0f)
{
    return D3DXMATRIX(scale, 0, 0, 0, 0, scale, 0, 0, 0, 0, scale, 0, x, y, z, 1);
}

TEST_F(GLDevice, ClearsTheWholeTargetOrItsRectangles)
{
    device->Clear(0, nullptr, D3DCLEAR_TARGET, D3DCOLOR_ARGB(0, 0x20, 0x40, 0x80), 1.0f, 0);
    EXPECT_TRUE(Near(ReadPixel(0, 0), {0x20, 0x40, 0x80}, 0));
    EXPECT_TRUE(Near(ReadPixel(width - 1, height - 1), {0x20, 0x40, 0x80}, 0));
    const D3DRECT topLeft = {0, 0, 10, 10};
    // The rectangle covers x and y 0 to 9, counted from the top. (5, 15) just below it and (5,
    // 115) near the bottom stay blue, showing it was not placed from GL's bottom edge.
    device->Clear(1, &topLeft, D3DCLEAR_TARGET, D3DCOLOR_XRGB(255, 0, 0), 1.0f, 0);
    EXPECT_TRUE(Near(ReadPixel(5, 5), {255, 0, 0}, 0)) << "top left, counted y down";
    EXPECT_TRUE(Near(ReadPixel(5, 15), {0x20, 0x40, 0x80}, 0));
    EXPECT_TRUE(Near(ReadPixel(5, height - 5), {0x20, 0x40, 0x80}, 0));
}

TEST_F(GLDevice, ClearsNothingForAnEmptyOrInvertedRectangle)
{
    const Pixel blue = {0x20, 0x40, 0x80};
    const Pixel red = {255, 0, 0};
    const Pixel green = {0, 255, 0};
    const D3DRECT redBox = {10, 10, 30, 30}; // cleared just before: the scissor box left behind
    // -big - 1 is the smallest 32-bit LONG, so the last case spans the whole range without
    // overflowing.
    const LONG big = 0x7fffffff;
    struct Case
    {
        const char* what;
        D3DRECT rect;  // cleared green
        Pixel at20_20; // in the red box
        Pixel at50_50;
        Pixel at155_115; // near the bottom right corner
    };
    // clang-format off
    const Case cases[] = {
        // what                 rectangle                        (20, 20) (50, 50) (155, 115)
        {"a proper one",        {40, 40, 60, 60},                 red,     green,   blue},
        {"inverted",            {500, 500, 100, 100},             red,     blue,    blue},
        {"inverted, on target", {100, 100, 20, 20},               red,     blue,    blue},
        {"inverted in x",       {60, 40, 40, 60},                 red,     blue,    blue},
        {"inverted in y",       {40, 60, 60, 40},                 red,     blue,    blue},
        {"no width",            {50, 40, 50, 60},                 red,     blue,    blue},
        {"no height",           {40, 50, 60, 50},                 red,     blue,    blue},
        {"off the target",      {200, 200, 300, 300},             red,     blue,    blue},
        {"partly off it",       {150, 110, 400, 400},             red,     blue,    green},
        {"the widest there is", {-big - 1, -big - 1, big, big},   green,   green,   green},
    };
    // clang-format on
    for (const Case& row : cases)
    {
        // Each case starts from blue with a fresh red box. The red clear is the last before the
        // tested one, so any scissor it leaves behind would stop the tested clear from reaching
        // outside (10, 10, 30, 30). In the last case, green at (50, 50) and (155, 115) shows none
        // is left.
        device->Clear(0, nullptr, D3DCLEAR_TARGET, D3DCOLOR_XRGB(0x20, 0x40, 0x80), 1.0f, 0);
        device->Clear(1, &redBox, D3DCLEAR_TARGET, D3DCOLOR_XRGB(255, 0, 0), 1.0f, 0);
        // Drain errors queued by earlier calls, so the check after the tested clear sees only its
        // own.
        while (glGetError() != GL_NO_ERROR)
        {
        }
        EXPECT_EQ(device->Clear(1, &row.rect, D3DCLEAR_TARGET, D3DCOLOR_XRGB(0, 255, 0), 1.0f, 0),
                  D3D_OK)
            << row.what;
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR)) << row.what;
        EXPECT_TRUE(Near(ReadPixel(20, 20), row.at20_20, 0)) << row.what;
        EXPECT_TRUE(Near(ReadPixel(50, 50), row.at50_50, 0)) << row.what;
        EXPECT_TRUE(Near(ReadPixel(155, 115), row.at155_115, 0)) << row.what;
    }

    // A count with no rectangles is refused and clears nothing.
    device->Clear(0, nullptr, D3DCLEAR_TARGET, D3DCOLOR_XRGB(0x20, 0x40, 0x80), 1.0f, 0);
    // Two rectangles with a null pointer are refused, and the target stays blue.
    EXPECT_EQ(device->Clear(2, nullptr, D3DCLEAR_TARGET, D3DCOLOR_XRGB(0, 255, 0), 1.0f, 0),
              D3DERR_INVALIDCALL);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    EXPECT_TRUE(Near(ReadPixel(50, 50), blue, 0));
}

TEST_F(GLDevice, LightsAsD3DDoes)
{
    // Seen from above and in front: the top faces the light travelling down, the front gets only
    // the global ambient 96/255 times the material's ambient.
    const D3DXVECTOR3 eye(0, 3, -5), at(0, 0, 0), up(0, 1, 0);
    // From above, the camera sees the top and front faces. The front face's normal (0, 0, -1) is
    // edge-on to the downward light, so its diffuse term is zero.
    D3DXMatrixLookAtLH(&view, &eye, &at, &up);
    device->SetTransform(D3DTS_VIEW, &view);
    DrawCube(identity, Colour(1, 0, 0.5f));
    struct Row
    {
        const char* face;
        D3DXVECTOR3 point;
        Pixel expected;
    };
    // Front face red is 96 · 1 = 96; blue is 96 · 0.5 = 48. (3, 0, 0) lies beside the cube, on the
    // cleared background.
    const Row rows[] = {
        {"top, lit", {0, 0.5f, 0}, {255, 0, 176}}, // (96 + 255) clamped; 0.5 · (96 + 255)
        {"front, ambient", {0, 0, -0.5f}, {96, 0, 48}},
        {"beside, clear", {3, 0, 0}, {0, 0, 0}},
    };
    for (const Row& row : rows)
    {
        EXPECT_TRUE(Near(At(row.point), row.expected)) << row.face;
    }
}

TEST_F(GLDevice, LightingOffDrawsWhiteAndAmbientZeroIsBlack)
{
    // With no ambient, the front face lit edge-on gets nothing at all.
    device->SetRenderState(D3DRS_AMBIENT, 0);
    DrawCube(Moved(-1, 0, 0), Colour(1, 1, 0));
    EXPECT_TRUE(Near(At({-1, 0, -0.5f}), {0, 0, 0})) << "no ambient, light edge-on: black";
    // With lighting off, the yellow material no longer counts and the cube comes out white.
    device->SetRenderState(D3DRS_LIGHTING, FALSE);
    DrawCube(Moved(1, 0, 0), Colour(1, 1, 0));
    EXPECT_TRUE(Near(At({1, 0, -0.5f}), {255, 255, 255}));
}

TEST_F(GLDevice, NormalsAreNotRenormalised)
{
    // Light along the top faces' normal, no ambient. A cube scaled by 0.5 has normals twice as
    // long after the inverse transpose, so its top is lit twice as bright.
    const D3DXVECTOR3 eye(0, 3, -5), at(0, 0, 0), up(0, 1, 0);
    D3DXMatrixLookAtLH(&view, &eye, &at, &up);
    device->SetTransform(D3DTS_VIEW, &view);
    device->SetRenderState(D3DRS_AMBIENT, 0);
    // The full-size cube's top gets 0.25 · 255 ≈ 64. The half-size cube's top, at y 0.25, has
    // normals of length 2, giving 0.25 · 255 · 2 = 127.5, which rounds to 128.
    DrawCube(Moved(-1, 0, 0, 1.0f), Colour(0.25f, 0, 0));
    DrawCube(Moved(1, 0, 0, 0.5f), Colour(0.25f, 0, 0));
    EXPECT_TRUE(Near(At({-1, 0.5f, 0}), {64, 0, 0}));
    EXPECT_TRUE(Near(At({1, 0.25f, 0}), {128, 0, 0}));
    // The redraw covers the same pixels at the same depths, and the test expects its normalised
    // result, 64, to replace the 128.
    device->SetRenderState(D3DRS_NORMALIZENORMALS, TRUE);
    DrawCube(Moved(1, 0, 0, 0.5f), Colour(0.25f, 0, 0));
    EXPECT_TRUE(Near(At({1, 0.25f, 0}), {64, 0, 0})) << "unless asked to";
}

TEST_F(GLDevice, CullsCounterClockwiseFacesAndKeepsTheNearest)
{
    // Inside a big cube only its inner, back-facing sides are in view: nothing is drawn.
    device->SetRenderState(D3DRS_LIGHTING, FALSE);
    // The cube spans z -7 to -3, so the eye at z -5 is inside it. Its inner faces wind the culled
    // way.
    DrawCube(Moved(0, 0, -5, 4), Colour(1, 1, 1));
    EXPECT_TRUE(Near(ReadPixel(width / 2, height / 2), {0, 0, 0}));
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    DrawCube(Moved(0, 0, -5, 4), Colour(1, 1, 1));
    EXPECT_TRUE(Near(ReadPixel(width / 2, height / 2), {255, 255, 255}));

    // Depth runs 0 to 1 in D3D: the nearer cube wins whatever the order.
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
    device->SetRenderState(D3DRS_LIGHTING, TRUE);
    device->SetRenderState(D3DRS_AMBIENT, 0x00ffffff);
    // The red cube's front is at z -0.5 and the blue cube's at z 1.5, so red is nearer. Blue is
    // drawn second, so only the depth test keeps red. Full white ambient shows each material's
    // colour unchanged.
    DrawCube(Moved(0, 0, 0), Colour(1, 0, 0));
    DrawCube(Moved(0, 0, 3, 3), Colour(0, 0, 1));
    EXPECT_TRUE(Near(ReadPixel(width / 2, height / 2), {255, 0, 0}));
    // Nearer than the near plane (0.5) nothing is drawn, nor beyond the far plane; just inside
    // the far plane a cube is.
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
    // The cube spans z -4.65 to -4.55, only 0.35 to 0.45 from the eye, which is inside the 0.5
    // near plane.
    DrawCube(Moved(0, 0, -4.6f, 0.1f), Colour(0, 1, 0));
    EXPECT_TRUE(Near(ReadPixel(width / 2, height / 2), {0, 0, 0}));
    // The cube's front face is at z 1050, 1055 from the eye and beyond the far plane. (30, 0,
    // 1040) only picks a screen pixel inside where its face would be.
    DrawCube(Moved(0, 0, 1100, 100), Colour(0, 1, 0));
    EXPECT_TRUE(Near(At({30, 0, 1040}), {0, 0, 0}));
    // This front face is at z 850, 855 from the eye and inside the far plane, so it shows green at
    // the pixel (30, 0, 850) projects to.
    DrawCube(Moved(0, 0, 900, 100), Colour(0, 1, 0));
    EXPECT_TRUE(Near(At({30, 0, 850}), {0, 255, 0}));
}

TEST_F(GLDevice, ResetKeepsDrawingAtTheNewSize)
{
    D3DPRESENT_PARAMETERS params = {};
    params.Windowed = TRUE;
    params.EnableAutoDepthStencil = TRUE;
    params.BackBufferWidth = width / 2;
    params.BackBufferHeight = height / 2;
    // The scene is ended before Reset and begun again after it, so TearDown's EndScene still
    // matches.
    device->EndScene();
    ASSERT_EQ(device->Reset(&params), D3D_OK);
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
    ASSERT_EQ(device->BeginScene(), D3D_OK);
    // Lighting and both transforms are set again after the reset, not relied on to survive it.
    device->SetRenderState(D3DRS_LIGHTING, FALSE);
    device->SetTransform(D3DTS_VIEW, &view);
    device->SetTransform(D3DTS_PROJECTION, &projection);
    DrawCube(identity, Colour(1, 1, 1));
    // The viewport is the bottom-left quarter of the window: GL counts from the bottom.
    EXPECT_TRUE(Near(ReadPixel(width / 4, height - height / 4), {255, 255, 255}));
    EXPECT_TRUE(Near(ReadPixel(width / 2, height / 2 - 5), {0, 0, 0}));
}

TEST_F(GLDevice, SpriteBracketsDrawingInPixelsAndPutsTheStateBack)
{
    ID3DXSprite* sprite = nullptr;
    ASSERT_EQ(D3DXCreateSprite(device, &sprite), D3D_OK);
    DrawCube(identity, Colour(1, 1, 1)); // leaves the device's matrices and lighting on GL
    GLfloat before[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, before);
    // The modelview matrix is saved first, since Begin replaces it with a pixel mapping and End is
    // expected to restore it exactly.
    ASSERT_EQ(sprite->Begin(D3DXSPRITE_ALPHABLEND), D3D_OK);
    // Pixels from the top left, blended, with no lighting or depth test in the way.
    glColor4f(0.0f, 1.0f, 0.0f, 0.5f);
    glRecti(4, 4, 12, 12);
    EXPECT_EQ(sprite->End(), D3D_OK);
    // Half-alpha green over black gives about 128 green. The rectangle spans 4 to 12 from the top,
    // so (8, 8) is inside it and (8, 112) is not.
    EXPECT_TRUE(Near(ReadPixel(8, 8), {0, 128, 0}));
    EXPECT_TRUE(Near(ReadPixel(8, height - 8), {0, 0, 0}));
    // After End, the cube's lighting and depth test are back on, blending is off again, and the
    // matrix compares equal byte for byte.
    EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    GLfloat after[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, after);
    EXPECT_EQ(std::memcmp(before, after, sizeof before), 0);
    EXPECT_EQ(sprite->Release(), 0u);
}

} // namespace
