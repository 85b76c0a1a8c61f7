// The physics service: one world of named box and sphere bodies, stepped by a variable time.
#pragma once

#include "engine/iphysicseventhandler.h"
#include "engine/types.h"

#include <cstdint>
#include <string>

namespace Veltrane
{

// Sizes are full edge lengths, positions in world units, velocities in units (or radians) per
// second. A static body (dynamic false) reads neither velocity nor the mass, so both velocity
// addresses may be null for it. Problems are logged, never returned.
class IPhysics
{
public:
    virtual ~IPhysics() {}
    // The receiver of the collision queries; not owned.
    virtual void SetEventHandler(IPhysicsEventHandler* handler) = 0;
    virtual void CreateWorld() = 0;
    // Destroys every body, then the world.
    virtual void DestroyWorld() = 0;
    virtual void CreateBoxBody(const std::string& name, bool dynamic, const Vector3* position,
                               const Quaternion* orientation, const Vector3* linearVelocity,
                               const Vector3* angularVelocity, const Vector3* size, float mass) = 0;
    virtual void CreateSphereBody(const std::string& name, bool dynamic, const Vector3* position,
                                  const Quaternion* orientation, const Vector3* linearVelocity,
                                  const Vector3* angularVelocity, float radius, float mass) = 0;
    virtual void DestroyBody(const std::string& name) = 0;
    // Advances the world by stepSize seconds; the collision queries reach the handler during it.
    virtual void Step(float stepSize) = 0;
    // The two pose setters move geoms: never call them from inside a collision query.
    virtual void SetBodyPosition(const std::string& name, const Vector3* position) = 0;
    virtual void SetBodyOrientation(const std::string& name, const Quaternion* orientation) = 0;
    virtual void SetBodyLinearVelocity(const std::string& name, const Vector3* velocity) = 0;
    virtual void SetBodyAngularVelocity(const std::string& name, const Vector3* velocity) = 0;
    // The getters leave the output untouched for a name that has no body.
    virtual void GetBodyPosition(const std::string& name, Vector3* position) = 0;
    virtual void GetBodyOrientation(const std::string& name, Quaternion* orientation) = 0;
    virtual void GetBodyLinearVelocity(const std::string& name, Vector3* velocity) = 0;
    virtual void GetBodyAngularVelocity(const std::string& name, Vector3* velocity) = 0;
    // Held for later use; implementations leave them empty.
    virtual void Reserved1(std::uintptr_t) = 0;
    virtual void Reserved2(std::uintptr_t) = 0;
    virtual void Reserved3(std::uintptr_t, std::uintptr_t) = 0;
    virtual void Reserved4(std::uintptr_t) = 0;
    virtual void Reserved5(std::uintptr_t, std::uintptr_t) = 0;
    virtual void Reserved6(std::uintptr_t, std::uintptr_t) = 0;
    virtual void Reserved7(std::uintptr_t, std::uintptr_t) = 0;
    virtual void Reserved8(std::uintptr_t, std::uintptr_t) = 0;
    virtual void Reserved9(std::uintptr_t, std::uintptr_t) = 0;
    virtual void Reserved10(std::uintptr_t, std::uintptr_t) = 0;
    virtual void Reserved11(std::uintptr_t, std::uintptr_t) = 0;
    virtual void Reserved12(std::uintptr_t) = 0;
};

} // namespace Veltrane
