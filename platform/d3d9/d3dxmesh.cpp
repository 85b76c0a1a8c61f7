// The built-in sphere and box meshes: geometry made on the CPU once, kept in the device's buffers.
#include "platform/d3d9/d3dx9.h"
#include "platform/d3d9/refcounted.h"

#include <cmath>
#include <vector>

namespace
{

// Mesh keeps CPU copies of its vertices and indices along with the id of the device buffers made
// from them. It holds one device reference for its whole life, taken in the constructor and given
// back in the destructor.
class Mesh : public RefCounted<ID3DXMesh>
{
public:
    Mesh(IDirect3DDevice9* owner, std::vector<D3DMESHVERTEX> vertexData,
         std::vector<WORD> indexData, DWORD buffers)
        : device(owner), vertices(std::move(vertexData)), indices(std::move(indexData)), id(buffers)
    {
        device->AddRef();
    }

    HRESULT DrawSubset(DWORD subset) override
    {
        // Only subset 0 exists and is drawn from the device buffers named by id; any other subset
        // draws nothing and still reports success.
        if (subset != 0)
        {
            return D3D_OK;
        }
        return device->DrawMeshBuffers(id);
    }

    DWORD GetNumVertices() override { return static_cast<DWORD>(vertices.size()); }
    // Three indices per triangle, so 36 indices give 12 faces.
    DWORD GetNumFaces() override { return static_cast<DWORD>(indices.size() / 3); }

    // The lock flags are ignored; the pointer handed out is the mesh's own vertex vector, and a
    // second lock before the unlock fails.
    HRESULT LockVertexBuffer(DWORD, void** data) override
    {
        return Lock(vertices.data(), data, vertexLocked);
    }
    HRESULT UnlockVertexBuffer() override { return Unlock(vertexLocked); }
    HRESULT LockIndexBuffer(DWORD, void** data) override
    {
        return Lock(indices.data(), data, indexLocked);
    }
    HRESULT UnlockIndexBuffer() override { return Unlock(indexLocked); }

protected:
    ~Mesh() override
    {
        // The buffers are handed back before the device reference is dropped, so the device is
        // still held when asked to release them.
        device->ReleaseMeshBuffers(id);
        device->Release();
    }

private:
    // Each buffer has its own flag, so the vertex and index buffers can be locked at the same
    // time, each at most once until unlocked.
    static HRESULT Lock(void* buffer, void** data, bool& locked)
    {
        if (data == nullptr || locked)
        {
            return D3DERR_INVALIDCALL;
        }
        locked = true;
        *data = buffer;
        return D3D_OK;
    }

    static HRESULT Unlock(bool& locked)
    {
        if (!locked)
        {
            return D3DERR_INVALIDCALL;
        }
        locked = false;
        return D3D_OK;
    }

