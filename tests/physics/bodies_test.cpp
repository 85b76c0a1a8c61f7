// ODEPhysics on real ODE: the world, creating and destroying bodies, their messages, and pose and
// velocity access by name.
#include "physics/odephysics.h"
#include "tests/physics/odespy.h"
#include "tests/physics/physicstest.h"

#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <iomanip>
#include <limits>
#include <memory>
#include <sstream>

using namespace Veltrane;

namespace
{

// Components are x, y, z, w with w last, so {0, 0, 0, 1} is no turn.
const Quaternion Identity = {0.0f, 0.0f, 0.0f, 1.0f};
const Vector3 Zero = {0.0f, 0.0f, 0.0f};
// Quiet NaN and infinity feed the cases whose values ODE cannot take.
const float NaN = std::numeric_limits<float>::quiet_NaN();
const float Inf = std::numeric_limits<float>::infinity();

// Refusals are logged with this prefix, so the expected lines are built by passing the bare
// message through here.
std::string W(const std::string& message)
{
    return "Warning: " + message;
}

// Members are built in declaration order and destroyed in reverse, so the log capture exists
// before ODEPhysics is built and still exists while it is torn down. The handler also outlives the
// physics object that reports to it.
class PhysicsTest : public ::testing::Test
{
protected:
    // Every test starts from a freshly constructed object whose world already exists, with
    // collisions reported to the recording handler.
    PhysicsTest() : physics(new ODEPhysics(&system)) { physics->SetEventHandler(&handler); }

    // Velocity and spin pointers are passed only for dynamic bodies; static bodies get null, which
    // is accepted for them.
    void AddBox(const std::string& name, bool dynamic, Vector3 position, Vector3 size,
                Vector3 velocity = Zero, Quaternion orientation = Identity, float mass = 20.0f)
    {
        // The spin is always zero here; tests that need a spin call CreateBoxBody themselves.
        const Vector3 spin = Zero;
        physics->CreateBoxBody(name, dynamic, &position, &orientation,
                               dynamic ? &velocity : nullptr, dynamic ? &spin : nullptr, &size,
                               mass);
    }
    void AddSphere(const std::string& name, bool dynamic, Vector3 position, float radius,
                   Vector3 velocity = Zero, float mass = 10.0f)
    {
        const Vector3 spin = Zero;
        physics->CreateSphereBody(name, dynamic, &position, &Identity,
                                  dynamic ? &velocity : nullptr, dynamic ? &spin : nullptr, radius,
                                  mass);
    }
    // The output starts at (-1, -1, -1), and a getter leaves it untouched for a missing name, so a
    // missing body reads as that value.
    Vector3 Position(const std::string& name)
    {
        Vector3 out = {-1.0f, -1.0f, -1.0f};
        physics->GetBodyPosition(name, &out);
        return out;
    }
    // A missing body makes GetBodyPosition log a warning, so an empty log means the body exists.
    // This consumes every line still in the log, so any earlier line still unread would also count
    // as missing; take the log before calling this.
    bool Exists(const std::string& name)
    {
        Vector3 out;
        physics->GetBodyPosition(name, &out);
        const std::vector<std::string> lines = log.Take();
        return lines.empty();
    }

