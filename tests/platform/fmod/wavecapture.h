// Test helpers for sound on the real output: route OpenAL Soft into a WAV file, read it back and
// measure its channels, and write short test sounds.
#pragma once

#include <sndfile.h>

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
                      double level = 0.5)
{
    SF_INFO info = {};
    info.samplerate = 44100;
    info.channels = channels;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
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
// gaps of at least minGap seconds of silence. The output's clock can drift from the wall clock
// when its mixer runs late, so tests mark their steps with gaps rather than with times.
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

// Levels of the settled end of each stretch: a change made while a channel is paused reaches
// the output ramped over up to a tenth of a second after it resumes.
inline std::vector<Levels> StretchLevels(const StereoRecording& recording)
{
    std::vector<Levels> levels;
    for (const auto& stretch : SoundingStretches(recording))
    {
        const double length = stretch.second - stretch.first;
        levels.push_back(
            Measure(recording, stretch.first + 0.5 * length, stretch.second - 0.1 * length));
    }
    return levels;
}

inline void Sleep(double seconds)
{
    usleep(static_cast<useconds_t>(seconds * 1e6));
}

} // namespace wavecapture
