// Writes the game's two sounds into a folder: "Tone.wav", a one-second loop of whole cycles that
// repeats without a click, and "Ding.wav", a short struck-bell one-shot.
#include <sndfile.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace
{

constexpr int sampleRate = 44100;
constexpr double pi = 3.14159265358979323846;

bool Write(const std::string& path, const std::vector<float>& samples)
{
    SF_INFO info = {};
    info.samplerate = sampleRate;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!file)
    {
        std::fprintf(stderr, "makesounds: cannot write %s: %s\n", path.c_str(),
                     sf_strerror(nullptr));
        return false;
    }
    const sf_count_t count = static_cast<sf_count_t>(samples.size());
    const bool written = sf_write_float(file, samples.data(), count) == count;
    sf_close(file);
    if (!written)
    {
        std::fprintf(stderr, "makesounds: short write to %s\n", path.c_str());
    }
    return written;
}

// Every partial completes a whole number of cycles in the one second, so the last sample leads
// smoothly into the first.
std::vector<float> Tone()
{
    const struct
    {
        double hertz;
        double level;
    } partials[] = {{220.0, 0.30}, {440.0, 0.12}, {661.0, 0.05}};
    std::vector<float> samples(sampleRate);
    for (std::size_t i = 0; i < samples.size(); ++i)
    {
        const double t = static_cast<double>(i) / sampleRate;
        double value = 0.0;
        for (const auto& partial : partials)
        {
            value += partial.level * std::sin(2.0 * pi * partial.hertz * t);
        }
        samples[i] = static_cast<float>(value);
    }
    return samples;
}

// Inharmonic partials that die away at different rates, after a 2 ms attack, ending in silence.
std::vector<float> Ding()
{
    const struct
    {
        double hertz;
        double level;
        double decay; // per second
    } partials[] = {{880.0, 0.40, 3.0}, {2428.8, 0.20, 5.0}, {4752.0, 0.10, 8.0}};
    const double seconds = 1.5;
    const double attack = 0.002;
    std::vector<float> samples(static_cast<std::size_t>(seconds * sampleRate));
    for (std::size_t i = 0; i < samples.size(); ++i)
    {
        const double t = static_cast<double>(i) / sampleRate;
        double value = 0.0;
        for (const auto& partial : partials)
        {
            value += partial.level * std::exp(-partial.decay * t) *
                     std::sin(2.0 * pi * partial.hertz * t);
        }
        const double rise = t < attack ? t / attack : 1.0;
        const double fall = std::min(1.0, (seconds - t) / 0.05); // the tail fades to zero
        samples[i] = static_cast<float>(value * rise * fall);
    }
    return samples;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: makesounds FOLDER\n");
        return 2;
    }
    const std::string folder = argv[1];
    const bool ok = Write(folder + "/Tone.wav", Tone()) && Write(folder + "/Ding.wav", Ding());
    return ok ? 0 : 1;
}
