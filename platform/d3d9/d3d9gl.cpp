// The Direct3D object and the device that draws through the current OpenGL compatibility
// context: D3D's state is kept by the base and put on GL at each draw.
#include "platform/d3d9/d3d9null.h"
#include "platform/d3d9/gldevice.h"
#include "platform/d3d9/refcounted.h"

#include <SDL.h>
#define GL_GLEXT_PROTOTYPES
#include <SDL_opengl.h>

#include <algorithm>
#include <map>

namespace
{

// GL clips depth from -1 to 1, D3D from 0 to 1: z' = 2z - w after D3D's projection.
const D3DXMATRIX depthFixUp(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 2, 0, 0, 0, -1, 1);

// The two colour layouts hold r, g, b, a in the same order, so the copy is field by field.
void ToGL(const D3DCOLORVALUE& colour, GLfloat out[4])
{
    out[0] = colour.r;
    out[1] = colour.g;
    out[2] = colour.b;
    out[3] = colour.a;
}

// Turns a boolean computed from a D3D render state into the matching GL enable or disable.
void SetEnabled(GLenum capability, bool enabled)
{
    if (enabled)
    {
        glEnable(capability);
    }
    else
    {
        glDisable(capability);
    }
}

// As D3D does for a windowed device, zero sizes take the window's and an unknown format is
// filled in.
void FillPresentParameters(D3DPRESENT_PARAMETERS* params)
{
    // With no current window, a zero size stays zero and the viewport becomes empty.
    SDL_Window* window = SDL_GL_GetCurrentWindow();
    // A zero in either size replaces both, so 800 by 0 becomes the drawable's full pixel size
    // rather than 800 by its height.
    if ((params->BackBufferWidth == 0 || params->BackBufferHeight == 0) && window != nullptr)
    {
        int w = 0;
        int h = 0;
        SDL_GL_GetDrawableSize(window, &w, &h);
        params->BackBufferWidth = static_cast<UINT>(w);
        params->BackBufferHeight = static_cast<UINT>(h);
    }
    if (params->BackBufferFormat == D3DFMT_UNKNOWN)
    {
        // X8R8G8B8 is accepted by both IsDisplayFormat and IsBlendableColourFormat.
        params->BackBufferFormat = D3DFMT_X8R8G8B8;
    }
}

// The GL names of one mesh's vertex and index buffers, with the index count that glDrawElements
// needs. Each is stored under the id that the base hands out.
struct Buffers
{
    GLuint vertices;
    GLuint indices;
    GLsizei indexCount;
};

class GLDevice : public D3D9NullDevice
{
public:
    // The reference added to the Direct3D object keeps it alive as long as the device is; the
    // destructor releases it.
    GLDevice(IDirect3D9* owner, const D3DDEVICE_CREATION_PARAMETERS& parameters,
             const D3DPRESENT_PARAMETERS& present)
        : D3D9NullDevice(present.EnableAutoDepthStencil != FALSE), direct3D(owner)
    {
        direct3D->AddRef();
        creation = parameters;
        SetFixedGLState();
        SetViewport(present);
    }

    // The base gets the first say and resets the D3D state. It sees params as given, and the zero
    // sizes are filled in only afterwards, for the GL viewport.
    HRESULT Reset(D3DPRESENT_PARAMETERS* params) override
    {
        const HRESULT result = D3D9NullDevice::Reset(params);
        if (FAILED(result))
        {
            return result;
        }
        FillPresentParameters(params);
        SetFixedGLState();
        SetViewport(*params);
        return D3D_OK;
    }

    // The caller receives its own reference and must release it.
    HRESULT GetDirect3D(IDirect3D9** out) override
    {
        if (out == nullptr)
        {
            return D3DERR_INVALIDCALL;
        }
        direct3D->AddRef();
        *out = direct3D;
        return D3D_OK;
    }

