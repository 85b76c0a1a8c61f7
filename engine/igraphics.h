// The graphics service: a retained scene of named materials and objects, one camera, one light.
#pragma once

#include "engine/types.h"

#include <string>

namespace Veltrane
{

// Every address argument is read or written during the call only and is never null. Problems are
// logged, never returned.
class IGraphics
{
public:
    virtual ~IGraphics() {}
    // A named sphere of the given radius drawn with the named material.
    virtual void CreateSphere(const std::string& name, const std::string& material,
                              const Vector3* position, const Quaternion* orientation,
                              float radius) = 0;
    // A named box whose full edge lengths along its own x, y, z are size's.
    virtual void CreateBox(const std::string& name, const std::string& material,
                           const Vector3* position, const Quaternion* orientation,
                           const Vector3* size) = 0;
    // A name that is not stored is ignored without a message.
    virtual void SetObjectPosition(const std::string& name, const Vector3* position) = 0;
    virtual void SetObjectOrientation(const std::string& name, const Quaternion* orientation) = 0;
    virtual void DestroyObject(const std::string& name) = 0;
    // A material of one colour, r, g, b nominally 0 to 1.
    virtual void CreateMaterial(const std::string& name, const Vector3* colour) = 0;
    virtual void DestroyMaterial(const std::string& name) = 0;
    // The one directional light; direction is the way the light travels.
    virtual void SetLight(const Vector3* position, const Vector3* direction,
                          const Vector3* colour) = 0;
    // Eye position and rotation: x pitch (positive looks down), y yaw, z roll, in radians.
    virtual void SetCamera(const Vector3* position, const Vector3* rotation) = 0;
    // The unit view direction of the camera last set, and an up vector perpendicular to it whose
    // length is that of the view's horizontal part.
    virtual void GetCameraVectors(Vector3* forward, Vector3* up) = 0;
    // position is two floats, x and y in pixels from the top left. Draws only while a frame is
    // being rendered.
    virtual void DrawText(const float* position, const std::string& text) = 0;
};

} // namespace Veltrane
