// A running frame's update (the system, its states, the physics service and the scene store, with
// do-nothing audio and input, the log closed) next to bare ODE's collide and quick step of the
// same six bodies.
#include "benchmarks/game.h"
#include "benchmarks/ratio.h"

#include <cstdlib>
#include <ode/ode.h>
#include <vector>

namespace
{

const float dt = 1.0f / 60.0f;
// Ten seconds: the thrown box has landed and rests on the floor, touching it, in both worlds.
const int settlingFrames = 600;

// The arena the loading state built, copied into a world of its own with the service's settings.
class BareWorld
{
public:
    explicit BareWorld(const Veltrane::D3DGraphics& scene, Veltrane::IPhysics& physics)
    {
        world = dWorldCreate();
        dWorldSetGravity(world, 0.0, -9.81, 0.0);
        dWorldSetERP(world, 0.1);
        dWorldSetCFM(world, 0.001);
        dWorldSetAutoDisableFlag(world, 0);
        dWorldSetContactSurfaceLayer(world, 0.001);
        contacts = dJointGroupCreate(0);
        space = dHashSpaceCreate(nullptr);
        dHashSpaceSetLevels(space, -10, 10);
        dSpaceSetCleanup(space, 1);
        for (const auto& entry : scene.objects)
        {
            const Veltrane::D3DGraphics::ObjectDescription& object = *entry.second;
            const D3DXVECTOR3& p = object.position;
            const D3DXVECTOR3& s = object.scale;
            const dQuaternion q = {object.orientation.w, object.orientation.x, object.orientation.y,
                                   object.orientation.z};
            dGeomID geom = dCreateBox(space, s.x, s.y, s.z);
            // The thrown box is the one moving body; the arena is static.
            if (entry.first != "Object")
            {
                dGeomSetPosition(geom, p.x, p.y, p.z);
                dGeomSetQuaternion(geom, q);
                continue;
            }
            Veltrane::Vector3 velocity = {0.0f, 0.0f, 0.0f};
            physics.GetBodyLinearVelocity("Object", &velocity);
            dBodyID body = dBodyCreate(world);
            dBodySetPosition(body, p.x, p.y, p.z);
            dBodySetQuaternion(body, q);
            dBodySetLinearVel(body, velocity.x, velocity.y, velocity.z);
            dMass mass;
            dMassSetBox(&mass, 100.0, s.x, s.y, s.z);
            dMassAdjust(&mass, 20.0);
            dGeomSetBody(geom, body);
            dBodySetMass(body, &mass);
        }
    }

    ~BareWorld()
    {
        dSpaceDestroy(space);
        dJointGroupDestroy(contacts);
        dWorldDestroy(world);
    }

    void Step(float stepSize)
    {
        dSpaceCollide(space, this, &BareWorld::Near);
        dWorldQuickStep(world, stepSize);
        dJointGroupEmpty(contacts);
    }

private:
    static void Near(void* data, dGeomID first, dGeomID second)
    {
        BareWorld* self = static_cast<BareWorld*>(data);
        dContact contact[4] = {};
        for (dContact& c : contact)
        {
            c.surface.mode = dContactBounce | dContactSoftCFM;
            c.surface.mu = dInfinity;
            c.surface.mu2 = 1.0;
            c.surface.bounce = 0.01;
            c.surface.bounce_vel = 0.01;
            c.surface.soft_cfm = 0.001;
        }
        const int count = dCollide(first, second, 4, &contact[0].geom, sizeof(dContact));
        for (int i = 0; i < count; ++i)
        {
            dJointID joint = dJointCreateContact(self->world, self->contacts, &contact[i]);
            dJointAttach(joint, dGeomGetBody(first), dGeomGetBody(second));
        }
    }

    dWorldID world;
    dSpaceID space;
    dJointGroupID contacts;
};

} // namespace

int main(int argc, char** argv)
{
    // No display: the graphics object keeps its scene without a window or a device.
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    Veltrane::D3DGraphics* graphics = nullptr;
    Veltrane::System* system = MakeGame(&graphics);
    system->Update(dt); // registers the states
    system->Update(dt); // builds the arena and throws the box
    auto* bare = new BareWorld(*graphics, *system->GetPhysics());
    for (int frame = 0; frame < settlingFrames; ++frame)
    {
        system->Update(dt);
        bare->Step(dt);
    }

    benchmark::RegisterBenchmark("update/ours",
                                 [system](benchmark::State& state)
                                 {
                                     for (auto _ : state)
                                     {
                                         system->Update(dt);
                                     }
                                 });
    benchmark::RegisterBenchmark("update/bare",
                                 [bare](benchmark::State& state)
                                 {
                                     for (auto _ : state)
                                     {
                                         bare->Step(dt);
                                     }
                                 });
    const int result = RunBenchmarksWithRatios(argc, argv);
    delete bare;
    delete system;
    return result;
}
