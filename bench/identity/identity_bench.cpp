// Loads the protected identity again and again in a stand-in Windows tree
// (run it through run.sh, which makes the tree) and prints how long the
// client's own work takes: the load's wall time less the time spent in the
// PowerShell processes it starts.

#include <qcoro/qcorotask.h>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "identity/local_identity.h"
#include "platform/qt/file_preference_store.h"
#include "platform/qt/qt_environment.h"
#include "platform/qt/qt_process_launcher.h"
#include "platform/task_scope.h"
#include "platform/windows_path.h"
#include "timed_launcher.h"

namespace {

using orvek::bench::TimedLauncher;

// runBench exits with 0 only when the median own time of the reloads is below this, otherwise with
// 2.
constexpr double kTargetMs = 20.0;

struct Sample {
    double wallMs = 0;
    double childMs = 0;
    int children = 0;
    // Time not spent in child processes, e.g. 180 ms wall less 172 ms in children gives 8 ms.
    double ownMs() const { return wallMs - childMs; }
};

// Members are built in declaration order, so environment and processes exist before launcher and
// preferences use them.
struct Services {
    orvek::QtEnvironment environment;
    orvek::QtProcessLauncher processes;
    TimedLauncher launcher{processes};
    orvek::FilePreferenceStore preferences{orvek::FilePreferenceStore::userFilePath(environment)};
    orvek::TaskScope tasks;
};

// One load with fresh caches, as a new client process makes it.
QCoro::Task<Sample> timedLoad(Services& services) {
    // Clears the totals so the sample holds only this load's children.
    services.launcher.reset();
    // A new LocalIdentity per load, so nothing cached by an earlier load is reused.
    orvek::LocalIdentity identity(
        {services.launcher, services.environment, services.preferences, services.tasks});
    QElapsedTimer clock;
    clock.start();
    co_await identity.localClientIdentity();
    const double wallMs = static_cast<double>(clock.nsecsElapsed()) / 1e6;
    const TimedLauncher::Totals totals = services.launcher.totals();
    // childTime is in nanoseconds, hence the division by 1e6 to get milliseconds.
    co_return Sample{wallMs, static_cast<double>(totals.childTime.count()) / 1e6, totals.children};
}

// Takes the values by copy so sorting leaves the caller's order alone; an even count averages the
// two middle values, e.g. {1, 3, 5, 7} gives 4.
double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

void printRow(const char* step, const std::vector<Sample>& samples) {
    std::vector<double> wall, child, own;
    for (const Sample& sample : samples) {
        wall.push_back(sample.wallMs);
        child.push_back(sample.childMs);
        own.push_back(sample.ownMs());
    }
    // The processes column shows only the first sample's count; front() and max_element need
    // samples to be non-empty.
    std::printf("| %-6s | %4zu | %9d | %9.1f | %12.1f | %8.2f | %8.2f |\n", step, samples.size(),
                samples.front().children, median(wall), median(child), median(own),
                *std::max_element(own.begin(), own.end()));
}

QCoro::Task<int> runBench(int runs) {
    Services services;
    const QString sessions =
        orvek::toNativePath(services.environment.variable("LOCALAPPDATA").value_or(QString()) +
                            "\\ORVEK Service\\Sessions");
    std::vector<Sample> creations;
    std::vector<Sample> reloads;
    // A failure in any load ends the whole bench with code 1 and no table.
    try {
        for (int run = 0; run < runs; ++run) {
            // With the sessions folder gone, the first load of each run creates the identity and
            // the second reloads the one just made.
            QDir(sessions).removeRecursively();
            creations.push_back(co_await timedLoad(services));
            reloads.push_back(co_await timedLoad(services));
        }
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "identity load failed: %s\n", failure.what());
        co_return 1;
    }
    std::printf("Identity load in a stand-in tree, %d runs (times in ms, medians unless max)\n\n",
                runs);
    std::printf("| step   | runs | processes |      wall | in processes |      own |  own max |\n");
    std::printf("|--------|------|-----------|-----------|--------------|----------|----------|\n");
    printRow("create", creations);
    printRow("reload", reloads);
    std::vector<double> reloadOwn;
    for (const Sample& sample : reloads) {
        reloadOwn.push_back(sample.ownMs());
    }
    // The verdict rests on the reloads alone; creation times are only reported.
    const double result = median(reloadOwn);
    std::printf(
        "\nClient's own work to load an existing identity: %.2f ms (target < %.0f ms): %s\n",
        result, kTargetMs, result < kTargetMs ? "met" : "missed");
    co_return result < kTargetMs ? 0 : 2;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // The run count comes from the first argument, 20 without one; text that is not a number reads
    // as 0 and is raised to 1.
    const int runs = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : 20;
    // waitFor runs the event loop until the bench's task finishes and returns its exit code.
    return QCoro::waitFor(runBench(runs));
}
