#pragma once

#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>

namespace orvek::devserver {

// A reply that an endpoint gives instead of its own, for error demos.
struct PlannedFailure {
    int status = 0;
    std::string detail;  // empty: a plain-text body that is not JSON
};

// Failures planned through the admin interface: an endpoint answers with the
// planned status for its next N calls, then works again.
class FailurePlan {
public:
    // Paths that may be given a failure; the routers add theirs.
    void addKnownPath(const std::string& path);
    // Replaces the plan of the path; a count of 0 removes it. False for an unknown path.
    bool plan(const std::string& path, const PlannedFailure& failure, int count);
    // The failure for this call of the path, if one is planned; counts it.
    std::optional<PlannedFailure> take(const std::string& path);
    nlohmann::ordered_json snapshot() const;

private:
    struct Entry {
        PlannedFailure failure;
        int remaining;
    };

    mutable std::mutex mutex_;
    std::set<std::string> knownPaths_;
    std::map<std::string, Entry> planned_;
};

}  // namespace orvek::devserver
