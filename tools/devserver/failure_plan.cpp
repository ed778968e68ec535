#include "failure_plan.h"

#include <thread>

#include "http_reply.h"

namespace orvek::devserver {

namespace {

const std::pair<PlannedFailure::Fault, const char*> kFaultNames[] = {
    {PlannedFailure::Fault::status, "status"},
    {PlannedFailure::Fault::closeAfterHeaders, "close_after_headers"},
    {PlannedFailure::Fault::closeMidBody, "close_mid_body"},
    {PlannedFailure::Fault::slowBody, "slow_body"},
    {PlannedFailure::Fault::invalidJson, "invalid_json"},
    {PlannedFailure::Fault::invalidUtf8, "invalid_utf8"},
};

// What the spoiled replies are made of.
const std::string kJsonBody = R"({"detail":"planned failure"})";

}  // namespace

std::optional<PlannedFailure::Fault> PlannedFailure::faultNamed(const std::string& name) {
    for (const auto& [fault, faultName] : kFaultNames) {
        if (name == faultName) {
            return fault;
        }
    }
    return std::nullopt;
}

std::string PlannedFailure::nameOf(Fault fault) {
    for (const auto& [known, name] : kFaultNames) {
        if (known == fault) {
            return name;
        }
    }
    return {};
}

void PlannedFailure::answer(httplib::Response& response) const {
    response.status = status;
    switch (fault) {
        case Fault::status:
            if (detail.empty()) {
                response.set_content("planned failure", "text/plain");
            } else {
                replyDetail(response, status, detail);
            }
            return;
        case Fault::closeAfterHeaders:
        case Fault::closeMidBody: {
            const std::size_t sent = fault == Fault::closeMidBody ? kJsonBody.size() / 2 : 0;
            // Returning false closes the connection with the body unfinished.
            response.set_content_provider(
                kJsonBody.size(), "application/json",
                [sent](std::size_t, std::size_t, httplib::DataSink& sink) {
                    if (sent > 0) {
                        sink.write(kJsonBody.data(), sent);
                    }
                    return false;
                });
            return;
        }
        case Fault::slowBody: {
            const auto pause = slowFor / static_cast<long>(kJsonBody.size());
            response.set_content_provider(
                kJsonBody.size(), "application/json",
                [pause](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                    std::this_thread::sleep_for(pause);
                    // A client that gave up makes the write fail.
                    return sink.is_writable() && sink.write(kJsonBody.data() + offset, 1);
                });
            return;
        }
        case Fault::invalidJson:
            response.set_content(R"({"detail": "planned failure")", "application/json");
            return;
        case Fault::invalidUtf8:
            response.set_content("{\"detail\":\"planned \xff\xfe failure\"}", "application/json");
            return;
    }
}

void FailurePlan::addKnownPath(const std::string& path) {
    std::lock_guard lock(mutex_);
    knownPaths_.insert(path);
}

bool FailurePlan::plan(const std::string& path, const PlannedFailure& failure, int count) {
    std::lock_guard lock(mutex_);
    if (!knownPaths_.contains(path)) {
        return false;
    }
    if (count > 0) {
        planned_[path] = {failure, count};
    } else {
        planned_.erase(path);
    }
    return true;
}

std::optional<PlannedFailure> FailurePlan::take(const std::string& path) {
    std::lock_guard lock(mutex_);
    const auto found = planned_.find(path);
    if (found == planned_.end()) {
        return std::nullopt;
    }
    PlannedFailure failure = found->second.failure;
    if (--found->second.remaining == 0) {
        planned_.erase(found);
    }
    return failure;
}

nlohmann::ordered_json FailurePlan::snapshot() const {
    std::lock_guard lock(mutex_);
    nlohmann::ordered_json result = nlohmann::ordered_json::array();
    for (const auto& [path, entry] : planned_) {
        result.push_back({{"path", path},
                          {"fault", PlannedFailure::nameOf(entry.failure.fault)},
                          {"status", entry.failure.status},
                          {"detail", entry.failure.detail},
                          {"remaining", entry.remaining}});
    }
    return result;
}

}  // namespace orvek::devserver
