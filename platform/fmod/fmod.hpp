// The sound library calls the audio service uses: a system with 3D channels, sounds loaded from
// files, one listener and a master volume. Implemented on OpenAL Soft and libsndfile.
#pragma once

// Every call returns one of these; only FMOD_OK is success.
enum FMOD_RESULT
{
    FMOD_OK = 0,
    FMOD_ERR_INVALID_PARAM,  // a null out-address, a value out of range or not finite
    FMOD_ERR_INVALID_HANDLE, // a channel that was stopped, or whose one-shot sound has ended
    FMOD_ERR_UNINITIALIZED,  // the system has not been initialised
    FMOD_ERR_INITIALIZED,    // init called a second time
    FMOD_ERR_OUTPUT_INIT,    // no usable output device
    FMOD_ERR_FILE_NOTFOUND,  // the sound file cannot be opened, or is not a regular file
    FMOD_ERR_FORMAT,         // the sound file cannot be decoded, or holds no samples
    FMOD_ERR_CHANNEL_ALLOC,  // every channel is busy
    FMOD_ERR_NEEDS3D,        // a 3D operation on a channel of a sound made without FMOD_3D
    FMOD_ERR_MEMORY,         // out of memory, or a sound too long to hold
    FMOD_ERR_OUTPUT,         // the output refused an operation
};

// Positions and directions in the engine's frame: left-handed, y up.
struct FMOD_VECTOR
{
    float x;
    float y;
    float z;
};

typedef unsigned int FMOD_MODE;
typedef unsigned int FMOD_INITFLAGS;

constexpr FMOD_MODE FMOD_LOOP_NORMAL = 0x2; // plays on until stopped; else the channel ends
constexpr FMOD_MODE FMOD_3D = 0x10;         // positioned; else played at the listener, unattenuated
constexpr FMOD_MODE FMOD_HARDWARE = 0x20;   // accepted; every sound is mixed the same way

constexpr FMOD_INITFLAGS FMOD_INIT_NORMAL = 0;

enum FMOD_CHANNELINDEX
{
    FMOD_CHANNEL_FREE = -1 // any channel that is not busy
};

// Extended creation information; not supported, pass null.
struct FMOD_CREATESOUNDEXINFO;

namespace FMOD
{

class System;
class Sound;
class Channel;
class ChannelGroup;

// Makes an uninitialised system; release it with System::release.
FMOD_RESULT System_Create(System** system);

// The objects below are made and owned by the library; they cannot be created, copied or deleted
// by the caller.
class System
{
public:
    // Opens the default output device with up to maxChannels channels (1 to 4096); fails with
    // FMOD_ERR_OUTPUT_INIT when there is no usable device. extraDriverData is not read.
    FMOD_RESULT init(int maxChannels, FMOD_INITFLAGS flags, void* extraDriverData);
    // Frees the system with every sound, channel and group made from it; all their addresses
    // become invalid. Works on an uninitialised system too.
    FMOD_RESULT release();
    // Once per frame: frees the channels whose one-shot sounds have ended.
    FMOD_RESULT update();
    // Loads a whole file (any format libsndfile reads; several channels are mixed to mono).
    // exInfo must be null. The sound lives until release.
    FMOD_RESULT createSound(const char* fileName, FMOD_MODE mode, FMOD_CREATESOUNDEXINFO* exInfo,
                            Sound** sound);
    // Starts the sound on a free channel, at the origin for a 3D sound, silent while paused.
    // The handle stays valid until the channel is stopped or its one-shot sound has ended.
    FMOD_RESULT playSound(FMOD_CHANNELINDEX channelId, Sound* sound, bool paused,
                          Channel** channel);
    // Listener 0 only. Null leaves that value unchanged; forward and up must be non-zero and
    // not parallel. Velocities, in units per second, give a Doppler shift.
    FMOD_RESULT set3DListenerAttributes(int listener, const FMOD_VECTOR* position,
                                        const FMOD_VECTOR* velocity, const FMOD_VECTOR* forward,
                                        const FMOD_VECTOR* up);
    FMOD_RESULT getMasterChannelGroup(ChannelGroup** group);

    System(const System&) = delete;
    System& operator=(const System&) = delete;

protected:
    System() = default;
    ~System() = default;
};

class Sound
{
public:
    // Distances in world units for the channels played from now on: full level up to min,
    // then falling as min / distance until max, constant beyond. Defaults 1 and 10000.
    FMOD_RESULT set3DMinMaxDistance(float min, float max);
    // The mode the sound was created with.
    FMOD_RESULT getMode(FMOD_MODE* mode);

    Sound(const Sound&) = delete;
    Sound& operator=(const Sound&) = delete;

protected:
    Sound() = default;
    ~Sound() = default;
};

class Channel
{
public:
    // Null leaves that value unchanged; both start at zero.
    FMOD_RESULT set3DAttributes(const FMOD_VECTOR* position, const FMOD_VECTOR* velocity);
    FMOD_RESULT setPaused(bool paused);
    // Ends the channel; its handle is invalid from then on.
    FMOD_RESULT stop();

    Channel(const Channel&) = delete;
    Channel& operator=(const Channel&) = delete;

protected:
    Channel() = default;
    ~Channel() = default;
};

class ChannelGroup
{
public:
    // The master group's volume scales every channel: 0 silent, 1 full (the default); values
    // above 1 count as 1, negative or not-a-number ones are refused.
    FMOD_RESULT setVolume(float volume);

    ChannelGroup(const ChannelGroup&) = delete;
    ChannelGroup& operator=(const ChannelGroup&) = delete;

protected:
    ChannelGroup() = default;
    ~ChannelGroup() = default;
};

} // namespace FMOD
