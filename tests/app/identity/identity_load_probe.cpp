// A second client process for tests: loads the protected identity once, as
// the client's start does, prints the device identifier and exits with 0, or
// exits with 1 when the load fails.
//
//   orvek_identity_load_probe [--retries N]
//
// With --retries, a failed load is tried again up to N times, 50 ms apart,
// as a customer pressing "Повторить" would; a second line then says how many
// loads it took ("loads K").

#include <qcoro/qcorotask.h>
#include <qcoro/qcorotimer.h>
#include <QCoreApplication>
#include <QTimer>
#include <cstdio>

#include "identity/local_identity.h"
#include "platform/qt/file_preference_store.h"
#include "platform/qt/qt_environment.h"
#include "platform/qt/qt_process_launcher.h"
#include "platform/task_scope.h"

namespace {

QCoro::Task<int> load(orvek::LocalIdentity& identity, int retries) {
    for (int loads = 1;; ++loads) {
        try {
            const QString deviceId = co_await identity.deviceId();
            std::printf("%s\n", deviceId.toUtf8().constData());
            if (retries > 0) {
                std::printf("loads %d\n", loads);
            }
            co_return 0;
        } catch (...) {
            if (loads > retries) {
                co_return 1;
            }
        }
        identity.retrySecureIdentity();
        QTimer pause;
        pause.start(50);
        co_await pause;
    }
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    const qsizetype retriesAt = arguments.indexOf(QStringLiteral("--retries"));
    const int retries = retriesAt > 0 ? arguments.value(retriesAt + 1).toInt() : 0;
    orvek::QtEnvironment environment;
    orvek::QtProcessLauncher launcher;
    orvek::FilePreferenceStore preferences(orvek::FilePreferenceStore::userFilePath(environment));
    orvek::TaskScope tasks;
    orvek::LocalIdentity identity({launcher, environment, preferences, tasks});
    const int result = QCoro::waitFor(load(identity, retries));
    tasks.close(QDeadlineTimer(5000));
    return result;
}
