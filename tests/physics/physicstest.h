// Shared by the physics tests: the scratch log read back, a recording collision handler, and
// printing of the engine's value types.
#pragma once

#include "engine/iphysicseventhandler.h"
#include "engine/types.h"
#include "tests/support/logcapture.h"

#include <functional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

// Answers every query with `answer` (or with `decide` when set) and keeps the pairs asked.
class RecordingHandler : public IPhysicsEventHandler
{
public:
    bool OnCollision(const std::string& first, const std::string& second) override
    {
        queries.emplace_back(first, second);
        return decide ? decide(first, second) : answer;
    }
    void OnPhysicsEvent(std::uintptr_t, std::uintptr_t) override {}

    bool Asked(const std::string& a, const std::string& b) const
    {
        for (const auto& query : queries)
        {
            if ((query.first == a && query.second == b) || (query.first == b && query.second == a))
            {
                return true;
            }
        }
        return false;
    }

    bool answer = true;
    std::function<bool(const std::string&, const std::string&)> decide;
    std::vector<std::pair<std::string, std::string>> queries;
};

namespace Veltrane
{
inline std::ostream& operator<<(std::ostream& out, const Vector3& v)
{
    return out << "(" << v.x << ", " << v.y << ", " << v.z << ")";
}
inline std::ostream& operator<<(std::ostream& out, const Quaternion& q)
{
    return out << "(" << q.x << ", " << q.y << ", " << q.z << ", " << q.w << ")";
}
inline bool operator==(const Vector3& a, const Vector3& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z;
}
inline bool operator==(const Quaternion& a, const Quaternion& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w;
}
} // namespace Veltrane
