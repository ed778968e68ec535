// A second client process for tests: loads the protected identity once, as
// the client's start does, prints the device identifier and exits with 0, or
// exits with 1 when the load fails.

#include <qcoro/qcorotask.h>
#include <QCoreApplication>
#include <cstdio>

#include "file_preference_store.h"
#include "local_identity.h"
#include "qt_environment.h"
#include "qt_process_launcher.h"
#include "task_scope.h"

namespace {

QCoro::Task<int> loadOnce(orvek::LocalIdentity& identity) {
    try {
        const QString deviceId = co_await identity.deviceId();
        std::printf("%s\n", deviceId.toUtf8().constData());
        co_return 0;
    } catch (...) {
        co_return 1;
    }
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    orvek::QtEnvironment environment;
    orvek::QtProcessLauncher launcher;
    orvek::FilePreferenceStore preferences(orvek::FilePreferenceStore::userFilePath(environment));
    orvek::TaskScope tasks;
    orvek::LocalIdentity identity({launcher, environment, preferences, tasks});
    const int result = QCoro::waitFor(loadOnce(identity));
    tasks.close(QDeadlineTimer(5000));
    return result;
}
