// The sound layer on OpenAL Soft: one device and context per system, a fixed pool of sources as
// channels, and one buffer per sound.
#include "platform/fmod/fmod.hpp"
#include "platform/fmod/soundfile.h"

#include <AL/al.h>
#include <AL/alc.h>

#include <cmath>
#include <memory>
#include <new>
#include <vector>

namespace FMOD
{

namespace
{

// A channel handle names a source and the play on it: after a source is reused, the handles of
// its earlier plays are refused until the count wraps.
constexpr int generationCount = 256;
// The largest count init accepts; with generationCount plays per voice, 4096 voices would need
// 4096 * 256 = 1,048,576 handles, all made in init.
constexpr int maxChannelCount = 4096;
// Copied into each new sound and passed to its sources at play as the reference and maximum
// distances.
constexpr float defaultMinDistance = 1.0f;
constexpr float defaultMaxDistance = 10000.0f;

// True only when no component is NaN or infinite; every caller vector passes this before it
// reaches OpenAL.
bool IsFinite(const FMOD_VECTOR& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// The engine's frame is left-handed and OpenAL's right-handed, both y up: z flips.
void ToOpenAL(const FMOD_VECTOR& v, ALfloat* out)
{
    out[0] = v.x;
    out[1] = v.y;
    // For example, the engine's (1, 2, 3) becomes (1, 2, -3) for OpenAL.
    out[2] = -v.z;
}

} // namespace

class SystemImpl;

// The distances are read only when a play starts, so set3DMinMaxDistance changes later plays, not
// running ones.
class SoundImpl final : public Sound
{
public:
    ALuint buffer = 0;
    FMOD_MODE mode = 0;
    float minDistance = defaultMinDistance;
    float maxDistance = defaultMaxDistance;
};

// Every handle is made in init, one per voice and generation, and lives in the system's handles
// array until Shutdown; the caller only holds addresses.
class ChannelImpl final : public Channel
{
public:
    // Lets a channel's methods reach the voices of the system that made it.
    SystemImpl* owner = nullptr;
    int slot = 0;
    int generation = 0;
};

// Each system has exactly one of these, its master member.
class ChannelGroupImpl final : public ChannelGroup
{
public:
    SystemImpl* owner = nullptr;
};

// One source of the pool and the play it holds.
struct Voice
{
    ALuint source = 0;
    int generation = 0;
    bool busy = false;
    // Set for the length of a play; set3DAttributes reads its mode to refuse non-3D sounds.
    const SoundImpl* sound = nullptr;
};

class SystemImpl final : public System
{
public:
    // Without this owner, the master group's setVolume could not select the context.
    SystemImpl() { master.owner = this; }
    // release deletes the object, so this is what frees the OpenAL objects.
    ~SystemImpl() { Shutdown(); }

    // Makes this system's context the current one; false before init.
    bool Select()
    {
        // Null until init succeeds and again after Shutdown.
        if (!context)
        {
            return false;
        }
        // OpenAL calls act on the current context, so each system makes its own current before any
        // call.
        if (alcGetCurrentContext() != context)
        {
            alcMakeContextCurrent(context);
        }
        return true;
    }

    // Returns at once when init never opened a device or Shutdown already ran; init's failure
    // paths rely on this. Sources are stopped and unbound before any buffer is deleted, since a
    // buffer still attached to a source cannot be deleted.
    void Shutdown()
    {
        if (!device)
        {
            return;
        }
        if (context)
        {
            Select();
            for (Voice& voice : voices)
            {
                alSourceStop(voice.source);
                alSourcei(voice.source, AL_BUFFER, 0);
                alDeleteSources(1, &voice.source);
            }
            for (const std::unique_ptr<SoundImpl>& sound : sounds)
            {
                alDeleteBuffers(1, &sound->buffer);
            }
            alcMakeContextCurrent(nullptr);
            alcDestroyContext(context);
            context = nullptr;
        }
        voices.clear();
        sounds.clear();
        // Every Channel address given out becomes invalid here.
        handles.reset();
        alcCloseDevice(device);
        device = nullptr;
    }

    // A source is given back when its play is stopped or its one-shot sound has ended.
    void Free(Voice& voice)
    {
        alSourceStop(voice.source);
        alSourcei(voice.source, AL_BUFFER, 0);
        voice.busy = false;
        voice.sound = nullptr;
        // Invalidates the handles of the play just ended; for example 255 wraps to 0, so the
        // handle of the play 256 before this one would be accepted again.
        voice.generation = (voice.generation + 1) % generationCount;
    }

