// Drawing the scene each frame, and the camera and the light it is drawn with.
#include "graphics/d3dgraphics.h"

#include "platform/dxut/dxut.h"

#include <cstring>

namespace Veltrane
{

// Keeps the device's current material so Restore can put it back; each Apply must be followed by
// Restore on the same device before the next Apply, or the saved material is overwritten.
void D3DGraphics::Material::Apply(IDirect3DDevice9* device)
{
    device->GetMaterial(&savedMaterial);
    device->SetMaterial(&material);
}

void D3DGraphics::Material::Restore(IDirect3DDevice9* device)
{
    device->SetMaterial(&savedMaterial);
}

void D3DGraphics::Render(IDirect3DDevice9* device)
{
    // The light is whatever SetLight last stored; slot 0 is set and enabled again every frame.
    device->SetLight(0, &light);
    device->LightEnable(0, TRUE);
    device->SetRenderState(D3DRS_LIGHTING, TRUE);
    // A grey ambient term on all three channels, which each material's Ambient colour scales.
    device->SetRenderState(D3DRS_AMBIENT, 0x00606060);

    D3DXMATRIX view;
    // Rebuilt every frame from eye, lookAt and up as SetCamera last left them.
    D3DXMatrixLookAtLH(&view, &eye, &lookAt, &up);
    device->SetTransform(D3DTS_VIEW, &view);
    // 45 degrees of vertical field of view, widened or narrowed to the back buffer's shape.
    D3DXMATRIX projection;
    // Geometry nearer than 0.5 or farther than 1000 units from the eye is clipped.
    D3DXMatrixPerspectiveFovLH(&projection, 0.7853982f, aspectRatio, 0.5f, 1000.0f);
    device->SetTransform(D3DTS_PROJECTION, &projection);

    // Objects are drawn grouped by material, so each material is applied once per frame; an object
    // listed under no material is never drawn.
    for (auto& entry : materials)
    {
        Material& material = *entry.second;
        material.Apply(device);
        for (const std::string& name : material.objects)
        {
            auto object = objects.find(name);
            if (object == objects.end())
            {
                // A name still listed in a material after its object is gone is skipped.
                continue;
            }
            const ObjectDescription& description = *object->second;
            auto mesh = meshes.find(description.mesh);
            // An object whose mesh name has no loaded mesh is skipped, and so is every object
            // while there is no matrix stack.
            if (mesh == meshes.end() || mesh->second == nullptr || matrixStack == nullptr)
            {
                continue;
            }
            D3DXMATRIX rotation;
            D3DXMatrixRotationQuaternion(&rotation, &description.orientation);
            // Push and Pop around each object make every world matrix start from the same top, so
            // one object's transform never carries into the next.
            matrixStack->Push();
            matrixStack->Scale(description.scale.x, description.scale.y, description.scale.z);
            matrixStack->MultMatrix(&rotation);
            matrixStack->Translate(description.position.x, description.position.y,
                                   description.position.z);
            device->SetTransform(D3DTS_WORLD, matrixStack->GetTop());
            // Only the mesh's first subset is drawn.
            mesh->second->DrawSubset(0);
            matrixStack->Pop();
        }
        material.Restore(device);
    }

    textHelper = new CDXUTTextHelper(font, sprite, 15);
    textHelper->Begin();
    textHelper->End();
    delete textHelper;
    textHelper = nullptr;
}

void D3DGraphics::SetLight(const Vector3* position, const Vector3* direction, const Vector3* colour)
{
    // Zeroing first leaves every field not set below, such as specular, ambient and attenuation,
    // at zero.
    std::memset(&light, 0, sizeof light);
    light.Type = D3DLIGHT_DIRECTIONAL;
    // Only the diffuse colour comes from this light; its alpha is 0.
    light.Diffuse = {colour->x, colour->y, colour->z, 0.0f};
    light.Position = {position->x, position->y, position->z};
    const D3DXVECTOR3 given(direction->x, direction->y, direction->z);
    D3DXVECTOR3 normalised;
    // The given length is dropped: (0, 0, 2) is stored as (0, 0, 1).
    D3DXVec3Normalize(&normalised, &given);
    light.Direction = normalised;
    light.Range = 1000.0f;
}

void D3DGraphics::SetCamera(const Vector3* position, const Vector3* rotation)
{
    eye = D3DXVECTOR3(position->x, position->y, position->z);
    D3DXMATRIX turn;
    // Yaw about Y is rotation.y, pitch about X is rotation.x and roll about Z is rotation.z; a yaw
    // of π/2 with no pitch turns the ahead vector (0, 0, 1) into (1, 0, 0).
    D3DXMatrixRotationYawPitchRoll(&turn, rotation->y, rotation->x, rotation->z);
    const D3DXVECTOR3 ahead(0.0f, 0.0f, 1.0f);
    D3DXVECTOR4 moved;
    D3DXVec3Transform(&moved, &ahead, &turn);
    const D3DXVECTOR3 view(moved.x, moved.y, moved.z);
    // The target sits one unit ahead of the eye, so only its direction matters to the view.
    D3DXVec3Add(&lookAt, &eye, &view);
    // Up stays world Y, so roll never tilts the view.
    up = D3DXVECTOR3(0.0f, 1.0f, 0.0f);
}

void D3DGraphics::GetCameraVectors(Vector3* forward, Vector3* upOut)
{
    const D3DXVECTOR3 difference = lookAt - eye;
    D3DXVECTOR3 f;
    // Forward is recovered from the stored target, not from the angles given to SetCamera.
    D3DXVec3Normalize(&f, &difference);
    *forward = {f.x, f.y, f.z};
    // Perpendicular to f in the vertical plane through it; its length is f's horizontal part.
    const D3DXVECTOR3 side(f.z, 0.0f, -f.x);
    D3DXVECTOR3 u;
    // For f = (0, 0, 1), side is (1, 0, 0) and f × side is (0, 1, 0); looking straight up or down
    // makes side, and so the result, zero.
    D3DXVec3Cross(&u, &f, &side);
    *upOut = {u.x, u.y, u.z};
}

void D3DGraphics::DrawText(const float* position, const std::string& text)
{
    // Text is drawn only while a text helper exists; otherwise the call does nothing.
    if (textHelper == nullptr)
    {
        return;
    }
    std::wstring wide;
    for (char c : text)
    {
        // Each byte becomes the character of the same number; the unsigned cast keeps bytes from
        // 0x80 up from sign-extending, so a UTF-8 sequence becomes one character per byte.
        wide.push_back(static_cast<wchar_t>(static_cast<unsigned char>(c)));
    }
    // The position is in pixels, truncated toward zero: 10.9 draws at 10.
    textHelper->SetInsertionPos(static_cast<int>(position[0]), static_cast<int>(position[1]));
    textHelper->SetForegroundColor(D3DXCOLOR(1.0f, 1.0f, 1.0f, 1.0f));
    textHelper->DrawTextLine(wide.c_str());
}

} // namespace Veltrane
