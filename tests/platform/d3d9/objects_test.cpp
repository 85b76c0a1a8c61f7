// The D3DX meshes, font and sprite, and the device state they rely on, on a device that draws
// nothing.
#include "platform/d3d9/d3d9null.h"
#include "platform/d3d9/d3dx9.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace
{

// Records what the meshes ask of their device.
class CountingDevice : public D3D9NullDevice
{
public:
    // Appends each id to drawn before passing the call on to the null device, so a test can count
    // which draws actually reached the device.
    HRESULT DrawMeshBuffers(DWORD id) override
    {
        drawn.push_back(id);
        return D3D9NullDevice::DrawMeshBuffers(id);
    }
    // The ids in call order; nothing clears it, so the count covers every draw since the device
    // was made.
    std::vector<DWORD> drawn;
};

// A copy of a mesh's vertex and index buffers, taken while they are locked so the checks can run
// after both are unlocked.
struct Geometry
{
    std::vector<D3DMESHVERTEX> vertices;
    std::vector<WORD> indices;
};

// Locks, copies and unlocks the vertex buffer, then the index buffer. Failures use EXPECT rather
// than ASSERT because gtest's ASSERT macros only work in functions returning void.
Geometry Read(ID3DXMesh* mesh)
{
    Geometry g;
    void* data = nullptr;
    EXPECT_EQ(mesh->LockVertexBuffer(0, &data), D3D_OK);
    const D3DMESHVERTEX* v = static_cast<const D3DMESHVERTEX*>(data);
    g.vertices.assign(v, v + mesh->GetNumVertices());
    EXPECT_EQ(mesh->UnlockVertexBuffer(), D3D_OK);
    EXPECT_EQ(mesh->LockIndexBuffer(0, &data), D3D_OK);
    const WORD* i = static_cast<const WORD*>(data);
    // Three 16-bit indices per face: the 12 faces of a box give 36.
    g.indices.assign(i, i + 3 * mesh->GetNumFaces());
    EXPECT_EQ(mesh->UnlockIndexBuffer(), D3D_OK);
    return g;
}

// Every face is wound clockwise seen from the side its normals face (left-handed), so D3D's
// default culling keeps exactly the faces seen from outside.
int WronglyWoundFaces(const Geometry& g)
{
    // For each triangle (a, b, c), n = (b − a) × (c − a). A face counts as wrong unless n points
    // away from the origin and also agrees with the vertices' own normals. For a = (0,0,1), b =
    // (1,0,1), c = (0,1,1): n = (0,0,1), and outward = 1 · 3 = 3 > 0.
    int wrong = 0;
    for (size_t f = 0; f < g.indices.size(); f += 3)
    {
        const D3DMESHVERTEX& a = g.vertices[g.indices[f]];
        const D3DMESHVERTEX& b = g.vertices[g.indices[f + 1]];
        const D3DMESHVERTEX& c = g.vertices[g.indices[f + 2]];
        const D3DXVECTOR3 ab(b.x - a.x, b.y - a.y, b.z - a.z), ac(c.x - a.x, c.y - a.y, c.z - a.z);
        D3DXVECTOR3 n;
        D3DXVec3Cross(&n, &ab, &ac);
        const float outward = n.x * (a.x + b.x + c.x) + n.y * (a.y + b.y + c.y) +
                              n.z * (a.z + b.z + c.z); // the mesh is centred on the origin
        const float alongNormals =
            n.x * (a.nx + b.nx + c.nx) + n.y * (a.ny + b.ny + c.ny) + n.z * (a.nz + b.nz + c.nz);
        // Written as !(x > 0) so that a zero from a degenerate face, or a NaN, counts as wrong
        // rather than passing.
        if (!(outward > 0.0f) || !(alongNormals > 0.0f))
        {
            ++wrong;
        }
    }
    return wrong;
}

TEST(D3DXMesh, SphereOfRadiusOneWithOutwardUnitNormals)
{
    // The mesh holds its own reference to the device, so the sphere is released first and the
    // device's count then reaches 0.
    CountingDevice* device = new CountingDevice;
    ID3DXMesh* sphere = nullptr;
    ASSERT_EQ(D3DXCreateSphere(device, 1.0f, 32, 32, &sphere, nullptr), D3D_OK);
    ASSERT_NE(sphere, nullptr);
    const Geometry g = Read(sphere);
    // 32 slices and 32 stacks give 31 inner rings of 32 vertices plus the two poles, 2 + 992 =
    // 994. The faces are 32 triangles at each pole plus 2 × 32 in each of the 30 bands between
    // rings: 64 + 1920 = 1984.
    EXPECT_EQ(g.vertices.size(), 2u + 32u * 31u);
    EXPECT_EQ(sphere->GetNumFaces(), 2u * 32u * 31u);
    // The largest coordinate on each axis, to show that the points reach radius 1 along every axis
    // and do not merely lie on the sphere.
    float most[3] = {0, 0, 0};
    for (const D3DMESHVERTEX& v : g.vertices)
    {
        EXPECT_NEAR(std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z), 1.0f, 1e-5f);
        EXPECT_NEAR(v.nx, v.x, 1e-5f);
        EXPECT_NEAR(v.ny, v.y, 1e-5f);
        EXPECT_NEAR(v.nz, v.z, 1e-5f);
        most[0] = std::fmax(most[0], v.x);
        most[1] = std::fmax(most[1], v.y);
        most[2] = std::fmax(most[2], v.z);
    }
    EXPECT_NEAR(most[0], 1.0f, 1e-5f);
    EXPECT_NEAR(most[1], 1.0f, 0.01f); // 32 slices hit y = 1 exactly at a quarter turn
    EXPECT_NEAR(most[2], 1.0f, 1e-5f);
    EXPECT_EQ(WronglyWoundFaces(g), 0);
    EXPECT_EQ(sphere->Release(), 0u);
    EXPECT_EQ(device->Release(), 0u);
}