    bool HasEnded(const Voice& voice)
    {
        // A query that fails leaves state untouched, so the voice then counts as ended. A paused
        // or never-started source is not AL_STOPPED, and a looping one never stops by itself, so
        // those stay busy.
        ALint state = AL_STOPPED;
        alGetSourcei(voice.source, AL_SOURCE_STATE, &state);
        return state == AL_STOPPED;
    }

    // The voice a handle names, or null when that play is over.
    Voice* Live(const ChannelImpl& handle)
    {
        // An ended one-shot is given back here too, without waiting for update.
        if (!Select())
        {
            return nullptr;
        }
        // The slot is always in range: handles exist only for voices made in init.
        Voice& voice = voices[static_cast<std::size_t>(handle.slot)];
        if (!voice.busy || voice.generation != handle.generation)
        {
            return nullptr;
        }
        if (HasEnded(voice))
        {
            Free(voice);
            return nullptr;
        }
        return &voice;
    }

    ChannelImpl* Handle(int slot)
    {
        const Voice& voice = voices[static_cast<std::size_t>(slot)];
        // Handles are laid out slot by slot; slot 2 at generation 5 is entry 2 * 256 + 5 = 517,
        // whose fields init set to slot 2 and generation 5.
        return &handles[static_cast<std::size_t>(slot * generationCount + voice.generation)];
    }

