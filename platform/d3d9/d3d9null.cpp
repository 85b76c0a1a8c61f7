// The device state every device keeps, with D3D9's defaults; drawing is left to subclasses.
#include "platform/d3d9/d3d9null.h"
#include "platform/d3d9/identity.h"

#include <cstring>

namespace
{

// Lists the only render states this device stores. SetRenderState rejects every other state with
// D3DERR_INVALIDCALL, so storing a new state means adding a case here and a default entry in
// SetDefaultState.
bool KnownRenderState(D3DRENDERSTATETYPE state)
{
    switch (state)
    {
    case D3DRS_ZENABLE:
    case D3DRS_CULLMODE:
    case D3DRS_LIGHTING:
    case D3DRS_AMBIENT:
    case D3DRS_NORMALIZENORMALS:
        return true;
    }
    return false;
}

} // namespace

// The creation parameters report the default adapter, a HAL device, no focus window and no
// behaviour flags. depthEnabled is kept so SetDefaultState can seed D3DRS_ZENABLE from it. Mesh
// ids start at 1, so 0 is never issued.
D3D9NullDevice::D3D9NullDevice(bool depthEnabled)
    : inScene(false), creation{D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, nullptr, 0},
      depthByDefault(depthEnabled), nextMeshBuffers(1)
{
    SetDefaultState();
}

// Reset also calls this. Mesh buffers, the creation parameters and the next mesh id are left
// alone, so ids issued before a reset stay drawable and are not reissued.
void D3D9NullDevice::SetDefaultState()
{
    inScene = false;
    world = identityMatrix;
    view = identityMatrix;
    projection = identityMatrix;
    lights.clear();
    enabledLights.clear();
    // Assigning replaces the whole map, so every stored value goes back to its default. ZENABLE
    // follows depthByDefault, which Reset updates before calling here.
    renderStates = {{D3DRS_ZENABLE, depthByDefault ? TRUE : FALSE},
                    {D3DRS_CULLMODE, D3DCULL_CCW},
                    {D3DRS_LIGHTING, TRUE},
                    {D3DRS_AMBIENT, 0},
                    {D3DRS_NORMALIZENORMALS, FALSE}};
    // Zeroes the material, so every colour is black with alpha 0 and the power is 0.
    std::memset(&material, 0, sizeof material);
}

// A null params fails before any state changes. depthByDefault must be set before SetDefaultState
// reads it, or ZENABLE would keep the old depth setting.
HRESULT D3D9NullDevice::Reset(D3DPRESENT_PARAMETERS* params)
{
    if (params == nullptr)
    {
        return D3DERR_INVALIDCALL;
    }
    depthByDefault = params->EnableAutoDepthStencil != FALSE;
    SetDefaultState();
    return D3D_OK;
}

HRESULT D3D9NullDevice::GetCreationParameters(D3DDEVICE_CREATION_PARAMETERS* params)
{
    if (params == nullptr)
    {
        return D3DERR_INVALIDCALL;
    }
    *params = creation;
    return D3D_OK;
}

// Clears the out pointer when one is given, so the caller never holds a stale pointer after the
// failure.
HRESULT D3D9NullDevice::GetDirect3D(IDirect3D9** direct3D)
{
    if (direct3D != nullptr)
    {
        *direct3D = nullptr;
    }
    return D3DERR_INVALIDCALL;
}

HRESULT D3D9NullDevice::TestCooperativeLevel()
{
    return D3D_OK;
}

// Checks the arguments only: colour and stencil are ignored and nothing is cleared. Each of these
// fails: count 1 with null rects, z 1.5, or flags 0. Count 0 with null rects and D3DCLEAR_TARGET
// succeeds.
HRESULT D3D9NullDevice::Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR, float z,
                              DWORD)
{
    if ((count > 0 && rects == nullptr) || z < 0.0f || z > 1.0f ||
        (flags & (D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)) == 0)
    {
        return D3DERR_INVALIDCALL;
    }
    return D3D_OK;
}

HRESULT D3D9NullDevice::BeginScene()
{
    // Scenes do not nest. A second BeginScene fails and leaves inScene set, so one EndScene still
    // closes the scene.
    if (inScene)
    {
        return D3DERR_INVALIDCALL;
    }
    inScene = true;
    return D3D_OK;
}

