// The physics service on ODE: world settings, bodies, stepping with the collision query, and pose
// and velocity access by name. ODE computes in double precision here; values are converted at
// this boundary.
#include "physics/odephysics.h"

#include "engine/log.h"

#include <cmath>
#include <limits>
#include <ode/ode.h>
#include <type_traits>

namespace Veltrane
{

ODEPhysics* ODEPhysics::s_instance = nullptr;

// The conversions below, the quaternion's above all, compute in dReal and take it for a double.
static_assert(std::is_same<dReal, double>::value, "ODE must be built in double precision");

namespace
{
const char* const WorldName = "world";
const int MaxContacts = 4;

// The sizes, radii and masses that ODE can work with.
bool IsPositiveFinite(float value)
{
    return std::isfinite(value) && value > 0.0f;
}

// The angular velocities that ODE can work with: a NaN or infinity aborts a later step.
bool IsFiniteVector(const Vector3* v)
{
    return v != nullptr && std::isfinite(v->x) && std::isfinite(v->y) && std::isfinite(v->z);
}

// A NaN fails the comparisons, so it is outside too.
bool IsInsideWorld(dReal x, dReal y, dReal z)
{
    const dReal bound = ODEPhysics::WorldBound;
    return std::fabs(x) <= bound && std::fabs(y) <= bound && std::fabs(z) <= bound;
}

// The positions a body may be given.
bool IsInsideWorld(const Vector3* v)
{
    return v != nullptr && IsInsideWorld(v->x, v->y, v->z);
}

// The linear velocities a body may be given.
bool IsAllowedVelocity(const Vector3* v)
{
    if (!IsFiniteVector(v))
    {
        return false;
    }
    const dReal x = v->x, y = v->y, z = v->z;
    return std::sqrt(x * x + y * y + z * z) <= ODEPhysics::MaxSpeed;
}

// The orientation in ODE's order w, x, y, z at unit length, computed in ODE's precision. False,
// with rotation untouched, for one that has no direction: ODE aborts on those.
bool ToOdeRotation(const Quaternion* q, dQuaternion rotation)
{
    if (q == nullptr || !std::isfinite(q->x) || !std::isfinite(q->y) || !std::isfinite(q->z) ||
        !std::isfinite(q->w))
    {
        return false;
    }
    const dReal x = q->x, y = q->y, z = q->z, w = q->w;
    // Squares of floats neither overflow nor vanish in double precision.
    const dReal length = std::sqrt(w * w + x * x + y * y + z * z);
    if (length == 0.0)
    {
        return false;
    }
    rotation[0] = w / length;
    rotation[1] = x / length;
    rotation[2] = y / length;
    rotation[3] = z / length;
    return true;
}
} // namespace

ODEPhysics::ODEPhysics(System* system) : eventHandler(nullptr), system(system), stepping(false)
{
    // ODE needs its library and this thread's collision data before the first world.
    dInitODE2(0);
    dAllocateODEDataForThread(dAllocateMaskAll);
    s_instance = this;
    SetEventHandler(system);
    CreateWorld();
}

ODEPhysics::~ODEPhysics()
{
    DestroyWorld();
    dCloseODE();
}

void ODEPhysics::SetEventHandler(IPhysicsEventHandler* handler)
{
    eventHandler = handler;
}

ODEPhysics::WorldDescriptor* ODEPhysics::FindWorld()
{
    const auto entry = worlds.find(WorldName);
    return entry == worlds.end() ? nullptr : entry->second;
}

ODEPhysics::Body* ODEPhysics::FindBody(const std::string& name)
{
    const auto entry = bodies.find(name);
    return entry == bodies.end() ? nullptr : entry->second;
}

ODEPhysics::Body* ODEPhysics::FindBody(const std::string& name, const char* operation)
{
    Body* record = FindBody(name);
    // The running game asks for the missing ball twice a frame: the line is made only when the
    // log would write it.
    if (record == nullptr && LogEnabled(Warning))
    {
        Log(std::string("ODEPhysics - ") + operation + " - Body doesn't exist", Warning);
    }
    return record;
}

ODEPhysics::Body* ODEPhysics::FindBodyToRead(const std::string& name, const char* operation,
                                             const void* output)
{
    Body* record = FindBody(name, operation);
    if (record != nullptr && output == nullptr)
    {
        Log(std::string("ODEPhysics - ") + operation + " - No output address", Warning);
        return nullptr;
    }
    return record;
}

bool ODEPhysics::RefuseDuringStep(const char* operation) const
{
    if (stepping)
    {
        Log(std::string("ODEPhysics - ") + operation + " - Not allowed during a step", Warning);
    }
    return stepping;
}

void ODEPhysics::CreateWorld()
{
    if (FindWorld() != nullptr)
    {
        Log("ODEPhysics - CreateWorld - World already exists", Warning);
        return;
    }
    WorldDescriptor* descriptor = new WorldDescriptor();
    descriptor->world = dWorldCreate();
    dWorldSetGravity(descriptor->world, 0.0, -9.81, 0.0);
    dWorldSetERP(descriptor->world, 0.1);
    dWorldSetCFM(descriptor->world, 0.001);
    // Bodies never sleep; the thresholds below only matter if the flag is switched on.
    dWorldSetAutoDisableFlag(descriptor->world, 0);
    dWorldSetAutoDisableLinearThreshold(descriptor->world, 0.001);
    dWorldSetAutoDisableAngularThreshold(descriptor->world, 0.001);
    dWorldSetAutoDisableSteps(descriptor->world, 10);
    dWorldSetAutoDisableTime(descriptor->world, 0.0);
    dWorldSetContactSurfaceLayer(descriptor->world, 0.001);
    descriptor->contactGroup = dJointGroupCreate(0);
    descriptor->space = dHashSpaceCreate(nullptr);
    dHashSpaceSetLevels(descriptor->space, -10, 10);
    // Destroying the space destroys every geom still in it.
    dSpaceSetCleanup(descriptor->space, 1);
    worlds[WorldName] = descriptor;
}

void ODEPhysics::DestroyWorld()
{
    // The world exists while it is stepped, so this stands after the world test.
    if (RefuseDuringStep("DestroyWorld"))
    {
        return;
    }
    // The records own no ODE object; the space and the world below take the geoms and bodies.
    for (auto& entry : bodies)
    {
        delete entry.second;
    }
    bodies.clear();

    const auto entry = worlds.find(WorldName);
    if (entry == worlds.end())
    {
        Log("ODEPhysics - DestroyWorld - World doesn't exist", Warning);
        return;
    }
    WorldDescriptor* descriptor = entry->second;
    dSpaceDestroy(descriptor->space);
    dJointGroupDestroy(descriptor->contactGroup);
    dWorldDestroy(descriptor->world);
    delete descriptor;
    worlds.erase(entry);
}

void ODEPhysics::CreateBoxBody(const std::string& name, bool dynamic, const Vector3* position,
                               const Quaternion* orientation, const Vector3* linearVelocity,
                               const Vector3* angularVelocity, const Vector3* size, float mass)
{
    CreateBody("CreateBoxBody", name, dynamic, position, orientation, linearVelocity,
               angularVelocity, size, 0.0f, mass);
}

void ODEPhysics::CreateSphereBody(const std::string& name, bool dynamic, const Vector3* position,
                                  const Quaternion* orientation, const Vector3* linearVelocity,
                                  const Vector3* angularVelocity, float radius, float mass)
{
    CreateBody("CreateSphereBody", name, dynamic, position, orientation, linearVelocity,
               angularVelocity, nullptr, radius, mass);
}

// size is set for a box and null for a sphere, which uses radius.
void ODEPhysics::CreateBody(const char* operation, const std::string& name, bool dynamic,
                            const Vector3* position, const Quaternion* orientation,
                            const Vector3* linearVelocity, const Vector3* angularVelocity,
                            const Vector3* size, float radius, float mass)
{
    const std::string prefix = std::string("ODEPhysics - ") + operation + " - ";
    WorldDescriptor* descriptor = FindWorld();
    if (descriptor == nullptr)
    {
        Log(prefix + "World doesn't exist", Warning);
        return;
    }
    if (FindBody(name) != nullptr)
    {
        Log(prefix + "Body already exists", Warning);
        return;
    }
    // ODE's argument checks end the process on most of these; the rest give no usable body.
    const bool validShape =
        size != nullptr
            ? IsPositiveFinite(size->x) && IsPositiveFinite(size->y) && IsPositiveFinite(size->z)
            : IsPositiveFinite(radius);
    if (!validShape)
    {
        Log(prefix + "Invalid body dimensions", Warning);
        return;
    }
    if (dynamic && !IsPositiveFinite(mass))
    {
        Log(prefix + "Invalid body mass", Warning);
        return;
    }
    if (RefuseDuringStep(operation))
    {
        return;
    }
    if (!IsInsideWorld(position))
    {
        Log(prefix + "Invalid body position", Warning);
        return;
    }
    // Normalised here for both kinds: ODE normalises a body's quaternion, but not a lone geom's.
    dQuaternion rotation;
    if (!ToOdeRotation(orientation, rotation))
    {
        Log(prefix + "Invalid body orientation", Warning);
        return;
    }
    // A static body reads neither velocity.
    if (dynamic && !IsAllowedVelocity(linearVelocity))
    {
        Log(prefix + "Invalid body linear velocity", Warning);
        return;
    }
    if (dynamic && !IsFiniteVector(angularVelocity))
    {
        Log(prefix + "Invalid body angular velocity", Warning);
        return;
    }

    dBodyID body = nullptr;
    dGeomID geom = nullptr;
    dMass massRecord;
    dMassSetZero(&massRecord);
    if (dynamic)
    {
        body = dBodyCreate(descriptor->world);
        dBodySetPosition(body, position->x, position->y, position->z);
        dBodySetQuaternion(body, rotation);
        dBodySetLinearVel(body, linearVelocity->x, linearVelocity->y, linearVelocity->z);
        dBodySetAngularVel(body, angularVelocity->x, angularVelocity->y, angularVelocity->z);
        // A uniform solid of the body's shape, scaled to the given total mass.
        if (size != nullptr)
        {
            dMassSetBox(&massRecord, 100.0, size->x, size->y, size->z);
        }
        else
        {
            dMassSetSphere(&massRecord, 100.0, radius);
        }
        dMassAdjust(&massRecord, mass);
        geom = size != nullptr ? dCreateBox(descriptor->space, size->x, size->y, size->z)
                               : dCreateSphere(descriptor->space, radius);
        dGeomSetBody(geom, body);
        dBodySetMass(body, &massRecord);
    }
    else
    {
        geom = size != nullptr ? dCreateBox(descriptor->space, size->x, size->y, size->z)
                               : dCreateSphere(descriptor->space, radius);
        dGeomSetPosition(geom, position->x, position->y, position->z);
        dGeomSetQuaternion(geom, rotation);
    }
    Body* record = new Body(name, body, geom);
    dGeomSetData(geom, record);
    bodies[name] = record;
}

void ODEPhysics::DestroyBody(const std::string& name)
{
    const auto entry = bodies.find(name);
    if (entry == bodies.end())
    {
        Log("ODEPhysics - DestroyBody - Body doesn't exist", Warning);
        return;
    }
    if (RefuseDuringStep("DestroyBody"))
    {
        return;
    }
    Body* record = entry->second;
    if (record->body != nullptr)
    {
        dBodyDestroy(record->body);
    }
    dGeomDestroy(record->geom);
    delete record;
    bodies.erase(entry);
}

void ODEPhysics::Step(float stepSize)
{
    WorldDescriptor* descriptor = FindWorld();
    if (descriptor == nullptr)
    {
        Log("ODEPhysics - Step - World doesn't exist", Warning);
        return;
    }
    // ODE ends the process for a step that is not positive; a paused frame clock gives 0 every
    // frame, so this is silent. NaN fails the comparison.
    if (!(stepSize > 0.0f))
    {
        return;
    }
    // Longer steps throw bodies far out and ruin the solver; infinity is one of them.
    if (stepSize > MaxStepSize)
    {
        Log("ODEPhysics - Step - Invalid step size", Warning);
        return;
    }
    // A handler stepping again from its query would collide a locked space.
    if (RefuseDuringStep("Step"))
    {
        return;
    }
    KeepStepStartPoses();
    StepContext context = {this, descriptor};
    stepping = true;
    dSpaceCollide(descriptor->space, &context, &ODEPhysics::NearCallback);
    dWorldQuickStep(descriptor->world, stepSize);
    dJointGroupEmpty(descriptor->contactGroup);
    stepping = false;
    StopBodiesThatLeft();
}

void ODEPhysics::KeepStepStartPoses()
{
    for (auto& entry : bodies)
    {
        Body* record = entry.second;
        if (record->body != nullptr && !record->outside)
        {
            dCopyVector3(record->stepStartPosition, dBodyGetPosition(record->body));
            dCopyVector4(record->stepStartRotation, dBodyGetQuaternion(record->body));
        }
    }
}

namespace
{
bool IsWithinFloatRange(const dReal* values, int count)
{
    for (int i = 0; i < count; ++i)
    {
        if (!(std::fabs(values[i]) <= std::numeric_limits<float>::max()))
        {
            return false;
        }
    }
    return true;
}

// What a body's state must be for the next collision pass and solver step, and for the getters'
// floats: inside the world, at a unit orientation (ODE keeps it so), velocities within float
// range. A solver blow-up fails it as surely as a long fall.
bool CanGoOn(dBodyID body)
{
    const dReal* p = dBodyGetPosition(body);
    const dReal* q = dBodyGetQuaternion(body);
    const dReal lengthSquared = q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3];
    return IsInsideWorld(p[0], p[1], p[2]) && std::fabs(lengthSquared - 1.0) < 0.5 &&
           IsWithinFloatRange(dBodyGetLinearVel(body), 3) &&
           IsWithinFloatRange(dBodyGetAngularVel(body), 3);
}
} // namespace