    HRESULT Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR colour, float z,
                  DWORD stencil) override
    {
        const HRESULT result = D3D9NullDevice::Clear(count, rects, flags, colour, z, stencil);
        if (FAILED(result))
        {
            return result;
        }
        // glClear obeys the write masks, so each buffer being cleared has its mask opened first;
        // otherwise an earlier mask could silently keep it uncleared.
        GLbitfield mask = 0;
        if (flags & D3DCLEAR_TARGET)
        {
            glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
            // This unpacks 0xAARRGGBB. For example, 0xFF336699 gives red 0.2, green 0.4, blue 0.6
            // and alpha 1.
            glClearColor(((colour >> 16) & 0xff) / 255.0f, ((colour >> 8) & 0xff) / 255.0f,
                         (colour & 0xff) / 255.0f, ((colour >> 24) & 0xff) / 255.0f);
            mask |= GL_COLOR_BUFFER_BIT;
        }
        if (flags & D3DCLEAR_ZBUFFER)
        {
            glDepthMask(GL_TRUE);
            glClearDepth(z);
            mask |= GL_DEPTH_BUFFER_BIT;
        }
        if (flags & D3DCLEAR_STENCIL)
        {
            glStencilMask(0xff);
            glClearStencil(static_cast<GLint>(stencil));
            mask |= GL_STENCIL_BUFFER_BIT;
        }
        if (count == 0)
        {
            // The scissor test is off here, because SetFixedGLState and the end of this method
            // both disable it, so the whole target is cleared.
            glClear(mask);
            return D3D_OK;
        }
        // D3D's rectangles count y down from the top; GL's scissor counts up from the bottom.
        // Each is cut to the target first, so an empty or inverted one clears nothing (GL would
        // refuse its size and clear the previous scissor box again) and no size can overflow.
        glEnable(GL_SCISSOR_TEST);
        for (DWORD i = 0; i < count; ++i)
        {
            const D3DRECT& r = rects[i];
            const GLint x1 = std::max<LONG>(r.x1, 0);
            const GLint y1 = std::max<LONG>(r.y1, 0);
            const GLint x2 = std::min<LONG>(r.x2, width);
            const GLint y2 = std::min<LONG>(r.y2, height);
            if (x1 < x2 && y1 < y2)
            {
                // On a 640 by 480 target, the rectangle (10, 20)-(110, 70) becomes glScissor(10,
                // 410, 100, 50).
                glScissor(x1, height - y2, x2 - x1, y2 - y1);
                glClear(mask);
            }
        }
        glDisable(GL_SCISSOR_TEST);
        return D3D_OK;
    }

