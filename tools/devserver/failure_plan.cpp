#include "failure_plan.h"

namespace orvek::devserver {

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
                          {"status", entry.failure.status},
                          {"detail", entry.failure.detail},
                          {"remaining", entry.remaining}});
    }
    return result;
}

}  // namespace orvek::devserver
