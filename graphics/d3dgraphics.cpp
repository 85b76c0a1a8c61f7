// The graphics object's construction, the framework's callbacks and the device life cycle.
#include "graphics/d3dgraphics.h"

#include "engine/system.h"
#include "platform/dxut/dxut.h"

namespace Veltrane
{

D3DGraphics* g_pD3DGraphics = nullptr;

namespace
{

// Releases one reference and nulls the pointer, so a second call, or a call on a pointer never
// set, does nothing; the device handlers below rely on that when they run one after another, as
// the destructor does.
template <typename T> void ReleaseAndClear(T*& object)
{
    if (object != nullptr)
    {
        object->Release();
        object = nullptr;
    }
}

// Overwrites the entry; a mesh it held is released.
void StoreMesh(std::unordered_map<std::string, ID3DXMesh*>& meshes, const std::string& name,
               ID3DXMesh* mesh)
{
    auto found = meshes.find(name);
    // Comparing with mesh keeps a pointer stored again under the same name from being released
    // while the map still holds it; a null entry has nothing to release.
    if (found != meshes.end() && found->second != nullptr && found->second != mesh)
    {
        found->second->Release();
    }
    meshes[name] = mesh;
}

} // namespace

D3DGraphics::D3DGraphics(System* owner)
    : textHelper(nullptr), font(nullptr), sprite(nullptr), aspectRatio(1.333f),
      matrixStack(nullptr), system(owner)
{
    // The first frames are drawn before the game sets the light and the camera: start with a
    // white light shining along +z and an eye at the origin looking along +z.
    const Vector3 origin = {0.0f, 0.0f, 0.0f};
    const Vector3 alongZ = {0.0f, 0.0f, 1.0f};
    const Vector3 white = {1.0f, 1.0f, 1.0f};
    SetLight(&origin, &alongZ, &white);
    SetCamera(&origin, &origin);
    // InitDXUT comes last: it hands this object to the framework's callbacks, which from then on
    // read the light, the camera and the fields set above.
    InitDXUT(this);
}

D3DGraphics::~D3DGraphics()
{
    // Lost before destroyed, in the framework's own order: the font is told of the loss and the
    // sprite goes, then the meshes, the scene, the font and the matrix stack are released.
    // Clearing the global last keeps any later callback from reaching a deleted object.
    HandleDeviceLost();
    HandleDeviceDestroyed();
    ClearGraphicsInstance();
}

void D3DGraphics::FrameMove(float elapsedTime)
{
    system->Update(elapsedTime);
}

HRESULT D3DGraphics::HandleDeviceCreated(IDirect3DDevice9* device, const D3DSURFACE_DESC*)
{
    // Anything still held from an earlier device is released first, never leaked.
    ID3DXMesh* mesh = nullptr;
    D3DXCreateSphere(device, 1.0f, 32, 32, &mesh, nullptr);
    StoreMesh(meshes, "sphere", mesh);
    // Reset so that the box call starts from null instead of the sphere pointer, which the map now
    // owns.
    mesh = nullptr;
    D3DXCreateBox(device, 1.0f, 1.0f, 1.0f, &mesh, nullptr);
    StoreMesh(meshes, "cube", mesh);
    ReleaseAndClear(font);
    // Height 15, width 0 so the face picks its own, weight 700 (bold), one mip level, not italic.
    D3DXCreateFontA(device, 15, 0, 700, 1, FALSE, DEFAULT_CHARSET, 0, 0, 0, "Verdana", &font);
    ReleaseAndClear(matrixStack);
    D3DXCreateMatrixStack(0, &matrixStack);
    // A failed creation leaves the stack null, and every other use of it checks for that.
    if (matrixStack != nullptr)
    {
        matrixStack->LoadIdentity();
    }
    return S_OK;
}

HRESULT D3DGraphics::HandleDeviceReset(IDirect3DDevice9* device, const D3DSURFACE_DESC* backBuffer)
{
    // The picture keeps its proportions in a window of any shape.
    if (backBuffer != nullptr && backBuffer->Width > 0 && backBuffer->Height > 0)
    {
        // An 800 by 600 back buffer gives 800 / 600 = 1.333, the same as the starting value.
        aspectRatio =
            static_cast<float>(backBuffer->Width) / static_cast<float>(backBuffer->Height);
    }
    if (font != nullptr)
    {
        font->OnResetDevice();
    }
    // Made again at every reset because every loss releases it.
    ReleaseAndClear(sprite);
    D3DXCreateSprite(device, &sprite);
    return S_OK;
}

void D3DGraphics::HandleDeviceLost()
{
    if (font != nullptr)
    {
        font->OnLostDevice();
    }
    ReleaseAndClear(sprite);
}

void D3DGraphics::HandleDeviceDestroyed()
{
    // Each mesh is released before the map is emptied, so no reference outlives its entry.
    for (auto& entry : meshes)
    {
        if (entry.second != nullptr)
        {
            entry.second->Release();
        }
    }
    meshes.clear();
    objects.clear();
    materials.clear();
    ReleaseAndClear(font);
    ReleaseAndClear(matrixStack);
}

void D3DGraphics::HandleActivate()
{
    IInput* input = system->GetInput();
    if (input != nullptr)
    {
        input->Acquire();
    }
}

void D3DGraphics::HandleDeactivate()
{
    IInput* input = system->GetInput();
    if (input != nullptr)
    {
        input->Unacquire();
    }
}

void InitDXUT(D3DGraphics* graphics)
{
    g_pD3DGraphics = graphics;
    DXUTSetCallbackDeviceCreated(OnCreateDevice, nullptr);
    DXUTSetCallbackDeviceReset(OnResetDevice, nullptr);
    DXUTSetCallbackDeviceLost(OnLostDevice, nullptr);
    DXUTSetCallbackDeviceDestroyed(OnDestroyDevice, nullptr);
    DXUTSetCallbackMsgProc(MsgProc, nullptr);
    DXUTSetCallbackFrameRender(OnFrameRender, nullptr);
    DXUTSetCallbackFrameMove(OnFrameMove, nullptr);
    DXUTInit(false, false, false, true);
    DXUTSetCursorSettings(true, true);
    DXUTCreateWindow(L"Dorvask", nullptr, nullptr, nullptr, CW_USEDEFAULT, CW_USEDEFAULT);
    // A windowed device with an 800 by 600 back buffer on the default adapter; the framework
    // offers each candidate setting to IsDeviceAcceptable before it is used.
    DXUTCreateDevice(D3DADAPTER_DEFAULT, true, 800, 600, IsDeviceAcceptable, ModifyDeviceSettings,
                     nullptr);
}

void ClearGraphicsInstance()
{
    g_pD3DGraphics = nullptr;
}

bool IsDeviceAcceptable(D3DCAPS9* caps, D3DFORMAT adapterFormat, D3DFORMAT backBufferFormat, bool,
                        void*)
{
    IDirect3D9* direct3D = DXUTGetD3DObject();
    if (direct3D == nullptr || caps == nullptr)
    {
        return false;
    }
    // Only formats whose textures can be blended after the pixel shader with this adapter and back
    // buffer format are accepted.
    return SUCCEEDED(direct3D->CheckDeviceFormat(
        caps->AdapterOrdinal, caps->DeviceType, adapterFormat,
        D3DUSAGE_QUERY_POSTPIXELSHADER_BLENDING, D3DRTYPE_TEXTURE, backBufferFormat));
}

bool ModifyDeviceSettings(DXUTDeviceSettings*, const D3DCAPS9*, void*)
{
    // Every setting is taken as the framework proposes it.
    return true;
}

HRESULT OnCreateDevice(IDirect3DDevice9* device, const D3DSURFACE_DESC* backBuffer, void*)
{
    // With no graphics object the framework is still told of success, so the device comes up and
    // nothing is built on it.
    if (g_pD3DGraphics == nullptr)
    {
        return S_OK;
    }
    return g_pD3DGraphics->HandleDeviceCreated(device, backBuffer);
}

HRESULT OnResetDevice(IDirect3DDevice9* device, const D3DSURFACE_DESC* backBuffer, void*)
{
    if (g_pD3DGraphics == nullptr)
    {
        return S_OK;
    }
    return g_pD3DGraphics->HandleDeviceReset(device, backBuffer);
}

void OnLostDevice(void*)
{
    if (g_pD3DGraphics != nullptr)
    {
        g_pD3DGraphics->HandleDeviceLost();
    }
}

void OnDestroyDevice(void*)
{
    if (g_pD3DGraphics != nullptr)
    {
        g_pD3DGraphics->HandleDeviceDestroyed();
    }
}

void OnFrameMove(IDirect3DDevice9*, double, float elapsedTime, void*)
{
    if (g_pD3DGraphics != nullptr)
    {
        g_pD3DGraphics->FrameMove(elapsedTime);
    }
}

void OnFrameRender(IDirect3DDevice9* device, double, float, void*)
{
    // Colour to black and depth to 1 before each frame; a failure is traced and drawing goes on.
    HRESULT result = device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER,
                                   D3DCOLOR_ARGB(0, 0, 0, 0), 1.0f, 0);
    if (FAILED(result))
    {
        DXUTTrace("d3dgraphics.cpp", __LINE__, result,
                  L"pd3dDevice->Clear( 0 , NULL , D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER , "
                  L"D3DCOLOR_ARGB( 0 , 0 , 0 , 0 ) , 1.0f , 0 )",
                  true);
    }
    // Without a begun scene neither Render nor EndScene may run, so the frame is skipped.
    if (FAILED(device->BeginScene()))
    {
        return;
    }
    if (g_pD3DGraphics != nullptr)
    {
        g_pD3DGraphics->Render(device);
    }
    result = device->EndScene();
    if (FAILED(result))
    {
        DXUTTrace("d3dgraphics.cpp", __LINE__, result, L"pd3dDevice->EndScene()", true);
    }
}

LRESULT MsgProc(HWND, UINT message, WPARAM wParam, LPARAM, bool*, void*)
{
    // Any other message, and activation while no graphics object exists, passes through untouched.
    if (message == WM_ACTIVATE && g_pD3DGraphics != nullptr)
    {
        // Only the low word tells activation; the high word flags a minimised window, whose
        // deactivation must give the devices up as well.
        if (LOWORD(wParam) == WA_INACTIVE)
        {
            g_pD3DGraphics->HandleDeactivate();
        }
        else
        {
            g_pD3DGraphics->HandleActivate();
        }
    }
    return 0;
}

} // namespace Veltrane