    // GL buffers are made only after the base accepts the data and assigns *id. Each unbind leaves
    // the bindings at 0, which is how SetFixedGLState sets them.
    HRESULT CreateMeshBuffers(const D3DMESHVERTEX* vertices, UINT vertexCount, const WORD* indices,
                              UINT indexCount, DWORD* id) override
    {
        const HRESULT result =
            D3D9NullDevice::CreateMeshBuffers(vertices, vertexCount, indices, indexCount, id);
        if (FAILED(result))
        {
            return result;
        }
        Buffers made;
        glGenBuffers(1, &made.vertices);
        glBindBuffer(GL_ARRAY_BUFFER, made.vertices);
        glBufferData(GL_ARRAY_BUFFER, vertexCount * sizeof(D3DMESHVERTEX), vertices,
                     GL_STATIC_DRAW);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glGenBuffers(1, &made.indices);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, made.indices);
        // The indices are WORDs, which is why DrawMeshBuffers reads them as GL_UNSIGNED_SHORT.
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, indexCount * sizeof(WORD), indices, GL_STATIC_DRAW);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        made.indexCount = static_cast<GLsizei>(indexCount);
        buffers[*id] = made;
        return D3D_OK;
    }

    HRESULT DrawMeshBuffers(DWORD id) override
    {
        const HRESULT result = D3D9NullDevice::DrawMeshBuffers(id);
        if (FAILED(result))
        {
            return result;
        }
        // D3D state is kept by the base and pushed onto GL at every draw, so state set since the
        // last draw takes effect here.
        ApplyState();
        const Buffers& mesh = buffers[id];
        glBindBuffer(GL_ARRAY_BUFFER, mesh.vertices);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, mesh.indices);
        glEnableClientState(GL_VERTEX_ARRAY);
        glEnableClientState(GL_NORMAL_ARRAY);
        // The pointers are byte offsets into the bound vertex buffer: the position is at 0 and the
        // normal at offsetof nx, with a stride of one whole D3DMESHVERTEX.
        glVertexPointer(3, GL_FLOAT, sizeof(D3DMESHVERTEX), nullptr);
        glNormalPointer(GL_FLOAT, sizeof(D3DMESHVERTEX),
                        reinterpret_cast<const void*>(offsetof(D3DMESHVERTEX, nx)));
        glDrawElements(GL_TRIANGLES, mesh.indexCount, GL_UNSIGNED_SHORT, nullptr);
        // The client arrays and bindings are undone so that nothing from this mesh carries into
        // the next GL call.
        glDisableClientState(GL_NORMAL_ARRAY);
        glDisableClientState(GL_VERTEX_ARRAY);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        return D3D_OK;
    }

    void ReleaseMeshBuffers(DWORD id) override
    {
        // The base forgets the id first; an id with no GL buffers then returns quietly.
        D3D9NullDevice::ReleaseMeshBuffers(id);
        auto found = buffers.find(id);
        if (found == buffers.end())
        {
            return;
        }
        glDeleteBuffers(1, &found->second.vertices);
        glDeleteBuffers(1, &found->second.indices);
        buffers.erase(found);
    }

protected:
    // The GL buffers can only be deleted while the creating context is current. The constructor's
    // reference on the Direct3D object is dropped last.
    ~GLDevice() override
    {
        // Meshes hold a reference to their device, so none is left here; this is for safety.
        for (auto& entry : buffers)
        {
            glDeleteBuffers(1, &entry.second.vertices);
            glDeleteBuffers(1, &entry.second.indices);
        }
        direct3D->Release();
    }