    IDirect3DDevice9* device;
    std::vector<D3DMESHVERTEX> vertices;
    std::vector<WORD> indices;
    // The device's handle for this mesh's buffers, as written by CreateMeshBuffers.
    DWORD id;
    bool vertexLocked = false;
    bool indexLocked = false;
};

// Adds a triangle wound clockwise seen from the side its vertex normals point to, which in a
// left-handed frame means (b - a) x (c - a) points along the normals.
void AddTriangle(const std::vector<D3DMESHVERTEX>& vertices, std::vector<WORD>& indices, WORD a,
                 WORD b, WORD c)
{
    // For the box's +z side, a=(-hx,-hy), b=(hx,-hy), c=(hx,hy) give a cross product z of 4·hx·hy,
    // the same sign as the normals' summed z of 3, so a, b, c stay in order; on the -z side the
    // sum is -3 and b and c swap. A zero-area triangle gives 0 and keeps its order.
    const D3DMESHVERTEX& va = vertices[a];
    const D3DMESHVERTEX& vb = vertices[b];
    const D3DMESHVERTEX& vc = vertices[c];
    const float ux = vb.x - va.x, uy = vb.y - va.y, uz = vb.z - va.z;
    const float wx = vc.x - va.x, wy = vc.y - va.y, wz = vc.z - va.z;
    const float cx = uy * wz - uz * wy, cy = uz * wx - ux * wz, cz = ux * wy - uy * wx;
    // The normals are summed rather than averaged because only the sign of the dot product is
    // used.
    const float nx = va.nx + vb.nx + vc.nx, ny = va.ny + vb.ny + vc.ny, nz = va.nz + vb.nz + vc.nz;
    indices.push_back(a);
    if (cx * nx + cy * ny + cz * nz >= 0.0f)
    {
        indices.push_back(b);
        indices.push_back(c);
    }
    else
    {
        indices.push_back(c);
        indices.push_back(b);
    }
}

// Nulls what a create call writes, so a failure leaves no stale pointer; false without a place
// for the mesh.
bool ClearOutputs(ID3DXMesh** mesh, ID3DXBuffer** adjacency)
{
    if (mesh == nullptr)
    {
        return false;
    }
    *mesh = nullptr;
    // Adjacency is optional and is never filled with anything but null.
    if (adjacency != nullptr)
    {
        *adjacency = nullptr;
    }
    return true;
}

HRESULT MakeMesh(IDirect3DDevice9* device, std::vector<D3DMESHVERTEX> vertices,
                 std::vector<WORD> indices, ID3DXMesh** mesh)
{
    // On failure *mesh stays null as ClearOutputs left it; on success the mesh takes both vectors
    // and the caller holds its one reference.
    DWORD id = 0;
    const HRESULT result =
        device->CreateMeshBuffers(vertices.data(), static_cast<UINT>(vertices.size()),
                                  indices.data(), static_cast<UINT>(indices.size()), &id);
    if (FAILED(result))
    {
        return result;
    }
    *mesh = new Mesh(device, std::move(vertices), std::move(indices), id);
    return D3D_OK;
}

} // namespace

