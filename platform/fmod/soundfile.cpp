// Sound file decoding on libsndfile.
#include "platform/fmod/soundfile.h"

#include <fcntl.h>
#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cmath>
#include <memory>

namespace
{

struct SndFileCloser
{
    void operator()(SNDFILE* file) const { sf_close(file); }
};

// A file descriptor, closed with its owner; -1 holds none.
class Descriptor
{
public:
    explicit Descriptor(int fd) : fd(fd) {}
    ~Descriptor()
    {
        if (fd >= 0)
        {
            close(fd);
        }
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;

    int Get() const { return fd; }

private:
    int fd;
};

bool IsRegularFile(const struct stat& status)
{
    return S_ISREG(status.st_mode);
}

// The file opened for reading when it is a regular file, otherwise -1. A named pipe or a device
// could block the open or the reads for good: the open does not wait, and the opened descriptor
// is checked again, since the name may have been replaced since the first look.
int OpenRegularFile(const char* fileName)
{
    struct stat status = {};
    if (stat(fileName, &status) != 0 || !IsRegularFile(status))
    {
        return -1;
    }
    const int fd = open(fileName, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
    {
        return -1;
    }
    const int flags = fcntl(fd, F_GETFL);
    if (fstat(fd, &status) != 0 || !IsRegularFile(status) || flags < 0 ||
        fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0)
    {
        close(fd);
        return -1;
    }
    return fd;
}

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
    const Descriptor fd(OpenRegularFile(fileName));
    if (fd.Get() < 0)
    {
        return SoundFileResult::CannotOpen;
    }
    SF_INFO info = {};
    // The descriptor stays ours: it is closed after the decoder lets go of it.
    std::unique_ptr<SNDFILE, SndFileCloser> file(sf_open_fd(fd.Get(), SFM_READ, &info, SF_FALSE));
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
