// Test helper: a WAV file written by the sound library, mixed to mono and measured for the
// strength of one frequency over time.
#pragma once

#include <sndfile.h>

#include <cmath>
#include <string>
#include <vector>

namespace wave
{

struct Recording
{
    int rate = 0;
    std::vector<float> samples; // the channels averaged

    double Seconds() const { return rate > 0 ? static_cast<double>(samples.size()) / rate : 0.0; }

    // The amplitude of a sine of the given frequency between two times in seconds, measured
    // through a Hann window.
    double Amplitude(double hertz, double from, double to) const
    {
        const long first = static_cast<long>(from * rate);
        const long last = std::min(static_cast<long>(to * rate), static_cast<long>(samples.size()));
        const long count = last - first;
        if (first < 0 || count <= 1)
        {
            return 0.0;
        }
        const double pi = 3.14159265358979323846;
        double re = 0.0;
        double im = 0.0;
        double weights = 0.0;
        for (long i = 0; i < count; ++i)
        {
            const double w = 0.5 - 0.5 * std::cos(2.0 * pi * i / (count - 1));
            const double phase = 2.0 * pi * hertz * i / rate;
            const double s = samples[static_cast<std::size_t>(first + i)] * w;
            re += s * std::cos(phase);
            im -= s * std::sin(phase);
            weights += w;
        }
        return 2.0 * std::sqrt(re * re + im * im) / weights;
    }
};

// An empty recording when the file cannot be read.
inline Recording Read(const std::string& path)
{
    Recording recording;
    SF_INFO info = {};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (file == nullptr)
    {
        return recording;
    }
    std::vector<float> frames(static_cast<std::size_t>(info.frames * info.channels));
    const sf_count_t got = sf_readf_float(file, frames.data(), info.frames);
    sf_close(file);
    recording.rate = info.samplerate;
    for (sf_count_t i = 0; i < got; ++i)
    {
        double sum = 0.0;
        for (int c = 0; c < info.channels; ++c)
        {
            sum += frames[static_cast<std::size_t>(i * info.channels + c)];
        }
        recording.samples.push_back(static_cast<float>(sum / info.channels));
    }
    return recording;
}

} // namespace wave
