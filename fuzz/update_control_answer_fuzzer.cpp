// The update helper's answer, as the update controller accepts or refuses it.

#include <cstddef>
#include <cstdint>

#include "fuzz_check.h"
#include "platform/json_decode.h"
#include "update/update_control_answer.h"

// The answer goes to acceptControlAnswer twice, once with a run id set and once with it empty;
// input that is not JSON stops here. Each pass either returns a progress whose fields are checked
// or throws UpdateControlFormatFailure. In both cases the request is checked afterwards.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const std::optional<nlohmann::json> answer = orvek::decodeJson(bytes);
    if (!answer) {
        return 0;
    }
    // A request that has its run, and one that has none yet.
    for (const char* run : {"0123456789abcdef0123456789abcdef", ""}) {
        orvek::UpdateControlRequest request;
        request.expectedBuild = 31;
        request.requestId = QStringLiteral("00112233445566778899aabbccddeeff");
        request.requestedUtc = QStringLiteral("2026-12-16T22:41:18.123Z");
        request.runId = QString::fromLatin1(run);
        // The call gets a copy, so request keeps the values from before the call, and the checks
        // below compare current against it.
        orvek::UpdateControlRequest current = request;
        try {
            // Returning at all means the answer was accepted. The checks that follow require that
            // its request_id and expected_build equal the request's, and that the phase is neither
            // idle nor starting.
            const orvek::UpdateProgress progress = orvek::acceptControlAnswer(*answer, current);
            // Only an answer to this very request counts.
            FUZZ_CHECK((*answer)["request_id"] == request.requestId.toStdString());
            FUZZ_CHECK((*answer)["expected_build"] == request.expectedBuild);
            FUZZ_CHECK(progress.phase != orvek::UpdatePhase::idle &&
                       progress.phase != orvek::UpdatePhase::starting);
            // downloadedBytes, when present, is never negative; totalBytes, when present, is at
            // least 1 and never below downloadedBytes.
            if (progress.downloadedBytes) {
                FUZZ_CHECK(*progress.downloadedBytes >= 0);
            }
            if (progress.totalBytes) {
                FUZZ_CHECK(*progress.totalBytes >= 1);
                FUZZ_CHECK(!progress.downloadedBytes ||
                           *progress.downloadedBytes <= *progress.totalBytes);
            }
            if (progress.phase == orvek::UpdatePhase::uncertain) {
                FUZZ_CHECK(!progress.canRetry);
            }
            (void)progress.text();
        } catch (const orvek::UpdateControlFormatFailure&) {
        }
        // The run never changes once named; a new one is well formed.
        FUZZ_CHECK(current.requestId == request.requestId &&
                   current.expectedBuild == request.expectedBuild);
        // In the pass with a run id, current's run may differ from it only in letter case.
        if (!request.runId.isEmpty()) {
            FUZZ_CHECK(current.runId.compare(request.runId, Qt::CaseInsensitive) == 0);
        }
        // In the empty pass, a run taken from the answer must pass isRunId and come with a
        // requestedUtc that passes isZonedDateTime; an unchanged runId is not checked here.
        if (current.runId != request.runId) {
            FUZZ_CHECK(orvek::isRunId(current.runId) &&
                       orvek::isZonedDateTime(current.requestedUtc));
        }
    }
    return 0;
}