private:
    // GL's defaults differ from D3D's: set every value that D3D's fixed function implies.
    void SetFixedGLState()
    {
        // These values persist because nothing later changes them. GL_LEQUAL and a local viewer
        // match D3D's default depth comparison and local-viewer lighting.
        glDisable(GL_TEXTURE_2D);
        glDisable(GL_BLEND);
        glDisable(GL_ALPHA_TEST);
        glDisable(GL_FOG);
        glDisable(GL_COLOR_MATERIAL);
        glDisable(GL_RESCALE_NORMAL);
        glDisable(GL_SCISSOR_TEST);
        glShadeModel(GL_SMOOTH);
        glDepthFunc(GL_LEQUAL);
        glDepthRange(0.0, 1.0);
        glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, GL_TRUE);
        glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, GL_FALSE);
        glLightModeli(GL_LIGHT_MODEL_COLOR_CONTROL, GL_SINGLE_COLOR);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    }

    void SetViewport(const D3DPRESENT_PARAMETERS& present)
    {
        // The size is kept for Clear, which flips D3D's top-down rectangles with it.
        width = static_cast<GLint>(present.BackBufferWidth);
        height = static_cast<GLint>(present.BackBufferHeight);
        glViewport(0, 0, width, height);
    }

    void ApplyRenderStates()
    {
        SetEnabled(GL_DEPTH_TEST, renderStates[D3DRS_ZENABLE] != FALSE);
        // Depth writes are always on, as in D3D's default.
        glDepthMask(GL_TRUE);
        // D3D names the screen winding to drop, while GL culls the back face of whichever winding
        // is front. D3DCULL_CW therefore makes counter-clockwise triangles front, so clockwise
        // ones are culled. Any other value, D3DCULL_CCW included, culls counter-clockwise ones.
        switch (renderStates[D3DRS_CULLMODE])
        {
        case D3DCULL_NONE:
            glDisable(GL_CULL_FACE);
            break;
        case D3DCULL_CW:
            glEnable(GL_CULL_FACE);
            glFrontFace(GL_CCW);
            glCullFace(GL_BACK);
            break;
        default:
            glEnable(GL_CULL_FACE);
            glFrontFace(GL_CW);
            glCullFace(GL_BACK);
            break;
        }
        SetEnabled(GL_NORMALIZE, renderStates[D3DRS_NORMALIZENORMALS] != FALSE);
    }

    // Lights live in world space: GL transforms their positions by the modelview current when
    // they are set, so they are set with the view alone loaded.
    void ApplyLights()
    {
        // Enabled D3D lights are packed into consecutive GL slots in the order enabledLights
        // yields them. For example, D3D lights 2 and 5 become GL_LIGHT0 and GL_LIGHT1, and the
        // slots after them up to maxLights are disabled.
        int glIndex = 0;
        for (DWORD index : enabledLights)
        {
            const D3DLIGHT9& light = lights[index];
            const GLenum id = GL_LIGHT0 + glIndex++;
            GLfloat value[4];
            glEnable(id);
            ToGL(light.Ambient, value);
            glLightfv(id, GL_AMBIENT, value);
            ToGL(light.Diffuse, value);
            glLightfv(id, GL_DIFFUSE, value);
            // D3DRS_SPECULARENABLE is off by default: no specular term.
            const GLfloat none[4] = {0.0f, 0.0f, 0.0f, 0.0f};
            glLightfv(id, GL_SPECULAR, none);
            if (light.Type == D3DLIGHT_DIRECTIONAL)
            {
                // A GL light at w = 0 lies in the given direction from the scene, which is the
                // reverse of D3D's direction of travel. A D3D direction of (0, -1, 0) therefore
                // becomes (0, 1, 0, 0).
                const GLfloat towards[4] = {-light.Direction.x, -light.Direction.y,
                                            -light.Direction.z, 0.0f};
                glLightfv(id, GL_POSITION, towards);
                glLightf(id, GL_SPOT_CUTOFF, 180.0f);
                glLightf(id, GL_CONSTANT_ATTENUATION, 1.0f);
                glLightf(id, GL_LINEAR_ATTENUATION, 0.0f);
                glLightf(id, GL_QUADRATIC_ATTENUATION, 0.0f);
                continue;
            }
            // Point and spot lights, without D3D's range limit and inner cone.
            const GLfloat position[4] = {light.Position.x, light.Position.y, light.Position.z,
                                         1.0f};
            glLightfv(id, GL_POSITION, position);
            glLightf(id, GL_CONSTANT_ATTENUATION, light.Attenuation0);
            glLightf(id, GL_LINEAR_ATTENUATION, light.Attenuation1);
            glLightf(id, GL_QUADRATIC_ATTENUATION, light.Attenuation2);
            if (light.Type == D3DLIGHT_SPOT)
            {
                const GLfloat direction[3] = {light.Direction.x, light.Direction.y,
                                              light.Direction.z};
                glLightfv(id, GL_SPOT_DIRECTION, direction);
                // Phi is D3D's full outer cone in radians, while GL wants the half angle in
                // degrees. A Phi of pi/2 therefore gives a cutoff of 45.
                glLightf(id, GL_SPOT_CUTOFF, light.Phi * 0.5f * 57.2957795f);
                glLightf(id, GL_SPOT_EXPONENT, 0.0f);
            }
            else
            {
                glLightf(id, GL_SPOT_CUTOFF, 180.0f);
            }
        }
        for (; glIndex < static_cast<int>(maxLights); ++glIndex)
        {
            glDisable(GL_LIGHT0 + glIndex);
        }
    }

    void ApplyState()
    {
        ApplyRenderStates();
        glMatrixMode(GL_PROJECTION);
        // With row vectors, projection * depthFixUp applies D3D's projection first and then remaps
        // depth. Loading a row-by-row D3D matrix where GL expects column order gives GL the
        // transposed matrix, which is the same transform for GL's column vectors.
        const D3DXMATRIX glProjection = projection * depthFixUp;
        glLoadMatrixf(&glProjection.m[0][0]);
        glMatrixMode(GL_MODELVIEW);
        // The view alone is loaded so that ApplyLights' positions are taken in world space; world
        // * view replaces it before drawing.
        glLoadMatrixf(&view.m[0][0]);
        if (renderStates[D3DRS_LIGHTING])
        {
            glEnable(GL_LIGHTING);
            const D3DXCOLOR ambient(static_cast<D3DCOLOR>(renderStates[D3DRS_AMBIENT]));
            const GLfloat global[4] = {ambient.r, ambient.g, ambient.b, ambient.a};
            glLightModelfv(GL_LIGHT_MODEL_AMBIENT, global);
            ApplyLights();
            GLfloat value[4];
            ToGL(material.Diffuse, value);
            glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, value);
            ToGL(material.Ambient, value);
            glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, value);
            ToGL(material.Specular, value);
            glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, value);
            ToGL(material.Emissive, value);
            glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, value);
            // The power is clamped into GL_SHININESS's accepted range of 0 to 128.
            glMaterialf(
                GL_FRONT_AND_BACK, GL_SHININESS,
                material.Power < 0.0f ? 0.0f : (material.Power > 128.0f ? 128.0f : material.Power));
        }
        else
        {
            // Unlit vertices without a colour of their own are white in D3D.
            glDisable(GL_LIGHTING);
            glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
        }
        // In row-vector order, a vertex goes through world first and view second.
        const D3DXMATRIX worldView = world * view;
        glLoadMatrixf(&worldView.m[0][0]);
    }

    IDirect3D9* direct3D;
    GLint width = 0;
    GLint height = 0;
    std::map<DWORD, Buffers> buffers;
};

