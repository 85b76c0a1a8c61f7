// The engine's audio service on the sound library: named sounds, looping sources kept by name,
// one listener and the master volume.
#pragma once

#include "engine/iaudio.h"

#include <string>
#include <unordered_map>

namespace FMOD
{
class System;
class Sound;
class Channel;
} // namespace FMOD

namespace Veltrane
{

class System;

// One per process, owned by the System. Without a sound system (creating or initialising it
// failed) every operation is silent, except that moving a source reports it missing.
class FMODAudio : public IAudio
{
public:
    // Creates and initialises the sound system; a failure is logged and leaves none.
    explicit FMODAudio(System* system);
    // Releases the sound system, and with it every sound and channel.
    ~FMODAudio() override;

    void Update() override;
    // A sound stays loaded until the destructor; a name already held keeps its first sound.
    void CreateSound(const std::string& name, bool loop, const std::string& fileName) override;
    // Only the channel of a looping sound is kept under sourceName, to be moved or stopped.
    void PlaySound(const std::string& sourceName, const std::string& soundName,
                   const Vector3* position) override;
    void StopSound(const std::string& sourceName) override;
    void SetListener(const Vector3* position, const Vector3* forward, const Vector3* up) override;
    void SetSoundSourcePosition(const std::string& sourceName, const Vector3* position) override;
    void SetVolume(float volume) override;

    FMODAudio(const FMODAudio&) = delete;
    FMODAudio& operator=(const FMODAudio&) = delete;

private:
    System* system; // not read; kept as the other services keep theirs
    FMOD::System* fmodSystem;
    std::unordered_map<std::string, FMOD::Sound*> sounds;
    std::unordered_map<std::string, FMOD::Channel*> soundSources;
};

} // namespace Veltrane
