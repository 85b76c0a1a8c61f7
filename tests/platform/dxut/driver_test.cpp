// What the GL driver does with a frame drawn into a window larger than the device can draw, which
// is why the framework never draws one: each size is tried by a probe program of its own.
#include "tests/support/children.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

namespace
{

TEST(Driver, AFrameIntoAWindowBeyondTheLargestViewportShowsNothingOrEndsTheProcess)
{
    struct Case
    {
        const char* size;
        int exitCode; // 0: the frame shows; 3: nothing shows; -1: the process ends by a signal
    };
    const Case cases[] = {
        // clang-format off
        // size             exit code
        {"800 600",          0},  // the window as it starts
        {"16384 700",        0},  // as wide as the largest viewport
        {"20000 20000",      3},  // beyond it: nothing drawn
        {"32767 32767",     -1},  // X's largest window: the driver ends the process
        // clang-format on
    };
    for (const Case& c : cases)
    {
        const int code =
            children::Run(children::Words(std::string(DORVASK_OVERSIZE_FRAME) + " " + c.size), {},
                          std::chrono::milliseconds(120000));
        EXPECT_EQ(code, c.exitCode) << "a frame into a window of " << c.size;
    }
}

} // namespace
