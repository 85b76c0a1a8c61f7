// The scene store: every message of the seven operations and the invariants between objects and
// the materials' name sets.
#include "graphics/d3dgraphics.h"

#include "engine/system.h"
#include "tests/graphics/devicetest.h"
#include "tests/support/logcapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <sstream>

using Veltrane::D3DGraphics;
using Veltrane::Quaternion;
using Veltrane::Vector3;

namespace
{

class Scene : public DeviceTest
{
protected:
    // The names drawn by one frame, in order.
    std::vector<std::string> Drawn()
    {
        // Clearing the recording first means the names returned come only from this one Render
        // call, not from frames drawn earlier in the test.
        device->draws.clear();
        device->BeginScene();
        graphics->Render(device);
        device->EndScene();
        std::vector<std::string> names;
        for (const RecordingDevice::Draw& draw : device->draws)
        {
            // In a D3DX world matrix, row 3 holds the translation, so m[3][0] is the object's x.
            // It is cut to an int, so a sphere at x = 3 gives "sphere@3".
            names.push_back(draw.mesh + "@" + std::to_string(int(draw.world.m[3][0])));
        }
        return names;
    }
};

// Each kind maps to exactly one store call in Apply. Box and Ball create objects, Mat creates a
// material, DelObj and DelMat destroy by name, and Move repositions.
enum OpKind
{
    Box,
    Ball,
    Mat,
    DelObj,
    DelMat,
    Move
};

struct Op
{
    OpKind kind;
    std::string name;
    std::string material; // for Box and Ball; for Mat the colour: "r" red, "g" green
};

// Every object is created at the origin with identity rotation and unit size or radius. Move
// always goes to (9,9,9). So the stored state differs only by name, mesh, material and x, which is
// all Describe prints.
void Apply(D3DGraphics& g, const Op& op)
{
    const Vector3 origin = {0, 0, 0};
    const Vector3 moved = {9, 9, 9};
    const Quaternion identity = {0, 0, 0, 1};
    const Vector3 size = {1, 1, 1};
    const Vector3 red = {1, 0, 0};
    const Vector3 green = {0, 1, 0};
    switch (op.kind)
    {
    case Box:
        g.CreateBox(op.name, op.material, &origin, &identity, &size);
        break;
    case Ball:
        g.CreateSphere(op.name, op.material, &origin, &identity, 1.0f);
        break;
    case Mat:
        // Any colour code other than "g" gives red, including the empty string used by other
        // kinds.
        g.CreateMaterial(op.name, op.material == "g" ? &green : &red);
        break;
    case DelObj:
        g.DestroyObject(op.name);
        break;
    case DelMat:
        g.DestroyMaterial(op.name);
        break;
    case Move:
        g.SetObjectPosition(op.name, &moved);
        break;
    }
}

// Materials by name with their colour and set, then objects by name with mesh, material and x.
std::string Describe(const D3DGraphics& g)
{
    // Default stream formatting prints each colour component without separators, so (1,0,0)
    // becomes "100" and (0.5,0,0.5) becomes "0.500.5".
    std::vector<std::string> lines;
    for (const auto& entry : g.materials)
    {
        std::ostringstream out;
        const D3DCOLORVALUE& c = entry.second->material.Diffuse;
        out << entry.first << "(" << c.r << c.g << c.b << "){";
        const char* separator = "";
        // Names inside the braces come in the set's own order, not sorted here. The byte-order row
        // therefore checks the store's container order directly.
        for (const std::string& name : entry.second->objects)
        {
            out << separator << name;
            separator = ",";
        }
        out << "}";
        lines.push_back(out.str());
    }
    // Sorting makes the text independent of the maps' iteration order. std::string compares chars
    // as unsigned, so "\xe9" sorts after "z" here as well.
    std::sort(lines.begin(), lines.end());
    std::vector<std::string> objects;
    for (const auto& entry : g.objects)
    {
        objects.push_back(entry.first + ":" + entry.second->mesh + "/" + entry.second->material +
                          "@" + std::to_string(int(entry.second->position.x)));
    }
    std::sort(objects.begin(), objects.end());
    std::string text;
    for (const std::string& line : lines)
    {
        text += line + " ";
    }
    // The bar always appears. With no materials the text starts with "|", and with no objects it
    // ends with it, as in the "|" rows.
    text += "|";
    for (const std::string& line : objects)
    {
        text += " " + line;
    }
    return text;
}

// One table row: a label for failure messages, the ops applied in order, the exact warning lines
// expected, and the expected Describe text.
struct StoreCase
{
    const char* what;
    std::vector<Op> ops;
    std::vector<std::string> log;
    const char* state;
};

// Prefix shared by every warning the store writes; rows append the method and reason.
const std::string W = "Warning: D3DGraphics - ";

// clang-format off
const StoreCase storeCases[] = {
    {"box with its material",
     {{Mat, "red", "r"}, {Box, "A", "red"}},
     {}, "red(100){A} | A:cube/red@0"},
    {"sphere with its material",
     {{Mat, "red", "r"}, {Ball, "A", "red"}},
     {}, "red(100){A} | A:sphere/red@0"},
    {"second box under a box's name",
     {{Mat, "red", "r"}, {Mat, "green", "g"}, {Box, "A", "red"}, {Box, "A", "green"}},
     {W + "CreateBox - Object already exists"}, "green(010){} red(100){A} | A:cube/red@0"},
    {"sphere under a box's name",
     {{Mat, "red", "r"}, {Box, "A", "red"}, {Ball, "A", "red"}},
     {W + "CreateSphere - Object already exists"}, "red(100){A} | A:cube/red@0"},
    {"box under a sphere's name",
     {{Mat, "red", "r"}, {Ball, "A", "red"}, {Box, "A", "red"}},
     {W + "CreateBox - Object already exists"}, "red(100){A} | A:sphere/red@0"},
    {"box with a missing material is stored in no set",
     {{Box, "A", "red"}, {Move, "A", ""}},
     {W + "CreateBox - Material doesn't exist"}, "| A:cube/red@9"},
    {"sphere with a missing material is stored in no set",
     {{Ball, "A", "red"}},
     {W + "CreateSphere - Material doesn't exist"}, "| A:sphere/red@0"},
    {"a material created late does not take the object in",
     {{Box, "A", "red"}, {Mat, "red", "r"}},
     {W + "CreateBox - Material doesn't exist"}, "red(100){} | A:cube/red@0"},
    {"destroying an object whose material is missing keeps it",
     {{Box, "A", "red"}, {DelObj, "A", ""}},
     {W + "CreateBox - Material doesn't exist", W + "DestroyObject - Material doesn't exist"},
     "| A:cube/red@0"},
    {"destroying an object outside its late material's set deletes it",
     {{Box, "A", "red"}, {Mat, "red", "r"}, {DelObj, "A", ""}},
     {W + "CreateBox - Material doesn't exist",
      W + "DestroyObject - Object name doesn't exist in material's object vector"},
     "red(100){} |"},
    {"destroying a name never stored",
     {{DelObj, "Sphere", ""}},
     {W + "DestroyObject - Object doesn't exist"}, "|"},
    {"object, then material destroyed",
     {{Mat, "red", "r"}, {Box, "A", "red"}, {DelObj, "A", ""}, {DelMat, "red", ""}},
     {}, "|"},
    {"material, then object destroyed",
     {{Mat, "red", "r"}, {Box, "A", "red"}, {DelMat, "red", ""}, {DelObj, "A", ""}},
     {W + "DestroyObject - Material doesn't exist"}, "| A:cube/red@0"},
    {"a re-created material starts empty",
     {{Mat, "red", "r"}, {Box, "A", "red"}, {DelMat, "red", ""}, {Mat, "red", "g"}},
     {}, "red(010){} | A:cube/red@0"},
    {"a second material keeps the first colour and set",
     {{Mat, "red", "r"}, {Box, "A", "red"}, {Mat, "red", "g"}},
     {W + "CreateMaterial - Material already exists"}, "red(100){A} | A:cube/red@0"},
    {"destroying a missing material",
     {{DelMat, "red", ""}},
     {W + "DestroyMaterial - Material doesn't exist"}, "|"},
    {"names are exact: moving \"a\" does not move \"A\"",
     {{Mat, "red", "r"}, {Box, "A", "red"}, {Move, "a", ""}, {Move, "A ", ""}},
     {}, "red(100){A} | A:cube/red@0"},
    {"moving a missing name writes nothing",
     {{Move, "Sphere", ""}},
     {}, "|"},
    {"an object and a material may share a name; the empty name is a name",
     {{Mat, "X", "r"}, {Box, "X", "X"}, {Mat, "", "g"}, {Ball, "", "X"}},
     {}, "(010){} X(100){,X} | :sphere/X@0 X:cube/X@0"},
    {"sets are in unsigned byte order",
     {{Mat, "m", "r"}, {Box, "Wall_3", "m"}, {Box, "Wall_1", "m"}, {Box, "Wall_4", "m"},
      {Box, "Wall_2", "m"}, {Box, "ab", "m"}, {Box, "a", "m"}, {Box, "b", "m"}, {Box, "B", "m"},
      {Box, "\xe9", "m"}, {Box, "z", "m"}},
     {}, "m(100){B,Wall_1,Wall_2,Wall_3,Wall_4,a,ab,b,z,\xe9} | "
         "B:cube/m@0 Wall_1:cube/m@0 Wall_2:cube/m@0 Wall_3:cube/m@0 Wall_4:cube/m@0 "
         "a:cube/m@0 ab:cube/m@0 b:cube/m@0 z:cube/m@0 \xe9:cube/m@0"},
};
// clang-format on

TEST_F(Scene, MessagesAndInvariants)
{
    // Rows share one fixture. Each row is isolated by tearing the device down and creating it
    // again, which the last test shows empties both maps.
    for (const StoreCase& row : storeCases)
    {
        graphics->HandleDeviceDestroyed(); // an empty store for every row
        graphics->HandleDeviceCreated(device, nullptr);
        // The capture begins after the reset, so only warnings raised by this row's ops are
        // compared.
        LogCapture capture;
        for (const Op& op : row.ops)
        {
            Apply(*graphics, op);
        }
        // Vectors compare element by element, so the count and order of warnings matter. A row
        // with {} asserts that no warning was written at all.
        EXPECT_EQ(capture.Lines(), row.log) << row.what;
        EXPECT_EQ(Describe(*graphics), row.state) << row.what;
        // Invariant: every name in a set is a stored object that names that material.
        for (const auto& material : graphics->materials)
        {
            // Only one direction is checked: names in sets must be stored objects. An object may
            // exist outside every set, as in the missing-material rows.
            for (const std::string& name : material.second->objects)
            {
                auto object = graphics->objects.find(name);
                // ASSERT stops the whole test, so no later row is checked once a set holds a
                // dangling name.
                ASSERT_NE(object, graphics->objects.end()) << row.what;
                EXPECT_EQ(object->second->material, material.first) << row.what;
            }
        }
    }
}

// Drawing walks the materials' sets rather than the object map. An object created before its
// material exists is stored but never drawn.
TEST_F(Scene, OnlyObjectsInASetAreDrawn)
{
    const Vector3 red = {1, 0, 0};
    const Quaternion identity = {0, 0, 0, 1};
    const Vector3 size = {1, 1, 1};
    const Vector3 at1 = {1, 0, 0}, at2 = {2, 0, 0}, at3 = {3, 0, 0};
    LogCapture capture;
    graphics->CreateBox("early", "late", &at1, &identity, &size); // material missing
    graphics->CreateMaterial("late", &red);
    graphics->CreateBox("member", "late", &at2, &identity, &size);
    graphics->CreateSphere("ball", "late", &at3, &identity, 0.5f);
    // Draw order follows set order: "ball" sorts before "member", so the sphere at x 3 precedes
    // the cube at x 2.
    EXPECT_EQ(Drawn(), (std::vector<std::string>{"sphere@3", "cube@2"}))
        << "\"ball\" before \"member\"; \"early\" never";
    graphics->DestroyMaterial("late");
    EXPECT_TRUE(Drawn().empty());
    graphics->CreateMaterial("late", &red);
    // Destroying the material empties its set for good. Re-creating it does not re-attach "member"
    // or "ball", though both objects are still stored.
    EXPECT_TRUE(Drawn().empty()) << "a re-created material brings none back";
}

TEST_F(Scene, StoresPoseScaleAndColourAsGiven)
{
    const Vector3 position = {-10, 2, 0};
    const Quaternion q = {0, 0, 0, 2}; // kept as given, not normalised
    const Vector3 size = {2, 1, 1};
    const Vector3 yellow = {1, 1, 0};
    const Vector3 dim = {0, 0.5f, 0};
    const Vector3 bright = {2, -1, 0.5f};
    graphics->CreateMaterial("yellow", &yellow);
    graphics->CreateMaterial("dim", &dim);
    graphics->CreateMaterial("bright", &bright);
    graphics->CreateBox("Object", "yellow", &position, &q, &size);
    graphics->CreateSphere("Sphere", "yellow", &position, &q, 0.5f);

    // The reference is taken once. The later checks read through it, which shows the setters
    // change the stored description in place.
    const D3DGraphics::ObjectDescription& box = *graphics->objects["Object"];
    EXPECT_EQ(box.mesh, "cube");
    EXPECT_EQ(box.position, D3DXVECTOR3(-10, 2, 0));
    EXPECT_EQ(box.scale, D3DXVECTOR3(2, 1, 1));
    EXPECT_EQ(box.orientation.w, 2.0f);
    // A sphere's radius becomes a uniform scale on all three axes: radius 0.5 gives (0.5, 0.5,
    // 0.5).
    EXPECT_EQ(graphics->objects["Sphere"]->scale, D3DXVECTOR3(0.5f, 0.5f, 0.5f));

    const Quaternion turned = {0, 1, 0, 0};
    const Vector3 away = {5, 6, 7};
    graphics->SetObjectOrientation("Object", &turned);
    graphics->SetObjectPosition("Object", &away);
    EXPECT_EQ(box.position, D3DXVECTOR3(5, 6, 7));
    EXPECT_EQ(box.orientation.y, 1.0f);
    EXPECT_EQ(box.orientation.w, 0.0f);

    struct Row
    {
        const char* name;
        D3DCOLORVALUE colour;
    };
    const Row rows[] = {
        {"yellow", {1, 1, 0, 1}},
        {"dim", {0, 0.5f, 0, 1}},
        {"bright", {2, -1, 0.5f, 1}}, // not clamped
    };
    for (const Row& row : rows)
    {
        const D3DMATERIAL9& m = graphics->materials[row.name]->material;
        // CreateMaterial copies the colour into both Diffuse and Ambient, each with alpha forced
        // to 1.
        const D3DCOLORVALUE* expected[] = {&m.Diffuse, &m.Ambient};
        for (const D3DCOLORVALUE* c : expected)
        {
            EXPECT_EQ(c->r, row.colour.r) << row.name;
            EXPECT_EQ(c->g, row.colour.g) << row.name;
            EXPECT_EQ(c->b, row.colour.b) << row.name;
            EXPECT_EQ(c->a, 1.0f) << row.name;
        }
        const D3DCOLORVALUE zero = {0, 0, 0, 0};
        // memcmp compares bytes, so these need all-zero bit patterns; a stored -0.0f would fail
        // although it equals 0.0f.
        EXPECT_EQ(std::memcmp(&m.Specular, &zero, sizeof zero), 0) << row.name;
        EXPECT_EQ(std::memcmp(&m.Emissive, &zero, sizeof zero), 0) << row.name;
        EXPECT_EQ(m.Power, 0.0f) << row.name;
    }
}

TEST_F(Scene, ALostAndResetDeviceKeepsTheSceneARecreatedOneEmptiesIt)
{
    const Vector3 purple = {0.5f, 0, 0.5f};
    const Vector3 origin = {0, 0, 0};
    const Quaternion identity = {0, 0, 0, 1};
    graphics->CreateMaterial("purple", &purple);
    graphics->CreateSphere("Sphere", "purple", &origin, &identity, 0.5f);
    // Losing the device releases the sprite. Reset makes a new one, while materials and objects
    // survive both steps.
    graphics->HandleDeviceLost();
    EXPECT_EQ(graphics->sprite, nullptr);
    graphics->HandleDeviceReset(device, nullptr);
    EXPECT_NE(graphics->sprite, nullptr);
    EXPECT_EQ(Describe(*graphics), "purple(0.500.5){Sphere} | Sphere:sphere/purple@0");

    graphics->HandleDeviceLost();
    graphics->HandleDeviceDestroyed();
    // Destroying the device releases the meshes, font and matrix stack. The Describe check earlier
    // passed, but after this the store is empty, as the warnings below show.
    EXPECT_TRUE(graphics->meshes.empty());
    EXPECT_EQ(graphics->font, nullptr);
    EXPECT_EQ(graphics->matrixStack, nullptr);
    EXPECT_EQ(device->refs, 1u) << "nothing of the old device is held";
    graphics->HandleDeviceCreated(device, nullptr);
    graphics->HandleDeviceReset(device, nullptr);
    // Creating and resetting again rebuilds the two meshes.
    EXPECT_EQ(graphics->meshes.size(), 2u);

    LogCapture capture;
    graphics->DestroyObject("Sphere");
    graphics->CreateSphere("Sphere", "purple", &origin, &identity, 0.5f);
    // Both maps were emptied by the destroy, so the old sphere is unknown and "purple" no longer
    // exists. The new sphere is stored outside every set, hence never drawn.
    EXPECT_EQ(capture.Lines(),
              (std::vector<std::string>{W + "DestroyObject - Object doesn't exist",
                                        W + "CreateSphere - Material doesn't exist"}));
    EXPECT_TRUE(Drawn().empty()) << "the new ball is never drawn";
}

} // namespace
