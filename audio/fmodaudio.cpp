// FMODAudio: the audio service's bookkeeping of sounds and kept sources over the sound library.
#include "audio/fmodaudio.h"

#include "engine/log.h"
#include "platform/fmod/fmod.hpp"

namespace Veltrane
{

namespace
{

FMOD_VECTOR ToFmod(const Vector3* v)
{
    return FMOD_VECTOR{v->x, v->y, v->z};
}

// Where attenuation starts and stops, in world units.
constexpr float minDistance = 2.0f;
constexpr float maxDistance = 10000.0f;
constexpr int channelCount = 100;

} // namespace

FMODAudio::FMODAudio(System* system) : system(system), fmodSystem(nullptr)
{
    // On either failure fmodSystem ends up null. Every public method except StopSound and
    // SetSoundSourcePosition checks it first; those two only look in soundSources, which stays
    // empty without a system because PlaySound returns early.
    if (FMOD::System_Create(&fmodSystem) != FMOD_OK)
    {
        Log("FMODAudio - failed to create system", Error);
        fmodSystem = nullptr;
        return;
    }
    if (fmodSystem->init(channelCount, FMOD_INIT_NORMAL, nullptr) != FMOD_OK)
    {
        Log("FMODAudio - failed to init system", Error);
        // The created but uninitialised system is released, so a failed init keeps nothing.
        fmodSystem->release();
        fmodSystem = nullptr;
    }
}

FMODAudio::~FMODAudio()
{
    if (fmodSystem)
    {
        // The maps hold only raw library pointers that this release leaves dangling, so they are
        // cleared afterwards rather than released one by one.
        fmodSystem->release();
        fmodSystem = nullptr;
    }
    sounds.clear();
    soundSources.clear();
}

void FMODAudio::Update()
{
    if (fmodSystem)
    {
        fmodSystem->update();
    }
}

void FMODAudio::CreateSound(const std::string& name, bool loop, const std::string& fileName)
{
    if (!fmodSystem)
    {
        return;
    }
    // Checked before loading, so a repeated name opens no file and leaves the first sound in
    // place.
    if (sounds.find(name) != sounds.end())
    {
        Log("FMODAudio - sound already exists", Error);
        return;
    }
    // Every sound is 3D. For example, loop true gives FMOD_HARDWARE | FMOD_3D | FMOD_LOOP_NORMAL
    // and loop false only the first two; PlaySound later reads this loop bit back from the sound.
    const FMOD_MODE mode = FMOD_HARDWARE | FMOD_3D | (loop ? FMOD_LOOP_NORMAL : 0);
    FMOD::Sound* sound = nullptr;
    if (fmodSystem->createSound(fileName.c_str(), mode, nullptr, &sound) != FMOD_OK)
    {
        Log("FMODAudio - failed to create sound", Error);
        return;
    }
    // Set on the sound, so every channel played from it uses this attenuation range.
    sound->set3DMinMaxDistance(minDistance, maxDistance);
    sounds[name] = sound;
}

void FMODAudio::PlaySound(const std::string& sourceName, const std::string& soundName,
                          const Vector3* position)
{
    if (!fmodSystem)
    {
        return;
    }
    const auto found = sounds.find(soundName);
    if (found == sounds.end())
    {
        Log("FMODAudio - sound doesn't exist", Error);
        return;
    }
    // A name held by a kept looping source is refused even when this sound is one-shot; one-shot
    // names never enter the map, so they may repeat among themselves.
    if (soundSources.find(sourceName) != soundSources.end())
    {
        Log("FMODAudio - sound source already exists", Error);
        return;
    }
    FMOD::Sound* sound = found->second;
    FMOD::Channel* channel = nullptr;
    // The channel starts paused so its position is set before anything is heard, and it is
    // unpaused only after that succeeds.
    if (fmodSystem->playSound(FMOD_CHANNEL_FREE, sound, true, &channel) != FMOD_OK)
    {
        Log("FMODAudio - failed to play sound", Error);
        return;
    }
    const FMOD_VECTOR where = ToFmod(position);
    // A channel that is not kept cannot be reached again: stop it, or it holds one of the
    // library's channels until the end.
    if (channel->set3DAttributes(&where, nullptr) != FMOD_OK)
    {
        Log("FMODAudio - failed to set 3D sound attributes", Error);
        channel->stop();
        return;
    }
    if (channel->setPaused(false) != FMOD_OK)
    {
        Log("FMODAudio - failed to unpause sound", Error);
        channel->stop();
        return;
    }
    // Whether to keep the channel follows the mode CreateSound gave the sound. If getMode fails,
    // mode stays 0 and the channel is not kept.
    FMOD_MODE mode = 0;
    sound->getMode(&mode);
    if (mode & FMOD_LOOP_NORMAL)
    {
        // One-shot channels are left to play out and are not recorded.
        soundSources[sourceName] = channel;
    }
}

void FMODAudio::StopSound(const std::string& sourceName)
{
    const auto found = soundSources.find(sourceName);
    if (found == soundSources.end())
    {
        return;
    }
    // The entry is erased even when stop fails, so the name can be used again.
    if (found->second->stop() != FMOD_OK)
    {
        Log("FMODAudio - failed to stop channel", Error);
    }
    soundSources.erase(found);
}

void FMODAudio::SetListener(const Vector3* position, const Vector3* forward, const Vector3* up)
{
    if (!fmodSystem)
    {
        return;
    }
    const FMOD_VECTOR where = ToFmod(position);
    const FMOD_VECTOR ahead = ToFmod(forward);
    const FMOD_VECTOR above = ToFmod(up);
    // Only listener 0 is set, and the null velocity argument leaves that attribute as it was.
    if (fmodSystem->set3DListenerAttributes(0, &where, nullptr, &ahead, &above) != FMOD_OK)
    {
        Log("FMODAudio - failed to set 3D listener attributes", Error);
    }
}

void FMODAudio::SetSoundSourcePosition(const std::string& sourceName, const Vector3* position)
{
    // There is no fmodSystem check here; without a system the map is empty and the missing-source
    // message is logged.
    const auto found = soundSources.find(sourceName);
    if (found == soundSources.end())
    {
        Log("FMODAudio - sound source doesn't exist", Error);
        return;
    }
    const FMOD_VECTOR where = ToFmod(position);
    if (found->second->set3DAttributes(&where, nullptr) != FMOD_OK)
    {
        Log("FMODAudio - failed to set 3D sound attributes", Error);
    }
}

void FMODAudio::SetVolume(float volume)
{
    if (!fmodSystem)
    {
        return;
    }
    FMOD::ChannelGroup* master = nullptr;
    // The volume goes on the master channel group, so it scales every channel, kept or not.
    if (fmodSystem->getMasterChannelGroup(&master) != FMOD_OK)
    {
        Log("FMODAudio - failed to get master channel group", Error);
        return;
    }
    if (master->setVolume(volume) != FMOD_OK)
    {
        Log("FMODAudio - failed to set group volume", Error);
    }
}

} // namespace Veltrane
