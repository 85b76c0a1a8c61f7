// What the GL driver does with a frame drawn into a window larger than the device can draw, which
// is why the framework never draws one: each size is tried by a probe program of its own.
#include "tests/support/children.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

namespace
{

// What became of the frame: the probe's exit code, read.
std::string Outcome(int code)
{
    return code == 0 ? "shows" : code == 3 ? "shows nothing" : "ends the process";
}

TEST(Driver, AFrameIntoAWindowBeyondTheLargestViewportShowsNothingOrEndsTheProcess)
{
    struct Case
    {
        const char* size;
        const char* outcome;
    };
    const Case cases[] = {
        // clang-format off
        // size            outcome
        {"800 600",        "shows"},            // the window as it starts
        {"16384 700",      "shows"},            // as wide as the largest viewport
        {"20000 20000",    "shows nothing"},    // beyond it
        {"32767 32767",    "ends the process"}, // X's largest window: the driver's image put
                                                // overruns its buffer
        // clang-format on
    };
    for (const Case& c : cases)
    {
        const int code =
            children::Run(children::Words(std::string(DORVASK_OVERSIZE_FRAME) + " " + c.size), {},
                          std::chrono::milliseconds(120000));
        EXPECT_EQ(Outcome(code), c.outcome) << "a frame into a window of " << c.size;
    }
}

} // namespace
