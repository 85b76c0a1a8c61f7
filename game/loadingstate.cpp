// The state that builds the arena, the thrown box and its sounds in one frame.
#include "game/loadingstate.h"

#include "engine/system.h"
#include "engine/types.h"

namespace
{

struct SceneMaterial
{
    const char* name;
    Veltrane::Vector3 colour;
};

// Blue, green and cyan are made although nothing is drawn with them; purple waits for the ball.
const SceneMaterial Materials[] = {
    {"blue", {0.0f, 0.0f, 1.0f}},   {"red", {1.0f, 0.0f, 0.0f}},
    {"green", {0.0f, 1.0f, 0.0f}},  {"dark_green", {0.0f, 0.5f, 0.0f}},
    {"yellow", {1.0f, 1.0f, 0.0f}}, {"cyan", {0.0f, 1.0f, 1.0f}},
    {"purple", {1.0f, 0.0f, 1.0f}},
};

struct ArenaBox
{
    const char* name;
    const char* material;
    Veltrane::Vector3 centre;
    Veltrane::Vector3 size; // full edge lengths
};

// A floor whose top is at y = 0 and four walls whose inner faces are 25 units from the centre.
const ArenaBox Arena[] = {
    {"Ground", "dark_green", {0.0f, -2.5f, 0.0f}, {50.0f, 5.0f, 50.0f}},
    {"Wall_1", "yellow", {0.0f, 25.0f, 27.5f}, {50.0f, 50.0f, 5.0f}},
    {"Wall_2", "yellow", {0.0f, 25.0f, -27.5f}, {50.0f, 50.0f, 5.0f}},
    {"Wall_3", "yellow", {27.5f, 25.0f, 0.0f}, {5.0f, 50.0f, 50.0f}},
    {"Wall_4", "yellow", {-27.5f, 25.0f, 0.0f}, {5.0f, 50.0f, 50.0f}},
};

// The static bodies read no mass; this is what they are given.
const float ArenaMass = 20.0f;

} // namespace

LoadingState::LoadingState(Veltrane::System* system) : Veltrane::State(system, "LoadingState") {}

void LoadingState::Update(float)
{
    using Veltrane::Quaternion;
    using Veltrane::Vector3;

    // The services copy what they keep, so one record of each kind serves every call.
    Vector3 colour;
    for (const SceneMaterial& material : Materials)
    {
        colour = material.colour;
        GetSystem()->GetGraphics()->CreateMaterial(material.name, &colour);
    }

    Vector3 position = {-10.0f, 2.0f, 0.0f};
    const Quaternion identity = {0.0f, 0.0f, 0.0f, 1.0f};
    Vector3 size = {2.0f, 1.0f, 1.0f};
    const Vector3 linearVelocity = {5.0f, 20.0f, 0.0f};
    const Vector3 angularVelocity = {0.0f, 0.0f, 0.0f};
    GetSystem()->GetGraphics()->CreateBox("Object", "red", &position, &identity, &size);
    GetSystem()->GetPhysics()->CreateBoxBody("Object", true, &position, &identity, &linearVelocity,
                                             &angularVelocity, &size, 20.0f);

    GetSystem()->GetAudio()->CreateSound("Tone", true, "Tone.wav");
    GetSystem()->GetAudio()->CreateSound("Ding", false, "Ding.wav");
    // The tone's source takes the box's name, so the running state can move it with the box.
    GetSystem()->GetAudio()->PlaySound("Object", "Tone", &position);

    for (const ArenaBox& box : Arena)
    {
        position = box.centre;
        size = box.size;
        GetSystem()->GetGraphics()->CreateBox(box.name, box.material, &position, &identity, &size);
        GetSystem()->GetPhysics()->CreateBoxBody(box.name, false, &position, &identity, nullptr,
                                                 nullptr, &size, ArenaMass);
    }

    const Vector3 lightPosition = {0.0f, 5.0f, 0.0f};
    const Vector3 lightDirection = {0.0f, -1.0f, 0.0f};
    const Vector3 lightColour = {1.0f, 1.0f, 1.0f};
    GetSystem()->GetGraphics()->SetLight(&lightPosition, &lightDirection, &lightColour);

    GetSystem()->SwitchState("RunningState");
}
