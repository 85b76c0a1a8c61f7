// ODEPhysics on real ODE at the edge of its world: values that would take a body out are refused,
// a body that leaves during a step is stopped, and the process and the rest of the world go on.
#include "physics/odephysics.h"
#include "tests/physics/physicstest.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <memory>

using namespace Veltrane;

namespace
{

const Quaternion Identity = {0.0f, 0.0f, 0.0f, 1.0f};
const Vector3 Zero = {0.0f, 0.0f, 0.0f};
const float Frame = 1.0f / 60.0f;
const float Bound = static_cast<float>(ODEPhysics::WorldBound);
const float Speed = static_cast<float>(ODEPhysics::MaxSpeed);
const float Inf = std::numeric_limits<float>::infinity();

std::string W(const std::string& message)
{
    return "Warning: " + message;
}

// A fresh object holding a floor, a box resting on it and a sphere falling towards it.
class World
{
public:
    World() : physics(new ODEPhysics(&system))
    {
        physics->SetEventHandler(&handler);
        AddBox("Ground", false, {0, -2.5f, 0}, {50, 5, 50});
        AddBox("Object", true, {0, 0.5f, 0}, {2, 1, 1});
        AddSphere("Sphere", true, {-5, 10, 0}, 0.5f);
        log.Take();
    }

    void AddBox(const std::string& name, bool dynamic, Vector3 position, Vector3 size,
                Vector3 velocity = Zero)
    {
        physics->CreateBoxBody(name, dynamic, &position, &Identity, &velocity, &Zero, &size, 20.0f);
    }
    void AddSphere(const std::string& name, bool dynamic, Vector3 position, float radius,
                   Vector3 velocity = Zero, Vector3 spin = Zero)
    {
        physics->CreateSphereBody(name, dynamic, &position, &Identity, &velocity, &spin, radius,
                                  10.0f);
    }
    Vector3 Position(const std::string& name)
    {
        Vector3 out = {-1, -1, -1};
        physics->GetBodyPosition(name, &out);
        return out;
    }
    Vector3 Linear(const std::string& name)
    {
        Vector3 out = {-1, -1, -1};
        physics->GetBodyLinearVelocity(name, &out);
        return out;
    }
    Vector3 Angular(const std::string& name)
    {
        Vector3 out = {-1, -1, -1};
        physics->GetBodyAngularVelocity(name, &out);
        return out;
    }
    void Run(float seconds)
    {
        for (int i = 0; i < static_cast<int>(seconds * 60.0f + 0.5f); ++i)
        {
            physics->Step(Frame);
        }
    }
    // The world still works: a box dropped now lands on the floor.
    void ExpectADroppedBoxToLand(const std::string& what)
    {
        AddBox("Dropped", true, {8, 3, 8}, {1, 1, 1});
        Run(2.0f);
        EXPECT_NEAR(Position("Dropped").y, 0.5f, 0.02f) << what << ": " << Position("Dropped");
    }

