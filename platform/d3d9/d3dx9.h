// The D3DX helpers the graphics code uses: vector and matrix maths with D3DX's results, the
// built-in meshes, a font description, a sprite and a matrix stack.
#pragma once

#include "platform/d3d9/d3d9.h"

// Font creation values the system passes.
#ifndef DEFAULT_CHARSET
#define DEFAULT_CHARSET 1
#endif
#ifndef FW_BOLD
#define FW_BOLD 700
#endif

struct D3DXVECTOR3 : public D3DVECTOR
{
    D3DXVECTOR3() = default;
    D3DXVECTOR3(float vx, float vy, float vz) : D3DVECTOR{vx, vy, vz} {}

    D3DXVECTOR3 operator+(const D3DXVECTOR3& v) const { return {x + v.x, y + v.y, z + v.z}; }
    D3DXVECTOR3 operator-(const D3DXVECTOR3& v) const { return {x - v.x, y - v.y, z - v.z}; }
    D3DXVECTOR3 operator*(float s) const { return {x * s, y * s, z * s}; }
    bool operator==(const D3DXVECTOR3& v) const { return x == v.x && y == v.y && z == v.z; }
    bool operator!=(const D3DXVECTOR3& v) const { return !(*this == v); }
};

struct D3DXVECTOR4
{
    D3DXVECTOR4() = default;
    D3DXVECTOR4(float vx, float vy, float vz, float vw) : x(vx), y(vy), z(vz), w(vw) {}

    float x;
    float y;
    float z;
    float w;
};

// A rotation stored x, y, z, w; identity (0, 0, 0, 1).
struct D3DXQUATERNION
{
    D3DXQUATERNION() = default;
    D3DXQUATERNION(float qx, float qy, float qz, float qw) : x(qx), y(qy), z(qz), w(qw) {}

    float x;
    float y;
    float z;
    float w;
};

// Row vectors: in A * B, A acts first.
struct D3DXMATRIX : public D3DMATRIX
{
    D3DXMATRIX() = default;
    D3DXMATRIX(float m11, float m12, float m13, float m14, float m21, float m22, float m23,
               float m24, float m31, float m32, float m33, float m34, float m41, float m42,
               float m43, float m44)
        : D3DMATRIX{{{m11, m12, m13, m14},
                     {m21, m22, m23, m24},
                     {m31, m32, m33, m34},
                     {m41, m42, m43, m44}}}
    {
    }

    float& operator()(UINT row, UINT column) { return m[row][column]; }
    float operator()(UINT row, UINT column) const { return m[row][column]; }
    D3DXMATRIX operator*(const D3DXMATRIX& b) const;
    bool operator==(const D3DXMATRIX& b) const;
};

// r, g, b, a nominally 0 to 1; converts to a packed 0xAARRGGBB colour (clamped) and to
// D3DCOLORVALUE.
struct D3DXCOLOR
{
    D3DXCOLOR() = default;
    D3DXCOLOR(float cr, float cg, float cb, float ca) : r(cr), g(cg), b(cb), a(ca) {}
    explicit D3DXCOLOR(D3DCOLOR packed);

    operator D3DCOLOR() const;
    operator D3DCOLORVALUE() const { return {r, g, b, a}; }

    float r;
    float g;
    float b;
    float a;
};

// The published formulas; each writes *out and returns out. out may alias an input.
D3DXMATRIX* D3DXMatrixLookAtLH(D3DXMATRIX* out, const D3DXVECTOR3* eye, const D3DXVECTOR3* at,
                               const D3DXVECTOR3* up);
// Depth 0 at zNear to 1 at zFar; fovY is the vertical field of view in radians.
D3DXMATRIX* D3DXMatrixPerspectiveFovLH(D3DXMATRIX* out, float fovY, float aspect, float zNear,
                                       float zFar);
// The quaternion is used as given, not normalised.
D3DXMATRIX* D3DXMatrixRotationQuaternion(D3DXMATRIX* out, const D3DXQUATERNION* q);
// Roll about z first, then pitch about x, then yaw about y.
D3DXMATRIX* D3DXMatrixRotationYawPitchRoll(D3DXMATRIX* out, float yaw, float pitch, float roll);
// (v.x, v.y, v.z, 1) times m.
D3DXVECTOR4* D3DXVec3Transform(D3DXVECTOR4* out, const D3DXVECTOR3* v, const D3DXMATRIX* m);
// A vector of length 0 gives (0, 0, 0).
D3DXVECTOR3* D3DXVec3Normalize(D3DXVECTOR3* out, const D3DXVECTOR3* v);
D3DXVECTOR3* D3DXVec3Cross(D3DXVECTOR3* out, const D3DXVECTOR3* a, const D3DXVECTOR3* b);
D3DXVECTOR3* D3DXVec3Add(D3DXVECTOR3* out, const D3DXVECTOR3* a, const D3DXVECTOR3* b);

