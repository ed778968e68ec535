/*
 * Implements planned faults. FailurePlan keeps, under one mutex, the paths that may fail and a
 * per-path plan with a remaining count; take hands out one use at a time. For the status fault,
 * answer replaces the endpoint's reply. For every other fault the endpoint replies first and spoil
 * rewrites the body, often as an httplib content provider that sends only part of it or sends it
 * slowly. kFaultNames links each fault to the name used by the admin interface and by snapshot.
 */
#include "failure_plan.h"

#include <algorithm>
#include <thread>

#include "http_reply.h"

namespace orvek::devserver {

namespace {

// Both lookups scan this one table, so a fault absent here has no name and cannot be chosen by
// name.
const std::pair<PlannedFailure::Fault, const char*> kFaultNames[] = {
    {PlannedFailure::Fault::status, "status"},
    {PlannedFailure::Fault::closeAfterHeaders, "close_after_headers"},
    {PlannedFailure::Fault::closeMidBody, "close_mid_body"},
    {PlannedFailure::Fault::slowBody, "slow_body"},
    {PlannedFailure::Fault::invalidJson, "invalid_json"},
    {PlannedFailure::Fault::invalidUtf8, "invalid_utf8"},
};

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
    // An empty detail gives a plain-text body; otherwise the reply has the same {"detail": ...}
    // JSON shape as the server's refusals.
    if (detail.empty()) {
        response.set_content("planned failure", "text/plain");
    } else {
        replyDetail(response, status, detail);
    }
}

void PlannedFailure::spoil(httplib::Response& response) const {
    // After the move the body's state is unspecified, so it is cleared before any new content is
    // set.
    std::string body = std::move(response.body);
    response.body.clear();
    // The type is read before the header is erased, so the rewritten reply can carry it again.
    const std::string type = response.get_header_value("Content-Type");
    // The provider names the type again.
    response.headers.erase("Content-Type");
    switch (fault) {
        case Fault::status:
            return;
        case Fault::closeAfterHeaders:
        case Fault::closeMidBody: {
            // closeAfterHeaders sends 0 bytes and closeMidBody half the body. A 100-byte body
            // sends 50; a 1-byte body sends 0. The full length is still announced.
            const std::size_t sent = fault == Fault::closeMidBody ? body.size() / 2 : 0;
            // Returning false closes the connection with the body unfinished.
            response.set_content_provider(
                body.size(), type, [body, sent](std::size_t, std::size_t, httplib::DataSink& sink) {
                    if (sent > 0) {
                        sink.write(body.data(), sent);
                    }
                    return false;
                });
            return;
        }
        case Fault::slowBody: {
            // In a few pieces, evenly over the time.
            const std::size_t pieces = std::clamp<std::size_t>(body.size(), 1, 16);
            const std::size_t piece = (body.size() + pieces - 1) / pieces;
            // The default 30,000 ms over 16 pieces gives 1,875 ms of sleep before each piece.
            const auto pause = slowFor / static_cast<long>(pieces);
            response.set_content_provider(
                body.size(), type,
                [body, piece, pause](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                    std::this_thread::sleep_for(pause);
                    // A client that gave up makes the write fail.
                    return sink.is_writable() &&
                           sink.write(body.data() + offset, std::min(piece, body.size() - offset));
                });
            return;
        }
        case Fault::invalidJson:
            // Cut short: no JSON value ends half-way.
            response.set_content(body.substr(0, body.size() / 2) + "{", type);
            return;
        case Fault::invalidUtf8: {
            // A byte that is never UTF-8, inside the first text value.
            const std::size_t quote = body.find('"');
            if (quote == std::string::npos) {
                body = "[\"\xff\"]";
            } else {
                // The byte goes right after the first quote found, whether that quote opens a key
                // or a value.
                body.insert(quote + 1, "\xff");
            }
            response.set_content(body, type);
            return;
        }
    }
}

void FailurePlan::addKnownPath(const std::string& path) {
    std::lock_guard lock(mutex_);
    knownPaths_.insert(path);
}

// A positive count replaces the earlier plan and its remaining count rather than adding to it;
// zero or a negative count removes the plan.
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

// Each take uses up one call. A plan with count 3 serves three calls and is erased on the third,
// after which take returns nullopt.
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

// Rows come in path order, because planned_ is a std::map.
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
