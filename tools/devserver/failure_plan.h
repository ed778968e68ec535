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

// A reply that an endpoint gives instead of its own, for error demos and for
// clients' endurance runs.
struct PlannedFailure {
    // What goes wrong on the way. Every fault but `status` answers with the
    // planned status (usually 200) and a JSON body that it spoils.
    enum class Fault {
        status,             // the status, with detail or a plain-text body
        closeAfterHeaders,  // the headers promise a body; the connection closes
        closeMidBody,       // half of the body, then the connection closes
        slowBody,           // the body a byte at a time over `slowFor`
        invalidJson,        // a body that is not JSON
        invalidUtf8,        // JSON with bytes that are not UTF-8
    };

    int status = 0;
    std::string detail;  // empty: a plain-text body that is not JSON
    Fault fault = Fault::status;
    std::chrono::milliseconds slowFor{30'000};

    // The fault's name in the admin interface; none for an unknown one.
    static std::optional<Fault> faultNamed(const std::string& name);
    static std::string nameOf(Fault fault);

    void answer(httplib::Response& response) const;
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
