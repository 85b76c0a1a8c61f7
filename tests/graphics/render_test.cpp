// One frame against a recording device, and the camera and light it is drawn with.
#include "graphics/d3dgraphics.h"

#include "engine/system.h"
#include "tests/graphics/devicetest.h"
#include "tests/support/near.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <sstream>

using Veltrane::D3DGraphics;
using Veltrane::Quaternion;
using Veltrane::Vector3;

namespace
{

// With this value, (0, r2, 0, r2) is a unit quaternion for a quarter turn about y.
const float r2 = std::sqrt(0.5f);

class Frame : public DeviceTest
{
protected:
    // Clearing first leaves exactly one frame's calls and draws; the scene brackets match how a
    // frame is drawn.
    void Render()
    {
        device->calls.clear();
        device->draws.clear();
        device->BeginScene();
        graphics->Render(device);
        device->EndScene();
    }
};

const Quaternion identity = {0, 0, 0, 1};

TEST_F(Frame, CallsTheDeviceInOrder)
{
    const Vector3 red = {1, 0, 0};
    const Vector3 eye = {0, 1, -20}, level = {0, 0, 0};
    const Vector3 at = {0, 0, 0}, size = {1, 1, 1};
    graphics->SetCamera(&eye, &level);
    graphics->CreateMaterial("red", &red);
    graphics->CreateBox("B", "red", &at, &identity, &size);
    graphics->CreateSphere("A", "red", &at, &identity, 1.0f);
    Render();
    // Light and lighting state come first, then the ambient of 0x60, i.e. 96 per channel, then
    // view and projection. For each material the device's own material is read, the material's own
    // is set, each object gets a world matrix and a draw, and then the material read earlier is
    // set again.
    const std::vector<std::string> expected = {
        "SetLight 0",
        "LightEnable 0 1",
        "SetRenderState LIGHTING 0x00000001",
        "SetRenderState AMBIENT 0x00606060",
        "SetTransform VIEW",
        "SetTransform PROJECTION",
        "GetMaterial",
        "SetMaterial 1 0 0",
        "SetTransform WORLD",
        "Draw sphere", // "A" before "B"
        "SetTransform WORLD",
        "Draw cube",
        "SetMaterial 0 0 0", // the device's own material, as found
    };
    EXPECT_EQ(device->calls, expected);

    D3DXMATRIX view, projection;
    // A zero rotation looks along +z, so the look-at point is the eye plus (0, 0, 1): (0, 1, -19).
    const D3DXVECTOR3 e(0, 1, -20), l(0, 1, -19), u(0, 1, 0);
    D3DXMatrixLookAtLH(&view, &e, &l, &u);
    // π/4 vertical field of view, aspect 1.333, near 0.5 and far 1000, the same figures the pixel
    // tests project with.
    D3DXMatrixPerspectiveFovLH(&projection, 0.7853982f, 1.333f, 0.5f, 1000.0f);
    EXPECT_TRUE(Near(device->view, view));
    EXPECT_TRUE(Near(device->projection, projection));
    EXPECT_EQ(device->enabledLights.count(0), 1u);
    EXPECT_EQ(graphics->textHelper, nullptr) << "the text helper lives only inside Render";
}

TEST_F(Frame, EachWorldMatrixIsScaleThenRotationThenTranslation)
{
    const Vector3 red = {1, 0, 0};
    graphics->CreateMaterial("red", &red);
    struct Row
    {
        const char* name;
        bool box;
        Vector3 position;
        Quaternion orientation;
        Vector3 size; // a sphere's radius in x
    };
    const Row rows[] = {
        {"Object", true, {-10, 2, 0}, {0, 0, 0, 1}, {2, 1, 1}},
        {"Turned", true, {1, 2, 3}, {0, r2, 0, r2}, {2, 1, 0.5f}},
        {"Tilted", true, {0, -1, 4}, {r2, 0, 0, r2}, {1, 3, 1}},
        {"Sphere", false, {5, 0.5f, -5}, {0, 0, r2, r2}, {0.5f, 0, 0}},
    };
    for (const Row& row : rows)
    {
        if (row.box)
        {
            graphics->CreateBox(row.name, "red", &row.position, &row.orientation, &row.size);
        }
        else
        {
            graphics->CreateSphere(row.name, "red", &row.position, &row.orientation, row.size.x);
        }
    }
    Render();
    ASSERT_EQ(device->draws.size(), 4u);
    // Drawn in name order: Object, Sphere, Tilted, Turned.
    const int order[] = {0, 3, 2, 1};
    for (int i = 0; i < 4; ++i)
    {
        const Row& row = rows[order[i]];
        // A sphere scales all three axes by its radius in x.
        const float sx = row.size.x, sy = row.box ? row.size.y : sx, sz = row.box ? row.size.z : sx;
        const D3DXMATRIX scale(sx, 0, 0, 0, 0, sy, 0, 0, 0, 0, sz, 0, 0, 0, 0, 1);
        const D3DXMATRIX move(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, row.position.x, row.position.y,
                              row.position.z, 1);
        D3DXMATRIX rotation;
        const D3DXQUATERNION q(row.orientation.x, row.orientation.y, row.orientation.z,
                               row.orientation.w);
        D3DXMatrixRotationQuaternion(&rotation, &q);
        EXPECT_EQ(device->draws[i].mesh, row.box ? "cube" : "sphere") << row.name;
        // D3DX uses row vectors, so in scale * rotation * move the scale is applied first and the
        // translation last.
        EXPECT_TRUE(Near(device->draws[i].world, scale * rotation * move)) << row.name;
    }
    // The box of size (2, 1, 1) at (-10, 2, 0) spans x -11 to -9, y 1.5 to 2.5, z -0.5 to 0.5.
    const D3DXVECTOR3 corner(0.5f, -0.5f, -0.5f);
    D3DXVECTOR4 world;
    // The corner (0.5, -0.5, -0.5), scaled by (2, 1, 1), becomes (1, -0.5, -0.5); the identity
    // turn leaves it, and adding (-10, 2, 0) gives (-9, 1.5, -0.5).
    D3DXVec3Transform(&world, &corner, &device->draws[0].world);
    EXPECT_TRUE(Near(Vector3{world.x, world.y, world.z}, Vector3{-9, 1.5f, -0.5f}));
    const D3DXMATRIX unit(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
    // The stack top is the identity again only if each object's Push was matched by a Pop.
    EXPECT_TRUE(Near(*graphics->matrixStack->GetTop(), unit)) << "every Push is matched by a Pop";
}

TEST_F(Frame, SetsEachMaterialOnceAndRestoresTheDevicesMaterial)
{
    const Vector3 colours[] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    const char* names[] = {"red", "green", "blue"};
    for (int i = 0; i < 3; ++i)
    {
        graphics->CreateMaterial(names[i], &colours[i]);
    }
    const Vector3 at = {0, 0, 0}, size = {1, 1, 1};
    graphics->CreateBox("r1", "red", &at, &identity, &size);
    graphics->CreateBox("r2", "red", &at, &identity, &size);
    graphics->CreateSphere("g1", "green", &at, &identity, 1.0f);
    // "blue" has no objects: applied and restored all the same.

    D3DMATERIAL9 before = {};
    // A material that differs from every created one, so that the restore can be told apart from
    // each of them.
    before.Diffuse = {0.25f, 0.5f, 0.75f, 1};
    before.Power = 3;
    device->SetMaterial(&before);
    Render();

    // Expected: per material in the map's order, its own SetMaterial, its draws, the restore.
    std::vector<std::string> expected;
    // The list is built in the same order the map is walked, so it follows the order Render uses
    // and isn't written out by hand.
    for (const auto& entry : graphics->materials)
    {
        const D3DCOLORVALUE& c = entry.second->material.Diffuse;
        std::ostringstream set;
        set << "SetMaterial " << c.r << " " << c.g << " " << c.b;
        expected.push_back("GetMaterial");
        expected.push_back(set.str());
        for (size_t k = 0; k < entry.second->objects.size(); ++k)
        {
            expected.push_back("SetTransform WORLD");
            expected.push_back(entry.first == "green" ? "Draw sphere" : "Draw cube");
        }
        expected.push_back("SetMaterial 0.25 0.5 0.75");
        // Each material, "blue" included, keeps its own copy of the device's material as it was at
        // the start.
        EXPECT_EQ(std::memcmp(&entry.second->savedMaterial, &before, sizeof before), 0)
            << entry.first << " saved the device's material";
    }
    // The first six calls are the light, its enable, the two render states, the view and the
    // projection.
    const std::vector<std::string> materialCalls(device->calls.begin() + 6, device->calls.end());
    EXPECT_EQ(materialCalls, expected);
    EXPECT_EQ(std::memcmp(&device->material, &before, sizeof before), 0);
    for (const RecordingDevice::Draw& draw : device->draws)
    {
        // Red gives 1 + 0 and green 0 + 1, while the restored material would give 0.75, so a draw
        // made under the wrong material fails.
        EXPECT_EQ(draw.material.Diffuse.r + draw.material.Diffuse.g, 1.0f)
            << "drawn with its own material, red or green";
    }
}

TEST_F(Frame, SkipsNamesWithoutAnObjectOrAMesh)
{
    const Vector3 red = {1, 0, 0};
    const Vector3 at = {0, 0, 0}, size = {1, 1, 1};
    graphics->CreateMaterial("red", &red);
    graphics->CreateBox("box", "red", &at, &identity, &size);
    graphics->CreateSphere("ball", "red", &at, &identity, 1.0f);
    // A name that has no object behind it, placed in the material's set.
    graphics->materials["red"]->objects.insert("ghost");
    // The mesh is released before its entry is erased, so "ball" still names an object but has no
    // mesh to draw.
    graphics->meshes["sphere"]->Release();
    graphics->meshes.erase("sphere");
    Render();
    ASSERT_EQ(device->draws.size(), 1u);
    EXPECT_EQ(device->draws[0].mesh, "cube");
}

TEST_F(Frame, LightAndCameraBeforeTheGameSetsThem)
{
    // A white light along +z and an eye at the origin looking along +z.
    EXPECT_EQ(graphics->light.Type, D3DLIGHT_DIRECTIONAL);
    EXPECT_EQ(graphics->light.Diffuse.r, 1.0f);
    EXPECT_EQ(graphics->light.Direction.z, 1.0f);
    EXPECT_EQ(graphics->light.Range, 1000.0f);
    EXPECT_EQ(graphics->eye, D3DXVECTOR3(0, 0, 0));
    EXPECT_EQ(graphics->lookAt, D3DXVECTOR3(0, 0, 1));
    EXPECT_EQ(graphics->up, D3DXVECTOR3(0, 1, 0));
    Vector3 forward, up;
    graphics->GetCameraVectors(&forward, &up);
    EXPECT_TRUE(Near(forward, {0, 0, 1}));
    EXPECT_TRUE(Near(up, {0, 1, 0}));
}

TEST_F(Frame, SetLightStoresExactlyTheDirectionalLight)
{
    const Vector3 position = {0, 5, 0}, direction = {0, -5, 0}, colour = {1, 1, 1};
    // The 0x55 bytes make any field that SetLight leaves unwritten show up in the memcmp below.
    std::memset(&graphics->light, 0x55, sizeof graphics->light);
    graphics->SetLight(&position, &direction, &colour);
    D3DLIGHT9 expected;
    std::memset(&expected, 0, sizeof expected);
    expected.Type = D3DLIGHT_DIRECTIONAL;
    expected.Diffuse = {1, 1, 1, 0};
    expected.Position = {0, 5, 0};
    // (0, -5, 0) is stored normalised; the position is kept even though the light is directional.
    expected.Direction = {0, -1, 0};
    expected.Range = 1000;
    EXPECT_EQ(std::memcmp(&graphics->light, &expected, sizeof expected), 0);

    const Vector3 slanted = {3, 0, 4}, dim = {0.2f, 0.4f, 0.6f};
    graphics->SetLight(&position, &slanted, &dim);
    // (3, 0, 4) has length 5, so the stored direction is (0.6, 0, 0.8).
    EXPECT_FLOAT_EQ(graphics->light.Direction.x, 0.6f);
    EXPECT_FLOAT_EQ(graphics->light.Direction.z, 0.8f);
    EXPECT_EQ(graphics->light.Diffuse.g, 0.4f);
    EXPECT_EQ(graphics->light.Diffuse.a, 0.0f);

    Render();
    // Render hands the stored light to the device as light 0, unchanged.
    EXPECT_EQ(std::memcmp(&device->lights[0], &graphics->light, sizeof expected), 0)
        << "light 0 is the stored light";
}

struct CameraCase
{
    const char* what;
    Vector3 position, rotation;
    Vector3 lookAt, forward, up;
};

TEST_F(Frame, CameraVectors)
{
    // The rotation is (pitch, yaw, roll), and forward is (sin yaw · cos pitch, -sin pitch, cos yaw
    // · cos pitch). Up is world up minus its part along forward, left unnormalised: for pitch p
    // that gives (0, 1 - sp², sp · cp), and looking straight down or up it gives zero.
    const float p = 0.5f, sp = std::sin(p), cp = std::cos(p);
    const float hp = 1.5707963f;
    const float y = 0.3f, q = 0.4f;
    const Vector3 f = {std::sin(y) * std::cos(q), -std::sin(q), std::cos(y) * std::cos(q)};
    // clang-format off
    const CameraCase cases[] = {
        //  what              position      rotation       lookAt                  forward        up
        {"along +z",         {0, 1, -20}, {0, 0, 0},    {0, 1, -19},            {0, 0, 1},     {0, 1, 0}},
        {"pitch p",          {0, 0, 0},   {p, 0, 0},    {0, -sp, cp},           {0, -sp, cp},  {0, cp * cp, sp * cp}},
        {"negative pitch",   {0, 0, 0},   {-p, 0, 0},   {0, sp, cp},            {0, sp, cp},   {0, cp * cp, -sp * cp}},
        {"straight down",    {1, 2, 3},   {hp, 0, 0},   {1, 1, 3},              {0, -1, 0},    {0, 0, 0}},
        {"straight up",      {0, 0, 0},   {-hp, 0, 0},  {0, 1, 0},              {0, 1, 0},     {0, 0, 0}},
        {"yaw right",        {0, 0, 0},   {0, hp, 0},   {1, 0, 0},              {1, 0, 0},     {0, 1, 0}},
        {"roll ignored",     {0, 1, -20}, {0, 0, 1.2f}, {0, 1, -19},            {0, 0, 1},     {0, 1, 0}},
        {"yaw, pitch, roll", {0, 0, 0},   {q, y, 2.0f}, f,                      f,             {-f.x * f.y, f.x * f.x + f.z * f.z, -f.y * f.z}},
    };
    // clang-format on
    for (const CameraCase& row : cases)
    {
        graphics->SetCamera(&row.position, &row.rotation);
        const Vector3 lookAt = {graphics->lookAt.x, graphics->lookAt.y, graphics->lookAt.z};
        EXPECT_TRUE(Near(lookAt, row.lookAt)) << row.what;
        // The up used for the view stays world up whatever the rotation.
        EXPECT_EQ(graphics->up, D3DXVECTOR3(0, 1, 0)) << row.what;
        // The 9s show up if GetCameraVectors leaves an output unwritten.
        Vector3 forward = {9, 9, 9}, up = {9, 9, 9};
        graphics->GetCameraVectors(&forward, &up);
        EXPECT_TRUE(Near(forward, row.forward)) << row.what;
        EXPECT_TRUE(Near(up, row.up)) << row.what;
    }
    // Two cameras that differ only in the roll give the same view matrix.
    const Vector3 eye = {3, 4, 5}, noRoll = {0.2f, 0.7f, 0}, roll = {0.2f, 0.7f, -2.5f};
    // Roll changes neither the look-at point nor the up, so the two view matrices must match.
    graphics->SetCamera(&eye, &noRoll);
    Render();
    const D3DXMATRIX first = device->view;
    graphics->SetCamera(&eye, &roll);
    Render();
    EXPECT_TRUE(Near(device->view, first));
}

TEST_F(Frame, TheProjectionTakesTheShapeOfEachResetsBackBuffer)
{
    struct Row
    {
        const char* what;
        bool described;
        UINT width, height;
        float aspect; // expected after this reset, following the rows before
    };
    // clang-format off
    const Row rows[] = {
        //  what                       described  width  height  aspect
        {"wide window",                true,      1200,  600,    2.0f},
        {"no description keeps it",    false,     0,     0,      2.0f},
        {"full screen",                true,      1280,  1024,   1.25f},
        {"empty height keeps it",      true,      1280,  0,      1.25f},
        {"empty width keeps it",       true,      0,     600,    1.25f},
        {"the first window again",     true,      800,   600,    800.0f / 600.0f},
        {"tall",                       true,      300,   900,    1.0f / 3.0f},
    };
    // clang-format on
    for (const Row& row : rows)
    {
        D3DSURFACE_DESC backBuffer = {};
        backBuffer.Width = row.width;
        backBuffer.Height = row.height;
        // Each reset follows a loss, in the order the framework uses. A missing description, or a
        // zero width or height, keeps the aspect from the previous row. For example, 1200 by 600
        // gives 2, and 1280 by 1024 gives 1.25.
        graphics->HandleDeviceLost();
        graphics->HandleDeviceReset(device, row.described ? &backBuffer : nullptr);
        Render();
        // The vertical field of view, near and far planes stay; only the width's scale follows.
        D3DXMATRIX expected;
        D3DXMatrixPerspectiveFovLH(&expected, 0.7853982f, row.aspect, 0.5f, 1000.0f);
        EXPECT_TRUE(Near(device->projection, expected))
            << row.what << ": " << row.width << "x" << row.height;
    }
}

TEST_F(Frame, DrawTextOutsideAFrameDoesNothing)
{
    const float position[2] = {10.5f, 20.9f};
    // With no frame being drawn there is no text helper, so the call returns without touching the
    // device.
    graphics->DrawText(position, "Hello");
    EXPECT_EQ(graphics->textHelper, nullptr);
    EXPECT_TRUE(device->calls.empty());
}

} // namespace
