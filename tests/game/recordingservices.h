// Test stand-ins for the four services: each call is written to one shared record as a line of
// text, and physics and input replay scripted collision queries and input events.
#pragma once

#include "engine/types.h"
#include "tests/support/nullservices.h"

#include <cmath>
#include <deque>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace recording
{

using Veltrane::Quaternion;
using Veltrane::Vector3;

// Default stream formatting keeps six significant digits, so 0.016f prints as 0.016 and 27.5f as
// 27.5. Expected lines in the tests are built with this same function, so the digits match.
inline std::string Str(float value)
{
    std::ostringstream out;
    // Adding +0 turns -0.0f into +0.0f, which prints as 0. A zero whose sign flipped, as from 0 *
    // -1, therefore cannot make an expected line differ.
    out << value + 0.0f; // no negative zero

    return out.str();
}

inline std::string Str(const Vector3* v)
{
    // Static bodies get null velocities, which print as the word null.
    if (v == nullptr)
    {
        return "null";
    }
    return "(" + Str(v->x) + ", " + Str(v->y) + ", " + Str(v->z) + ")";
}

inline std::string Str(const Quaternion* q)
{
    // Dereferences q with no null check, so every orientation passed in must point at a
    // quaternion.
    return "(" + Str(q->x) + ", " + Str(q->y) + ", " + Str(q->z) + ", " + Str(q->w) + ")";
}

// Every call of every stand-in, in order, one line each.
struct Record
{
    std::vector<std::string> calls;

    void Add(const std::string& line) { calls.push_back(line); }
    // The calls made since the mark, and a new mark at the end.
    std::vector<std::string> Since(std::size_t& mark) const
    {
        // mark must not exceed calls.size(). With five calls and mark 3, this returns the calls at
        // 3 and 4 and moves mark to 5. A second call right after returns nothing.
        std::vector<std::string> recent(calls.begin() + static_cast<long>(mark), calls.end());
        mark = calls.size();
        return recent;
    }
};

// Holds the camera as graphics does and answers GetCameraVectors from it with the same formula.
class RecordingGraphics : public NullGraphics
{
public:
    // Keeps a reference, so the Record must outlive this service, whose destructor still writes to
    // it.
    explicit RecordingGraphics(Record& record) : record(record) {}
    // Lets tests see when, and in what order, System deletes each service.
    ~RecordingGraphics() override { record.Add("graphics deleted"); }

    void CreateSphere(const std::string& name, const std::string& material, const Vector3* position,
                      const Quaternion* orientation, float radius) override
    {
        record.Add("graphics CreateSphere " + name + " " + material + " " + Str(position) + " " +
                   Str(orientation) + " " + Str(radius));
    }
    void CreateBox(const std::string& name, const std::string& material, const Vector3* position,
                   const Quaternion* orientation, const Vector3* size) override
    {
        record.Add("graphics CreateBox " + name + " " + material + " " + Str(position) + " " +
                   Str(orientation) + " " + Str(size));
    }
    void SetObjectPosition(const std::string& name, const Vector3* position) override
    {
        record.Add("graphics SetObjectPosition " + name + " " + Str(position));
    }
    void SetObjectOrientation(const std::string& name, const Quaternion* orientation) override
    {
        record.Add("graphics SetObjectOrientation " + name + " " + Str(orientation));
    }
    void DestroyObject(const std::string& name) override
    {
        record.Add("graphics DestroyObject " + name);
    }
    void CreateMaterial(const std::string& name, const Vector3* colour) override
    {
        record.Add("graphics CreateMaterial " + name + " " + Str(colour));
    }
    void DestroyMaterial(const std::string& name) override
    {
        record.Add("graphics DestroyMaterial " + name);
    }
    void SetLight(const Vector3* position, const Vector3* direction, const Vector3* colour) override
    {
        record.Add("graphics SetLight " + Str(position) + " " + Str(direction) + " " + Str(colour));
    }
    void SetCamera(const Vector3* position, const Vector3* rotationIn) override
    {
        // The line is written before any state changes, with the values as passed.
        record.Add("graphics SetCamera " + Str(position) + " " + Str(rotationIn));
        // Both pointers are dereferenced, so SetCamera needs a position and a rotation. rotation.z
        // is stored but plays no part in the view.
        eye = *position;
        rotation = *rotationIn;
        const float pitch = rotation.x;
        const float yaw = rotation.y;
        // Pitch is rotation.x and yaw is rotation.y. Pitch 0 and yaw 0 give (0, 0, 1). Pitch 0.5
        // gives about (0, -0.479, 0.878), looking down, since a positive pitch lowers y.
        view = {std::sin(yaw) * std::cos(pitch), -std::sin(pitch), std::cos(yaw) * std::cos(pitch)};
    }
    // Up is world up with its part along the view removed: (0, 1, 0) minus view.y times view,
    // using 1 - view.y² = view.x² + view.z² for a unit view. A level view gives (0, 1, 0). Pitch
    // 0.5 gives about (0, 0.770, 0.421), whose length is cos 0.5, not 1. Both outputs are written
    // before the line is recorded.
    void GetCameraVectors(Vector3* forward, Vector3* up) override
    {
        *forward = view;
        *up = {-view.x * view.y, view.x * view.x + view.z * view.z, -view.y * view.z};
        record.Add("graphics GetCameraVectors -> " + Str(forward) + " " + Str(up));
    }
    // Only the text is recorded; the position is ignored.
    void DrawText(const float*, const std::string& text) override
    {
        record.Add("graphics DrawText " + text);
    }

    // The camera last set.
    Vector3 eye = {0.0f, 0.0f, 0.0f};
    // Public so tests can read the pose graphics last received. x is pitch and y is yaw, both in
    // radians as sin and cos take them.
    Vector3 rotation = {0.0f, 0.0f, 0.0f};
    // Starts level along +z, so GetCameraVectors before any SetCamera answers (0, 0, 1) and (0, 1,
    // 0).
    Vector3 view = {0.0f, 0.0f, 1.0f}; // unit view direction of the camera last set

private:
    Record& record;
};

// Bodies are name and pose only. Each Step asks the handler about the pairs scripted for it.
class RecordingPhysics : public NullPhysics
{
public:
    explicit RecordingPhysics(Record& record) : record(record) {}
    ~RecordingPhysics() override { record.Add("physics deleted"); }

    // Step calls through this pointer whenever a query is scripted, so the handler must be set
    // before any Step that has queries.
    void SetEventHandler(IPhysicsEventHandler* newHandler) override { handler = newHandler; }
    void CreateWorld() override { record.Add("physics CreateWorld"); }
    void DestroyWorld() override { record.Add("physics DestroyWorld"); }
    void CreateBoxBody(const std::string& name, bool dynamic, const Vector3* position,
                       const Quaternion* orientation, const Vector3* linearVelocity,
                       const Vector3* angularVelocity, const Vector3* size, float mass) override
    {
        record.Add("physics CreateBoxBody " + name + " " + (dynamic ? "dynamic " : "static ") +
                   Str(position) + " " + Str(orientation) + " " + Str(linearVelocity) + " " +
                   Str(angularVelocity) + " " + Str(size) + " " + Str(mass));
        // position and orientation are dereferenced, so they must be given, while null velocities
        // are only printed. A second body with the same name overwrites the first pose.
        bodies[name] = {*position, *orientation};
    }
    void CreateSphereBody(const std::string& name, bool dynamic, const Vector3* position,
                          const Quaternion* orientation, const Vector3* linearVelocity,
                          const Vector3* angularVelocity, float radius, float mass) override
    {
        record.Add("physics CreateSphereBody " + name + " " + (dynamic ? "dynamic " : "static ") +
                   Str(position) + " " + Str(orientation) + " " + Str(linearVelocity) + " " +
                   Str(angularVelocity) + " " + Str(radius) + " " + Str(mass));
        bodies[name] = {*position, *orientation};
    }
    void DestroyBody(const std::string& name) override
    {
        record.Add("physics DestroyBody " + name);
        // Erasing a name that is not there leaves the map unchanged.
        bodies.erase(name);
    }
    void Step(float stepSize) override
    {
        // Recorded even when nothing is scripted, so every Step leaves exactly one line of its
        // own.
        record.Add("physics Step " + Str(stepSize));
        if (queries.empty())
        {
            return;
        }
        // Copied out before the pop. Each Step uses up one entry, even an empty one, so entries
        // line up with steps rather than with queries.
        const std::vector<std::pair<std::string, std::string>> pairs = queries.front();
        queries.pop_front();
        for (const auto& pair : pairs)
        {
            // The handler runs before the answer line is written. Anything it records, such as a
            // sound, therefore appears above the OnCollision line of its pair.
            const bool answer = handler->OnCollision(pair.first, pair.second);
            record.Add("physics OnCollision " + pair.first + " " + pair.second + " -> " +
                       (answer ? "true" : "false"));
        }
    }
    // Setters record only the name and never change bodies, so the Get methods keep answering the
    // pose as created or seeded.
    void SetBodyPosition(const std::string& name, const Vector3*) override
    {
        record.Add("physics SetBodyPosition " + name);
    }
    void SetBodyOrientation(const std::string& name, const Quaternion*) override
    {
        record.Add("physics SetBodyOrientation " + name);
    }
    void SetBodyLinearVelocity(const std::string& name, const Vector3*) override
    {
        record.Add("physics SetBodyLinearVelocity " + name);
    }
    void SetBodyAngularVelocity(const std::string& name, const Vector3*) override
    {
        record.Add("physics SetBodyAngularVelocity " + name);
    }
    // Like the real service, a missing body leaves the output as it was.
    void GetBodyPosition(const std::string& name, Vector3* position) override
    {
        // For an unknown name *position is left untouched, so the caller keeps whatever value it
        // held before.
        const auto body = bodies.find(name);
        if (body == bodies.end())
        {
            record.Add("physics GetBodyPosition " + name + " -> none");
            return;
        }
        *position = body->second.position;
        record.Add("physics GetBodyPosition " + name + " -> " + Str(position));
    }
    void GetBodyOrientation(const std::string& name, Quaternion* orientation) override
    {
        const auto body = bodies.find(name);
        if (body == bodies.end())
        {
            record.Add("physics GetBodyOrientation " + name + " -> none");
            return;
        }
        *orientation = body->second.orientation;
        record.Add("physics GetBodyOrientation " + name + " -> " + Str(orientation));
    }
    // Velocity getters record the call and leave the output untouched.
    void GetBodyLinearVelocity(const std::string& name, Vector3*) override
    {
        record.Add("physics GetBodyLinearVelocity " + name);
    }
    void GetBodyAngularVelocity(const std::string& name, Vector3*) override
    {
        record.Add("physics GetBodyAngularVelocity " + name);
    }

    struct Pose
    {
        Vector3 position;
        Quaternion orientation;
    };
    // Public so tests can seed a pose without calling CreateBoxBody. Keyed by body name.
    std::map<std::string, Pose> bodies;
    // One entry per coming Step: the pairs that step asks about, in order.
    std::deque<std::vector<std::pair<std::string, std::string>>> queries;

private:
    Record& record;
    IPhysicsEventHandler* handler = nullptr;
};

// Each Poll raises the events scripted for it, in the order given.
class RecordingInput : public NullInput
{
public:
    using Event = std::function<void(IInputEventHandler*)>;

    explicit RecordingInput(Record& record) : record(record) {}
    ~RecordingInput() override { record.Add("input deleted"); }

    void Initialize() override { record.Add("input Initialize"); }
    // Reports initialized no matter what was called before; IsAcquired below behaves the same way.
    bool IsInitialized() override { return true; }
    void Shutdown() override { record.Add("input Shutdown"); }
    void SetEventHandler(IInputEventHandler* newHandler) override { handler = newHandler; }
    void Acquire() override { record.Add("input Acquire"); }
    bool IsAcquired() override { return true; }
    void Unacquire() override { record.Add("input Unacquire"); }
    // Works like Step: one scripted entry per Poll, copied and then popped. With nothing queued,
    // the Poll is recorded and no events are raised.
    void Poll() override
    {
        record.Add("input Poll");
        if (polls.empty())
        {
            return;
        }
        const std::vector<Event> events = polls.front();
        polls.pop_front();
        for (const Event& event : events)
        {
            // Each event runs while Poll is still on the stack, so whatever the handler records
            // lands right after this Poll line.
            event(handler);
        }
    }

    // One entry per coming Poll.
    std::deque<std::vector<Event>> polls;

private:
    Record& record;
    IInputEventHandler* handler = nullptr;
};

// The key is captured by value, so the event can run after the caller's string is gone.
inline RecordingInput::Event KeyDown(const std::string& key)
{
    return [key](IInputEventHandler* handler) { handler->OnKeyDown(key); };
}
inline RecordingInput::Event KeyUp(const std::string& key)
{
    return [key](IInputEventHandler* handler) { handler->OnKeyUp(key); };
}
inline RecordingInput::Event ButtonDown(const std::string& button)
{
    return [button](IInputEventHandler* handler) { handler->OnMouseButtonDown(button); };
}
inline RecordingInput::Event ButtonUp(const std::string& button)
{
    return [button](IInputEventHandler* handler) { handler->OnMouseButtonUp(button); };
}
// The three values become the motion array in x, y, wheel order, rebuilt each time the event runs.
inline RecordingInput::Event MouseMove(float x, float y, float wheel)
{
    return [x, y, wheel](IInputEventHandler* handler)
    {
        const float motion[3] = {x, y, wheel};
        handler->OnMouseMove(motion);
    };
}

class RecordingAudio : public NullAudio
{
public:
    explicit RecordingAudio(Record& record) : record(record) {}
    ~RecordingAudio() override { record.Add("audio deleted"); }

    void Update() override { record.Add("audio Update"); }
    void CreateSound(const std::string& name, bool loop, const std::string& fileName) override
    {
        record.Add("audio CreateSound " + name + " " + (loop ? "looping " : "one-shot ") +
                   fileName);
    }
    void PlaySound(const std::string& sourceName, const std::string& soundName,
                   const Vector3* position) override
    {
        record.Add("audio PlaySound " + sourceName + " " + soundName + " " + Str(position));
        // Keeps each play, with a copy of the position, so tests can check sources and positions
        // without parsing lines. The position must not be null.
        plays.push_back({sourceName, soundName, *position});
    }
    void StopSound(const std::string& sourceName) override
    {
        record.Add("audio StopSound " + sourceName);
    }
    void SetListener(const Vector3* position, const Vector3* forward, const Vector3* up) override
    {
        record.Add("audio SetListener " + Str(position) + " " + Str(forward) + " " + Str(up));
    }
    void SetSoundSourcePosition(const std::string& sourceName, const Vector3* position) override
    {
        record.Add("audio SetSoundSourcePosition " + sourceName + " " + Str(position));
    }
    void SetVolume(float volume) override { record.Add("audio SetVolume " + Str(volume)); }

    struct Play
    {
        std::string source;
        std::string sound;
        Vector3 position;
    };
    std::vector<Play> plays;

private:
    Record& record;
};

} // namespace recording