TEST(D3DXMesh, BoxSpansHalfItsSizeEachWay)
{
    D3D9NullDevice* device = new D3D9NullDevice;
    ID3DXMesh* box = nullptr;
    ASSERT_EQ(D3DXCreateBox(device, 2.0f, 1.0f, 4.0f, &box, nullptr), D3D_OK);
    const Geometry g = Read(box);
    // 4 vertices for each of the 6 faces, so every face carries its own normal; 2 triangles per
    // face give 36 indices.
    EXPECT_EQ(g.vertices.size(), 24u);
    EXPECT_EQ(g.indices.size(), 36u);
    for (const D3DMESHVERTEX& v : g.vertices)
    {
        EXPECT_FLOAT_EQ(std::fabs(v.x), 1.0f);
        EXPECT_FLOAT_EQ(std::fabs(v.y), 0.5f);
        EXPECT_FLOAT_EQ(std::fabs(v.z), 2.0f);
        // a unit face normal along one axis, pointing out of the face the vertex lies on
        const float n[3] = {v.nx, v.ny, v.nz};
        // Dividing by the half-extents (1, 0.5, 2) turns every coordinate into ±1, so the normal's
        // only non-zero component must equal the vertex's sign on that axis. The vertex (1, −0.5,
        // 2) on the +x face has normal (1, 0, 0), and n[0] = p[0] = 1.
        const float p[3] = {v.x / 1.0f, v.y / 0.5f, v.z / 2.0f};
        int axes = 0;
        for (int k = 0; k < 3; ++k)
        {
            if (n[k] != 0.0f)
            {
                ++axes;
                EXPECT_FLOAT_EQ(n[k], p[k]);
            }
        }
        EXPECT_EQ(axes, 1);
    }
    EXPECT_EQ(WronglyWoundFaces(g), 0);
    box->Release();
    device->Release();
}

