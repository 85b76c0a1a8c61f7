// The State base class's empty defaults.
#include "engine/state.h"

namespace Veltrane
{

// Keeps system without taking ownership; name is fixed for the state's life and is the key System
// registers it under.
State::State(System* system, const std::string& name) : name(name), system(system) {}

std::string State::GetName()
{
    return name;
}

void State::OnEnter(const std::string&) {}
void State::Update(float) {}
void State::OnExit(const std::string&) {}
void State::OnPause(const std::string&) {}
void State::OnResume(const std::string&) {}
void State::OnKeyDown(const std::string&) {}
void State::OnKeyUp(const std::string&) {}
void State::OnMouseButtonDown(const std::string&) {}
void State::OnMouseButtonUp(const std::string&) {}
void State::OnMouseMove(const float*) {}

// Answering true gives every candidate pair contacts in this step; a state overrides it to filter
// pairs by body name.
bool State::OnCollision(const std::string&, const std::string&)
{
    return true;
}

void State::OnPhysicsEvent(std::uintptr_t, std::uintptr_t) {}

} // namespace Veltrane
