// What the collection script printed, from its bytes to the description the
// dialog shows.

#include <cmath>
#include <cstddef>
#include <cstdint>

#include "computer_info/computer_info.h"
#include "computer_info/computer_info_collector.h"
#include "fuzz_check.h"

namespace {

// An empty list passes, and one element that is not a JSON object fails the whole list.
bool onlyObjects(const orvek::ComputerInfo::Objects& list) {
    for (const nlohmann::json& item : list) {
        if (!item.is_object()) {
            return false;
        }
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // QString::fromUtf8 replaces invalid UTF-8 with replacement characters, so any byte input
    // becomes text.
    const QString output =
        QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QString hostName = QStringLiteral("HOST");
    // A ComputerInfoFailure counts as a valid outcome. Any other exception leaves this function,
    // and libFuzzer records the input as a crash.
    try {
        const orvek::ComputerInfo info =
            orvek::ComputerInfoCollector::decode(0, output, QString(), hostName);
        FUZZ_CHECK(std::isfinite(info.memoryGb));
        // Every list that the dialog shows must hold objects only.
        for (const auto* list : {&info.graphics, &info.disks, &info.volumes, &info.network,
                                 &info.shares, &info.printers, &info.driverIssues}) {
            FUZZ_CHECK(onlyObjects(*list));
        }
    } catch (const orvek::ComputerInfoFailure&) {
        // The dialog's failure state.
    }
    return 0;
}