    ALCdevice* device = nullptr;
    ALCcontext* context = nullptr;
    std::vector<Voice> voices;
    std::vector<std::unique_ptr<SoundImpl>> sounds;
    std::unique_ptr<ChannelImpl[]> handles; // generationCount per voice
    ChannelGroupImpl master;
    // In the engine's frame; kept so that forward and up can be set one at a time.
    FMOD_VECTOR listenerForward = {0.0f, 0.0f, 1.0f};
    FMOD_VECTOR listenerUp = {0.0f, 1.0f, 0.0f};
};

namespace
{

// The casts hold because every object is created as its Impl type.
SystemImpl* Impl(System* system)
{
    return static_cast<SystemImpl*>(system);
}
SoundImpl* Impl(Sound* sound)
{
    return static_cast<SoundImpl*>(sound);
}
ChannelImpl* Impl(Channel* channel)
{
    return static_cast<ChannelImpl*>(channel);
}
ChannelGroupImpl* Impl(ChannelGroup* group)
{
    return static_cast<ChannelGroupImpl*>(group);
}

// The cross product's length is |f||u| sin(angle), so the test asks for a sine above 1e-6; forward
// (0, 0, 1) and up (0, 1, 0) give a cross length of 1 and pass.
bool UsableOrientation(const FMOD_VECTOR& forward, const FMOD_VECTOR& up)
{
    if (!IsFinite(forward) || !IsFinite(up))
    {
        return false;
    }
    const double fx = forward.x, fy = forward.y, fz = forward.z;
    const double ux = up.x, uy = up.y, uz = up.z;
    const double cx = fy * uz - fz * uy, cy = fz * ux - fx * uz, cz = fx * uy - fy * ux;
    const double forwardLength = std::sqrt(fx * fx + fy * fy + fz * fz);
    const double upLength = std::sqrt(ux * ux + uy * uy + uz * uz);
    const double crossLength = std::sqrt(cx * cx + cy * cy + cz * cz);
    // Zero, or too close to parallel to span a frame.
    return forwardLength > 0.0 && upLength > 0.0 && crossLength > 1e-6 * forwardLength * upLength;
}

} // namespace

FMOD_RESULT System_Create(System** system)
{
    if (!system)
    {
        return FMOD_ERR_INVALID_PARAM;
    }
    *system = new (std::nothrow) SystemImpl();
    return *system ? FMOD_OK : FMOD_ERR_MEMORY;
}

FMOD_RESULT System::init(int maxChannels, FMOD_INITFLAGS, void*)
{
    SystemImpl* self = Impl(this);
    // Failed inits call Shutdown, which clears device, so init may be tried again after a failure.
    if (self->device)
    {
        return FMOD_ERR_INITIALIZED;
    }
    if (maxChannels < 1 || maxChannels > maxChannelCount)
    {
        return FMOD_ERR_INVALID_PARAM;
    }
    self->device = alcOpenDevice(nullptr);
    if (!self->device)
    {
        return FMOD_ERR_OUTPUT_INIT;
    }
    // Every sound is mono, so only mono sources are asked for.
    const ALCint attributes[] = {ALC_MONO_SOURCES, maxChannels, ALC_STEREO_SOURCES, 0, 0};
    self->context = alcCreateContext(self->device, attributes);
    if (!self->context || !self->Select())
    {
        self->Shutdown();
        return FMOD_ERR_OUTPUT_INIT;
    }
    ALCint granted = 0;
    alcGetIntegerv(self->device, ALC_MONO_SOURCES, 1, &granted);
    // The device may grant fewer mono sources than asked: asking 256 and being granted 255 makes
    // 255 voices. A zero or unread grant keeps maxChannels.
    const int wanted = granted > 0 && granted < maxChannels ? granted : maxChannels;

    // Clears any earlier error so the checks below see only the calls that follow.
    alGetError();
    // With rolloff 1 the gain is min / distance, clamped at max: min 1 at distance 4 gives 0.25.
    alDistanceModel(AL_INVERSE_DISTANCE_CLAMPED);
    // Stops at the first source that cannot be made and keeps those already made; fewer voices
    // than asked is not an error, none is.
    for (int i = 0; i < wanted; ++i)
    {
        Voice voice;
        alGenSources(1, &voice.source);
        if (alGetError() != AL_NO_ERROR)
        {
            break;
        }
        self->voices.push_back(voice);
    }
    if (self->voices.empty())
    {
        self->Shutdown();
        return FMOD_ERR_OUTPUT_INIT;
    }
    // For example 32 voices need 32 * 256 = 8192 handles.
    const std::size_t handleCount = self->voices.size() * generationCount;
    self->handles.reset(new (std::nothrow) ChannelImpl[handleCount]);
    if (!self->handles)
    {
        self->Shutdown();
        return FMOD_ERR_MEMORY;
    }
    for (std::size_t i = 0; i < handleCount; ++i)
    {
        self->handles[i].owner = self;
        self->handles[i].slot = static_cast<int>(i / generationCount);
        self->handles[i].generation = static_cast<int>(i % generationCount);
    }
    return FMOD_OK;
}

// Works on an uninitialised system, since Shutdown then returns at once.
FMOD_RESULT System::release()
{
    delete Impl(this);
    return FMOD_OK;
}

FMOD_RESULT System::update()
{
    SystemImpl* self = Impl(this);
    if (!self->Select())
    {
        return FMOD_ERR_UNINITIALIZED;
    }
    // Only ended one-shots are freed; looping or paused plays stay until stopped.
    for (Voice& voice : self->voices)
    {
        if (voice.busy && self->HasEnded(voice))
        {
            self->Free(voice);
        }
    }
    return FMOD_OK;
}

FMOD_RESULT System::createSound(const char* fileName, FMOD_MODE mode,
                                FMOD_CREATESOUNDEXINFO* exInfo, Sound** sound)
{
    SystemImpl* self = Impl(this);
    if (!fileName || exInfo || !sound)
    {
        return FMOD_ERR_INVALID_PARAM;
    }
    if (!self->Select())
    {
        return FMOD_ERR_UNINITIALIZED;
    }
    MonoSamples decoded;
    // Each decoder result maps to its own error code; only Ok goes on.
    switch (ReadMonoSoundFile(fileName, &decoded))
    {
    case SoundFileResult::Ok:
        break;
    case SoundFileResult::CannotOpen:
        return FMOD_ERR_FILE_NOTFOUND;
    case SoundFileResult::BadFormat:
        return FMOD_ERR_FORMAT;
    case SoundFileResult::TooLong:
        return FMOD_ERR_MEMORY;
    }

    std::unique_ptr<SoundImpl> created(new (std::nothrow) SoundImpl());
    if (!created)
    {
        return FMOD_ERR_MEMORY;
    }
    alGetError();
    alGenBuffers(1, &created->buffer);
    if (alGetError() != AL_NO_ERROR)
    {
        // created frees the SoundImpl on each early return.
        return FMOD_ERR_MEMORY;
    }
    alBufferData(created->buffer, AL_FORMAT_MONO16, decoded.samples.data(),
                 static_cast<ALsizei>(decoded.samples.size() * sizeof(decoded.samples[0])),
                 decoded.sampleRate);
    if (alGetError() != AL_NO_ERROR)
    {
        alDeleteBuffers(1, &created->buffer);
        return FMOD_ERR_MEMORY;
    }
    created->mode = mode;
    *sound = created.get();
    self->sounds.push_back(std::move(created));
    return FMOD_OK;
}

FMOD_RESULT System::playSound(FMOD_CHANNELINDEX channelId, Sound* sound, bool paused,
                              Channel** channel)
{
    SystemImpl* self = Impl(this);
    if (channelId != FMOD_CHANNEL_FREE || !sound || !channel)
    {
        return FMOD_ERR_INVALID_PARAM;
    }
    if (!self->Select())
    {
        return FMOD_ERR_UNINITIALIZED;
    }
    int slot = -1;
    // Takes the first free voice, freeing ended ones on the way; ended voices after it wait for
    // update or a later call.
    for (std::size_t i = 0; i < self->voices.size() && slot < 0; ++i)
    {
        Voice& voice = self->voices[i];
        if (voice.busy && self->HasEnded(voice))
        {
            self->Free(voice);
        }
        if (!voice.busy)
        {
            slot = static_cast<int>(i);
        }
    }
    if (slot < 0)
    {
        return FMOD_ERR_CHANNEL_ALLOC;
    }

    const SoundImpl* played = Impl(sound);
    Voice& voice = self->voices[static_cast<std::size_t>(slot)];
    const ALuint source = voice.source;
    const bool positioned = (played->mode & FMOD_3D) != 0;
    // Every source property is set afresh, since a reused source still holds the previous play's
    // values.
    alGetError();
    alSourcei(source, AL_BUFFER, static_cast<ALint>(played->buffer));
    // Rewinding leaves the source AL_INITIAL; a paused play stays so, counts as not ended, and
    // starts when setPaused(false) finds it not playing.
    alSourceRewind(source);
    alSourcei(source, AL_LOOPING, (played->mode & FMOD_LOOP_NORMAL) ? AL_TRUE : AL_FALSE);
    alSourcef(source, AL_GAIN, 1.0f);
    alSource3f(source, AL_POSITION, 0.0f, 0.0f, 0.0f);
    alSource3f(source, AL_VELOCITY, 0.0f, 0.0f, 0.0f);
    // A sound that is not 3D plays at the listener, at full level.
    alSourcei(source, AL_SOURCE_RELATIVE, positioned ? AL_FALSE : AL_TRUE);
    // Rolloff 0 removes distance attenuation; with a relative source at the origin the sound sits
    // on the listener.
    alSourcef(source, AL_ROLLOFF_FACTOR, positioned ? 1.0f : 0.0f);
    alSourcef(source, AL_REFERENCE_DISTANCE, played->minDistance);
    alSourcef(source, AL_MAX_DISTANCE, played->maxDistance);
    if (!paused)
    {
        alSourcePlay(source);
    }
    // One check covers every call since the error was cleared; on failure the voice stays free and
    // its buffer is unbound.
    if (alGetError() != AL_NO_ERROR)
    {
        alSourcei(source, AL_BUFFER, 0);
        return FMOD_ERR_OUTPUT;
    }
    // The generation is left as Free last set it, so the handle below names this play.
    voice.busy = true;
    voice.sound = played;
    *channel = self->Handle(slot);
    return FMOD_OK;
}

FMOD_RESULT System::set3DListenerAttributes(int listener, const FMOD_VECTOR* position,
                                            const FMOD_VECTOR* velocity, const FMOD_VECTOR* forward,
                                            const FMOD_VECTOR* up)
{
    SystemImpl* self = Impl(this);
    if (listener != 0)
    {
        return FMOD_ERR_INVALID_PARAM;
    }
    if (!self->Select())
    {
        return FMOD_ERR_UNINITIALIZED;
    }
    // A missing forward or up is taken from the stored one, so the pair is always checked
    // together.
    const FMOD_VECTOR newForward = forward ? *forward : self->listenerForward;
    const FMOD_VECTOR newUp = up ? *up : self->listenerUp;
    if ((position && !IsFinite(*position)) || (velocity && !IsFinite(*velocity)) ||
        !UsableOrientation(newForward, newUp))
    {
        return FMOD_ERR_INVALID_PARAM;
    }
    // Six floats because AL_ORIENTATION takes forward then up; position and velocity use the first
    // three.
    ALfloat value[6];
    if (position)
    {
        ToOpenAL(*position, value);
        alListenerfv(AL_POSITION, value);
    }
    if (velocity)
    {
        ToOpenAL(*velocity, value);
        alListenerfv(AL_VELOCITY, value);
    }
    ToOpenAL(newForward, value);
    ToOpenAL(newUp, value + 3);
    alListenerfv(AL_ORIENTATION, value);
    // Stored only after every check passed, still in the engine's frame.
    self->listenerForward = newForward;
    self->listenerUp = newUp;
    return FMOD_OK;
}

FMOD_RESULT System::getMasterChannelGroup(ChannelGroup** group)
{
    SystemImpl* self = Impl(this);
    if (!group)
    {
        return FMOD_ERR_INVALID_PARAM;
    }
    if (!self->Select())
    {
        return FMOD_ERR_UNINITIALIZED;
    }
    *group = &self->master;
    return FMOD_OK;
}

FMOD_RESULT Sound::set3DMinMaxDistance(float min, float max)
{
    SoundImpl* self = Impl(this);
    // Negated comparisons refuse zero and a max below min; min 1 with max 1 is accepted.
    if (!std::isfinite(min) || !std::isfinite(max) || !(min > 0.0f) || !(max >= min))
    {
        return FMOD_ERR_INVALID_PARAM;
    }
    self->minDistance = min;
    self->maxDistance = max;
    return FMOD_OK;
}

FMOD_RESULT Sound::getMode(FMOD_MODE* mode)
{
    if (!mode)
    {
        return FMOD_ERR_INVALID_PARAM;
    }
    *mode = Impl(this)->mode;
    return FMOD_OK;
}

FMOD_RESULT Channel::set3DAttributes(const FMOD_VECTOR* position, const FMOD_VECTOR* velocity)
{
    ChannelImpl* self = Impl(this);
    Voice* voice = self->owner->Live(*self);
    if (!voice)
    {
        return FMOD_ERR_INVALID_HANDLE;
    }
    // sound is set whenever a voice is busy, and Live returns only busy voices.
    if (!(voice->sound->mode & FMOD_3D))
    {
        return FMOD_ERR_NEEDS3D;
    }
    if ((position && !IsFinite(*position)) || (velocity && !IsFinite(*velocity)))
    {
        return FMOD_ERR_INVALID_PARAM;
    }
    ALfloat value[3];
    if (position)
    {
        ToOpenAL(*position, value);
        alSourcefv(voice->source, AL_POSITION, value);
    }
    if (velocity)
    {
        ToOpenAL(*velocity, value);
        alSourcefv(voice->source, AL_VELOCITY, value);
    }
    return FMOD_OK;
}

FMOD_RESULT Channel::setPaused(bool paused)
{
    ChannelImpl* self = Impl(this);
    Voice* voice = self->owner->Live(*self);
    if (!voice)
    {
        return FMOD_ERR_INVALID_HANDLE;
    }
    ALint state = AL_INITIAL;
    alGetSourcei(voice->source, AL_SOURCE_STATE, &state);
    // Only a playing source is paused; resuming starts a paused or never-started one. A stopped
    // source cannot reach here, as Live frees it.
    if (paused && state == AL_PLAYING)
    {
        alSourcePause(voice->source);
    }
    else if (!paused && state != AL_PLAYING)
    {
        alSourcePlay(voice->source);
    }
    return FMOD_OK;
}

FMOD_RESULT Channel::stop()
{
    ChannelImpl* self = Impl(this);
    Voice* voice = self->owner->Live(*self);
    if (!voice)
    {
        return FMOD_ERR_INVALID_HANDLE;
    }
    // Free advances the generation, so this handle is refused from now on.
    self->owner->Free(*voice);
    return FMOD_OK;
}

FMOD_RESULT ChannelGroup::setVolume(float volume)
{
    ChannelGroupImpl* self = Impl(this);
    // The NaN check comes first because NaN < 0 is false; infinity passes and is clamped to 1.
    if (std::isnan(volume) || volume < 0.0f)
    {
        return FMOD_ERR_INVALID_PARAM;
    }
    if (!self->owner->Select())
    {
        return FMOD_ERR_UNINITIALIZED;
    }
    // The listener gain scales every source of this system's context.
    alListenerf(AL_GAIN, volume > 1.0f ? 1.0f : volume);
    return FMOD_OK;
}

} // namespace FMOD
