// The base of every game state: a state, an input handler and a physics handler in one object.
#pragma once

#include "engine/ibasestate.h"
#include "engine/iinputeventhandler.h"
#include "engine/iphysicseventhandler.h"

#include <string>

namespace Veltrane
{

class System;

// Every default does nothing, and OnCollision lets every pair touch. System forwards events by
// viewing the current state as a handler, so every state handed to it must derive from this.
class State : public IBaseState, public IInputEventHandler, public IPhysicsEventHandler
{
public:
    // system is not owned; name is the state's registered name.
    State(System* system, const std::string& name);
    ~State() override {}

    std::string GetName() override;
    void OnEnter(const std::string& previousState) override;
    void Update(float dt) override;
    void OnExit(const std::string& nextState) override;
    void OnPause(const std::string& pushedState) override;
    void OnResume(const std::string& poppedState) override;

    void OnKeyDown(const std::string& keyName) override;
    void OnKeyUp(const std::string& keyName) override;
    void OnMouseButtonDown(const std::string& buttonName) override;
    void OnMouseButtonUp(const std::string& buttonName) override;
    void OnMouseMove(const float* motion) override;

    bool OnCollision(const std::string& first, const std::string& second) override;
    void OnPhysicsEvent(std::uintptr_t first, std::uintptr_t second) override;

    System* GetSystem() { return system; }

private:
    std::string name;
    System* system;
};

} // namespace Veltrane