HRESULT D3D9NullDevice::EndScene()
{
    if (!inScene)
    {
        return D3DERR_INVALIDCALL;
    }
    inScene = false;
    return D3D_OK;
}

HRESULT D3D9NullDevice::SetLight(DWORD index, const D3DLIGHT9* light)
{
    if (light == nullptr || index >= maxLights)
    {
        return D3DERR_INVALIDCALL;
    }
    // Storing a light does not enable it; only LightEnable adds the index to enabledLights.
    lights[index] = *light;
    return D3D_OK;
}

HRESULT D3D9NullDevice::LightEnable(DWORD index, BOOL enable)
{
    if (index >= maxLights)
    {
        return D3DERR_INVALIDCALL;
    }
    // Disabling an index that was never enabled still succeeds, because erasing a missing key does
    // nothing.
    if (!enable)
    {
        enabledLights.erase(index);
        return D3D_OK;
    }
    // Only fills a gap: a light already stored by SetLight keeps its values.
    if (lights.count(index) == 0)
    {
        D3DLIGHT9 white;
        std::memset(&white, 0, sizeof white);
        white.Type = D3DLIGHT_DIRECTIONAL;
        white.Diffuse = {1.0f, 1.0f, 1.0f, 0.0f};
        white.Direction = {0.0f, 0.0f, 1.0f};
        lights[index] = white;
    }
    enabledLights.insert(index);
    return D3D_OK;
}

HRESULT D3D9NullDevice::SetRenderState(D3DRENDERSTATETYPE state, DWORD value)
{
    if (!KnownRenderState(state))
    {
        return D3DERR_INVALIDCALL;
    }
    // operator[] overwrites the entry that SetDefaultState put there, so every known state always
    // has exactly one value.
    renderStates[state] = value;
    return D3D_OK;
}

HRESULT D3D9NullDevice::SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix)
{
    if (matrix == nullptr)
    {
        return D3DERR_INVALIDCALL;
    }
    // Only world, view and projection are stored; any other transform type fails. All 16 floats
    // are copied.
    switch (state)
    {
    case D3DTS_WORLD:
        std::memcpy(world.m, matrix->m, sizeof world.m);
        return D3D_OK;
    case D3DTS_VIEW:
        std::memcpy(view.m, matrix->m, sizeof view.m);
        return D3D_OK;
    case D3DTS_PROJECTION:
        std::memcpy(projection.m, matrix->m, sizeof projection.m);
        return D3D_OK;
    }
    return D3DERR_INVALIDCALL;
}

HRESULT D3D9NullDevice::GetMaterial(D3DMATERIAL9* out)
{
    if (out == nullptr)
    {
        return D3DERR_INVALIDCALL;
    }
    *out = material;
    return D3D_OK;
}

HRESULT D3D9NullDevice::SetMaterial(const D3DMATERIAL9* in)
{
    if (in == nullptr)
    {
        return D3DERR_INVALIDCALL;
    }
    material = *in;
    return D3D_OK;
}

// Every index is checked before an id is issued, so a failing call uses up no id. Only the id is
// recorded, not the data. With vertexCount 4, 6 indices pass if each is 0 to 3; 5 indices fail the
// multiple-of-three check. An indexCount of 0 passes.
HRESULT D3D9NullDevice::CreateMeshBuffers(const D3DMESHVERTEX* vertices, UINT vertexCount,
                                          const WORD* indices, UINT indexCount, DWORD* id)
{
    if (vertices == nullptr || indices == nullptr || id == nullptr || indexCount % 3 != 0)
    {
        return D3DERR_INVALIDCALL;
    }
    for (UINT i = 0; i < indexCount; ++i)
    {
        if (indices[i] >= vertexCount)
        {
            return D3DERR_INVALIDCALL;
        }
    }
    *id = nextMeshBuffers++;
    meshBuffers.insert(*id);
    return D3D_OK;
}

HRESULT D3D9NullDevice::DrawMeshBuffers(DWORD id)
{
    // As in D3D9, drawing happens only inside a scene.
    return inScene && meshBuffers.count(id) != 0 ? D3D_OK : D3DERR_INVALIDCALL;
}

// Releasing an unknown or already released id does nothing.
void D3D9NullDevice::ReleaseMeshBuffers(DWORD id)
{
    meshBuffers.erase(id);
}