// These are the colour formats reported as blendable; R8G8B8 and A2R10G10B10 are left out.
bool IsBlendableColourFormat(D3DFORMAT format)
{
    switch (format)
    {
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8:
    case D3DFMT_R5G6B5:
    case D3DFMT_X1R5G5B5:
    case D3DFMT_A1R5G5B5:
        return true;
    default:
        return false;
    }
}

// These are the only formats accepted as the adapter's format.
bool IsDisplayFormat(D3DFORMAT format)
{
    return format == D3DFMT_X8R8G8B8 || format == D3DFMT_R5G6B5 || format == D3DFMT_X1R5G5B5;
}

bool IsDepthFormat(D3DFORMAT format)
{
    return format == D3DFMT_D16 || format == D3DFMT_D24S8 || format == D3DFMT_D24X8;
}

class GLDirect3D : public RefCounted<IDirect3D9>
{
public:
    // The checks run in this order: adapter, device type and adapter format, resource type, then
    // usage. Depth-stencil usage must stand alone, so RENDERTARGET | DEPTHSTENCIL with D24S8 gives
    // D3DERR_NOTAVAILABLE.
    HRESULT CheckDeviceFormat(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat, DWORD usage,
                              D3DRESOURCETYPE resourceType, D3DFORMAT checkFormat) override
    {
        if (adapter != D3DADAPTER_DEFAULT)
        {
            return D3DERR_INVALIDCALL;
        }
        if (type != D3DDEVTYPE_HAL || !IsDisplayFormat(adapterFormat))
        {
            return D3DERR_NOTAVAILABLE;
        }
        if (resourceType != D3DRTYPE_TEXTURE && resourceType != D3DRTYPE_SURFACE)
        {
            return D3DERR_NOTAVAILABLE;
        }
        if (usage & D3DUSAGE_DEPTHSTENCIL)
        {
            const DWORD others = usage & ~DWORD(D3DUSAGE_DEPTHSTENCIL);
            return others == 0 && IsDepthFormat(checkFormat) ? D3D_OK : D3DERR_NOTAVAILABLE;
        }
        const DWORD known = D3DUSAGE_RENDERTARGET | D3DUSAGE_QUERY_POSTPIXELSHADER_BLENDING;
        if ((usage & ~known) != 0)
        {
            return D3DERR_NOTAVAILABLE;
        }
        return IsBlendableColourFormat(checkFormat) ? D3D_OK : D3DERR_NOTAVAILABLE;
    }

