// Reads a whole sound file into memory for the sound layer, mixed down to one channel.
#pragma once

#include <cstdint>
#include <vector>

enum class SoundFileResult
{
    Ok,
    CannotOpen, // missing, unreadable, or not a regular file
    BadFormat,  // not a format libsndfile decodes, or no samples
    TooLong,    // more samples than one buffer can hold
};

struct MonoSamples
{
    std::vector<std::int16_t> samples;
    int sampleRate = 0; // frames per second
};

// Every channel of a frame is averaged into one sample.
SoundFileResult ReadMonoSoundFile(const char* fileName, MonoSamples* out);
