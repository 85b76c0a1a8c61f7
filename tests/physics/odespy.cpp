// The recording entry points of OdeSpy; each finds ODE's own function once and calls it.
#include "tests/physics/odespy.h"

#include <dlfcn.h>

// The single recorder that every wrapper below appends to and that the tests read through the
// header's extern declaration. Nothing here clears it, so a test calls Clear before the calls it
// means to count.
OdeSpy odeSpy;

namespace
{
// RTLD_NEXT searches the objects loaded after this one, so the name resolves to ODE's own
// definition instead of the same-named wrapper in this file. The pointer is cast to the given type
// without any check.
template <typename Function> Function Real(const char* name)
{
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}
} // namespace

// C linkage gives these wrappers ODE's unmangled names, which is how the program's calls by those
// names reach them.
extern "C"
{

    dWorldID dWorldCreate()
    {
        // A function-local static is initialised once, so the lookup runs only on the first call
        // and later calls reuse the pointer.
        static auto real = Real<dWorldID (*)()>("dWorldCreate");
        odeSpy.worlds.push_back(real());
        return odeSpy.worlds.back();
    }

    dSpaceID dHashSpaceCreate(dSpaceID parent)
    {
        static auto real = Real<dSpaceID (*)(dSpaceID)>("dHashSpaceCreate");
        odeSpy.spaces.push_back(real(parent));
        return odeSpy.spaces.back();
    }

    dBodyID dBodyCreate(dWorldID world)
    {
        static auto real = Real<dBodyID (*)(dWorldID)>("dBodyCreate");
        odeSpy.bodies.push_back(real(world));
        return odeSpy.bodies.back();
    }

    void dSpaceCollide(dSpaceID space, void* data, dNearCallback* callback)
    {
        static auto real = Real<void (*)(dSpaceID, void*, dNearCallback*)>("dSpaceCollide");
        odeSpy.calls.push_back("collide");
        real(space, data, callback);
    }

    dJointID dJointCreateContact(dWorldID world, dJointGroupID group, const dContact* contact)
    {
        static auto real =
            Real<dJointID (*)(dWorldID, dJointGroupID, const dContact*)>("dJointCreateContact");
        odeSpy.calls.push_back("contact");
        odeSpy.contacts.push_back(*contact);
        return real(world, group, contact);
    }

    void dJointAttach(dJointID joint, dBodyID first, dBodyID second)
    {
        static auto real = Real<void (*)(dJointID, dBodyID, dBodyID)>("dJointAttach");
        odeSpy.calls.push_back("attach");
        odeSpy.attachments.push_back({first, second});
        real(joint, first, second);
    }

    int dWorldQuickStep(dWorldID world, dReal stepSize)
    {
        static auto real = Real<int (*)(dWorldID, dReal)>("dWorldQuickStep");
        odeSpy.calls.push_back("quickstep");
        odeSpy.stepSizes.push_back(stepSize);
        // The counts cover this step only and are taken just before the real solver runs. There is
        // one count for each non-null side of each recorded attachment; a null side stands for the
        // static environment.
        odeSpy.jointsAtSolve.clear();
        for (const OdeSpy::Attachment& attachment : odeSpy.attachments)
        {
            for (dBodyID body : {attachment.first, attachment.second})
            {
                if (body != nullptr)
                {
                    odeSpy.jointsAtSolve.push_back(dBodyGetNumJoints(body));
                }
            }
        }
        return real(world, stepSize);
    }

    void dJointGroupEmpty(dJointGroupID group)
    {
        static auto real = Real<void (*)(dJointGroupID)>("dJointGroupEmpty");
        odeSpy.calls.push_back("empty");
        real(group);
    }
}