// Runs before the next collision pass, which would end the process on a geom far outside.
void ODEPhysics::StopBodiesThatLeft()
{
    for (auto& entry : bodies)
    {
        Body* record = entry.second;
        if (record->body == nullptr || record->outside || CanGoOn(record->body))
        {
            continue;
        }
        const dReal* p = record->stepStartPosition;
        dBodySetPosition(record->body, p[0], p[1], p[2]);
        dBodySetQuaternion(record->body, record->stepStartRotation);
        dBodySetLinearVel(record->body, 0.0, 0.0, 0.0);
        dBodySetAngularVel(record->body, 0.0, 0.0, 0.0);
        // Neither the space's pass nor the solver looks at disabled objects.
        dBodyDisable(record->body);
        dGeomDisable(record->geom);
        record->outside = true;
        Log("ODEPhysics - Step - Body left the world: " + record->name, Warning);
    }
}

void ODEPhysics::NearCallback(void* data, dGeomID first, dGeomID second)
{
    const StepContext* context = static_cast<const StepContext*>(data);
    context->physics->CollideGeomPair(first, second, context->descriptor);
}

// Runs while ODE holds the space locked: it creates contact joints only, no geoms.
void ODEPhysics::CollideGeomPair(dGeomID first, dGeomID second, WorldDescriptor* descriptor)
{
    const Body* firstRecord = static_cast<const Body*>(dGeomGetData(first));
    const Body* secondRecord = static_cast<const Body*>(dGeomGetData(second));
    // Without a handler every pair may touch, as if it had answered true.
    if (eventHandler != nullptr &&
        !eventHandler->OnCollision(firstRecord->name, secondRecord->name))
    {
        return;
    }
    if (firstRecord->body != nullptr && secondRecord->body != nullptr &&
        dAreConnectedExcluding(firstRecord->body, secondRecord->body, dJointTypeContact) != 0)
    {
        return;
    }

    dContact contacts[MaxContacts] = {};
    for (dContact& contact : contacts)
    {
        contact.surface.mode = dContactBounce | dContactSoftCFM;
        contact.surface.mu = dInfinity;
        contact.surface.mu2 = 1.0;
        contact.surface.bounce = 0.01;
        contact.surface.bounce_vel = 0.01;
        contact.surface.soft_cfm = 0.001;
    }
    const int count = dCollide(first, second, MaxContacts, &contacts[0].geom, sizeof(dContact));
    for (int i = 0; i < count; ++i)
    {
        // A null body, the side of a static body, is the fixed environment.
        dJointID joint =
            dJointCreateContact(descriptor->world, descriptor->contactGroup, &contacts[i]);
        dJointAttach(joint, firstRecord->body, secondRecord->body);
    }
}