    LogCapture log;
    System system;
    RecordingHandler handler;
    std::unique_ptr<ODEPhysics> physics;
};

TEST_F(PhysicsTest, ConstructionSetsInstanceAndMakesAnEmptyWorld)
{
    // Construction stores the object in the static s_instance.
    EXPECT_EQ(ODEPhysics::s_instance, physics.get());
    // A fresh world holds no body under this name.
    EXPECT_FALSE(Exists("Object"));
    AddBox("Object", true, {-10, 2, 0}, {2, 1, 1}, {5, 20, 0});
    EXPECT_TRUE(log.Take().empty()) << "the world exists right after construction";
    EXPECT_TRUE(Exists("Object"));
}

// One row per setting of the world as ODE holds it.
struct SettingCase
{
    // Labels the row in the failure message.
    const char* what;
    double actual;
    double expected;
};

// Builds its own object instead of using the fixture, clearing the spy first so that the single
// world and space it records are this object's.
TEST(ODEPhysicsWorld, TheWorldAndItsSpaceHaveTheirSettings)
{
    LogCapture log;
    System system;
    odeSpy.Clear();
    ODEPhysics physics(&system);
    ASSERT_EQ(odeSpy.worlds.size(), 1u);
    ASSERT_EQ(odeSpy.spaces.size(), 1u);
    const dWorldID world = odeSpy.worlds[0];
    const dSpaceID space = odeSpy.spaces[0];
    dVector3 gravity;
    dWorldGetGravity(world, gravity);
    int minLevel = 0, maxLevel = 0;
    // Reads the smallest and largest cell levels of the hash space into the two ints.
    dHashSpaceGetLevels(space, &minLevel, &maxLevel);
    const std::vector<SettingCase> cases = {
        // clang-format off
        {"gravity x",                  gravity[0],                                 0.0},
        {"gravity y",                  gravity[1],                                 -9.81},
        {"gravity z",                  gravity[2],                                 0.0},
        {"ERP",                        dWorldGetERP(world),                        0.1},
        {"CFM",                        dWorldGetCFM(world),                        0.001},
        {"auto-disable flag",          double(dWorldGetAutoDisableFlag(world)),    0.0},
        {"auto-disable linear",        dWorldGetAutoDisableLinearThreshold(world), 0.001},
        {"auto-disable angular",       dWorldGetAutoDisableAngularThreshold(world),0.001},
        {"auto-disable steps",         double(dWorldGetAutoDisableSteps(world)),   10.0},
        {"auto-disable time",          dWorldGetAutoDisableTime(world),            0.0},
        {"contact surface layer",      dWorldGetContactSurfaceLayer(world),        0.001},
        {"solver iterations (ODE's)",  double(dWorldGetQuickStepNumIterations(world)), 20.0},
        {"over-relaxation (ODE's)",    dWorldGetQuickStepW(world),                 1.3},
        {"hash space",                 double(dSpaceGetClass(space)),              double(dHashSpaceClass)},
        {"smallest cell level",        double(minLevel),                           -10.0},
        {"largest cell level",         double(maxLevel),                           10.0},
        {"space cleans up its geoms",  double(dSpaceGetCleanup(space)),            1.0},
        // clang-format on
    };
    // Each setting is checked within 1e-12 and labelled, so one run reports every setting that is
    // off.
    for (const SettingCase& c : cases)
    {
        EXPECT_NEAR(c.actual, c.expected, 1e-12) << c.what;
    }
    // A new space holds no geoms.
    EXPECT_EQ(dSpaceGetNumGeoms(space), 0);
}

// A second CreateWorld warns once and leaves the first world, with its settings and its body, in
// place.
TEST_F(PhysicsTest, ASecondCreateWorldKeepsTheWorldItsSettingsAndBodies)
{
    AddBox("Object", true, {0, 10, 0}, {2, 1, 1});
    physics->CreateWorld();
    EXPECT_EQ(log.Take().size(), 1u);
    // ODE's step updates the velocity before the position, so one step of 1 s from rest moves the
    // body by the full 9.81 rather than by the 4.905 of an exact fall; that is why the expected
    // height is 10 - 9.81.
    physics->Step(1.0f);
    // Still the first world: the body is there, gravity unchanged.
    EXPECT_NEAR(Position("Object").y, 10.0f - 9.81f, 1e-4f) << Position("Object");
    EXPECT_TRUE(log.Take().empty());
}

// The mass ODE holds for a body: a uniform solid of its shape with the given total mass.
struct MassCase
{
    const char* what;
    bool sphere;
    Vector3 size; // x is the radius of a sphere
    float mass;
    Vector3 inertia; // the diagonal about the centre
};

// Checks that the mass handed to ODE is the given total mass. For the 2 x 1 x 1 box of mass 20,
// Ixx = 20(1 + 1)/12 and Iyy = Izz = 20(4 + 1)/12; for the ball of radius 0.5 and mass 10, 2 * 10
// * 0.25 / 5 = 1 on each axis.
TEST_F(PhysicsTest, ADynamicBodyIsAUniformSolidOfTheGivenMass)
{
    const std::vector<MassCase> cases = {
        // clang-format off
        //  what            sphere  size          mass   inertia: m(b^2+c^2)/12 or 2mr^2/5
        {"the thrown box",  false,  {2, 1, 1},    20,    {20 * 2 / 12.0f, 20 * 5 / 12.0f, 20 * 5 / 12.0f}},
        {"a flat box",      false,  {1, 0.5f, 3}, 4,     {4 * 9.25f / 12, 4 * 10 / 12.0f, 4 * 1.25f / 12}},
        {"the ball",        true,   {0.5f, 0, 0}, 10,    {1, 1, 1}},
        // clang-format on
    };
    const Vector3 position = {0, 5, 0};
    for (const MassCase& c : cases)
    {
        // The spy is cleared for each case so that bodies[0] is the one just made. Earlier bodies
        // stay in the world, but under other names.
        odeSpy.Clear();
        if (c.sphere)
        {
            physics->CreateSphereBody(c.what, true, &position, &Identity, &Zero, &Zero, c.size.x,
                                      c.mass);
        }
        else
        {
            physics->CreateBoxBody(c.what, true, &position, &Identity, &Zero, &Zero, &c.size,
                                   c.mass);
        }
        ASSERT_EQ(odeSpy.bodies.size(), 1u) << c.what;
        // Diagonal entry r sits at index 4r + r, so the three diagonal terms are I[0], I[5] and
        // I[10].
        dMass held; // I is stored row by row, four to a row
        dBodyGetMass(odeSpy.bodies[0], &held);
        EXPECT_NEAR(held.mass, c.mass, 1e-9) << c.what << ", not what density 100 would give";
        EXPECT_NEAR(held.I[0], c.inertia.x, 1e-5) << c.what;
        EXPECT_NEAR(held.I[5], c.inertia.y, 1e-5) << c.what;
        EXPECT_NEAR(held.I[10], c.inertia.z, 1e-5) << c.what;
        for (int i = 0; i < 3; ++i)
        {
            // c is the centre of mass relative to the body, so all three components must be zero.
            EXPECT_EQ(held.c[i], 0.0) << c.what << ": centred on the body's origin";
        }
    }
}

// Each row runs on a fresh object holding the world and one dynamic box "Box".
struct MessageCase
{
    const char* what;
    std::function<void(ODEPhysics&)> action;
    std::vector<std::string> expected;
};

// Each refusal logs exactly one warning line, and only that line. Rows where the world is
// destroyed first show that the world test comes before the name test, and that destroying the
// world also frees the body names.
TEST(ODEPhysicsMessages, EveryRefusalLogsItsOneWarning)
{
    const Vector3 v = {1, 2, 3};
    const Quaternion q = Identity;
    const Vector3 size = {1, 1, 1};
    // Dynamic box and sphere creators with valid values, so each row's warning comes only from the
    // condition under test.
    auto box = [&](ODEPhysics& p, const std::string& name)
    { p.CreateBoxBody(name, true, &v, &q, &v, &v, &size, 1.0f); };
    auto sphere = [&](ODEPhysics& p, const std::string& name)
    { p.CreateSphereBody(name, true, &v, &q, &v, &v, 0.5f, 1.0f); };
    Vector3 vout;
    Quaternion qout;
    const std::string prefix = "ODEPhysics - ";
    const std::vector<MessageCase> cases = {
        // clang-format off
        {"second CreateWorld",       [](ODEPhysics& p) { p.CreateWorld(); },                       {W("ODEPhysics - CreateWorld - World already exists")}},
        {"second DestroyWorld",      [](ODEPhysics& p) { p.DestroyWorld(); p.DestroyWorld(); },    {W("ODEPhysics - DestroyWorld - World doesn't exist")}},
        {"box without world",        [&](ODEPhysics& p) { p.DestroyWorld(); box(p, "New"); },      {W("ODEPhysics - CreateBoxBody - World doesn't exist")}},
        {"box under a taken name",   [&](ODEPhysics& p) { box(p, "Box"); },                        {W("ODEPhysics - CreateBoxBody - Body already exists")}},
        {"sphere without world",     [&](ODEPhysics& p) { p.DestroyWorld(); sphere(p, "New"); },   {W("ODEPhysics - CreateSphereBody - World doesn't exist")}},
        {"sphere under a box's name",[&](ODEPhysics& p) { sphere(p, "Box"); },                     {W("ODEPhysics - CreateSphereBody - Body already exists")}},
        {"destroy a missing body",   [](ODEPhysics& p) { p.DestroyBody("Missing"); },              {W("ODEPhysics - DestroyBody - Body doesn't exist")}},
        {"destroy after the world",  [](ODEPhysics& p) { p.DestroyWorld(); p.DestroyBody("Box"); },{W("ODEPhysics - DestroyBody - Body doesn't exist")}},
        {"step without world",       [](ODEPhysics& p) { p.DestroyWorld(); p.Step(0.01f); },       {W("ODEPhysics - Step - World doesn't exist")}},
        {"step 0 without world",     [](ODEPhysics& p) { p.DestroyWorld(); p.Step(0.0f); },        {W("ODEPhysics - Step - World doesn't exist")}},
        {"set position",             [&](ODEPhysics& p) { p.SetBodyPosition("Missing", &v); },        {W("ODEPhysics - SetBodyPosition - Body doesn't exist")}},
        {"set orientation",          [&](ODEPhysics& p) { p.SetBodyOrientation("Missing", &q); },     {W("ODEPhysics - SetBodyOrientation - Body doesn't exist")}},
        {"set linear velocity",      [&](ODEPhysics& p) { p.SetBodyLinearVelocity("Missing", &v); },  {W("ODEPhysics - SetBodyLinearVelocity - Body doesn't exist")}},
        {"set angular velocity",     [&](ODEPhysics& p) { p.SetBodyAngularVelocity("Missing", &v); }, {W("ODEPhysics - SetBodyAngularVelocity - Body doesn't exist")}},
        {"get position",             [&](ODEPhysics& p) { p.GetBodyPosition("Missing", &vout); },     {W("ODEPhysics - GetBodyPosition - Body doesn't exist")}},
        {"get orientation",          [&](ODEPhysics& p) { p.GetBodyOrientation("Missing", &qout); },  {W("ODEPhysics - GetBodyOrientation - Body doesn't exist")}},
        {"get linear velocity",      [&](ODEPhysics& p) { p.GetBodyLinearVelocity("Missing", &vout); },  {W("ODEPhysics - GetBodyLinearVelocity - Body doesn't exist")}},
        {"get angular velocity",     [&](ODEPhysics& p) { p.GetBodyAngularVelocity("Missing", &vout); }, {W("ODEPhysics - GetBodyAngularVelocity - Body doesn't exist")}},
        {"get after the world",      [&](ODEPhysics& p) { p.DestroyWorld(); p.GetBodyPosition("Box", &vout); }, {W("ODEPhysics - GetBodyPosition - Body doesn't exist")}},
        {"bad box side",             [&](ODEPhysics& p) { const Vector3 s = {1, 0, 1}; p.CreateBoxBody("New", false, &v, &q, nullptr, nullptr, &s, 1.0f); }, {W("ODEPhysics - CreateBoxBody - Invalid body dimensions")}},
        {"bad sphere radius",        [&](ODEPhysics& p) { p.CreateSphereBody("New", false, &v, &q, nullptr, nullptr, -1.0f, 1.0f); },           {W("ODEPhysics - CreateSphereBody - Invalid body dimensions")}},
        {"bad box mass",             [&](ODEPhysics& p) { p.CreateBoxBody("New", true, &v, &q, &v, &v, &size, 0.0f); },                         {W("ODEPhysics - CreateBoxBody - Invalid body mass")}},
        {"bad sphere mass",          [&](ODEPhysics& p) { p.CreateSphereBody("New", true, &v, &q, &v, &v, 0.5f, -2.0f); },                     {W("ODEPhysics - CreateSphereBody - Invalid body mass")}},
        {"world test before name",   [&](ODEPhysics& p) { p.DestroyWorld(); box(p, "Box"); },      {W("ODEPhysics - CreateBoxBody - World doesn't exist")}},
        // clang-format on
    };
    // Each row gets its own log, system, handler and object, so no row sees another row's bodies
    // or lines.
    for (const MessageCase& c : cases)
    {
        LogCapture log;
        System system;
        RecordingHandler handler;
        ODEPhysics physics(&system);
        physics.SetEventHandler(&handler);
        // The valid "Box" must log nothing, so any line taken after the action belongs to the
        // action alone.
        box(physics, "Box");
        ASSERT_TRUE(log.Take().empty()) << c.what;
        c.action(physics);
        EXPECT_EQ(log.Take(), c.expected) << "case: " << c.what;
    }
}

// A getter called with a name that is not there leaves its output exactly as it was.
TEST_F(PhysicsTest, GettersLeaveTheOutputUntouchedForAMissingName)
{
    // Sentinel values that no getter would produce, so any write at all shows up.
    const Vector3 sentinel = {7.5f, -3.25f, 1e6f};
    const Quaternion qsentinel = {0.1f, 0.2f, 0.3f, 0.4f};
    Vector3 position = sentinel, linear = sentinel, angular = sentinel;
    Quaternion orientation = qsentinel;
    physics->GetBodyPosition("Sphere", &position);
    physics->GetBodyOrientation("Sphere", &orientation);
    physics->GetBodyLinearVelocity("Sphere", &linear);
    physics->GetBodyAngularVelocity("Sphere", &angular);
    EXPECT_EQ(position, sentinel);
    EXPECT_EQ(orientation, qsentinel);
    EXPECT_EQ(linear, sentinel);
    EXPECT_EQ(angular, sentinel);
    // Asked every frame before the first shot, it warns every time.
    physics->GetBodyPosition("Sphere", &position);
    // One warning for each of the five failed calls; a repeated call is never silenced.
    EXPECT_EQ(log.Take().size(), 5u);
}

// Values given at creation read back unchanged before any step.
struct ReadBackCase
{
    const char* what;
    bool sphere;
    bool dynamic;
    Vector3 position;
    Quaternion orientation;
    Vector3 linear;
    Vector3 angular;
};

// With no step in between, positions and velocities read back exactly, while orientations are
// compared within 1e-6. h = sqrt(0.5) makes {0, h, 0, h} a right-angle turn about y and {h, 0, 0,
// h} one about x.
TEST_F(PhysicsTest, CreatedBodiesReadBackTheirPoseAndVelocities)
{
    const float h = std::sqrt(0.5f);
    const std::vector<ReadBackCase> cases = {
        // clang-format off
        //  what              sphere  dynamic position         orientation        linear      angular
        {"dynamic box",       false,  true,   {-10, 2, 0},     {0, 0, 0, 1},      {5, 20, 0}, {0, 0, 0}},
        {"turned dynamic box",false,  true,   {1.5f, 3, -4},   {0, h, 0, h},      {0, 0, -1}, {0.5f, 0, 2}},
        {"static box",        false,  false,  {0, -2.5f, 0},   {0, 0, 0, 1},      {0, 0, 0},  {0, 0, 0}},
        {"turned static box", false,  false,  {27.5f, 25, 0},  {h, 0, 0, h},      {0, 0, 0},  {0, 0, 0}},
        {"dynamic sphere",    true,   true,   {0, 1, -20},     {0, 0, 0, 1},      {0, 0, 20}, {1, 2, 3}},
        {"turned sphere",     true,   true,   {2, 2, 2},       {0.5f, 0.5f, 0.5f, 0.5f}, {0, 0, 0}, {0, 0, 0}},
        {"static sphere",     true,   false,  {3, 0.5f, 3},    {0, 0, 0, 1},      {0, 0, 0},  {0, 0, 0}},
        // clang-format on
    };
    const Vector3 size = {2, 1, 1};
    for (const ReadBackCase& c : cases)
    {
        const std::string name = c.what;
        // Static rows pass no velocities, and their expected velocities are zero, since that is
        // what a static body reads.
        const Vector3* linear = c.dynamic ? &c.linear : nullptr;
        const Vector3* angular = c.dynamic ? &c.angular : nullptr;
        if (c.sphere)
        {
            physics->CreateSphereBody(name, c.dynamic, &c.position, &c.orientation, linear, angular,
                                      0.5f, 10.0f);
        }
        else
        {
            physics->CreateBoxBody(name, c.dynamic, &c.position, &c.orientation, linear, angular,
                                   &size, 20.0f);
        }
        // Bodies from earlier rows stay in the world; the names differ, so no create is refused.
        Vector3 position, gotLinear, gotAngular;
        Quaternion orientation;
        physics->GetBodyPosition(name, &position);
        physics->GetBodyOrientation(name, &orientation);
        physics->GetBodyLinearVelocity(name, &gotLinear);
        physics->GetBodyAngularVelocity(name, &gotAngular);
        EXPECT_EQ(position, c.position) << c.what;
        EXPECT_NEAR(orientation.x, c.orientation.x, 1e-6f) << c.what << " got " << orientation;
        EXPECT_NEAR(orientation.y, c.orientation.y, 1e-6f) << c.what << " got " << orientation;
        EXPECT_NEAR(orientation.z, c.orientation.z, 1e-6f) << c.what << " got " << orientation;
        EXPECT_NEAR(orientation.w, c.orientation.w, 1e-6f) << c.what << " got " << orientation;
        EXPECT_EQ(gotLinear, c.linear) << c.what;
        EXPECT_EQ(gotAngular, c.angular) << c.what;
    }
    EXPECT_TRUE(log.Take().empty());
}

// Setting a velocity on a static body is neither applied nor warned about.
TEST_F(PhysicsTest, StaticBodiesHaveNoVelocityAndStayWhereTheyArePut)
{
    AddBox("Ground", false, {0, -2.5f, 0}, {50, 5, 50});
    AddSphere("Rock", false, {3, 0.5f, 3}, 0.5f);
    const Vector3 push = {1, 2, 3};
    physics->SetBodyLinearVelocity("Ground", &push);
    physics->SetBodyAngularVelocity("Rock", &push);
    for (const char* name : {"Ground", "Rock"})
    {
        Vector3 linear = {9, 9, 9}, angular = {9, 9, 9};
        physics->GetBodyLinearVelocity(name, &linear);
        physics->GetBodyAngularVelocity(name, &angular);
        EXPECT_EQ(linear, Zero) << name;
        EXPECT_EQ(angular, Zero) << name;
    }
    EXPECT_TRUE(log.Take().empty()) << "velocity access on a static body is no failure";

    // The ground is moved up by 0.1, so its top at y = 0.1 overlaps the rock's bottom at y = 0.
    // Sixty steps then show that neither static body is moved by gravity or by the contact.
    const Vector3 moved = {0, -2.4f, 1};
    physics->SetBodyPosition("Ground", &moved);
    for (int i = 0; i < 60; ++i)
    {
        physics->Step(1.0f / 60.0f);
    }
    EXPECT_EQ(Position("Ground"), moved);
    EXPECT_EQ(Position("Rock"), (Vector3{3, 0.5f, 3}));
    // Two static bodies in contact are still offered to the handler.
    EXPECT_TRUE(handler.Asked("Ground", "Rock")) << "the two statics touch and are offered";
}

// Setting the pose leaves the velocity as it was, and setting the velocity leaves the pose.
TEST_F(PhysicsTest, MovingADynamicBodyKeepsItsVelocityAndSettingVelocityKeepsItsPose)
{
    AddBox("Object", true, {-10, 2, 0}, {2, 1, 1}, {5, 20, 0});
    const Vector3 place = {4, 30, -6};
    const float h = std::sqrt(0.5f);
    // A right-angle turn about z.
    const Quaternion turn = {0, 0, h, h};
    physics->SetBodyPosition("Object", &place);
    physics->SetBodyOrientation("Object", &turn);
    Vector3 linear;
    physics->GetBodyLinearVelocity("Object", &linear);
    EXPECT_EQ(linear, (Vector3{5, 20, 0}));
    Quaternion orientation;
    physics->GetBodyOrientation("Object", &orientation);
    EXPECT_NEAR(orientation.z, h, 1e-6f) << orientation;
    EXPECT_NEAR(orientation.w, h, 1e-6f) << orientation;

    const Vector3 velocity = {0, 0, 7};
    const Vector3 spin = {0, 1, 0};
    physics->SetBodyLinearVelocity("Object", &velocity);
    physics->SetBodyAngularVelocity("Object", &spin);
    EXPECT_EQ(Position("Object"), place);
    Vector3 angular;
    physics->GetBodyLinearVelocity("Object", &linear);
    physics->GetBodyAngularVelocity("Object", &angular);
    EXPECT_EQ(linear, velocity);
    EXPECT_EQ(angular, spin);

    // One free step of a second from there: gravity and the new velocity, nothing else.
    physics->Step(1.0f);
    const Vector3 after = Position("Object");
    EXPECT_NEAR(after.x, 4.0f, 1e-4f) << after;
    EXPECT_NEAR(after.y, 30.0f - 9.81f, 1e-4f) << after;
    EXPECT_NEAR(after.z, 1.0f, 1e-4f) << after;
    EXPECT_TRUE(log.Take().empty());
}

TEST_F(PhysicsTest, ASecondCreateUnderATakenNameChangesNothing)
{
    AddBox("Object", true, {0, 0, 0}, {2, 1, 1}, {5, 20, 0});
    // A box and then a sphere under the taken name each log one warning, which makes the two lines
    // checked below.
    AddBox("Object", true, {9, 9, 9}, {4, 4, 4}, {-1, -1, -1}, {0, 1, 0, 0});
    AddSphere("Object", true, {8, 8, 8}, 3.0f, {2, 2, 2});
    EXPECT_EQ(log.Take().size(), 2u);
    Vector3 linear;
    Quaternion orientation;
    physics->GetBodyLinearVelocity("Object", &linear);
    physics->GetBodyOrientation("Object", &orientation);
    // Pose and velocity are still the first box's.
    EXPECT_EQ(Position("Object"), Zero);
    EXPECT_EQ(linear, (Vector3{5, 20, 0}));
    EXPECT_EQ(orientation, Identity);

    // The shape stays the first one: a probe just past the (2, 1, 1) box, which a 4-wide box or
    // a sphere of radius 3 in its place would reach, is never a candidate pair.
    AddSphere("Probe", false, {1.5f, 0, 0}, 0.1f);
    // A single short step is enough for the handler to be asked about any pair that comes close.
    physics->Step(0.001f);
    EXPECT_FALSE(handler.Asked("Object", "Probe"));
}

// DestroyWorld removes every body without warnings, and a new world starts with its own gravity
// and contacts.
TEST_F(PhysicsTest, DestroyWorldTakesEveryBodyAndANewWorldCanBeMade)
{
    AddBox("Object", true, {-10, 2, 0}, {2, 1, 1}, {5, 20, 0});
    AddBox("Ground", false, {0, -2.5f, 0}, {50, 5, 50});
    AddSphere("Sphere", true, {0, 1, -20}, 0.5f, {0, 0, 20});
    physics->DestroyWorld();
    EXPECT_TRUE(log.Take().empty());
    for (const char* name : {"Object", "Ground", "Sphere"})
    {
        EXPECT_FALSE(Exists(name)) << name;
    }

    physics->CreateWorld();
    AddBox("Ground", false, {0, -2.5f, 0}, {50, 5, 50});
    AddSphere("Sphere", true, {0, 2, 0}, 0.5f);
    EXPECT_TRUE(log.Take().empty()) << "the names are free again";
    // 120 steps of 1/60 s are two seconds, long enough for the ball dropped from y = 2 to settle
    // on the ground, whose top is at y = 0, so that its centre is near 0.5.
    for (int i = 0; i < 120; ++i)
    {
        physics->Step(1.0f / 60.0f);
    }
    // The new world has its gravity and its contacts: the ball lies on the floor.
    EXPECT_NEAR(Position("Sphere").y, 0.5f, 0.02f) << Position("Sphere");
}

// A name is free again right after DestroyBody, and the new body under that name steps without
// warnings.
TEST_F(PhysicsTest, ADestroyedNameCanBeUsedAgainAtOnce)
{
    AddSphere("Sphere", true, {0, 1, -20}, 0.5f, {0, 0, 20});
    AddBox("Wall_1", false, {0, 25, 27.5f}, {50, 50, 5});
    physics->DestroyBody("Sphere");
    physics->DestroyBody("Wall_1");
    EXPECT_FALSE(Exists("Sphere"));
    EXPECT_FALSE(Exists("Wall_1"));
    AddSphere("Sphere", true, {1, 2, 3}, 0.5f, {0, 0, 20});
    AddBox("Wall_1", false, {0, 25, 27.5f}, {50, 50, 5});
    EXPECT_TRUE(log.Take().empty());
    EXPECT_EQ(Position("Sphere"), (Vector3{1, 2, 3}));
    physics->Step(1.0f / 60.0f);
    EXPECT_TRUE(log.Take().empty());
}

// Values that ODE's own checks would end the process for, and a few that give no usable body.
struct BadBodyCase
{
    const char* what;
    bool sphere;
    bool dynamic;
    Vector3 size; // x is the radius of a sphere
    float mass;
    // A null message means the body must be accepted.
    const char* message; // null when the body is fine
};

// Every refused body leaves no trace behind. The "bad dimensions first" row shows that dimensions
// are checked before mass, and the static rows show that mass is never checked for static bodies.
TEST_F(PhysicsTest, BodiesWithBadDimensionsOrMassAreRefused)
{
    const std::vector<BadBodyCase> cases = {
        // clang-format off
        //  what                   sphere  dynamic size           mass  message
        {"zero side",              false,  true,   {2, 0, 1},     20,   "ODEPhysics - CreateBoxBody - Invalid body dimensions"},
        {"negative side",          false,  false,  {-2, 1, 1},    20,   "ODEPhysics - CreateBoxBody - Invalid body dimensions"},
        {"NaN side",               false,  false,  {2, 1, NaN},   20,   "ODEPhysics - CreateBoxBody - Invalid body dimensions"},
        {"infinite side",          false,  true,   {Inf, 1, 1},   20,   "ODEPhysics - CreateBoxBody - Invalid body dimensions"},
        {"zero radius",            true,   true,   {0, 0, 0},     10,   "ODEPhysics - CreateSphereBody - Invalid body dimensions"},
        {"negative radius",        true,   false,  {-0.5f, 0, 0}, 10,   "ODEPhysics - CreateSphereBody - Invalid body dimensions"},
        {"NaN radius",             true,   true,   {NaN, 0, 0},   10,   "ODEPhysics - CreateSphereBody - Invalid body dimensions"},
        {"zero box mass",          false,  true,   {2, 1, 1},     0,    "ODEPhysics - CreateBoxBody - Invalid body mass"},
        {"negative box mass",      false,  true,   {2, 1, 1},     -20,  "ODEPhysics - CreateBoxBody - Invalid body mass"},
        {"NaN sphere mass",        true,   true,   {0.5f, 0, 0},  NaN,  "ODEPhysics - CreateSphereBody - Invalid body mass"},
        {"infinite sphere mass",   true,   true,   {0.5f, 0, 0},  Inf,  "ODEPhysics - CreateSphereBody - Invalid body mass"},
        {"bad dimensions first",   false,  true,   {0, 0, 0},     0,    "ODEPhysics - CreateBoxBody - Invalid body dimensions"},
        {"static ignores mass",    false,  false,  {2, 1, 1},     0,    nullptr},
        {"static sphere, NaN mass",true,   false,  {0.5f, 0, 0},  NaN,  nullptr},
        // clang-format on
    };
    // The box rests on the ground: its bottom is at y = 0.5 - 0.5 = 0, which is the ground's top.
    // These two make the only pair a step should ask about.
    AddBox("Ground", false, {0, -2.5f, 0}, {50, 5, 50});
    AddBox("Object", true, {0, 0.5f, 0}, {2, 1, 1});
    const Vector3 position = {0, 0.5f, 0};
    const Vector3 velocity = {0, 0, 0};
    for (const BadBodyCase& c : cases)
    {
        // Every row uses the same name, so accepted rows must destroy their body before the next
        // row can reuse it.
        const std::string name = "Body";
        if (c.sphere)
        {
            physics->CreateSphereBody(name, c.dynamic, &position, &Identity, &velocity, &velocity,
                                      c.size.x, c.mass);
        }
        else
        {
            physics->CreateBoxBody(name, c.dynamic, &position, &Identity, &velocity, &velocity,
                                   &c.size, c.mass);
        }
        const std::vector<std::string> lines = log.Take();
        if (c.message == nullptr)
        {
            EXPECT_TRUE(lines.empty()) << c.what;
            // Exists takes the log, which was just emptied above, so only its own warning could
            // make it false.
            EXPECT_TRUE(Exists(name)) << c.what;
            physics->DestroyBody(name);
            continue;
        }
        EXPECT_EQ(lines, std::vector<std::string>{W(c.message)}) << c.what;
        EXPECT_FALSE(Exists(name)) << c.what;
        // The world goes on as before: a step asks only about the pair that was there.
        handler.queries.clear();
        physics->Step(1.0f / 60.0f);
        // Exactly one query, the Ground and Object pair, shows that the refused body added no geom
        // to the space.
        EXPECT_EQ(handler.queries.size(), 1u) << c.what;
        EXPECT_TRUE(handler.Asked("Ground", "Object")) << c.what;
    }
}

// A fresh object holding the floor, a box resting on it and a static ball.
class RestingWorld
{
public:
    // The space is the last one the spy recorded, which is the one this object's constructor just
    // made. The two static bodies pass null velocities and mass 0, which static bodies accept.
    RestingWorld() : physics(&system)
    {
        physics.SetEventHandler(&handler);
        space = odeSpy.spaces.back();
        const Vector3 floor = {0, -2.5f, 0}, floorSize = {50, 5, 50};
        const Vector3 box = {0, 0.5f, 0}, boxSize = {2, 1, 1};
        const Vector3 rock = {5, 0.5f, 0};
        physics.CreateBoxBody("Ground", false, &floor, &Identity, nullptr, nullptr, &floorSize, 0);
        physics.CreateBoxBody("Object", true, &box, &Identity, &Zero, &Zero, &boxSize, 20.0f);
        physics.CreateSphereBody("Rock", false, &rock, &Identity, nullptr, nullptr, 0.5f, 0);
    }

