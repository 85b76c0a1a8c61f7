// The physics service on ODE: one world stored as "world", holding named box and sphere bodies,
// stepped by a variable time with a collision query for every candidate pair.
#pragma once

#include "engine/iphysics.h"
#include "engine/system.h"

#include <ode/common.h>
#include <string>
#include <unordered_map>

namespace Veltrane
{

// One per process: ODE's near callback reaches the object through s_instance. One thread. The
// create, destroy and pose-setting operations add, remove or move geoms, so none of them may be
// called from inside a collision query; the getters and the velocity setters may.
class ODEPhysics : public IPhysics
{
public:
    // Initialises ODE for this thread, makes system (not owned) the event handler and creates
    // the world.
    explicit ODEPhysics(System* system);
    // Destroys the world with every body left in it, then closes ODE.
    ~ODEPhysics() override;

    void SetEventHandler(IPhysicsEventHandler* handler) override;
    void CreateWorld() override;
    void DestroyWorld() override;
    // A body whose sizes are not positive finite numbers, or a dynamic one whose mass is not, is
    // refused with a warning and nothing is created.
    void CreateBoxBody(const std::string& name, bool dynamic, const Vector3* position,
                       const Quaternion* orientation, const Vector3* linearVelocity,
                       const Vector3* angularVelocity, const Vector3* size, float mass) override;
    void CreateSphereBody(const std::string& name, bool dynamic, const Vector3* position,
                          const Quaternion* orientation, const Vector3* linearVelocity,
                          const Vector3* angularVelocity, float radius, float mass) override;
    void DestroyBody(const std::string& name) override;
    // One collision pass and one solver step of stepSize seconds. A size that is not a positive
    // finite number (0 while the frame clock is paused) advances nothing and asks nothing.
    void Step(float stepSize) override;

    void SetBodyPosition(const std::string& name, const Vector3* position) override;
    void SetBodyOrientation(const std::string& name, const Quaternion* orientation) override;
    // A static body has no velocity: setting one does nothing, reading one gives (0, 0, 0).
    void SetBodyLinearVelocity(const std::string& name, const Vector3* velocity) override;
    void SetBodyAngularVelocity(const std::string& name, const Vector3* velocity) override;
    void GetBodyPosition(const std::string& name, Vector3* position) override;
    void GetBodyOrientation(const std::string& name, Quaternion* orientation) override;
    void GetBodyLinearVelocity(const std::string& name, Vector3* velocity) override;
    void GetBodyAngularVelocity(const std::string& name, Vector3* velocity) override;

    void Reserved1(std::uintptr_t) override {}
    void Reserved2(std::uintptr_t) override {}
    void Reserved3(std::uintptr_t, std::uintptr_t) override {}
    void Reserved4(std::uintptr_t) override {}
    void Reserved5(std::uintptr_t, std::uintptr_t) override {}
    void Reserved6(std::uintptr_t, std::uintptr_t) override {}
    void Reserved7(std::uintptr_t, std::uintptr_t) override {}
    void Reserved8(std::uintptr_t, std::uintptr_t) override {}
    void Reserved9(std::uintptr_t, std::uintptr_t) override {}
    void Reserved10(std::uintptr_t, std::uintptr_t) override {}
    void Reserved11(std::uintptr_t, std::uintptr_t) override {}
    void Reserved12(std::uintptr_t) override {}

    // The newest object; set by the constructor only, and not reset by the destructor.
    static ODEPhysics* s_instance;

private:
    // Allocated zero-filled; the ODE objects are released by DestroyWorld.
    struct WorldDescriptor
    {
        dWorldID world;
        dSpaceID space;
        dJointGroupID contactGroup;
    };

    // The record behind every geom's user data. It releases no ODE object: the geom dies with
    // DestroyBody or with the space, the ODE body with DestroyBody or with the world.
    struct Body
    {
        Body(const std::string& name, dBodyID body, dGeomID geom)
            : name(name), body(body), geom(geom)
        {
        }

        std::string name;
        dBodyID body; // null for a static body
        dGeomID geom;
    };

    // data is the world's WorldDescriptor.
    static void NearCallback(void* data, dGeomID first, dGeomID second);
    void CollideGeomPair(dGeomID first, dGeomID second, WorldDescriptor* descriptor);

    // Looks up "world", null when it is missing.
    WorldDescriptor* FindWorld();
    // Looks up a body, null when it is missing.
    Body* FindBody(const std::string& name);
    // The same for a call that needs the body: a missing one is warned of, naming operation.
    Body* FindBody(const std::string& name, const char* operation);
    // The shared path of the two create operations; operation names the caller in messages.
    void CreateBody(const char* operation, const std::string& name, bool dynamic,
                    const Vector3* position, const Quaternion* orientation,
                    const Vector3* linearVelocity, const Vector3* angularVelocity,
                    const Vector3* size, float radius, float mass);

    IPhysicsEventHandler* eventHandler;
    std::unordered_map<std::string, WorldDescriptor*> worlds;
    std::unordered_map<std::string, Body*> bodies;
    // Held with the object's layout; nothing fills or reads them.
    std::unordered_map<std::string, void*> unusedMapA;
    std::unordered_map<std::string, void*> unusedMapB;
    System* system;
};

} // namespace Veltrane
