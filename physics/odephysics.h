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

// One thread. Refused with a warning, changing nothing: a position outside the world (farther
// than WorldBound from the origin along an axis) or not a number, a linear speed above MaxSpeed,
// a NaN or infinite velocity or orientation, an orientation of length zero, a null address where
// a value is read or written, and, from inside a collision query, every call that adds, removes
// or moves a geom (the create, destroy and pose-setting operations, DestroyWorld and Step). The
// getters and the velocity setters may be called from the query.
class ODEPhysics : public IPhysics
{
public:
    // How far from the origin, along each axis, a body may be, in units. The hash space numbers a
    // geom's cells by its bounds over its cell size, and ends the process when a number leaves
    // the int range: its smallest cells (level -10, 1/1024 units) get there at 2^21 units, larger
    // cells farther out. Half of that keeps a body of any size clear of it, and is still twenty
    // thousand arena widths: the camera flies for days to reach it.
    static constexpr double WorldBound = 1048576.0; // 2^20
    // The longest step, in seconds, and the highest linear speed, in units per second, that a
    // call may give: nothing given carries a body from the middle of the world past its bound in
    // one step, (MaxSpeed + 9.81 MaxStepSize) MaxStepSize being about 6e5 units. Both are far
    // beyond the game's (0.1 s, 20 units per second).
    static constexpr float MaxStepSize = 100.0f;
    static constexpr double MaxSpeed = 5000.0;

    // Initialises ODE for this thread, makes system (not owned) the event handler and creates
    // the world.
    explicit ODEPhysics(System* system);
    // Destroys the world with every body left in it, then closes ODE.
    ~ODEPhysics() override;

    void SetEventHandler(IPhysicsEventHandler* handler) override;
    void CreateWorld() override;
    void DestroyWorld() override;
    // A body whose sizes are not positive finite numbers, or a dynamic one whose mass is not, is
    // refused with a warning and nothing is created. A finite orientation that is not of unit
    // length is scaled to unit length, for static and dynamic bodies alike.
    void CreateBoxBody(const std::string& name, bool dynamic, const Vector3* position,
                       const Quaternion* orientation, const Vector3* linearVelocity,
                       const Vector3* angularVelocity, const Vector3* size, float mass) override;
    void CreateSphereBody(const std::string& name, bool dynamic, const Vector3* position,
                          const Quaternion* orientation, const Vector3* linearVelocity,
                          const Vector3* angularVelocity, float radius, float mass) override;
    void DestroyBody(const std::string& name) override;
    // One collision pass and one solver step of stepSize seconds. A size that is not a positive
    // number (0 while the frame clock is paused) advances nothing and asks nothing; neither does
    // one above MaxStepSize, which is warned of. The queries go to this object's handler; with
    // none set, every candidate pair collides.
    // A body that the step takes out of the world, or to values no step can follow, is warned of
    // once by name and stopped: put back at its pose from before the step with both velocities
    // zero, and out of collision and motion. Its getters answer that pose and the velocities set
    // since, which it keeps: when SetBodyPosition moves it inside, it comes back into the world
    // moving with them, or at rest if none was set.
    void Step(float stepSize) override;

    // Also brings a body that left the world back into collision and motion.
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

    // The newest object; set by the constructor only, and not reset by the destructor. Nothing
    // relies on it: a step hands its own object to the near callback.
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
            : name(name), body(body), geom(geom),
              outside(false), stepStartPosition{}, stepStartRotation{}
        {
        }

        std::string name;
        dBodyID body; // null for a static body
        dGeomID geom;
        // Set while a dynamic body that left the world is stopped: its geom and ODE body are
        // disabled.
        bool outside;
        // A dynamic body's pose as the running step began.
        dVector3 stepStartPosition;
        dQuaternion stepStartRotation;
    };

    // What a collision pass hands its near callback; it lives on Step's stack.
    struct StepContext
    {
        ODEPhysics* physics;
        WorldDescriptor* descriptor;
    };

    // data is the StepContext of the step running.
    static void NearCallback(void* data, dGeomID first, dGeomID second);
    void CollideGeomPair(dGeomID first, dGeomID second, WorldDescriptor* descriptor);
    // The two ends of a step's watch over the bodies that leave the world.
    void KeepStepStartPoses();
    void StopBodiesThatLeft();

    // Looks up "world", null when it is missing.
    WorldDescriptor* FindWorld();
    // Looks up a body, null when it is missing.
    Body* FindBody(const std::string& name);
    // The same for a call that needs the body: a missing one is warned of, naming operation.
    Body* FindBody(const std::string& name, const char* operation);
    // The same for a getter, which also needs somewhere to write: a null output is warned of.
    Body* FindBodyToRead(const std::string& name, const char* operation, const void* output);
    // True, after logging "ODEPhysics - <operation> - Not allowed during a step", while a step
    // runs: ODE holds the space locked and the world is half stepped.
    bool RefuseDuringStep(const char* operation) const;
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
    // Set while Step runs its collision pass and solver step.
    bool stepping;
};

} // namespace Veltrane
