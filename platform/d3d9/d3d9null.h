// A Direct3D 9 device that keeps every state it is given and draws nothing: the base of the GL
// device, and of devices in tests that record calls and need no GL context.
#pragma once

#include "platform/d3d9/d3d9.h"
#include "platform/d3d9/d3dx9.h"
#include "platform/d3d9/refcounted.h"

#include <map>
#include <set>

// Starts with one reference, D3D9's default state and no scene begun. Overrides that record calls
// should call these to keep the state.
class D3D9NullDevice : public RefCounted<IDirect3DDevice9>
{
public:
    // depthEnabled is D3DRS_ZENABLE's initial value (true when the device has a depth buffer).
    explicit D3D9NullDevice(bool depthEnabled = true);

    // Every state back to its default, as a reset does.
    HRESULT Reset(D3DPRESENT_PARAMETERS* params) override;
    HRESULT GetCreationParameters(D3DDEVICE_CREATION_PARAMETERS* params) override;
    // Fails: this device has no Direct3D object.
    HRESULT GetDirect3D(IDirect3D9** direct3D) override;
    HRESULT TestCooperativeLevel() override;
    HRESULT Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR colour, float z,
                  DWORD stencil) override;
    HRESULT BeginScene() override;
    HRESULT EndScene() override;
    // Indices from 0 to 7; enabling a light never set gives it D3D's default light.
    HRESULT SetLight(DWORD index, const D3DLIGHT9* light) override;
    HRESULT LightEnable(DWORD index, BOOL enable) override;
    HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value) override;
    HRESULT SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) override;
    HRESULT GetMaterial(D3DMATERIAL9* material) override;
    HRESULT SetMaterial(const D3DMATERIAL9* material) override;
    HRESULT CreateMeshBuffers(const D3DMESHVERTEX* vertices, UINT vertexCount, const WORD* indices,
                              UINT indexCount, DWORD* id) override;
    HRESULT DrawMeshBuffers(DWORD id) override;
    void ReleaseMeshBuffers(DWORD id) override;

    // The device's current state, as the calls above left it.
    static const DWORD maxLights = 8;
    using RefCounted<IDirect3DDevice9>::refs;
    bool inScene;
    D3DXMATRIX world;
    D3DXMATRIX view;
    D3DXMATRIX projection;
    std::map<DWORD, D3DLIGHT9> lights;
    std::set<DWORD> enabledLights;
    std::map<D3DRENDERSTATETYPE, DWORD> renderStates;
    D3DMATERIAL9 material;
    std::set<DWORD> meshBuffers;
    D3DDEVICE_CREATION_PARAMETERS creation;

protected:
    ~D3D9NullDevice() override {}
    void SetDefaultState();

private:
    bool depthByDefault;
    DWORD nextMeshBuffers;
};
