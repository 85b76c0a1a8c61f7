// The state the game is played in: flies the camera, fires the ball, moves poses and sounds.
#pragma once

#include "engine/state.h"
#include "engine/types.h"

#include <cstdint>
#include <string>

namespace Veltrane
{
class System;
}

// True from program start until the first collision query that names "Object"; the ding rings
// only while it is set.
extern bool g_firstObjectCollision;

// Holds the input devices from OnEnter to OnExit. Reaches every service through the System at
// the moment of each call and keeps no service pointer.
class RunningState : public Veltrane::State
{
public:
    // system is not owned. The camera starts at (0, 1, -20) looking along +z, at rest.
    explicit RunningState(Veltrane::System* system);
    ~RunningState() override {}

    // Brings up and takes the input devices.
    void OnEnter(const std::string& previousState) override;
    // One frame: poll, step, copy the box's and the ball's poses, fly the camera, place the
    // listener, update the sound, set the camera and derive the next velocity from the keys.
    void Update(float dt) override;
    // Gives up and releases the input devices.
    void OnExit(const std::string& nextState) override;
    void OnPause(const std::string& pushedState) override;
    void OnResume(const std::string& poppedState) override;

    // "W" flies forward, "S" backward; letting go of either stops the camera.
    void OnKeyDown(const std::string& keyName) override;
    void OnKeyUp(const std::string& keyName) override;
    // Any button replaces the ball with a new one fired from the eye along the view.
    void OnMouseButtonDown(const std::string& buttonName) override;
    void OnMouseButtonUp(const std::string& buttonName) override;
    // motion is x, y and wheel in device counts; 500 counts turn the view by one radian.
    void OnMouseMove(const float* motion) override;

    // Lets every pair touch; the first query naming "Object" rings the ding at the box.
    bool OnCollision(const std::string& first, const std::string& second) override;
    void OnPhysicsEvent(std::uintptr_t first, std::uintptr_t second) override;

private:
    Veltrane::Vector3 cameraPosition; // the eye, world units
    Veltrane::Vector3 cameraRotation; // pitch (within -1 to 1), yaw (unbounded), roll (0), radians
    Veltrane::Vector3 cameraVelocity; // units per second, applied at the next frame's move
    bool movingForward;
    bool movingBackward;
};
