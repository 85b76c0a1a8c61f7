// The audio service: named sounds from files, played as 3D sources, and one listener.
#pragma once

#include "engine/types.h"

#include <string>

namespace Veltrane
{

// Sound names and source names are separate name spaces. Problems are logged, never returned.
class IAudio
{
public:
    virtual ~IAudio() {}
    // The sound system's work for one frame.
    virtual void Update() = 0;
    // Loads fileName once under name; loop makes it a looping sound.
    virtual void CreateSound(const std::string& name, bool loop, const std::string& fileName) = 0;
    // Starts the sound at position. A looping source stays addressable under sourceName; a
    // one-shot source does not, so one-shot source names may repeat.
    virtual void PlaySound(const std::string& sourceName, const std::string& soundName,
                           const Vector3* position) = 0;
    // Stops and forgets a kept source; silent for a name not kept.
    virtual void StopSound(const std::string& sourceName) = 0;
    virtual void SetListener(const Vector3* position, const Vector3* forward,
                             const Vector3* up) = 0;
    // Moves a kept source.
    virtual void SetSoundSourcePosition(const std::string& sourceName, const Vector3* position) = 0;
    // The master volume, passed on unchecked.
    virtual void SetVolume(float volume) = 0;
};

} // namespace Veltrane
