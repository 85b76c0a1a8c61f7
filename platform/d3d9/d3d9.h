// The Direct3D 9 device interface the graphics code is written against, drawn through OpenGL.
// Conventions kept: left-handed world, row vectors, depth 0 to 1, clockwise front faces.
#pragma once

#include "platform/win32/windows.h"

#define D3D_SDK_VERSION 32
#define D3DADAPTER_DEFAULT 0

// Results of this layer; every failure is negative.
#define D3D_OK S_OK
#define D3DERR_INVALIDCALL ((HRESULT)0x8876086C)
#define D3DERR_NOTAVAILABLE ((HRESULT)0x8876086A)
#define D3DERR_DEVICELOST ((HRESULT)0x88760868)

// A colour packed as 0xAARRGGBB.
typedef DWORD D3DCOLOR;
#define D3DCOLOR_ARGB(a, r, g, b)                                                                  \
    ((D3DCOLOR)((((a)&0xff) << 24) | (((r)&0xff) << 16) | (((g)&0xff) << 8) | ((b)&0xff)))
#define D3DCOLOR_XRGB(r, g, b) D3DCOLOR_ARGB(0xff, r, g, b)

struct D3DCOLORVALUE
{
    float r;
    float g;
    float b;
    float a;
};

struct D3DVECTOR
{
    float x;
    float y;
    float z;
};

// Stored row by row; a point is a row vector multiplied on the left.
struct D3DMATRIX
{
    float m[4][4];
};

struct D3DRECT
{
    LONG x1;
    LONG y1;
    LONG x2;
    LONG y2;
};

enum D3DFORMAT
{
    D3DFMT_UNKNOWN = 0,
    D3DFMT_R8G8B8 = 20,
    D3DFMT_A8R8G8B8 = 21,
    D3DFMT_X8R8G8B8 = 22,
    D3DFMT_R5G6B5 = 23,
    D3DFMT_X1R5G5B5 = 24,
    D3DFMT_A1R5G5B5 = 25,
    D3DFMT_A2R10G10B10 = 35,
    D3DFMT_D16 = 80,
    D3DFMT_D24S8 = 75,
    D3DFMT_D24X8 = 77,
};

enum D3DDEVTYPE
{
    D3DDEVTYPE_HAL = 1,
    D3DDEVTYPE_REF = 2,
    D3DDEVTYPE_SW = 3,
    D3DDEVTYPE_NULLREF = 4,
};

enum D3DRESOURCETYPE
{
    D3DRTYPE_SURFACE = 1,
    D3DRTYPE_TEXTURE = 3,
};

#define D3DUSAGE_RENDERTARGET 0x00000001L
#define D3DUSAGE_DEPTHSTENCIL 0x00000002L
#define D3DUSAGE_QUERY_POSTPIXELSHADER_BLENDING 0x00080000L

#define D3DCREATE_SOFTWARE_VERTEXPROCESSING 0x00000020L
#define D3DCREATE_HARDWARE_VERTEXPROCESSING 0x00000040L

#define D3DCLEAR_TARGET 0x00000001L
#define D3DCLEAR_ZBUFFER 0x00000002L
#define D3DCLEAR_STENCIL 0x00000004L

enum D3DRENDERSTATETYPE
{
    D3DRS_ZENABLE = 7,
    D3DRS_CULLMODE = 22,
    D3DRS_LIGHTING = 137,
    D3DRS_AMBIENT = 139,
    D3DRS_NORMALIZENORMALS = 143,
};

// D3DRS_CULLMODE values: which screen winding is dropped.
enum D3DCULL
{
    D3DCULL_NONE = 1,
    D3DCULL_CW = 2,
    D3DCULL_CCW = 3,
};

enum D3DTRANSFORMSTATETYPE
{
    D3DTS_VIEW = 2,
    D3DTS_PROJECTION = 3,
    D3DTS_WORLD = 256,
};

enum D3DLIGHTTYPE
{
    D3DLIGHT_POINT = 1,
    D3DLIGHT_SPOT = 2,
    D3DLIGHT_DIRECTIONAL = 3,
};

// A directional light's Direction is the way its light travels, in world space.
struct D3DLIGHT9
{
    D3DLIGHTTYPE Type;
    D3DCOLORVALUE Diffuse;
    D3DCOLORVALUE Specular;
    D3DCOLORVALUE Ambient;
    D3DVECTOR Position;
    D3DVECTOR Direction;
    float Range;
    float Falloff;
    float Attenuation0;
    float Attenuation1;
    float Attenuation2;
    float Theta;
    float Phi;
};

struct D3DMATERIAL9
{
    D3DCOLORVALUE Diffuse;
    D3DCOLORVALUE Ambient;
    D3DCOLORVALUE Specular;
    D3DCOLORVALUE Emissive;
    float Power;
};

struct D3DCAPS9
{
    D3DDEVTYPE DeviceType;
    UINT AdapterOrdinal;
    DWORD MaxActiveLights;
};

struct D3DSURFACE_DESC
{
    D3DFORMAT Format;
    D3DRESOURCETYPE Type;
    DWORD Usage;
    UINT Width;
    UINT Height;
};

