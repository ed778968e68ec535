#pragma once

#include <QString>
#include <optional>

#include "stand_in_tree.h"

namespace orvek::winstubs {

// The named parameters the launcher hands the update helper.
struct UpdateHelperCall {
    QString action;
    QString product;
    int expectedBuild = 0;
    QString requestId;
    // Status only.
    QString runId;
    QString requestedUtc;
};

// OrvekUpdateControl.ps1 as the setup would deliver it, in the stand-in
// tree. "Start" begins a run: it keeps the run under
// ProgramData\ORVEK\Update\runs\<run_id> and hands it to a worker process of
// its own that checks the release on the development server's website
// (ORVEK_DEV_WEBSITE_ORIGIN, else http://127.0.0.1:18081), downloads the
// installer with real byte counts, checks its SHA-256 and size against the
// published manifest, "installs" and completes with installed_build. The
// answer is "queued" with its run; "Status" answers "running" with the
// worker's status (null before the worker has reported).
//
// .winstubs/update-helper.json steers it, every key optional:
//   "delay_ms": N          answer only after N ms (to pass the client's limits)
//   "start": S             answer Start with control_state S ("cancelled",
//                          "failed", "unknown") and start no worker
//   "status": S            answer every Status with control_state S
//   "error_code": C        the code of those answers and of "outcome"
//   "can_retry": B         can_retry of those answers
//   "outcome": S           the worker ends in state S ("deferred", "no_update",
//                          "error") after checking
//   "run_id": "other"      answers name another run
//   "expected_build": N    answers name this build
//   "output": K            "malformed" JSON, "oversized" (65537 bytes),
//                          "exact" (a valid answer of 65536 bytes), "not_utf8"
//   "bytes_per_second": N  download speed (default 8 MiB/s)
//   "phase_ms": N          time of checking, verifying and installing (700)
// The Windows build of the stand-ins has no update helper: it answers with
// kBadInvocation and says so on standard error.
int runUpdateHelper(const UpdateHelperCall& call, const std::optional<StandInTree>& tree);

}  // namespace orvek::winstubs