void ODEPhysics::SetBodyPosition(const std::string& name, const Vector3* position)
{
    Body* record = FindBody(name, "SetBodyPosition");
    if (record == nullptr || RefuseDuringStep("SetBodyPosition"))
    {
        return;
    }
    if (!IsInsideWorld(position))
    {
        Log("ODEPhysics - SetBodyPosition - Invalid body position", Warning);
        return;
    }
    // Through the geom, which moves an attached ODE body with it.
    dGeomSetPosition(record->geom, position->x, position->y, position->z);
    if (record->outside)
    {
        dGeomEnable(record->geom);
        dBodyEnable(record->body);
        record->outside = false;
    }
}

void ODEPhysics::SetBodyOrientation(const std::string& name, const Quaternion* orientation)
{
    Body* record = FindBody(name, "SetBodyOrientation");
    if (record == nullptr || RefuseDuringStep("SetBodyOrientation"))
    {
        return;
    }
    dQuaternion rotation;
    if (!ToOdeRotation(orientation, rotation))
    {
        Log("ODEPhysics - SetBodyOrientation - Invalid body orientation", Warning);
        return;
    }
    dGeomSetQuaternion(record->geom, rotation);
}

void ODEPhysics::SetBodyLinearVelocity(const std::string& name, const Vector3* velocity)
{
    Body* record = FindBody(name, "SetBodyLinearVelocity");
    if (record == nullptr || record->body == nullptr)
    {
        return;
    }
    if (!IsAllowedVelocity(velocity))
    {
        Log("ODEPhysics - SetBodyLinearVelocity - Invalid body linear velocity", Warning);
        return;
    }
    dBodySetLinearVel(record->body, velocity->x, velocity->y, velocity->z);
}

