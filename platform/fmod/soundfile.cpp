// Sound file decoding on libsndfile.
#include "platform/fmod/soundfile.h"

#include <sndfile.h>

#include <climits>
#include <cmath>
#include <memory>

namespace
{

struct SndFileCloser
{
    void operator()(SNDFILE* file) const { sf_close(file); }
};

// One 16-bit buffer's byte size must fit the output's int sizes.
constexpr std::size_t maxSamples = INT_MAX / sizeof(std::int16_t);

std::int16_t ToInt16(float value)
{
    if (std::isnan(value))
    {
        return 0;
    }
    if (value <= -1.0f)
    {
        return -32767;
    }
    if (value >= 1.0f)
    {
        return 32767;
    }
    return static_cast<std::int16_t>(std::lround(value * 32767.0f));
}

} // namespace

SoundFileResult ReadMonoSoundFile(const char* fileName, MonoSamples* out)
{
    SF_INFO info = {};
    std::unique_ptr<SNDFILE, SndFileCloser> file(sf_open(fileName, SFM_READ, &info));
    if (!file)
    {
        return sf_error(nullptr) == SF_ERR_SYSTEM ? SoundFileResult::CannotOpen
                                                  : SoundFileResult::BadFormat;
    }
    if (info.channels < 1 || info.samplerate < 1)
    {
        return SoundFileResult::BadFormat;
    }

    const sf_count_t chunkFrames = 4096;
    std::vector<float> chunk(static_cast<std::size_t>(chunkFrames) *
                             static_cast<std::size_t>(info.channels));
    std::vector<std::int16_t> samples;
    for (;;)
    {
        const sf_count_t frames = sf_readf_float(file.get(), chunk.data(), chunkFrames);
        if (frames <= 0)
        {
            break;
        }
        if (samples.size() + static_cast<std::size_t>(frames) > maxSamples)
        {
            return SoundFileResult::TooLong;
        }
        for (sf_count_t frame = 0; frame < frames; ++frame)
        {
            const float* first = &chunk[static_cast<std::size_t>(frame * info.channels)];
            float sum = 0.0f;
            for (int channel = 0; channel < info.channels; ++channel)
            {
                sum += first[channel];
            }
            samples.push_back(ToInt16(sum / static_cast<float>(info.channels)));
        }
    }
    if (samples.empty())
    {
        return SoundFileResult::BadFormat;
    }
    out->samples.swap(samples);
    out->sampleRate = info.samplerate;
    return SoundFileResult::Ok;
}