    // Every body's pose and velocities to the last bit, and the number of geoms in the space.
    std::string Snapshot()
    {
        std::ostringstream out;
        // Nine significant digits are enough to write any float so that it reads back exactly, so
        // two equal snapshots mean the bit patterns match.
        out << std::setprecision(9) << dSpaceGetNumGeoms(space) << " geoms";
        for (const char* name : {"Ground", "Object", "Rock"})
        {
            // Starting values for a name that is missing; all three bodies exist here, so these
            // are overwritten.
            Vector3 position = Zero, linear = Zero, angular = Zero;
            Quaternion orientation = Identity;
            physics.GetBodyPosition(name, &position);
            physics.GetBodyOrientation(name, &orientation);
            physics.GetBodyLinearVelocity(name, &linear);
            physics.GetBodyAngularVelocity(name, &angular);
            out << "; " << name << " " << position << " " << orientation << " " << linear << " "
                << angular;
        }
        return out.str();
    }

    // Steps that would end the process had a bad value reached ODE. ODE's solver shuffles its
    // rows from a global seed, so it is reset to make two runs alike.
    void Run()
    {
        dRandSetSeed(1);
        for (int i = 0; i < 30; ++i)
        {
            // Thirty steps of 1/60 s, half a second in all.
            physics.Step(1.0f / 60.0f);
        }
    }

