// Test helper: a device that draws nothing and writes down every call the graphics object makes.
#pragma once

#include "platform/d3d9/d3d9null.h"

#include <cstdio>
#include <string>
#include <vector>

// A Direct3D 9 null device that, for each override, notes a line of text in calls and then
// forwards to D3D9NullDevice, so the base still keeps the view, projection, lights and material
// that the tests read back. Mesh creation records a name per buffer id. Each draw also stores that
// name together with the world matrix and material held at that moment. The calls list keeps the
// exact order the graphics object used, and the draws list lets tests check what each mesh was
// drawn with.
class RecordingDevice : public D3D9NullDevice
{
public:
    struct Draw
    {
        std::string mesh; // "sphere" or "cube", told apart by their vertex counts
        D3DXMATRIX world;
        D3DMATERIAL9 material;
    };

    HRESULT SetLight(DWORD index, const D3DLIGHT9* light) override
    {
        Note("SetLight " + std::to_string(index));
        return D3D9NullDevice::SetLight(index, light);
    }
    HRESULT LightEnable(DWORD index, BOOL enable) override
    {
        Note("LightEnable " + std::to_string(index) + " " + std::to_string(enable));
        return D3D9NullDevice::LightEnable(index, enable);
    }
    HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value) override
    {
        char text[64];
        // Only the lighting and ambient states are named and every other state prints as "other",
        // so an expected list can only tell those two apart; the value is printed as eight hex
        // digits, e.g. 0x00606060.
        std::snprintf(text, sizeof text, "SetRenderState %s 0x%08x",
                      state == D3DRS_LIGHTING  ? "LIGHTING"
                      : state == D3DRS_AMBIENT ? "AMBIENT"
                                               : "other",
                      unsigned(value));
        Note(text);
        return D3D9NullDevice::SetRenderState(state, value);
    }
    HRESULT SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) override
    {
        // Any state that is neither WORLD nor VIEW is noted as PROJECTION.
        Note(state == D3DTS_WORLD  ? "SetTransform WORLD"
             : state == D3DTS_VIEW ? "SetTransform VIEW"
                                   : "SetTransform PROJECTION");
        return D3D9NullDevice::SetTransform(state, matrix);
    }
    HRESULT GetMaterial(D3DMATERIAL9* out) override
    {
        Note("GetMaterial");
        return D3D9NullDevice::GetMaterial(out);
    }
    HRESULT SetMaterial(const D3DMATERIAL9* in) override
    {
        char text[96];
        std::snprintf(text, sizeof text, "SetMaterial %g %g %g", in->Diffuse.r, in->Diffuse.g,
                      in->Diffuse.b);
        Note(text);
        return D3D9NullDevice::SetMaterial(in);
    }
    HRESULT CreateMeshBuffers(const D3DMESHVERTEX* vertices, UINT vertexCount, const WORD* indices,
                              UINT indexCount, DWORD* id) override
    {
        // The base runs first so that *id holds the new buffer's id; a name is recorded only when
        // creation succeeded.
        const HRESULT result =
            D3D9NullDevice::CreateMeshBuffers(vertices, vertexCount, indices, indexCount, id);
        if (SUCCEEDED(result))
        {
            // Sizes the table so that index *id exists before the name is written.
            meshNames.resize(*id + 1);
            meshNames[*id] = vertexCount == 24 ? "cube" : "sphere";
        }
        return result;
    }
    HRESULT DrawMeshBuffers(DWORD id) override
    {
        // An id that never got a name reads as "unknown" instead of indexing past the end of the
        // table.
        const std::string mesh = id < meshNames.size() ? meshNames[id] : "unknown";
        Note("Draw " + mesh);
        // World matrix and material are copied at draw time, so later Set calls don't change what
        // this draw recorded.
        draws.push_back({mesh, world, material});
        return D3D9NullDevice::DrawMeshBuffers(id);
    }

    // Calls build up until a test clears them, so several frames end up in one list.
    void Note(const std::string& call) { calls.push_back(call); }

    std::vector<std::string> calls;
    std::vector<Draw> draws;
    std::vector<std::string> meshNames;
};
