// System: the frame clamp, event routing to the current state only, the entity table and the
// order in which it takes everything down.
#include "recordingstate.h"
#include "tests/support/logcapture.h"
#include "tests/support/nullservices.h"

#include "engine/system.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using Veltrane::System;

namespace
{

TEST(System, ClampsTheFrameTimeFromAboveOnly)
{
    struct Case
    {
        float dt;
        float expected;
    };
    const Case cases[] = {
        // dt       reaches the states as
        {0.25f, 0.1f}, {0.05f, 0.05f}, {0.0f, 0.0f}, {-1.0f, -1.0f}, {0.1f, 0.1f}, {NAN, NAN},
    };
    // A new System for each row, so each row's state is entered by that row's own first Update.
    for (const Case& row : cases)
    {
        LogCapture capture;
        Journal journal;
        System system;
        system.RegisterState(new RecordingState(&journal, "A"));
        system.Update(row.dt);
        // Two entries because the first Update enters the state before it updates it, which makes
        // the update the second line.
        ASSERT_EQ(journal.size(), 2u);
        // Comparing the text from RecordingState::Number lets the NaN row pass, since NaN never
        // compares equal to itself as a float.
        EXPECT_EQ(journal[1], "A.Update(" + RecordingState::Number(row.expected) + ")")
            << "dt " << row.dt;
    }
}

// A refused state is deleted by System, since its caller keeps no pointer to it (the sanitizer
// pass reports a leak otherwise), unless it is the very state registered already.
TEST(System, RegisteringLogsFirstThenTheManagersAnswer)
{
    struct Case
    {
        const char* second;
        bool sameObject;
        Journal calls;
    };
    // The same name is registered twice. A different object is deleted at once, before any frame.
    // Passing the registered pointer again must not delete it, because it stays current.
    const Case cases[] = {
        {"another state of that name",
         false,
         {"A.~", "A.OnEnter(invalid state)", "A.Update(0)", "A.OnKeyDown(W)"}},
        {"the registered state again",
         true,
         {"A.OnEnter(invalid state)", "A.Update(0)", "A.OnKeyDown(W)"}},
    };
    for (const Case& row : cases)
    {
        SCOPED_TRACE(row.second);
        LogCapture capture;
        Journal journal;
        System system;
        auto* first = new RecordingState(&journal, "A");
        system.RegisterState(first);
        // first remains the current state in both rows, and the second registration never replaces
        // it.
        system.RegisterState(row.sameObject ? first : new RecordingState(&journal, "A"));
        system.Update(0);
        system.OnKeyDown("W");
        // System writes its registration line for both calls before the manager refuses the second
        // one, so the error comes last and appears only once.
        EXPECT_EQ(capture.Lines(),
                  (std::vector<std::string>{
                      "Debug:   System - State Registered A",
                      "Debug:   System - State Registered A",
                      "!!Error: StateManager - Can't register state, state name is already used",
                  }));
        EXPECT_EQ(journal, row.calls);
    }
}

TEST(System, SwitchFromAnUpdateAppliesNextFrameEvenWithZeroTime)
{
    LogCapture capture;
    Journal journal;
    System system;
    auto* a = new RecordingState(&journal, "A");
    // The hook asks for the switch and then replaces itself with a no-op, so the switch is
    // requested only in the first frame.
    a->On("Update",
          [&system, a]
          {
              system.SwitchState("B");
              a->On("Update", [] {});
          });
    system.RegisterState(a);
    system.RegisterState(new RecordingState(&journal, "B"));
    // A switch asked for inside this Update waits for the next Update.
    system.Update(0.02f);
    // A dt of 0 still applies the pending switch. A exits naming B, B enters naming A, and B then
    // gets the zero-time update in the same frame.
    system.Update(0);
    EXPECT_EQ(journal, (Journal{"A.OnEnter(invalid state)", "A.Update(0.02)", "A.OnExit(B)",
                                "B.OnEnter(A)", "B.Update(0)"}));
}

// Events go to the top state alone, while every stacked state is updated. A pushed state can only
// be reached through the manager, so this drives a StateManager the way System does.
TEST(System, EventsReachOnlyTheCurrentState)
{
    LogCapture capture;
    Journal journal;
    System system;
    auto* bottom = new RecordingState(&journal, "Bottom");
    system.RegisterState(bottom);
    system.RegisterState(new RecordingState(&journal, "Top"));
    bottom->On("Update",
               [&system, bottom]
               {
                   system.SwitchState("Top");
                   bottom->On("Update", [] {});
               });
    // The first frame enters Bottom, and Bottom's update asks for Top.
    system.Update(0);
    journal.clear();
    // The second frame applies the switch, so Top is current. Clearing the journal leaves only the
    // events sent below.
    system.Update(0);
    journal.clear();

    const float motion[3] = {3, -4, 120};
    system.OnKeyDown("W");
    system.OnKeyUp("W");
    system.OnMouseButtonDown("Mouse Button 1");
    system.OnMouseButtonUp("Mouse Button 1");
    system.OnMouseMove(motion);
    // The true comes from Top's own answer passed back through System; the false case is tested
    // below.
    EXPECT_TRUE(system.OnCollision("Object", "Ground"));
    // The physics event leaves no journal line, and Bottom receives none of these events.
    system.OnPhysicsEvent(1, 2);
    EXPECT_EQ(journal, (Journal{
                           "Top.OnKeyDown(W)",
                           "Top.OnKeyUp(W)",
                           "Top.OnMouseButtonDown(Mouse Button 1)",
                           "Top.OnMouseButtonUp(Mouse Button 1)",
                           "Top.OnMouseMove(3,-4,120)",
                           "Top.OnCollision(Object,Ground)",
                       }));
}

TEST(System, CollisionsFollowTheCurrentStateThroughSwitches)
{
    LogCapture capture;
    Journal journal;
    System system;
    system.RegisterState(new RecordingState(&journal, "A"));
    system.RegisterState(new RecordingState(&journal, "B"));
    Journal collisions;
    // Each pass sends one collision to the current state, then switches and runs an Update so the
    // switch takes effect before the next collision.
    for (const char* next : {"B", "A", "B"})
    {
        journal.clear();
        // On the first pass no Update has run yet, so A receives the collision while it is current
        // but not yet entered.
        system.OnCollision("Object", "Ground");
        collisions.insert(collisions.end(), journal.begin(), journal.end());
        system.SwitchState(next);
        system.Update(0);
    }
    // One more collision after the loop checks the last switch, back to B.
    journal.clear();
    system.OnCollision("Object", "Ground");
    collisions.insert(collisions.end(), journal.begin(), journal.end());
    EXPECT_EQ(collisions,
              (Journal{"A.OnCollision(Object,Ground)", "B.OnCollision(Object,Ground)",
                       "A.OnCollision(Object,Ground)", "B.OnCollision(Object,Ground)"}));
}

TEST(System, CollisionAnswerIsTheStatesOwn)
{
    LogCapture capture;
    Journal journal;
    System system;
    auto* state = new RecordingState(&journal, "A");
    state->collisionAnswer = false;
    system.RegisterState(state);
    // System returns the state's own false rather than a fixed answer.
    EXPECT_FALSE(system.OnCollision("a", "b"));
}

// With nothing registered, each event first makes the manager report that there is no current
// state, and then System warns. Key and mouse events name the input subsystem; the collision names
// physics.
TEST(System, EventsWithoutACurrentStateWriteTwoLinesAndAreDropped)
{
    LogCapture capture;
    System system;
    const float motion[3] = {1, 2, 3};
    system.OnKeyDown("W");
    // A collision with no current state answers false.
    EXPECT_FALSE(system.OnCollision("Object", "Ground"));
    system.OnMouseMove(motion);
    const std::string noState =
        "!!Error: StateManager - Can't get current state class as there is no current state";
    EXPECT_EQ(capture.Lines(), (std::vector<std::string>{
                                   noState,
                                   "Warning: System - Input event with NULL input subsystem",
                                   noState,
                                   "Warning: System - Physics event with NULL physics subsystem",
                                   noState,
                                   "Warning: System - Input event with NULL input subsystem",
                               }));
}

TEST(System, EntityTable)
{
    LogCapture capture;
    System system;
    // first is heap memory because removing "e" deletes what the table stored.
    auto* first = reinterpret_cast<Veltrane::Entity*>(new char);
    // second is refused as a duplicate, so the table never holds this stack address and never
    // deletes it.
    Veltrane::Entity* second = reinterpret_cast<Veltrane::Entity*>(&capture);
    system.AddEntity("e", first);
    system.AddEntity("e", second);
    // The duplicate add keeps the first pointer instead of overwriting it.
    EXPECT_EQ(system.GetEntity("e"), first);
    // An unknown name answers nullptr.
    EXPECT_EQ(system.GetEntity("missing"), nullptr);
    system.RemoveEntity("missing");
    // Removal deletes what was stored, the first entity.
    system.RemoveEntity("e");
    EXPECT_EQ(capture.Lines(), (std::vector<std::string>{
                                   "Warning: System - Entity already exists",
                                   "Warning: System - Entity doesn't exist",
                                   "Warning: System - Entity doesn't exist",
                               }));
}

// Services that note, as they are deleted, what the System's getters answer at that moment.
struct Probe
{
    System* system = nullptr;
    Journal* journal = nullptr;
    // Called from the destructors below while System is deleting its services. It shows which
    // getters the System has already cleared at that moment.
    void Note(const std::string& who)
    {
        journal->push_back(who + " deleted: graphics " + Set(system->GetGraphics()) + ", audio " +
                           Set(system->GetAudio()) + ", input " + Set(system->GetInput()) +
                           ", physics " + Set(system->GetPhysics()));
    }
    // Only null or not-null is written, so expected lines never contain addresses.
    static std::string Set(const void* pointer) { return pointer ? "set" : "null"; }
};

struct ProbeGraphics : NullGraphics, Probe
{
    // Runs when System deletes its graphics service. The note is taken at that moment, so it shows
    // what the getters still answer.
    ~ProbeGraphics() override { Note("graphics"); }
};

struct ProbeAudio : NullAudio, Probe
{
    ~ProbeAudio() override { Note("audio"); }
};

struct ProbeInput : NullInput, Probe
{
    ~ProbeInput() override { Note("input"); }
    // Recorded so the test can see the state's OnExit reach the input service before any service
    // is deleted.
    void Unacquire() override { journal->push_back("input Unacquire"); }
};

struct ProbePhysics : NullPhysics, Probe
{
    ~ProbePhysics() override { Note("physics"); }
};

// Fills in the Probe fields before the service is handed to System, so every destructor has a
// System and a journal to write to.
template <typename Service> Service* MakeProbe(System* system, Journal* journal)
{
    auto* service = new Service();
    service->system = system;
    service->journal = journal;
    return service;
}

TEST(System, DestructionEndsStatesFirstThenServicesInOrder)
{
    LogCapture capture;
    Journal journal;
    auto* system = new System();
    system->SetGraphics(MakeProbe<ProbeGraphics>(system, &journal));
    system->SetAudio(MakeProbe<ProbeAudio>(system, &journal));
    system->SetInput(MakeProbe<ProbeInput>(system, &journal));
    system->SetPhysics(MakeProbe<ProbePhysics>(system, &journal));
    auto* state = new RecordingState(&journal, "A");
    // OnExit reaches input through the System's getter, which shows the services still exist while
    // states exit.
    state->On("OnExit", [system] { system->GetInput()->Unacquire(); });
    system->RegisterState(state);
    // Entering A here is what makes its OnExit run when the System is deleted.
    system->Update(0);
    journal.clear();
    delete system;
    // States end first: A exits with no next state and is deleted. Then each service is deleted
    // while its own getter still answers it, and that getter reads null by the time the next
    // service goes, in the order graphics, audio, input, physics.
    EXPECT_EQ(journal, (Journal{
                           "A.OnExit(invalid state)",
                           "input Unacquire",
                           "A.~",
                           "graphics deleted: graphics set, audio set, input set, physics set",
                           "audio deleted: graphics null, audio set, input set, physics set",
                           "input deleted: graphics null, audio null, input set, physics set",
                           "physics deleted: graphics null, audio null, input null, physics set",
                       }));
}

TEST(System, DestroyingWithoutServicesDeletesOnlyTheStates)
{
    LogCapture capture;
    Journal journal;
    {
        System system;
        system.RegisterState(new RecordingState(&journal, "A"));
    }
    // Never updated, so never entered: no OnExit either.
    EXPECT_EQ(journal, (Journal{"A.~"}));
}

} // namespace