TEST(D3DXMesh, HoldsItsDeviceAndDrawsOnlySubsetZeroInsideAScene)
{
    CountingDevice* device = new CountingDevice;
    ID3DXMesh* box = nullptr;
    ASSERT_EQ(D3DXCreateBox(device, 1, 1, 1, &box, nullptr), D3D_OK);
    // One set of buffers per mesh on the device, kept through the AddRef and Release pair below
    // and freed only by the last Release.
    EXPECT_EQ(device->meshBuffers.size(), 1u);
    EXPECT_EQ(device->refs, 2u) << "the mesh holds a reference";
    EXPECT_EQ(box->DrawSubset(0), D3DERR_INVALIDCALL) << "outside a scene";
    device->BeginScene();
    EXPECT_EQ(box->DrawSubset(0), D3D_OK);
    EXPECT_EQ(box->DrawSubset(1), D3D_OK);
    device->EndScene();
    EXPECT_EQ(device->drawn.size(), 2u) << "subset 1 reaches no device";
    // AddRef and Release return the new count: 2, then 1.
    EXPECT_EQ(box->AddRef(), 2u);
    EXPECT_EQ(box->Release(), 1u);
    EXPECT_EQ(device->meshBuffers.size(), 1u);
    EXPECT_EQ(box->Release(), 0u);
    EXPECT_TRUE(device->meshBuffers.empty()) << "the last release frees the buffers";
    EXPECT_EQ(device->Release(), 0u);
}

TEST(D3DXMesh, RejectsBadArguments)
{
    D3D9NullDevice* device = new D3D9NullDevice;
    // Both start non-null so the checks below show that each failing call writes null to its
    // outputs rather than leaving them alone.
    ID3DXMesh* mesh = reinterpret_cast<ID3DXMesh*>(1);
    ID3DXBuffer* adjacency = reinterpret_cast<ID3DXBuffer*>(1);
    struct Row
    {
        const char* what;
        HRESULT result;
    };
    // Each call runs as the array is built, in row order, and every one must fail. The 1000 × 1000
    // sphere would need 2 + 1000 × 999 vertices, far more than a 16-bit index can reach.
    const Row rows[] = {
        {"no device", D3DXCreateSphere(nullptr, 1, 8, 8, &mesh, nullptr)},
        {"one slice", D3DXCreateSphere(device, 1, 1, 8, &mesh, nullptr)},
        {"one stack", D3DXCreateSphere(device, 1, 8, 1, &mesh, nullptr)},
        {"negative radius", D3DXCreateSphere(device, -1, 8, 8, &mesh, nullptr)},
        {"too many vertices", D3DXCreateSphere(device, 1, 1000, 1000, &mesh, nullptr)},
        {"negative depth", D3DXCreateBox(device, 1, 1, -1, &mesh, &adjacency)},
        {"NaN width", D3DXCreateBox(device, std::nanf(""), 1, 1, &mesh, nullptr)},
    };
    for (const Row& row : rows)
    {
        EXPECT_EQ(row.result, D3DERR_INVALIDCALL) << row.what;
    }
    EXPECT_EQ(mesh, nullptr);
    EXPECT_EQ(adjacency, nullptr);
    EXPECT_TRUE(device->meshBuffers.empty());
    EXPECT_EQ(device->Release(), 0u);
}