    System system;
    RecordingHandler handler;
    // Declared after system and handler, because it is built from &system and reports to handler.
    ODEPhysics physics;
    dSpaceID space;
};

struct RefusalCase
{
    const char* what;
    std::function<void(ODEPhysics&)> call;
    const char* message;
};

// A refused call logs one warning and leaves the world exactly as it was: the snapshot is
// unchanged right after the call, and after 30 steps it matches that of an untouched world.
TEST(ODEPhysicsRefusals, ValuesOdeCannotTakeAreRefusedAndChangeNothing)
{
    const Vector3 nanV = {0, NaN, 0}, infV = {Inf, 0, 0}, minusInfV = {0, 0, -Inf};
    const Vector3 place = {3, 4, 5}, size = {1, 1, 1}, badSize = {1, 0, 1};
    // Just outside the world, and just too fast.
    const float bound = static_cast<float>(ODEPhysics::WorldBound);
    const Vector3 farV = {0, 0, std::nextafter(bound, Inf)}, belowV = {0, -3e38f, 0};
    // In the same way, fastV is the first float speed above MaxSpeed.
    const Vector3 fastV = {0, std::nextafter(static_cast<float>(ODEPhysics::MaxSpeed), Inf), 0};
    // A zero quaternion has no length to scale to 1; the other two carry NaN or infinity.
    const Quaternion zeroQ = {0, 0, 0, 0}, nanQ = {NaN, 0, 0, 1}, infQ = {0, Inf, 0, 1};
    // Null pointers for the missing-value and missing-output rows.
    Vector3* const noV = nullptr;
    Quaternion* const noQ = nullptr;
    auto box = [&](ODEPhysics& p, const std::string& name, bool dynamic, const Vector3* position,
                   const Quaternion* orientation, const Vector3* linear, const Vector3* angular)
    { p.CreateBoxBody(name, dynamic, position, orientation, linear, angular, &size, 20.0f); };
    auto sphere = [&](ODEPhysics& p, bool dynamic, const Vector3* position,
                      const Quaternion* orientation, const Vector3* linear, const Vector3* angular)
    { p.CreateSphereBody("New", dynamic, position, orientation, linear, angular, 0.5f, 10.0f); };
    // The last rows give the order in which checks run: name, then dimensions, then mass, then
    // position, orientation, linear and angular velocity. For setters and getters, the name check
    // comes before both the value check and the output check.
    const std::vector<RefusalCase> cases = {
        // clang-format off
        {"box at NaN",                [&](ODEPhysics& p) { box(p, "New", true, &nanV, &Identity, &Zero, &Zero); },      "ODEPhysics - CreateBoxBody - Invalid body position"},
        {"static box at infinity",    [&](ODEPhysics& p) { box(p, "New", false, &infV, &Identity, noV, noV); },         "ODEPhysics - CreateBoxBody - Invalid body position"},
        {"box at no position",        [&](ODEPhysics& p) { box(p, "New", true, noV, &Identity, &Zero, &Zero); },        "ODEPhysics - CreateBoxBody - Invalid body position"},
        {"sphere at -infinity",       [&](ODEPhysics& p) { sphere(p, true, &minusInfV, &Identity, &Zero, &Zero); },     "ODEPhysics - CreateSphereBody - Invalid body position"},
        {"static box, zero turn",     [&](ODEPhysics& p) { box(p, "New", false, &place, &zeroQ, noV, noV); },           "ODEPhysics - CreateBoxBody - Invalid body orientation"},
        {"box, NaN turn",             [&](ODEPhysics& p) { box(p, "New", true, &place, &nanQ, &Zero, &Zero); },         "ODEPhysics - CreateBoxBody - Invalid body orientation"},
        {"sphere, zero turn",         [&](ODEPhysics& p) { sphere(p, true, &place, &zeroQ, &Zero, &Zero); },            "ODEPhysics - CreateSphereBody - Invalid body orientation"},
        {"static sphere, inf turn",   [&](ODEPhysics& p) { sphere(p, false, &place, &infQ, noV, noV); },                "ODEPhysics - CreateSphereBody - Invalid body orientation"},
        {"sphere, no turn",           [&](ODEPhysics& p) { sphere(p, true, &place, noQ, &Zero, &Zero); },               "ODEPhysics - CreateSphereBody - Invalid body orientation"},
        {"box, NaN velocity",         [&](ODEPhysics& p) { box(p, "New", true, &place, &Identity, &nanV, &Zero); },     "ODEPhysics - CreateBoxBody - Invalid body linear velocity"},
        {"box, no velocity",          [&](ODEPhysics& p) { box(p, "New", true, &place, &Identity, noV, &Zero); },       "ODEPhysics - CreateBoxBody - Invalid body linear velocity"},
        {"sphere, inf velocity",      [&](ODEPhysics& p) { sphere(p, true, &place, &Identity, &infV, &Zero); },         "ODEPhysics - CreateSphereBody - Invalid body linear velocity"},
        {"box, -inf spin",            [&](ODEPhysics& p) { box(p, "New", true, &place, &Identity, &Zero, &minusInfV); },"ODEPhysics - CreateBoxBody - Invalid body angular velocity"},
        {"sphere, no spin",           [&](ODEPhysics& p) { sphere(p, true, &place, &Identity, &Zero, noV); },           "ODEPhysics - CreateSphereBody - Invalid body angular velocity"},
        {"box beyond the bound",      [&](ODEPhysics& p) { box(p, "New", true, &farV, &Identity, &Zero, &Zero); },      "ODEPhysics - CreateBoxBody - Invalid body position"},
        {"static sphere far below",   [&](ODEPhysics& p) { sphere(p, false, &belowV, &Identity, noV, noV); },           "ODEPhysics - CreateSphereBody - Invalid body position"},
        {"box thrown too fast",       [&](ODEPhysics& p) { box(p, "New", true, &place, &Identity, &fastV, &Zero); },    "ODEPhysics - CreateBoxBody - Invalid body linear velocity"},
        {"move box to NaN",           [&](ODEPhysics& p) { p.SetBodyPosition("Object", &nanV); },          "ODEPhysics - SetBodyPosition - Invalid body position"},
        {"move box past the bound",   [&](ODEPhysics& p) { p.SetBodyPosition("Object", &farV); },          "ODEPhysics - SetBodyPosition - Invalid body position"},
        {"move static far below",     [&](ODEPhysics& p) { p.SetBodyPosition("Rock", &belowV); },          "ODEPhysics - SetBodyPosition - Invalid body position"},
        {"push box too fast",         [&](ODEPhysics& p) { p.SetBodyLinearVelocity("Object", &fastV); },   "ODEPhysics - SetBodyLinearVelocity - Invalid body linear velocity"},
        {"move static to infinity",   [&](ODEPhysics& p) { p.SetBodyPosition("Rock", &infV); },            "ODEPhysics - SetBodyPosition - Invalid body position"},
        {"move box to nowhere",       [&](ODEPhysics& p) { p.SetBodyPosition("Object", noV); },            "ODEPhysics - SetBodyPosition - Invalid body position"},
        {"turn box by zero",          [&](ODEPhysics& p) { p.SetBodyOrientation("Object", &zeroQ); },      "ODEPhysics - SetBodyOrientation - Invalid body orientation"},
        {"turn static by zero",       [&](ODEPhysics& p) { p.SetBodyOrientation("Ground", &zeroQ); },      "ODEPhysics - SetBodyOrientation - Invalid body orientation"},
        {"turn box by NaN",           [&](ODEPhysics& p) { p.SetBodyOrientation("Object", &nanQ); },       "ODEPhysics - SetBodyOrientation - Invalid body orientation"},
        {"turn static by nothing",    [&](ODEPhysics& p) { p.SetBodyOrientation("Rock", noQ); },           "ODEPhysics - SetBodyOrientation - Invalid body orientation"},
        {"push box by NaN",           [&](ODEPhysics& p) { p.SetBodyLinearVelocity("Object", &nanV); },    "ODEPhysics - SetBodyLinearVelocity - Invalid body linear velocity"},
        {"push box by nothing",       [&](ODEPhysics& p) { p.SetBodyLinearVelocity("Object", noV); },      "ODEPhysics - SetBodyLinearVelocity - Invalid body linear velocity"},
        {"spin box by infinity",      [&](ODEPhysics& p) { p.SetBodyAngularVelocity("Object", &infV); },   "ODEPhysics - SetBodyAngularVelocity - Invalid body angular velocity"},
        {"spin box by nothing",       [&](ODEPhysics& p) { p.SetBodyAngularVelocity("Object", noV); },     "ODEPhysics - SetBodyAngularVelocity - Invalid body angular velocity"},
        {"position into nowhere",     [&](ODEPhysics& p) { p.GetBodyPosition("Object", noV); },            "ODEPhysics - GetBodyPosition - No output address"},
        {"orientation into nowhere",  [&](ODEPhysics& p) { p.GetBodyOrientation("Rock", noQ); },           "ODEPhysics - GetBodyOrientation - No output address"},
        {"velocity into nowhere",     [&](ODEPhysics& p) { p.GetBodyLinearVelocity("Ground", noV); },      "ODEPhysics - GetBodyLinearVelocity - No output address"},
        {"spin into nowhere",         [&](ODEPhysics& p) { p.GetBodyAngularVelocity("Object", noV); },     "ODEPhysics - GetBodyAngularVelocity - No output address"},
        // Which test speaks first when several apply.
        {"taken name before values",  [&](ODEPhysics& p) { box(p, "Object", true, &nanV, &zeroQ, noV, noV); },     "ODEPhysics - CreateBoxBody - Body already exists"},
        {"size before values",        [&](ODEPhysics& p) { p.CreateBoxBody("New", true, &nanV, &zeroQ, noV, noV, &badSize, 20.0f); }, "ODEPhysics - CreateBoxBody - Invalid body dimensions"},
        {"mass before values",        [&](ODEPhysics& p) { p.CreateSphereBody("New", true, &nanV, &zeroQ, noV, noV, 0.5f, 0.0f); },   "ODEPhysics - CreateSphereBody - Invalid body mass"},
        {"position before turn",      [&](ODEPhysics& p) { box(p, "New", true, &nanV, &zeroQ, noV, noV); },        "ODEPhysics - CreateBoxBody - Invalid body position"},
        {"turn before velocities",    [&](ODEPhysics& p) { box(p, "New", true, &place, &zeroQ, &nanV, &infV); },   "ODEPhysics - CreateBoxBody - Invalid body orientation"},
        {"velocity before spin",      [&](ODEPhysics& p) { box(p, "New", true, &place, &Identity, &nanV, &infV); },"ODEPhysics - CreateBoxBody - Invalid body linear velocity"},
        {"missing name before value", [&](ODEPhysics& p) { p.SetBodyPosition("Missing", &nanV); },         "ODEPhysics - SetBodyPosition - Body doesn't exist"},
        {"missing name before output",[&](ODEPhysics& p) { p.GetBodyOrientation("Missing", noQ); },        "ODEPhysics - GetBodyOrientation - Body doesn't exist"},
        // clang-format on
    };
    // The reference run sits in its own scope, so its log capture and physics object are gone
    // before the cases start.
    std::string expectedAfterSteps;
    {
        LogCapture log;
        RestingWorld untouched;
        untouched.Run();
        expectedAfterSteps = untouched.Snapshot();
        ASSERT_TRUE(log.Lines().empty());
    }
    for (const RefusalCase& c : cases)
    {
        LogCapture log;
        // A new resting world for each row, so a row's effect can only be compared with this
        // world's own state.
        RestingWorld world;
        const std::string before = world.Snapshot();
        ASSERT_TRUE(log.Take().empty()) << c.what;
        c.call(world.physics);
        EXPECT_EQ(log.Take(), std::vector<std::string>{W(c.message)}) << "case: " << c.what;
        EXPECT_EQ(world.Snapshot(), before) << "case: " << c.what;
        // The world steps on as if the call had never been made.
        world.Run();
        EXPECT_EQ(world.Snapshot(), expectedAfterSteps) << "case: " << c.what;
        EXPECT_TRUE(log.Take().empty()) << "case: " << c.what;
    }
}

// A static body never has its velocity or mass examined: NaN values and a null spin are neither
// warned about nor harmful to the steps that follow.
TEST(ODEPhysicsRefusals, AStaticBodyReadsNoVelocityNotEvenABadOne)
{
    LogCapture log;
    RestingWorld world;
    const Vector3 nanV = {NaN, 0, 0}, place = {-5, 0.5f, 0}, size = {1, 1, 1};
    // NaN mass and NaN velocities are accepted here, while the same values would refuse a dynamic
    // body.
    world.physics.CreateBoxBody("Crate", false, &place, &Identity, &nanV, &nanV, &size, NaN);
    world.physics.SetBodyLinearVelocity("Rock", &nanV);
    world.physics.SetBodyAngularVelocity("Rock", nullptr);
    world.Run();
    EXPECT_TRUE(log.Lines().empty());
    Vector3 crate = Zero;
    world.physics.GetBodyPosition("Crate", &crate);
    // The crate stays where it was put, so the NaN values reached nothing that moves it.
    EXPECT_EQ(crate, place);
}

// A quarter of a right angle about y, given at twice unit length.
struct ScaledTurnCase
{
    const char* what;
    bool dynamic;
    // False means the turn is given at creation.
    bool bySetter; // else at creation
};

// A quaternion that is not of unit length is scaled to length 1, whether it is given at creation
// or through the setter and whether the body is static or dynamic.
TEST_F(PhysicsTest, ATurnNotOfUnitLengthIsScaledForStaticAndDynamicBodiesAlike)
{
    const std::vector<ScaledTurnCase> cases = {
        // clang-format off
        //  what                      dynamic  bySetter
        {"static box, created",       false,   false},
        {"static box, turned",        false,   true},
        {"dynamic box, created",      true,    false},
        {"dynamic box, turned",       true,    true},
        // clang-format on
    };
    // sin and cos of π/8 are the half-angle terms, so unit turns by π/4 about y, and doubled is
    // the same quaternion with length 2.
    const float s = std::sin(3.14159265f / 8.0f), c = std::cos(3.14159265f / 8.0f);
    const Quaternion unit = {0, s, 0, c}, doubled = {0, 2 * s, 0, 2 * c};
    for (const ScaledTurnCase& row : cases)
    {
        // Each row starts with a fresh world and a fresh handler, so the name Block is free again
        // and Asked sees only this row's queries.
        physics->DestroyWorld();
        physics->CreateWorld();
        handler = RecordingHandler();
        // Rows that turn by the setter create the block unturned, so the setter alone has to do
        // the scaling.
        AddBox("Block", row.dynamic, Zero, {2, 2, 2}, Zero, row.bySetter ? Identity : doubled);
        if (row.bySetter)
        {
            physics->SetBodyOrientation("Block", &doubled);
        }
        Quaternion got = Identity;
        physics->GetBodyOrientation("Block", &got);
        EXPECT_NEAR(got.x, unit.x, 1e-6f) << row.what << " got " << got;
        EXPECT_NEAR(got.y, unit.y, 1e-6f) << row.what << " got " << got;
        EXPECT_NEAR(got.z, unit.z, 1e-6f) << row.what << " got " << got;
        EXPECT_NEAR(got.w, unit.w, 1e-6f) << row.what << " got " << got;
        // Turned by 45 degrees the block reaches 1.41 along x; a skewed one reached 3.
        AddSphere("Probe", false, {2, 0, 0}, 0.1f);
        physics->Step(1.0f / 60.0f);
        EXPECT_FALSE(handler.Asked("Block", "Probe")) << row.what;
        EXPECT_TRUE(log.Take().empty()) << row.what;
    }
}

} // namespace
