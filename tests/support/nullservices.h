// Test helper: services that do nothing, for doubles that override only the calls they watch.
// The queries answer false and leave their outputs as they were.
#pragma once

#include "engine/iaudio.h"
#include "engine/igraphics.h"
#include "engine/iinput.h"
#include "engine/iphysics.h"
#include "engine/types.h"

#include <cstdint>
#include <string>

// Each override has an empty body, so none of the pointer arguments is read and null may be passed
// to any of them.
class NullGraphics : public Veltrane::IGraphics
{
public:
    void CreateSphere(const std::string&, const std::string&, const Veltrane::Vector3*,
                      const Veltrane::Quaternion*, float) override
    {
    }
    void CreateBox(const std::string&, const std::string&, const Veltrane::Vector3*,
                   const Veltrane::Quaternion*, const Veltrane::Vector3*) override
    {
    }
    void SetObjectPosition(const std::string&, const Veltrane::Vector3*) override {}
    void SetObjectOrientation(const std::string&, const Veltrane::Quaternion*) override {}
    void DestroyObject(const std::string&) override {}
    void CreateMaterial(const std::string&, const Veltrane::Vector3*) override {}
    void DestroyMaterial(const std::string&) override {}
    void SetLight(const Veltrane::Vector3*, const Veltrane::Vector3*,
                  const Veltrane::Vector3*) override
    {
    }
    void SetCamera(const Veltrane::Vector3*, const Veltrane::Vector3*) override {}
    // Nothing is written through the two pointers, so the caller's vectors keep whatever they held
    // before.
    void GetCameraVectors(Veltrane::Vector3*, Veltrane::Vector3*) override {}
    void DrawText(const float*, const std::string&) override {}
};

// Nothing is created, played or stopped, and no name is checked, so stopping or moving a sound
// never created is no error here.
class NullAudio : public Veltrane::IAudio
{
public:
    void Update() override {}
    void CreateSound(const std::string&, bool, const std::string&) override {}
    void PlaySound(const std::string&, const std::string&, const Veltrane::Vector3*) override {}
    void StopSound(const std::string&) override {}
    void SetListener(const Veltrane::Vector3*, const Veltrane::Vector3*,
                     const Veltrane::Vector3*) override
    {
    }
    void SetSoundSourcePosition(const std::string&, const Veltrane::Vector3*) override {}
    // No volume is kept, so nothing can be read back after this call.
    void SetVolume(float) override {}
};

// No state is kept: IsInitialized and IsAcquired answer false even after Initialize and Acquire,
// so a test that needs them true overrides them.
class NullInput : public Veltrane::IInput
{
public:
    void Initialize() override {}
    bool IsInitialized() override { return false; }
    void Shutdown() override {}
    // The handler is not stored and Poll calls nothing, so no input event ever reaches a handler.
    void SetEventHandler(IInputEventHandler*) override {}
    void Acquire() override {}
    bool IsAcquired() override { return false; }
    void Unacquire() override {}
    void Poll() override {}
};

// No world or body is kept, so each call here is independent of every call before it.
class NullPhysics : public Veltrane::IPhysics
{
public:
    // The handler is not stored, so no physics event is ever sent to it.
    void SetEventHandler(IPhysicsEventHandler*) override {}
    void CreateWorld() override {}
    void DestroyWorld() override {}
    void CreateBoxBody(const std::string&, bool, const Veltrane::Vector3*,
                       const Veltrane::Quaternion*, const Veltrane::Vector3*,
                       const Veltrane::Vector3*, const Veltrane::Vector3*, float) override
    {
    }
    void CreateSphereBody(const std::string&, bool, const Veltrane::Vector3*,
                          const Veltrane::Quaternion*, const Veltrane::Vector3*,
                          const Veltrane::Vector3*, float, float) override
    {
    }
    void DestroyBody(const std::string&) override {}
    // The time step is ignored, so no body moves however many steps are taken.
    void Step(float) override {}
    void SetBodyPosition(const std::string&, const Veltrane::Vector3*) override {}
    void SetBodyOrientation(const std::string&, const Veltrane::Quaternion*) override {}
    void SetBodyLinearVelocity(const std::string&, const Veltrane::Vector3*) override {}
    void SetBodyAngularVelocity(const std::string&, const Veltrane::Vector3*) override {}
    // A position just set with SetBodyPosition is not given back here: the output keeps the value
    // it held before the call.
    void GetBodyPosition(const std::string&, Veltrane::Vector3*) override {}
    void GetBodyOrientation(const std::string&, Veltrane::Quaternion*) override {}
    void GetBodyLinearVelocity(const std::string&, Veltrane::Vector3*) override {}
    void GetBodyAngularVelocity(const std::string&, Veltrane::Vector3*) override {}
    // Reserved1 to Reserved12 ignore their one or two integer arguments, like every other call in
    // this class.
    void Reserved1(std::uintptr_t) override {}
    void Reserved2(std::uintptr_t) override {}
    void Reserved3(std::uintptr_t, std::uintptr_t) override {}
    void Reserved4(std::uintptr_t) override {}
    void Reserved5(std::uintptr_t, std::uintptr_t) override {}
    void Reserved6(std::uintptr_t, std::uintptr_t) override {}
    void Reserved7(std::uintptr_t, std::uintptr_t) override {}
    void Reserved8(std::uintptr_t, std::uintptr_t) override {}
    void Reserved9(std::uintptr_t, std::uintptr_t) override {}
    void Reserved10(std::uintptr_t, std::uintptr_t) override {}
    void Reserved11(std::uintptr_t, std::uintptr_t) override {}
    void Reserved12(std::uintptr_t) override {}
};
