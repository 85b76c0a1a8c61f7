// The engine's root object: owns the four services and the state machine, and routes every
// input event and collision query to the current state.
#pragma once

#include "engine/iaudio.h"
#include "engine/ibasestate.h"
#include "engine/igraphics.h"
#include "engine/iinput.h"
#include "engine/iinputeventhandler.h"
#include "engine/iphysics.h"
#include "engine/iphysicseventhandler.h"

#include <string>
#include <unordered_map>

class StateManager;

namespace Veltrane
{

class Entity;

// One per process, created first and deleted last by the program entry. Services are handed over
// once made and owned from then on; the destructor ends the states first, then deletes graphics,
// audio, input and physics in that order, nulling each pointer as it goes.
class System : public IPhysicsEventHandler, public IInputEventHandler
{
public:
    System();
    ~System() override;
    // Owns what it points to: a copy would delete it twice.
    System(const System&) = delete;
    System& operator=(const System&) = delete;

    bool OnCollision(const std::string& first, const std::string& second) override;
    void OnPhysicsEvent(std::uintptr_t first, std::uintptr_t second) override;
    // The frame's tick: clamps dt to at most 0.1 s and runs one state manager update.
    virtual void Update(float dt);

    void OnKeyDown(const std::string& keyName) override;
    void OnKeyUp(const std::string& keyName) override;
    void OnMouseButtonDown(const std::string& buttonName) override;
    void OnMouseButtonUp(const std::string& buttonName) override;
    void OnMouseMove(const float* motion) override;

    // Store the pointer and nothing else.
    void SetGraphics(IGraphics* service) { graphics = service; }
    void SetAudio(IAudio* service) { audio = service; }
    void SetInput(IInput* service) { input = service; }
    void SetPhysics(IPhysics* service) { physics = service; }
    // Null before the setter and after the destructor deleted that service.
    IGraphics* GetGraphics() { return graphics; }
    IAudio* GetAudio() { return audio; }
    IInput* GetInput() { return input; }
    IPhysics* GetPhysics() { return physics; }

    // Takes over a state (not null) and registers it under its own name; a state the state
    // manager refuses is deleted here, since the caller keeps no pointer to it.
    void RegisterState(IBaseState* state);
    // Queues a switch with no delay.
    void SwitchState(const std::string& name);

    void AddEntity(const std::string& name, Entity* entity);
    Entity* GetEntity(const std::string& name);
    void RemoveEntity(const std::string& name);

private:
    // The current state viewed as a physics handler, or null.
    IPhysicsEventHandler* CurrentPhysicsHandler();

    IGraphics* graphics;
    IAudio* audio;
    IInput* input;
    IPhysics* physics;
    StateManager* stateManager;
    // The state the handler below was cast from.
    IBaseState* physicsHandlerState;
    IPhysicsEventHandler* physicsHandler;
    std::unordered_map<std::string, Entity*> entities;
};

} // namespace Veltrane
