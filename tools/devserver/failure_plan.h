#pragma once

#include <httplib.h>

#include <chrono>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>

namespace orvek::devserver {

// A reply that an endpoint gives instead of its own, for error demos, or its
// own reply spoiled on the way, for clients' endurance runs.
struct PlannedFailure {
    enum class Fault {
        status,             // the planned status instead of the reply
        closeAfterHeaders,  // the reply's headers, then the connection closes
        closeMidBody,       // half of the reply's body, then the connection closes
        slowBody,           // the reply's body in pieces over `slowFor`
        invalidJson,        // the reply's body cut short, so no longer JSON
        invalidUtf8,        // the reply's body with a byte that is not UTF-8
    };

    int status = 0;
    std::string detail;  // empty: a plain-text body that is not JSON
    Fault fault = Fault::status;
    std::chrono::milliseconds slowFor{30'000};

    // The fault's name in the admin interface; none for an unknown one.
    static std::optional<Fault> faultNamed(const std::string& name);
    static std::string nameOf(Fault fault);

    // The reply instead of the endpoint's (the status fault).
    void answer(httplib::Response& response) const;
    // Spoils the endpoint's own reply (every other fault).
    void spoil(httplib::Response& response) const;
};

// Failures planned through the admin interface: an endpoint fails in the
// planned way for its next N calls, then works again.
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