struct D3DDISPLAYMODE
{
    UINT Width;
    UINT Height;
    UINT RefreshRate;
    D3DFORMAT Format;
};

#define D3DPRESENT_INTERVAL_DEFAULT 0x00000000L
#define D3DPRESENT_INTERVAL_ONE 0x00000001L
#define D3DPRESENT_INTERVAL_IMMEDIATE 0x80000000L

// A width or height of 0 takes the size of the window whose GL context is current.
struct D3DPRESENT_PARAMETERS
{
    UINT BackBufferWidth;
    UINT BackBufferHeight;
    D3DFORMAT BackBufferFormat;
    UINT BackBufferCount;
    HWND hDeviceWindow;
    BOOL Windowed;
    BOOL EnableAutoDepthStencil;
    D3DFORMAT AutoDepthStencilFormat;
    DWORD Flags;
    UINT FullScreen_RefreshRateInHz;
    UINT PresentationInterval;
};

struct D3DDEVICE_CREATION_PARAMETERS
{
    UINT AdapterOrdinal;
    D3DDEVTYPE DeviceType;
    HWND hFocusWindow;
    DWORD BehaviorFlags;
};

// One vertex of this layer's meshes: position and unit normal, in the mesh's own space.
struct D3DMESHVERTEX
{
    float x, y, z;
    float nx, ny, nz;
};

class IDirect3D9;

// Reference counted: the creator holds one reference; the device is deleted when the last is
// released. Every call acts at once on the GL context that was current at creation, so that
// context must be current on the calling thread.
class IDirect3DDevice9
{
public:
    virtual DWORD AddRef() = 0;
    virtual DWORD Release() = 0;

    // New back-buffer size (viewport); every device state goes back to its default.
    virtual HRESULT Reset(D3DPRESENT_PARAMETERS* params) = 0;
    virtual HRESULT GetCreationParameters(D3DDEVICE_CREATION_PARAMETERS* params) = 0;
    // The Direct3D object that made the device, with a reference added.
    virtual HRESULT GetDirect3D(IDirect3D9** direct3D) = 0;
    // D3D_OK while the device is usable.
    virtual HRESULT TestCooperativeLevel() = 0;

    // count rectangles (count 0: the whole viewport); flags D3DCLEAR_*; z from 0 (near) to 1.
    virtual HRESULT Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR colour, float z,
                          DWORD stencil) = 0;
    // Fails when a scene is already begun; EndScene fails outside a scene.
    virtual HRESULT BeginScene() = 0;
    virtual HRESULT EndScene() = 0;

    virtual HRESULT SetLight(DWORD index, const D3DLIGHT9* light) = 0;
    virtual HRESULT LightEnable(DWORD index, BOOL enable) = 0;
    virtual HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value) = 0;
    virtual HRESULT SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) = 0;
    virtual HRESULT GetMaterial(D3DMATERIAL9* material) = 0;
    virtual HRESULT SetMaterial(const D3DMATERIAL9* material) = 0;

    // This layer's own geometry store, used by the meshes: triangles as index triples, clockwise
    // seen from the front. CreateMeshBuffers gives an id (never 0) for DrawMeshBuffers and
    // ReleaseMeshBuffers; drawing uses the device's current transforms, lights and material.
    virtual HRESULT CreateMeshBuffers(const D3DMESHVERTEX* vertices, UINT vertexCount,
                                      const WORD* indices, UINT indexCount, DWORD* id) = 0;
    virtual HRESULT DrawMeshBuffers(DWORD id) = 0;
    virtual void ReleaseMeshBuffers(DWORD id) = 0;

protected:
    virtual ~IDirect3DDevice9() {}
};

typedef IDirect3DDevice9* LPDIRECT3DDEVICE9;

// The adapter object; reference counted like the device.
class IDirect3D9
{
public:
    virtual DWORD AddRef() = 0;
    virtual DWORD Release() = 0;

    // D3D_OK when backBufferFormat can be used with usage and type on the adapter; the GL
    // context can blend into 8-bit-per-channel and 16-bit colour formats.
    virtual HRESULT CheckDeviceFormat(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat,
                                      DWORD usage, D3DRESOURCETYPE resourceType,
                                      D3DFORMAT checkFormat) = 0;
    virtual HRESULT GetDeviceCaps(UINT adapter, D3DDEVTYPE type, D3DCAPS9* caps) = 0;
    virtual HRESULT GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* mode) = 0;
    // A device that draws through the GL context current on the calling thread; fails with no
    // current context. The window and the context stay the caller's.
    virtual HRESULT CreateDevice(UINT adapter, D3DDEVTYPE type, HWND focusWindow,
                                 DWORD behaviorFlags, D3DPRESENT_PARAMETERS* params,
                                 IDirect3DDevice9** device) = 0;

protected:
    virtual ~IDirect3D9() {}
};

typedef IDirect3D9* LPDIRECT3D9;

// The GL-backed Direct3D object, with one reference for the caller; null for another version.
IDirect3D9* Direct3DCreate9(UINT sdkVersion);
