// The state the game is played in: flies the camera, fires the ball, moves poses and sounds.
#include "game/runningstate.h"

#include "engine/system.h"

bool g_firstObjectCollision = true;

namespace
{
const float FlyingSpeed = 3.0f; // units per second along the view
const float BallSpeed = 20.0f;  // units per second along the view
const float BallRadius = 0.5f;
const float BallMass = 10.0f;
const float CountsPerRadian = 500.0f;
const float PitchLimit = 1.0f; // radians either way
const Veltrane::Quaternion Identity = {0.0f, 0.0f, 0.0f, 1.0f};
} // namespace

RunningState::RunningState(Veltrane::System* system)
    : Veltrane::State(system, "RunningState"), cameraPosition{0.0f, 1.0f, -20.0f},
      cameraRotation{0.0f, 0.0f, 0.0f}, cameraVelocity{0.0f, 0.0f, 0.0f}, movingForward(false),
      movingBackward(false)
{
}

void RunningState::OnEnter(const std::string&)
{
    GetSystem()->GetInput()->Initialize();
    GetSystem()->GetInput()->Acquire();
}

void RunningState::Update(float dt)
{
    using Veltrane::Quaternion;
    using Veltrane::Vector3;

    // Key, mouse and button handlers run inside the poll, collision queries inside the step.
    GetSystem()->GetInput()->Poll();
    GetSystem()->GetPhysics()->Step(dt);

    // A getter leaves its output alone for a missing body, so before the first shot the ball's
    // queries leave the box's pose here and graphics ignores it under "Sphere".
    Vector3 position = {0.0f, 0.0f, 0.0f};
    Quaternion orientation = Identity;
    GetSystem()->GetPhysics()->GetBodyPosition("Object", &position);
    GetSystem()->GetPhysics()->GetBodyOrientation("Object", &orientation);
    GetSystem()->GetGraphics()->SetObjectPosition("Object", &position);
    GetSystem()->GetGraphics()->SetObjectOrientation("Object", &orientation);
    GetSystem()->GetAudio()->SetSoundSourcePosition("Object", &position);

    GetSystem()->GetPhysics()->GetBodyPosition("Sphere", &position);
    GetSystem()->GetPhysics()->GetBodyOrientation("Sphere", &orientation);
    GetSystem()->GetGraphics()->SetObjectPosition("Sphere", &position);
    GetSystem()->GetGraphics()->SetObjectOrientation("Sphere", &orientation);

    cameraPosition.x += cameraVelocity.x * dt;
    cameraPosition.y += cameraVelocity.y * dt;
    cameraPosition.z += cameraVelocity.z * dt;

    // Graphics still holds last frame's camera, so the listener turns one frame late.
    Vector3 forward = {0.0f, 0.0f, 1.0f};
    Vector3 up = {0.0f, 1.0f, 0.0f};
    GetSystem()->GetGraphics()->GetCameraVectors(&forward, &up);
    GetSystem()->GetAudio()->SetListener(&cameraPosition, &forward, &up);
    GetSystem()->GetAudio()->Update();
    GetSystem()->GetGraphics()->SetCamera(&cameraPosition, &cameraRotation);

    if (movingForward || movingBackward)
    {
        // Fresh vectors: the direction of travel is the camera just set.
        GetSystem()->GetGraphics()->GetCameraVectors(&forward, &up);
        const float speed = movingForward ? FlyingSpeed : -FlyingSpeed;
        cameraVelocity = {forward.x * speed, forward.y * speed, forward.z * speed};
    }
    else
    {
        cameraVelocity = {0.0f, 0.0f, 0.0f};
    }
}

void RunningState::OnExit(const std::string&)
{
    GetSystem()->GetInput()->Unacquire();
    GetSystem()->GetInput()->Shutdown();
}

void RunningState::OnPause(const std::string&) {}
void RunningState::OnResume(const std::string&) {}

void RunningState::OnKeyDown(const std::string& keyName)
{
    if (keyName == "W")
    {
        movingForward = true;
        movingBackward = false;
    }
    else if (keyName == "S")
    {
        movingForward = false;
        movingBackward = true;
    }
}

void RunningState::OnKeyUp(const std::string& keyName)
{
    // Letting go of "W" stops before this frame's move; letting go of "S" only at its end.
    if (keyName == "W")
    {
        movingForward = false;
        movingBackward = false;
        cameraVelocity = {0.0f, 0.0f, 0.0f};
    }
    else if (keyName == "S")
    {
        movingForward = false;
        movingBackward = false;
    }
}

void RunningState::OnMouseButtonDown(const std::string&)
{
    using Veltrane::Vector3;

    GetSystem()->GetGraphics()->DestroyObject("Sphere");
    GetSystem()->GetPhysics()->DestroyBody("Sphere");

    // The camera graphics holds is the one of the picture last drawn.
    Vector3 forward = {0.0f, 0.0f, 1.0f};
    Vector3 up = {0.0f, 1.0f, 0.0f};
    GetSystem()->GetGraphics()->GetCameraVectors(&forward, &up);
    const Vector3 velocity = {forward.x * BallSpeed, forward.y * BallSpeed, forward.z * BallSpeed};
    const Vector3 spin = {0.0f, 0.0f, 0.0f};

    GetSystem()->GetGraphics()->CreateSphere("Sphere", "purple", &cameraPosition, &Identity,
                                             BallRadius);
    GetSystem()->GetPhysics()->CreateSphereBody("Sphere", true, &cameraPosition, &Identity,
                                                &velocity, &spin, BallRadius, BallMass);
}

void RunningState::OnMouseButtonUp(const std::string&) {}

void RunningState::OnMouseMove(const float* motion)
{
    // The wheel, motion[2], does nothing.
    cameraRotation.y += motion[0] / CountsPerRadian;
    cameraRotation.x += -motion[1] / CountsPerRadian;
    if (cameraRotation.x > PitchLimit)
    {
        cameraRotation.x = PitchLimit;
    }
    if (cameraRotation.x < -PitchLimit)
    {
        cameraRotation.x = -PitchLimit;
    }
    cameraRotation.z = 0.0f;
}

bool RunningState::OnCollision(const std::string& first, const std::string& second)
{
    // Only reads a pose and starts a sound: the physics space is locked during the query.
    if ((first == "Object" || second == "Object") && g_firstObjectCollision)
    {
        Veltrane::Vector3 position = {0.0f, 0.0f, 0.0f};
        GetSystem()->GetPhysics()->GetBodyPosition("Object", &position);
        GetSystem()->GetAudio()->PlaySound("NoPoint", "Ding", &position);
        g_firstObjectCollision = false;
    }
    return true;
}

void RunningState::OnPhysicsEvent(std::uintptr_t, std::uintptr_t) {}