void ODEPhysics::SetBodyAngularVelocity(const std::string& name, const Vector3* velocity)
{
    Body* record = FindBody(name, "SetBodyAngularVelocity");
    if (record == nullptr || record->body == nullptr)
    {
        return;
    }
    if (!IsFiniteVector(velocity))
    {
        Log("ODEPhysics - SetBodyAngularVelocity - Invalid body angular velocity", Warning);
        return;
    }
    dBodySetAngularVel(record->body, velocity->x, velocity->y, velocity->z);
}

namespace
{
void CopyVector(const dReal* source, Vector3* target)
{
    target->x = static_cast<float>(source[0]);
    target->y = static_cast<float>(source[1]);
    target->z = static_cast<float>(source[2]);
}
} // namespace

void ODEPhysics::GetBodyPosition(const std::string& name, Vector3* position)
{
    Body* record = FindBodyToRead(name, "GetBodyPosition", position);
    if (record == nullptr)
    {
        return;
    }
    CopyVector(dGeomGetPosition(record->geom), position);
}

void ODEPhysics::GetBodyOrientation(const std::string& name, Quaternion* orientation)
{
    Body* record = FindBodyToRead(name, "GetBodyOrientation", orientation);
    if (record == nullptr)
    {
        return;
    }
    dQuaternion rotation;
    dGeomGetQuaternion(record->geom, rotation);
    orientation->x = static_cast<float>(rotation[1]);
    orientation->y = static_cast<float>(rotation[2]);
    orientation->z = static_cast<float>(rotation[3]);
    orientation->w = static_cast<float>(rotation[0]);
}

void ODEPhysics::GetBodyLinearVelocity(const std::string& name, Vector3* velocity)
{
    Body* record = FindBodyToRead(name, "GetBodyLinearVelocity", velocity);
    if (record == nullptr)
    {
        return;
    }
    if (record->body == nullptr)
    {
        *velocity = Vector3{0.0f, 0.0f, 0.0f};
        return;
    }
    CopyVector(dBodyGetLinearVel(record->body), velocity);
}

void ODEPhysics::GetBodyAngularVelocity(const std::string& name, Vector3* velocity)
{
    Body* record = FindBodyToRead(name, "GetBodyAngularVelocity", velocity);
    if (record == nullptr)
    {
        return;
    }
    if (record->body == nullptr)
    {
        *velocity = Vector3{0.0f, 0.0f, 0.0f};
        return;
    }
    CopyVector(dBodyGetAngularVel(record->body), velocity);
}

} // namespace Veltrane