    HRESULT GetDeviceCaps(UINT adapter, D3DDEVTYPE type, D3DCAPS9* caps) override
    {
        if (caps == nullptr || adapter != D3DADAPTER_DEFAULT)
        {
            return D3DERR_INVALIDCALL;
        }
        if (type != D3DDEVTYPE_HAL)
        {
            return D3DERR_NOTAVAILABLE;
        }
        caps->DeviceType = type;
        caps->AdapterOrdinal = adapter;
        // This is the same count that ApplyLights fills or disables in GL light slots.
        caps->MaxActiveLights = D3D9NullDevice::maxLights;
        return D3D_OK;
    }

    HRESULT GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* mode) override
    {
        if (mode == nullptr || adapter != D3DADAPTER_DEFAULT)
        {
            return D3DERR_INVALIDCALL;
        }
        SDL_DisplayMode desktop;
        // The format is reported as X8R8G8B8 whatever the desktop's actual depth.
        if (SDL_WasInit(SDL_INIT_VIDEO) == 0 || SDL_GetDesktopDisplayMode(0, &desktop) != 0)
        {
            return D3DERR_NOTAVAILABLE;
        }
        mode->Width = static_cast<UINT>(desktop.w);
        mode->Height = static_cast<UINT>(desktop.h);
        mode->RefreshRate = static_cast<UINT>(desktop.refresh_rate);
        mode->Format = D3DFMT_X8R8G8B8;
        return D3D_OK;
    }

    // *device is nulled first so that it reads null after any later failure. The caller's params
    // come back with zero sizes and an unknown format filled in.
    HRESULT CreateDevice(UINT adapter, D3DDEVTYPE type, HWND focusWindow, DWORD behaviorFlags,
                         D3DPRESENT_PARAMETERS* params, IDirect3DDevice9** device) override
    {
        if (device == nullptr)
        {
            return D3DERR_INVALIDCALL;
        }
        *device = nullptr;
        if (params == nullptr || adapter != D3DADAPTER_DEFAULT)
        {
            return D3DERR_INVALIDCALL;
        }
        if (type != D3DDEVTYPE_HAL)
        {
            return D3DERR_NOTAVAILABLE;
        }
        SDL_Window* window = SDL_GL_GetCurrentWindow();
        if (SDL_GL_GetCurrentContext() == nullptr || window == nullptr)
        {
            return D3DERR_NOTAVAILABLE;
        }
        FillPresentParameters(params);
        const D3DDEVICE_CREATION_PARAMETERS creation = {
            adapter, type, focusWindow ? focusWindow : params->hDeviceWindow, behaviorFlags};
        *device = new GLDevice(this, creation, *params);
        return D3D_OK;
    }

protected:
    ~GLDirect3D() override {}
};

} // namespace

bool IsGLDevice(IDirect3DDevice9* device)
{
    // Tells a device made by this file from any other IDirect3DDevice9.
    return dynamic_cast<GLDevice*>(device) != nullptr;
}

IDirect3D9* Direct3DCreate9(UINT sdkVersion)
{
    // Only the version this header defines is served; any other gets null.
    if (sdkVersion != D3D_SDK_VERSION)
    {
        return nullptr;
    }
    return new GLDirect3D;
}