TEST(D3DXFont, KeepsItsDescriptionAcrossALostDevice)
{
    D3D9NullDevice* device = new D3D9NullDevice;
    ID3DXFont* font = nullptr;
    ASSERT_EQ(
        D3DXCreateFontA(device, 15, 0, 700, 1, FALSE, DEFAULT_CHARSET, 0, 0, 0, "Verdana", &font),
        D3D_OK);
    // The device's resources are lost and reset before the description is read, and it must still
    // come back as given at creation.
    EXPECT_EQ(font->OnLostDevice(), D3D_OK);
    EXPECT_EQ(font->OnResetDevice(), D3D_OK);
    D3DXFONT_DESCA desc;
    ASSERT_EQ(font->GetDescA(&desc), D3D_OK);
    EXPECT_EQ(desc.Height, 15);
    EXPECT_EQ(desc.Weight, 700u);
    EXPECT_EQ(desc.MipLevels, 1u);
    EXPECT_EQ(desc.CharSet, DEFAULT_CHARSET);
    EXPECT_STREQ(desc.FaceName, "Verdana");
    EXPECT_EQ(font->AddRef(), 2u);
    font->Release();
    EXPECT_EQ(font->Release(), 0u);

    // A face name longer than the description holds is cut, not overrun.
    const std::string longName(40, 'F');
    ASSERT_EQ(D3DXCreateFontA(device, 15, 0, 700, 1, FALSE, 0, 0, 0, 0, longName.c_str(), &font),
              D3D_OK);
    font->GetDescA(&desc);
    // The 40-character name is cut to 31 characters, which leaves room for the terminator in
    // FaceName's 32.
    EXPECT_EQ(std::string(desc.FaceName), std::string(31, 'F'));
    font->Release();
    EXPECT_EQ(device->Release(), 0u);
}

TEST(D3DXSprite, BeginAndEndPair)
{
    D3D9NullDevice* device = new D3D9NullDevice;
    ID3DXSprite* sprite = nullptr;
    ASSERT_EQ(D3DXCreateSprite(device, &sprite), D3D_OK);
    EXPECT_EQ(sprite->End(), D3DERR_INVALIDCALL);
    EXPECT_EQ(sprite->Begin(D3DXSPRITE_ALPHABLEND), D3D_OK);
    EXPECT_EQ(sprite->Begin(0), D3DERR_INVALIDCALL);
    EXPECT_EQ(sprite->End(), D3D_OK);
    EXPECT_EQ(sprite->Release(), 0u);
    EXPECT_EQ(device->Release(), 0u);
}

TEST(D3D9Device, StartsWithD3DsDefaults)
{
    D3D9NullDevice* device = new D3D9NullDevice;
    EXPECT_EQ(device->renderStates[D3DRS_LIGHTING], DWORD(TRUE));
    EXPECT_EQ(device->renderStates[D3DRS_AMBIENT], 0u);
    EXPECT_EQ(device->renderStates[D3DRS_CULLMODE], DWORD(D3DCULL_CCW));
    EXPECT_EQ(device->renderStates[D3DRS_NORMALIZENORMALS], DWORD(FALSE));
    D3DMATERIAL9 material;
    // Filled with 0xff bytes so the comparison shows that GetMaterial wrote every byte of the
    // structure as zero.
    std::memset(&material, 0xff, sizeof material);
    device->GetMaterial(&material);
    const D3DMATERIAL9 zero = {};
    EXPECT_EQ(std::memcmp(&material, &zero, sizeof material), 0);

    // Enabling a light that was never set gives the default white light along +z.
    EXPECT_EQ(device->LightEnable(3, TRUE), D3D_OK);
    const D3DLIGHT9& light = device->lights[3];
    EXPECT_EQ(light.Type, D3DLIGHT_DIRECTIONAL);
    EXPECT_FLOAT_EQ(light.Diffuse.r, 1.0f);
    EXPECT_FLOAT_EQ(light.Diffuse.a, 0.0f);
    EXPECT_FLOAT_EQ(light.Direction.z, 1.0f);
    EXPECT_EQ(device->LightEnable(8, TRUE), D3DERR_INVALIDCALL);

    EXPECT_EQ(device->EndScene(), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->BeginScene(), D3D_OK);
    EXPECT_EQ(device->BeginScene(), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->EndScene(), D3D_OK);

    device->SetRenderState(D3DRS_LIGHTING, FALSE);
    D3DPRESENT_PARAMETERS params = {};
    // Reset puts the render states back to their defaults and leaves no light enabled, whatever
    // was set before.
    EXPECT_EQ(device->Reset(&params), D3D_OK);
    EXPECT_EQ(device->renderStates[D3DRS_LIGHTING], DWORD(TRUE)) << "a reset restores defaults";
    EXPECT_TRUE(device->enabledLights.empty());
    EXPECT_EQ(device->Release(), 0u);
}

} // namespace