// A block of bytes (adjacency data); no caller asks for one.
class ID3DXBuffer
{
public:
    virtual DWORD AddRef() = 0;
    virtual DWORD Release() = 0;
    virtual void* GetBufferPointer() = 0;
    virtual DWORD GetBufferSize() = 0;

protected:
    virtual ~ID3DXBuffer() {}
};

// A triangle mesh of one subset, 0, with a position and a normal per vertex. Holds a reference
// to its device, which must outlive the mesh's last Release.
class ID3DXMesh
{
public:
    virtual DWORD AddRef() = 0;
    virtual DWORD Release() = 0;
    // Draws the whole mesh with the device's current state; other subsets draw nothing.
    virtual HRESULT DrawSubset(DWORD subset) = 0;
    virtual DWORD GetNumVertices() = 0;
    virtual DWORD GetNumFaces() = 0;
    // Read access to the vertices (D3DMESHVERTEX) and the indices (WORD, three per face, clockwise
    // seen from outside); flags are ignored and each lock is matched by its unlock.
    virtual HRESULT LockVertexBuffer(DWORD flags, void** data) = 0;
    virtual HRESULT UnlockVertexBuffer() = 0;
    virtual HRESULT LockIndexBuffer(DWORD flags, void** data) = 0;
    virtual HRESULT UnlockIndexBuffer() = 0;

protected:
    virtual ~ID3DXMesh() {}
};

typedef ID3DXMesh* LPD3DXMESH;
typedef ID3DXBuffer* LPD3DXBUFFER;

// A sphere about the origin: slices around the z axis, stacks from +z to -z. adjacency may be
// null (nothing is written).
HRESULT D3DXCreateSphere(IDirect3DDevice9* device, float radius, UINT slices, UINT stacks,
                         ID3DXMesh** mesh, ID3DXBuffer** adjacency);
// A box about the origin with the full edge lengths given; 4 vertices and 2 faces per side.
HRESULT D3DXCreateBox(IDirect3DDevice9* device, float width, float height, float depth,
                      ID3DXMesh** mesh, ID3DXBuffer** adjacency);

struct D3DXFONT_DESCA
{
    int Height;
    UINT Width;
    UINT Weight;
    UINT MipLevels;
    BOOL Italic;
    BYTE CharSet;
    BYTE OutputPrecision;
    BYTE Quality;
    BYTE PitchAndFamily;
    char FaceName[32];
};

// A font's description; drawing text with it is the framework's text helper's work.
class ID3DXFont
{
public:
    virtual DWORD AddRef() = 0;
    virtual DWORD Release() = 0;
    virtual HRESULT GetDescA(D3DXFONT_DESCA* desc) = 0;
    // Between these two the font may not be used; the font object itself survives.
    virtual HRESULT OnLostDevice() = 0;
    virtual HRESULT OnResetDevice() = 0;

protected:
    virtual ~ID3DXFont() {}
};

typedef ID3DXFont* LPD3DXFONT;

// faceName is copied (up to 31 characters); nothing is loaded.
HRESULT D3DXCreateFontA(IDirect3DDevice9* device, int height, UINT width, UINT weight,
                        UINT mipLevels, BOOL italic, DWORD charSet, DWORD outputPrecision,
                        DWORD quality, DWORD pitchAndFamily, const char* faceName,
                        ID3DXFont** font);

#define D3DXSPRITE_ALPHABLEND 0x00000010L

// Brackets 2D drawing. On the GL device, Begin saves the GL state and sets up drawing in pixels
// of the viewport (origin top left, y down, z 0) with lighting, depth test and culling off and
// alpha blending on; End puts the saved state back. Begin inside Begin and End outside fail.
class ID3DXSprite
{
public:
    virtual DWORD AddRef() = 0;
    virtual DWORD Release() = 0;
    virtual HRESULT Begin(DWORD flags) = 0;
    virtual HRESULT End() = 0;
    virtual HRESULT OnLostDevice() = 0;
    virtual HRESULT OnResetDevice() = 0;

protected:
    virtual ~ID3DXSprite() {}
};

typedef ID3DXSprite* LPD3DXSPRITE;

HRESULT D3DXCreateSprite(IDirect3DDevice9* device, ID3DXSprite** sprite);

// A stack of matrices whose top starts as the identity. Scale, MultMatrix and Translate multiply
// the top on the right, so each acts after what is already there. Pop of the last entry fails.
class ID3DXMatrixStack
{
public:
    virtual DWORD AddRef() = 0;
    virtual DWORD Release() = 0;
    virtual HRESULT Push() = 0;
    virtual HRESULT Pop() = 0;
    virtual HRESULT LoadIdentity() = 0;
    virtual HRESULT MultMatrix(const D3DXMATRIX* m) = 0;
    virtual HRESULT Scale(float x, float y, float z) = 0;
    virtual HRESULT Translate(float x, float y, float z) = 0;
    virtual D3DXMATRIX* GetTop() = 0;

protected:
    virtual ~ID3DXMatrixStack() {}
};

typedef ID3DXMatrixStack* LPD3DXMATRIXSTACK;

HRESULT D3DXCreateMatrixStack(DWORD flags, ID3DXMatrixStack** stack);