HRESULT D3DXCreateSphere(IDirect3DDevice9* device, float radius, UINT slices, UINT stacks,
                         ID3DXMesh** mesh, ID3DXBuffer** adjacency)
{
    // Outputs are cleared before any other check, so even a call with a null device leaves *mesh
    // null.
    if (!ClearOutputs(mesh, adjacency))
    {
        return D3DERR_INVALIDCALL;
    }
    // Vertex indices are 16 bits wide.
    if (device == nullptr || !(radius >= 0.0f) || slices < 2 || stacks < 2 ||
        2 + std::uint64_t(slices) * (stacks - 1) > 0xffff)
    {
        // The !(radius >= 0) form also rejects NaN. The vertex count is two poles plus slices for
        // each of stacks - 1 rings: 20 slices and 10 stacks give 182. A count of up to 0xffff is
        // allowed, so the highest index, 0xfffe, fits a WORD.
        return D3DERR_INVALIDCALL;
    }
    const float pi = 3.14159265358979f;
    std::vector<D3DMESHVERTEX> vertices;
    // Vertex 0 is the +z pole, the rings from stack 1 to stacks - 1 follow with slices vertices
    // each, and the -z pole comes last.
    vertices.push_back({0.0f, 0.0f, radius, 0.0f, 0.0f, 1.0f});
    for (UINT stack = 1; stack < stacks; ++stack)
    {
        // theta runs from the +z pole (0) toward the -z pole (pi) and phi goes once around z, so
        // the normal is the unit direction and the position is that direction scaled by radius.
        const float theta = pi * stack / stacks;
        for (UINT slice = 0; slice < slices; ++slice)
        {
            const float phi = 2.0f * pi * slice / slices;
            const float nx = std::sin(theta) * std::cos(phi);
            const float ny = std::sin(theta) * std::sin(phi);
            const float nz = std::cos(theta);
            vertices.push_back({radius * nx, radius * ny, radius * nz, nx, ny, nz});
        }
    }
    vertices.push_back({0.0f, 0.0f, -radius, 0.0f, 0.0f, -1.0f});
    const WORD bottom = static_cast<WORD>(vertices.size() - 1);
    // Maps a stack and slice to a vertex index, wrapping slice == slices back to 0 to close the
    // ring: with 4 slices ring(1, 4) is 1, the same as ring(1, 0), and ring(2, 3) is 8.
    auto ring = [slices](UINT stack, UINT slice)
    { return static_cast<WORD>(1 + (stack - 1) * slices + slice % slices); };

    std::vector<WORD> indices;
    for (UINT slice = 0; slice < slices; ++slice)
    {
        AddTriangle(vertices, indices, 0, ring(1, slice), ring(1, slice + 1));
    }
    // Each quad between rings stack and stack + 1 becomes two triangles, so the sphere has 2 *
    // slices * (stacks - 1) faces; 4 slices and 3 stacks give 4 + 8 + 4 = 16.
    for (UINT stack = 1; stack + 1 < stacks; ++stack)
    {
        for (UINT slice = 0; slice < slices; ++slice)
        {
            const WORD a = ring(stack, slice), b = ring(stack, slice + 1);
            const WORD c = ring(stack + 1, slice), d = ring(stack + 1, slice + 1);
            AddTriangle(vertices, indices, a, c, b);
            AddTriangle(vertices, indices, b, c, d);
        }
    }
    for (UINT slice = 0; slice < slices; ++slice)
    {
        // The bottom fan lists each ring pair in the opposite order to the top fan; AddTriangle
        // sets the final winding from the normals either way.
        AddTriangle(vertices, indices, bottom, ring(stacks - 1, slice + 1),
                    ring(stacks - 1, slice));
    }
    return MakeMesh(device, std::move(vertices), std::move(indices), mesh);
}

HRESULT D3DXCreateBox(IDirect3DDevice9* device, float width, float height, float depth,
                      ID3DXMesh** mesh, ID3DXBuffer** adjacency)
{
    if (!ClearOutputs(mesh, adjacency))
    {
        return D3DERR_INVALIDCALL;
    }
    if (device == nullptr || !(width >= 0.0f) || !(height >= 0.0f) || !(depth >= 0.0f))
    {
        return D3DERR_INVALIDCALL;
    }
    // Each side's four corners are its own vertices, not shared with neighbouring sides, so each
    // one carries the side's flat normal: 24 vertices and 12 triangles in all.
    const float half[3] = {width / 2.0f, height / 2.0f, depth / 2.0f};
    std::vector<D3DMESHVERTEX> vertices;
    std::vector<WORD> indices;
    // One side per axis and sign: the normal's axis is fixed, the other two run over the corners.
    for (int axis = 0; axis < 3; ++axis)
    {
        for (float sign : {-1.0f, 1.0f})
        {
            // u and v are the other two axes in cyclic order, so axis 2 (z) takes x and y.
            const int u = (axis + 1) % 3;
            const int v = (axis + 2) % 3;
            const WORD first = static_cast<WORD>(vertices.size());
            const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
            for (const auto& corner : corners)
            {
                float position[3];
                float normal[3] = {0.0f, 0.0f, 0.0f};
                position[axis] = sign * half[axis];
                position[u] = corner[0] * half[u];
                position[v] = corner[1] * half[v];
                normal[axis] = sign;
                vertices.push_back(
                    {position[0], position[1], position[2], normal[0], normal[1], normal[2]});
            }
            // Each side's quad is split along the diagonal from the first corner to the third.
            AddTriangle(vertices, indices, first, first + 1, first + 2);
            AddTriangle(vertices, indices, first, first + 2, first + 3);
        }
    }
    return MakeMesh(device, std::move(vertices), std::move(indices), mesh);
}
