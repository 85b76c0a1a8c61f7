// Watches the ODE calls that stepping makes, on the real library: the test program defines these
// entry points itself, records each call and hands it on to ODE unchanged.
#pragma once

#include <ode/ode.h>
#include <string>
#include <vector>

struct OdeSpy
{
    struct Attachment
    {
        dBodyID first;
        dBodyID second;
    };

    // Call names in order: "collide", "contact", "attach", "quickstep", "empty"; the creations
    // below are not listed.
    std::vector<std::string> calls;
    std::vector<dContact> contacts;
    std::vector<Attachment> attachments;
    std::vector<double> stepSizes;
    // Joints on each attached body as the solver step starts, for the last step.
    std::vector<int> jointsAtSolve;
    // Every world, hash space and ODE body made, in order.
    std::vector<dWorldID> worlds;
    std::vector<dSpaceID> spaces;
    std::vector<dBodyID> bodies;

    void Clear() { *this = OdeSpy(); }
    int Count(const std::string& name) const
    {
        int count = 0;
        for (const std::string& call : calls)
        {
            count += call == name ? 1 : 0;
        }
        return count;
    }
};

extern OdeSpy odeSpy;
