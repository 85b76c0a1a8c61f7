// Test helpers for sound on the real output: route OpenAL Soft into a WAV file, read it back and
// measure its channels, and write short test sounds.
#pragma once

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace wavecapture
{

constexpr double pi = 3.14159265358979323846;

inline std::string CurrentFolder()
{
    char buffer[4096];
    return getcwd(buffer, sizeof buffer) ? std::string(buffer) : std::string(".");
}

// Must run before the process opens its first device: the library reads its configuration once.
// Every device opened afterwards writes (and on closing completes) outputPath.
inline void RouteOutputToWave(const std::string& outputPath)
{
    const std::string folder = CurrentFolder();
    const std::string config = folder + "/alsoft.conf";
    std::ofstream out(config);
    out << "drivers = wave\n"
           "channels = stereo\n"
           "frequency = 44100\n"
           "sample-type = float32\n"
           "hrtf = false\n"
           "[wave]\n"
           "file = "
        << (outputPath[0] == '/' ? outputPath : folder + "/" + outputPath) << "\n";
    out.close();
    setenv("ALSOFT_CONF", config.c_str(), 1);
    unsetenv("ALSOFT_DRIVERS");
}

struct StereoRecording
{
    int rate = 0;
    std::vector<float> left;
    std::vector<float> right;

    double Seconds() const { return rate ? static_cast<double>(left.size()) / rate : 0.0; }
};

// An empty recording (rate 0) when the file is missing or not stereo.
inline StereoRecording ReadStereo(const std::string& path)
{
    StereoRecording recording;
    SF_INFO info = {};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (!file)
    {
        return recording;
    }
    if (info.channels == 2)
    {
        std::vector<float> frames(static_cast<std::size_t>(info.frames) * 2);
        const sf_count_t got = sf_readf_float(file, frames.data(), info.frames);
        for (sf_count_t i = 0; i < got; ++i)
        {
            recording.left.push_back(frames[static_cast<std::size_t>(2 * i)]);
            recording.right.push_back(frames[static_cast<std::size_t>(2 * i + 1)]);
        }
        recording.rate = info.samplerate;
    }
    sf_close(file);
    return recording;
}

// Root mean square of one channel between two times in seconds (clipped to the recording).
inline double Rms(const std::vector<float>& channel, int rate, double from, double to)
{
    std::size_t begin = static_cast<std::size_t>(std::max(0.0, from * rate));
    std::size_t end = static_cast<std::size_t>(std::max(0.0, to * rate));
    end = std::min(end, channel.size());
    if (begin >= end)
    {
        return 0.0;
    }
    double sum = 0.0;
    for (std::size_t i = begin; i < end; ++i)
    {
        sum += static_cast<double>(channel[i]) * channel[i];
    }
    return std::sqrt(sum / static_cast<double>(end - begin));
}

// Levels of both channels over a stretch of the recording.
struct Levels
{
    double left;
    double right;
    double Both() const { return std::sqrt(left * left + right * right); }
};

inline Levels Measure(const StereoRecording& recording, double from, double to)
{
    return Levels{Rms(recording.left, recording.rate, from, to),
                  Rms(recording.right, recording.rate, from, to)};
}

// A sine of the given length; with channels 2 the signal is in the left channel only.
inline bool WriteSine(const std::string& path, double seconds, double hertz, int channels = 1,
                      double level = 0.5, int format = SF_FORMAT_WAV | SF_FORMAT_PCM_16)
{
    SF_INFO info = {};
    info.samplerate = 44100;
    info.channels = channels;
    info.format = format;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!file)
    {
        return false;
    }
    const std::size_t frames = static_cast<std::size_t>(seconds * info.samplerate);
    std::vector<float> samples(frames * static_cast<std::size_t>(channels), 0.0f);
    for (std::size_t i = 0; i < frames; ++i)
    {
        samples[i * static_cast<std::size_t>(channels)] =
            static_cast<float>(level * std::sin(2.0 * pi * hertz * i / info.samplerate));
    }
    sf_writef_float(file, samples.data(), static_cast<sf_count_t>(frames));
    sf_close(file);
    return true;
}

