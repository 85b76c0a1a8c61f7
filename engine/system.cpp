// The root object: ownership of the services, the frame tick and event routing.
#include "engine/system.h"

#include "engine/log.h"
#include "engine/statemanager.h"

namespace Veltrane
{

namespace
{
const char* const PhysicsEventWarning = "System - Physics event with NULL physics subsystem";
const char* const InputEventWarning = "System - Input event with NULL input subsystem";
} // namespace

System::System()
    : graphics(nullptr), audio(nullptr), input(nullptr), physics(nullptr),
      stateManager(new StateManager()), physicsHandlerState(nullptr), physicsHandler(nullptr)
{
    stateManager->Initialize();
}

System::~System()
{
    // States end first, while every service still exists for their OnExit.
    if (stateManager != nullptr)
    {
        delete stateManager;
        stateManager = nullptr;
    }
    if (graphics != nullptr)
    {
        delete graphics;
        graphics = nullptr;
    }
    if (audio != nullptr)
    {
        delete audio;
        audio = nullptr;
    }
    if (input != nullptr)
    {
        delete input;
        input = nullptr;
    }
    if (physics != nullptr)
    {
        delete physics;
        physics = nullptr;
    }
    // Entities still in the table are not ours to delete.
    entities.clear();
}

void System::Update(float dt)
{
    const float limit = 0.1f;
    const float clamped = limit < dt ? limit : dt;
    stateManager->Update(clamped);
}

// A state that has been current lives as long as the system, so its cast stays right while it is
// current; collision queries come many times a frame.
IPhysicsEventHandler* System::CurrentPhysicsHandler()
{
    IBaseState* current = stateManager->GetCurrentState();
    if (current != physicsHandlerState)
    {
        physicsHandlerState = current;
        physicsHandler = dynamic_cast<IPhysicsEventHandler*>(current);
    }
    return physicsHandler;
}

bool System::OnCollision(const std::string& first, const std::string& second)
{
    if (IPhysicsEventHandler* handler = CurrentPhysicsHandler())
    {
        return handler->OnCollision(first, second);
    }
    Log(PhysicsEventWarning, Warning);
    return false;
}

void System::OnPhysicsEvent(std::uintptr_t first, std::uintptr_t second)
{
    if (IPhysicsEventHandler* handler = CurrentPhysicsHandler())
    {
        handler->OnPhysicsEvent(first, second);
        return;
    }
    Log(PhysicsEventWarning, Warning);
}

namespace
{
// The current state viewed as an input handler, or null after logging the missing state.
IInputEventHandler* CurrentInputHandler(StateManager* stateManager)
{
    auto* handler = dynamic_cast<IInputEventHandler*>(stateManager->GetCurrentState());
    if (handler == nullptr)
    {
        Log(InputEventWarning, Warning);
    }
    return handler;
}
} // namespace

void System::OnKeyDown(const std::string& keyName)
{
    if (IInputEventHandler* handler = CurrentInputHandler(stateManager))
    {
        handler->OnKeyDown(keyName);
    }
}

void System::OnKeyUp(const std::string& keyName)
{
    if (IInputEventHandler* handler = CurrentInputHandler(stateManager))
    {
        handler->OnKeyUp(keyName);
    }
}

void System::OnMouseButtonDown(const std::string& buttonName)
{
    if (IInputEventHandler* handler = CurrentInputHandler(stateManager))
    {
        handler->OnMouseButtonDown(buttonName);
    }
}

void System::OnMouseButtonUp(const std::string& buttonName)
{
    if (IInputEventHandler* handler = CurrentInputHandler(stateManager))
    {
        handler->OnMouseButtonUp(buttonName);
    }
}

void System::OnMouseMove(const float* motion)
{
    if (IInputEventHandler* handler = CurrentInputHandler(stateManager))
    {
        handler->OnMouseMove(motion);
    }
}

void System::RegisterState(IBaseState* state)
{
    Log("System - State Registered " + state->GetName(), Debug);
    const std::string name = state->GetName();
    // The one refused object that is not ours to delete is the one registered already.
    if (!stateManager->RegisterState(name, state) && stateManager->GetState(name) != state)
    {
        delete state;
    }
}

void System::SwitchState(const std::string& name)
{
    stateManager->SwitchState(name, 0.0f, false);
}

void System::AddEntity(const std::string& name, Entity* entity)
{
    if (entities.count(name) != 0)
    {
        Log("System - Entity already exists", Warning);
        return;
    }
    entities[name] = entity;
}

Entity* System::GetEntity(const std::string& name)
{
    const auto entry = entities.find(name);
    if (entry == entities.end())
    {
        Log("System - Entity doesn't exist", Warning);
        return nullptr;
    }
    return entry->second;
}

void System::RemoveEntity(const std::string& name)
{
    const auto entry = entities.find(name);
    if (entry == entities.end())
    {
        Log("System - Entity doesn't exist", Warning);
        return;
    }
// Entity is declared only; its deletion frees the storage of a type with no destructor of its own.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdelete-incomplete"
    delete entry->second;
#pragma GCC diagnostic pop
    entities.erase(entry);
}

} // namespace Veltrane
