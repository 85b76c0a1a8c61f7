// A game state as the state manager sees it.
#pragma once

#include <string>

// Called only by the StateManager, on the one thread. A state never changes the stack itself: it
// asks System for a change, which is queued and applied once due.
class IBaseState
{
public:
    // The state manager deletes every registered state through this.
    virtual ~IBaseState() {}
    // The name System registers the state under.
    virtual std::string GetName() = 0;
    // Just became current: after a switch (the replaced state), a push (the covered state), or at
    // the manager's first update ("invalid state").
    virtual void OnEnter(const std::string& previousState) = 0;
    // Once per manager update on every stacked state, the current one first; dt in seconds.
    virtual void Update(float dt) = 0;
    // Leaving the top: by a switch (the target), a pop (the state below) or at termination
    // ("invalid state").
    virtual void OnExit(const std::string& nextState) = 0;
    // Another state was pushed over this one; this one still gets Update.
    virtual void OnPause(const std::string& pushedState) = 0;
    // The state above was popped; this one is current again.
    virtual void OnResume(const std::string& poppedState) = 0;
};