    LogCapture log;
    System system;
    RecordingHandler handler;
    std::unique_ptr<ODEPhysics> physics;
};

struct EdgeCase
{
    const char* what;
    std::function<void(World&)> call;
    std::vector<std::string> expected; // in any order
    bool objectRests;                  // else steps of 100 s took the resting box through the floor
};

// The first seven rows once ended the process in ODE's hash space, as measured; the rest are the
// edges of what is refused and what is not.
TEST(WorldBound, CallsThatWouldLeaveTheWorldAreRefusedOrStoppedAndTheWorldGoesOn)
{
    const Vector3 far = {0, 1e10f, 0}, fast = {0, 0, 1e15f};
    const float justOutside = std::nextafter(Bound, Inf);
    const std::vector<EdgeCase> cases = {
        // clang-format off
        {"sphere created moving at 1e12", [](World& t) { t.AddSphere("Ball", true, {5, 1, 5}, 0.5f, {1e12f, 0, 0}); t.Run(0.1f); },
                                          {W("ODEPhysics - CreateSphereBody - Invalid body linear velocity")}, true},
        {"box created at 1e10",           [](World& t) { t.AddBox("Crate", true, {1e10f, 0, 0}, {1, 1, 1}); t.Run(0.1f); },
                                          {W("ODEPhysics - CreateBoxBody - Invalid body position")}, true},
        {"tiny sphere created at 1e8",    [](World& t) { t.AddSphere("Ball", true, {1e8f, 0, 0}, 0.001f); t.Run(0.1f); },
                                          {W("ODEPhysics - CreateSphereBody - Invalid body position")}, true},
        {"sphere moved to 1e10",          [&](World& t) { t.physics->SetBodyPosition("Sphere", &far); t.Run(0.1f); },
                                          {W("ODEPhysics - SetBodyPosition - Invalid body position")}, true},
        {"sphere pushed at 1e15",         [&](World& t) { t.physics->SetBodyLinearVelocity("Sphere", &fast); t.Run(0.1f); },
                                          {W("ODEPhysics - SetBodyLinearVelocity - Invalid body linear velocity")}, true},
        {"one step of 1e9 s",             [](World& t) { t.physics->Step(1e9f); },
                                          {W("ODEPhysics - Step - Invalid step size")}, true},
        {"a sphere falling for ever",     [](World& t) { for (int i = 0; i < 20000; ++i) { t.physics->Step(100.0f); } },
                                          {W("ODEPhysics - Step - Body left the world: Object"), W("ODEPhysics - Step - Body left the world: Sphere")}, false},
        // The edges.
        {"static tiny sphere at 1e8",     [](World& t) { t.AddSphere("Ball", false, {0, 0, -1e8f}, 0.001f); },
                                          {W("ODEPhysics - CreateSphereBody - Invalid body position")}, true},
        {"box just outside",              [&](World& t) { t.AddBox("Crate", false, {0, -justOutside, 0}, {1, 1, 1}); },
                                          {W("ODEPhysics - CreateBoxBody - Invalid body position")}, true},
        {"tiny spheres at the bound",     [](World& t) { t.AddSphere("Ball", false, {Bound, -Bound, Bound}, 1e-4f); t.AddSphere("Pebble", true, {-Bound, Bound, -Bound}, 1e-4f); t.Run(0.1f); },
                                          {}, true},
        {"box thrown too fast",           [&](World& t) { t.AddBox("Crate", true, {5, 1, 5}, {1, 1, 1}, {0, std::nextafter(Speed, Inf), 0}); },
                                          {W("ODEPhysics - CreateBoxBody - Invalid body linear velocity")}, true},
        {"too fast along a diagonal",     [&](World& t) { const Vector3 v = {-Speed, Speed, 0}; t.physics->SetBodyLinearVelocity("Sphere", &v); },
                                          {W("ODEPhysics - SetBodyLinearVelocity - Invalid body linear velocity")}, true},
        {"thrown at the highest speed",   [&](World& t) { t.AddSphere("Ball", true, {-8, 1, -8}, 0.5f, {0, 0, -Speed}); t.Run(0.1f); },
                                          {}, true},
        {"a step as long as allowed",     [](World& t) { t.physics->Step(ODEPhysics::MaxStepSize); },
                                          {}, false},
        // clang-format on
    };
    for (const EdgeCase& c : cases)
    {
        World world;
        c.call(world);
        std::vector<std::string> lines = world.log.Take();
        std::sort(lines.begin(), lines.end());
        EXPECT_EQ(lines, c.expected) << "case: " << c.what;
        if (c.objectRests)
        {
            EXPECT_NEAR(world.Position("Object").y, 0.5f, 0.02f) << c.what;
        }
        world.ExpectADroppedBoxToLand(c.what);
        EXPECT_TRUE(world.log.Take().empty()) << "case: " << c.what;
    }
}

TEST(WorldBound, ABodyThatFallsOutIsStoppedWhereItWasAndComesBackWhenMovedInside)
{
    World t;
    // Below the floor, falling as fast as a body may be thrown: out within a few frames.
    t.physics->DestroyBody("Sphere");
    const float start = -Bound + 200.0f;
    t.AddSphere("Sphere", true, {0, start, 0}, 0.5f, {0, -Speed, 0});
    t.Run(0.2f);
    ASSERT_EQ(t.log.Take(),
              std::vector<std::string>{W("ODEPhysics - Step - Body left the world: Sphere")});

    // It keeps the pose it had inside the world, at rest.
    const Vector3 stopped = t.Position("Sphere");
    EXPECT_LE(-Bound, stopped.y) << stopped;
    EXPECT_LT(stopped.y, start) << stopped;
    EXPECT_EQ(t.Linear("Sphere"), Zero);
    EXPECT_EQ(t.Angular("Sphere"), Zero);

    // Out of collision: a block built around it is never asked about it. The rest goes on, and
    // the stop is said once.
    t.AddBox("Block", false, stopped, {4, 4, 4});
    t.handler.queries.clear();
    t.Run(5.0f);
    EXPECT_FALSE(t.handler.Asked("Sphere", "Block"));
    EXPECT_TRUE(t.handler.Asked("Ground", "Object"));
    EXPECT_EQ(t.Position("Sphere"), stopped);
    EXPECT_TRUE(t.log.Take().empty());

    // Moved back inside, it collides and falls again, from rest.
    const Vector3 above = {5, 3, 5};
    t.physics->SetBodyPosition("Sphere", &above);
    EXPECT_EQ(t.Position("Sphere"), above);
    t.Run(2.0f);
    EXPECT_TRUE(t.handler.Asked("Sphere", "Ground"));
    EXPECT_NEAR(t.Position("Sphere").y, 0.5f, 0.02f) << t.Position("Sphere");
    EXPECT_NEAR(t.Position("Sphere").x, 5.0f, 0.02f) << t.Position("Sphere");
    EXPECT_TRUE(t.log.Take().empty());

    // A second departure is a second stop, said again.
    const Vector3 low = {0, start, 0}, down = {0, -Speed, 0};
    t.physics->SetBodyPosition("Sphere", &low);
    t.physics->SetBodyLinearVelocity("Sphere", &down);
    t.Run(0.2f);
    EXPECT_EQ(t.log.Take(),
              std::vector<std::string>{W("ODEPhysics - Step - Body left the world: Sphere")});
}

// What a stopped body still takes: each row runs on a ball that has just fallen out.
struct StoppedCase
{
    const char* what;
    std::function<void(World&)> call;
    std::vector<std::string> expected;
    std::function<void(World&)> check;
};

TEST(WorldBound, AStoppedBodyIsDestroyedTurnedAndMovedAsAnyBody)
{
    const float h = std::sqrt(0.5f);
    const Quaternion turn = {0, h, 0, h};
    const Vector3 outside = {0, -2 * Bound, 0}, push = {1, 0, 0};
    const std::vector<StoppedCase> cases = {
        // clang-format off
        {"destroyed",               [](World& t) { t.physics->DestroyBody("Sphere"); }, {},
                                    [](World& t) { t.AddSphere("Sphere", true, {5, 3, 5}, 0.5f); t.Run(2.0f); EXPECT_NEAR(t.Position("Sphere").y, 0.5f, 0.02f); }},
        {"turned",                  [&](World& t) { t.physics->SetBodyOrientation("Sphere", &turn); }, {},
                                    [&](World& t) { Quaternion q; t.physics->GetBodyOrientation("Sphere", &q); EXPECT_NEAR(q.y, h, 1e-6f) << q; }},
        {"moved outside again",     [&](World& t) { t.physics->SetBodyPosition("Sphere", &outside); }, {W("ODEPhysics - SetBodyPosition - Invalid body position")},
                                    [](World& t) { EXPECT_GE(t.Position("Sphere").y, -Bound); }},
        {"pushed, then moved in",   [&](World& t) { t.physics->SetBodyLinearVelocity("Sphere", &push); t.Run(1.0f); const Vector3 in = {0, 10, 0}; t.physics->SetBodyPosition("Sphere", &in); t.Run(1.0f); }, {},
                                    [](World& t) { EXPECT_NEAR(t.Position("Sphere").x, 1.0f, 0.01f) << "the push waited for its return"; }},
        // clang-format on
    };
    for (const StoppedCase& c : cases)
    {
        World world;
        world.physics->DestroyBody("Sphere");
        world.AddSphere("Sphere", true, {0, -Bound + 10, 0}, 0.5f, {0, -Speed, 0});
        world.Run(0.1f);
        ASSERT_EQ(world.log.Take().size(), 1u) << c.what;
        c.call(world);
        EXPECT_EQ(world.log.Take(), c.expected) << "case: " << c.what;
        c.check(world);
        EXPECT_TRUE(world.log.Take().empty()) << "case: " << c.what;
    }
}

// A body the solver throws to values beyond float range in one step: each row sets one up and
// gives the step that does it.
struct SolverCase
{
    const char* what;
    const char* body;
    std::function<void(World&)> setUp;
    float step;
};

TEST(WorldBound, ABodyTheSolverCannotFollowIsStoppedAtItsPoseFromBeforeTheStep)
{
    // Spun as fast as a float allows, the box's next turn is beyond what the getters can hold.
    const Vector3 spin = {3e38f, 3e38f, 3e38f};
    // The floor pushes a ball sunk into it out at the world's ERP times the depth over the step:
    // about 7e38 units per second here, which a ball this light takes whole, though it moves only
    // 0.07 units and stays well inside the world.
    const Vector3 sunk = {10, -0.2f, 10};
    const std::vector<SolverCase> cases = {
        // clang-format off
        {"angular: box spun at 3e38",           "Object", [&](World& t) { t.physics->SetBodyAngularVelocity("Object", &spin); },                                   Frame},
        {"linear: featherweight ball in floor", "Ball",   [&](World& t) { t.physics->CreateSphereBody("Ball", true, &sunk, &Identity, &Zero, &Zero, 0.5f, 1e-44f); }, 1e-40f},
        // clang-format on
    };
    for (const SolverCase& c : cases)
    {
        World t;
        c.setUp(t);
        ASSERT_TRUE(t.log.Take().empty()) << c.what;
        const Vector3 before = t.Position(c.body);
        Quaternion turnBefore;
        t.physics->GetBodyOrientation(c.body, &turnBefore);
        t.physics->Step(c.step);
        const std::vector<std::string> stopped = {
            W(std::string("ODEPhysics - Step - Body left the world: ") + c.body)};
        EXPECT_EQ(t.log.Take(), stopped) << c.what;
        Quaternion turn;
        t.physics->GetBodyOrientation(c.body, &turn);
        EXPECT_EQ(t.Position(c.body), before) << c.what;
        EXPECT_EQ(turn, turnBefore) << c.what;
        EXPECT_EQ(t.Linear(c.body), Zero) << c.what;
        EXPECT_EQ(t.Angular(c.body), Zero) << c.what;
        // The falling sphere goes on and lands.
        t.Run(4.0f);
        EXPECT_NEAR(t.Position("Sphere").y, 0.5f, 0.02f) << c.what << ": " << t.Position("Sphere");
        EXPECT_TRUE(t.log.Take().empty()) << c.what;
    }
}

} // namespace
