// The graphics service on Direct3D 9 and DXUT: brings up the window and the device, turns the
// framework's frame callbacks into the engine's tick, and draws a retained scene.
#pragma once

#include "engine/igraphics.h"
#include "platform/d3d9/d3d9.h"
#include "platform/d3d9/d3dx9.h"

#include <memory>
#include <set>
#include <string>
#include <unordered_map>

class CDXUTTextHelper;
struct DXUTDeviceSettings;

namespace Veltrane
{

class System;

// One per process. Constructing it creates the window and the device (unless the framework
// fails, which leaves a graphics object with no device); the framework then drives it through
// the callbacks below. Scene objects and materials live no longer than the device.
class D3DGraphics : public IGraphics
{
public:
    // One drawable object: a built-in mesh drawn with one material at a pose and a scale.
    struct ObjectDescription
    {
        std::string mesh;     // "cube" or "sphere", a key of meshes
        std::string material; // as given at creation, stored or not
        D3DXVECTOR3 position;
        D3DXQUATERNION orientation; // not normalised
        D3DXVECTOR3 scale;          // of the unit mesh along each of its axes
    };

    // One colour, and the names of the objects drawn with it.
    struct Material
    {
        // Diffuse and ambient (r, g, b, 1), unclamped; specular, emissive and power zero.
        explicit Material(const Vector3* colour);

        // Saves the device's material, then sets this one. Called only by Render.
        void Apply(IDirect3DDevice9* device);
        // Sets back the material that Apply saved.
        void Restore(IDirect3DDevice9* device);

        D3DMATERIAL9 material;
        D3DMATERIAL9 savedMaterial;
        std::set<std::string> objects; // ascending in unsigned byte order
    };

    // system is the owner, not owned. The window and the device exist on return unless the
    // framework failed.
    explicit D3DGraphics(System* system);
    // Releases every device resource and empties the scene; the device itself is the
    // framework's.
    ~D3DGraphics() override;

    void CreateSphere(const std::string& name, const std::string& material, const Vector3* position,
                      const Quaternion* orientation, float radius) override;
    void CreateBox(const std::string& name, const std::string& material, const Vector3* position,
                   const Quaternion* orientation, const Vector3* size) override;
    void SetObjectPosition(const std::string& name, const Vector3* position) override;
    void SetObjectOrientation(const std::string& name, const Quaternion* orientation) override;
    void DestroyObject(const std::string& name) override;
    void CreateMaterial(const std::string& name, const Vector3* colour) override;
    void DestroyMaterial(const std::string& name) override;
    void SetLight(const Vector3* position, const Vector3* direction,
                  const Vector3* colour) override;
    void SetCamera(const Vector3* position, const Vector3* rotation) override;
    void GetCameraVectors(Vector3* forward, Vector3* up) override;
    void DrawText(const float* position, const std::string& text) override;

    // The engine's tick: elapsedTime (seconds) goes to System::Update unchanged.
    void FrameMove(float elapsedTime);
    // Draws the scene; only between a successful BeginScene and EndScene.
    void Render(IDirect3DDevice9* device);
    // Device life cycle, called by the framework's callbacks. Both always answer S_OK. The reset
    // takes the projection's aspect ratio from the back buffer; a missing or empty description
    // keeps the last one.
    HRESULT HandleDeviceCreated(IDirect3DDevice9* device, const D3DSURFACE_DESC* backBuffer);
    HRESULT HandleDeviceReset(IDirect3DDevice9* device, const D3DSURFACE_DESC* backBuffer);
    void HandleDeviceLost();
    void HandleDeviceDestroyed();
    // Window activation: acquire or release the input devices, when System holds an input
    // service.
    void HandleActivate();
    void HandleDeactivate();

    // The data below is read by the callbacks and by tests; the game reaches this object only
    // through IGraphics.
    std::unordered_map<std::string, std::unique_ptr<ObjectDescription>> objects;
    // "sphere" (radius 1) and "cube" (edges 1) while a device exists, one reference each.
    std::unordered_map<std::string, ID3DXMesh*> meshes;
    std::unordered_map<std::string, std::unique_ptr<Material>> materials;
    CDXUTTextHelper* textHelper; // only while Render runs
    ID3DXFont* font;             // null without a device
    ID3DXSprite* sprite;         // null while the device is lost or absent
    D3DLIGHT9 light;
    D3DXVECTOR3 eye;
    D3DXVECTOR3 lookAt;
    D3DXVECTOR3 up;
    // Width over height of the back buffer at the last device reset; 1.333 before the first.
    float aspectRatio;
    ID3DXMatrixStack* matrixStack; // null without a device
    System* system;
};

// The one graphics object, or null; set by InitDXUT, cleared by the destructor.
extern D3DGraphics* g_pD3DGraphics;

// Registers the callbacks, then brings up the framework, the window and the device. Called once,
// by the constructor.
void InitDXUT(D3DGraphics* graphics);
void ClearGraphicsInstance();

// The framework's callbacks. Each ignores its user context, and each does nothing that needs the
// graphics object while g_pD3DGraphics is null.
bool IsDeviceAcceptable(D3DCAPS9* caps, D3DFORMAT adapterFormat, D3DFORMAT backBufferFormat,
                        bool windowed, void* userContext);
bool ModifyDeviceSettings(DXUTDeviceSettings* settings, const D3DCAPS9* caps, void* userContext);
HRESULT OnCreateDevice(IDirect3DDevice9* device, const D3DSURFACE_DESC* backBuffer,
                       void* userContext);
HRESULT OnResetDevice(IDirect3DDevice9* device, const D3DSURFACE_DESC* backBuffer,
                      void* userContext);
void OnLostDevice(void* userContext);
void OnDestroyDevice(void* userContext);
void OnFrameMove(IDirect3DDevice9* device, double time, float elapsedTime, void* userContext);
void OnFrameRender(IDirect3DDevice9* device, double time, float elapsedTime, void* userContext);
// Only WM_ACTIVATE is handled; always answers 0 and never stops the framework's own handling.
LRESULT MsgProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, bool* noFurtherProcessing,
                void* userContext);

} // namespace Veltrane