// The stretches of the recording that hold sound, as start and end in seconds, told apart by
// gaps of at least minGap seconds of silence.
inline std::vector<std::pair<double, double>> SoundingStretches(const StereoRecording& recording,
                                                                double minGap = 0.03)
{
    const float silence = 1e-6f;
    const std::size_t gapSamples = static_cast<std::size_t>(minGap * recording.rate);
    std::vector<std::pair<double, double>> stretches;
    std::size_t quiet = gapSamples;
    std::size_t start = 0, end = 0;
    for (std::size_t i = 0; i < recording.left.size(); ++i)
    {
        const bool sounding =
            std::fabs(recording.left[i]) > silence || std::fabs(recording.right[i]) > silence;
        if (!sounding)
        {
            ++quiet;
            continue;
        }
        if (quiet >= gapSamples)
        {
            if (end > start)
            {
                stretches.emplace_back(double(start) / recording.rate,
                                       double(end) / recording.rate);
            }
            start = i;
        }
        end = i + 1;
        quiet = 0;
    }
    if (end > start)
    {
        stretches.emplace_back(double(start) / recording.rate, double(end) / recording.rate);
    }
    return stretches;
}

// The amplitude of one frequency in a stretch of a channel, through a Hann window.
inline double ToneAmplitude(const std::vector<float>& channel, std::size_t start,
                            std::size_t length, int rate, double hertz)
{
    double a = 0.0, b = 0.0, weight = 0.0;
    for (std::size_t n = 0; n < length && start + n < channel.size(); ++n)
    {
        const double hann = 0.5 - 0.5 * std::cos(2.0 * pi * n / (length - 1));
        a += hann * std::cos(2.0 * pi * hertz * n / rate) * channel[start + n];
        b += hann * std::sin(2.0 * pi * hertz * n / rate) * channel[start + n];
        weight += hann;
    }
    return weight > 0.0 ? 2.0 * std::sqrt(a * a + b * b) / weight : 0.0;
}

// Tests that play one step after another give each step a tone of its own, so that its level can
// be found whatever the timing: a loaded machine can shift when the output mixes each change.
inline double StepHertz(std::size_t step)
{
    return 300.0 + 110.0 * static_cast<double>(step);
}

// The level of each step's tone: the median over the windows of about 0.05 s in which that tone
// stands out above every other step's, so neither the ramps and clicks where steps meet nor the
// exact timing matter. A step whose tone never stands out (a silent one) measures 0.
inline std::vector<Levels> StepLevels(const StereoRecording& recording, std::size_t steps)
{
    const std::size_t window = 2048, hop = 512;
    std::vector<std::vector<double>> lefts(steps), rights(steps);
    std::vector<Levels> tones(steps);
    for (std::size_t start = 0; start + window <= recording.left.size(); start += hop)
    {
        for (std::size_t i = 0; i < steps; ++i)
        {
            tones[i].left =
                ToneAmplitude(recording.left, start, window, recording.rate, StepHertz(i));
            tones[i].right =
                ToneAmplitude(recording.right, start, window, recording.rate, StepHertz(i));
        }
        for (std::size_t i = 0; i < steps; ++i)
        {
            bool standsOut = tones[i].Both() > 1e-6;
            for (std::size_t j = 0; j < steps && standsOut; ++j)
            {
                standsOut = j == i || tones[i].Both() > 10.0 * tones[j].Both();
            }
            if (standsOut)
            {
                lefts[i].push_back(tones[i].left);
                rights[i].push_back(tones[i].right);
            }
        }
    }
    const auto median = [](std::vector<double> values)
    {
        if (values.empty())
        {
            return 0.0;
        }
        std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
        return values[values.size() / 2];
    };
    std::vector<Levels> levels;
    for (std::size_t i = 0; i < steps; ++i)
    {
        levels.push_back(Levels{median(lefts[i]), median(rights[i])});
    }
    return levels;
}

// Which side is louder in each window of about 0.05 s that holds sound, with runs of the same
// side told once: "right left" for a source that moved from right to left.
inline std::string SidesInTurn(const StereoRecording& recording)
{
    const std::size_t window = 2048;
    std::string sides, last;
    for (std::size_t start = 0; start + window <= recording.left.size(); start += window)
    {
        const double from = double(start) / recording.rate;
        const double to = double(start + window) / recording.rate;
        const double left = Rms(recording.left, recording.rate, from, to);
        const double right = Rms(recording.right, recording.rate, from, to);
        const char* side = right > 3.0 * left ? "right" : left > 3.0 * right ? "left" : nullptr;
        if (left + right < 1e-4 || !side || last == side)
        {
            continue;
        }
        sides += sides.empty() ? side : std::string(" ") + side;
        last = side;
    }
    return sides;
}

inline void Sleep(double seconds)
{
    usleep(static_cast<useconds_t>(seconds * 1e6));
}

} // namespace wavecapture
