// In a stand-in Windows tree, with this program installed where the client
// would be (run.sh does both): the computer description's collection, the
// agent's repair, the computer information dialog's first layout with a
// large description, and a remote support request's wait for the agent's
// ID. Reports the longest event-loop gap of each; for the dialog, of its
// opening and then from the description's arrival, with the times from that
// arrival to the first paint of a section and to the last of its rows.

#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotask.h>
#include <qcoro/qcorotimer.h>
#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QPointer>
#include <QTest>
#include <QWidget>
#include <cstdio>
#include <exception>
#include <nlohmann/json.hpp>

#include "backend/service_backend.h"
#include "computer_info/computer_info_collector.h"
#include "computer_info/ui/computer_info_dialog.h"
#include "identity/app_client_registration.h"
#include "identity/local_identity.h"
#include "platform/curl/curl_http_client.h"
#include "platform/qt/file_preference_store.h"
#include "platform/qt/qt_environment.h"
#include "platform/qt/qt_process_launcher.h"
#include "platform/qt/qt_tcp_probe.h"
#include "platform/task_scope.h"
#include "remote/remote_support.h"
#include "remote/rustdesk_agent.h"
#include "remote/rustdesk_repair.h"
#include "stall_probe.h"

namespace {

using namespace orvek;

// 200 driver problems, 50 volumes, 100 printers.
nlohmann::json largeDescription() {
    nlohmann::json description = {{"computer_name", "BENCH-PC"}, {"memory_gb", 31.9}};
    for (int i = 0; i < 200; ++i) {
        description["driver_issues"].push_back(
            {{"name", "Устройство " + std::to_string(i)},
             {"device_class", "Net"},
             {"device_id", "PCI\\VEN_10EC&DEV_" + std::to_string(i)},
             {"error_code", 28},
             {"error", "Драйверы для устройства не установлены"},
             {"is_signed", false}});
    }
    for (int i = 0; i < 50; ++i) {
        description["volumes"].push_back({{"name", "V" + std::to_string(i) + ":"},
                                          {"total_gb", 931.5},
                                          {"used_gb", 12.5 * i},
                                          {"free_gb", 931.5 - 12.5 * i}});
    }
    for (int i = 0; i < 100; ++i) {
        description["printers"].push_back({{"name", "Принтер " + std::to_string(i)},
                                           {"driver", "HP Universal Printing PCL 6"},
                                           {"port", "IP_192.168.1." + std::to_string(i)},
                                           {"status", "Готов"}});
    }
    return description;
}

// When a section of the dialog is first painted, and when the dialog has
// every row in place.
class DialogTimes : public QObject {
public:
    DialogTimes(ComputerInfoDialog* dialog, const QElapsedTimer& clock) : clock_(clock) {
        QObject::connect(dialog, &ComputerInfoDialog::sectionsBuilt, this,
                         [this] { builtMs = clock_.elapsed(); });
        qApp->installEventFilter(this);
    }
    ~DialogTimes() override { qApp->removeEventFilter(this); }
    qint64 sectionPaintedMs = -1;
    qint64 builtMs = -1;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (sectionPaintedMs < 0 && event->type() == QEvent::Paint &&
            watched->objectName() == u"computerInfoSection") {
            sectionPaintedMs = clock_.elapsed();
        }
        return false;
    }

private:
    const QElapsedTimer& clock_;
};

// Where the dialog's opening ends and the description's arrival begins.
struct Arrival {
    bench::StallProbe& probe;
    QElapsedTimer& clock;
    qint64 openingGapMs = -1;
};

// A real collection runs PowerShell for seconds, so the dialog opens in one
// turn and gets the description in a later one.
QCoro::Task<ComputerInfo> arrives(nlohmann::json description, Arrival* arrival) {
    co_await QCoro::sleepFor(std::chrono::milliseconds(50));
    arrival->openingGapMs = arrival->probe.stop();
    arrival->probe.start();
    arrival->clock.restart();
    co_return ComputerInfo::fromJson(description, QStringLiteral("bench"));
}

// The request server is a loopback port nothing listens on.
Settings unreachableServer() {
    Settings settings;
    settings.requestOrigin = QStringLiteral("http://127.0.0.1:9");
    return settings;
}

struct Services {
    QtEnvironment environment;
    QtProcessLauncher launcher;
    TaskScope tasks;
    RustDeskAgent agent{launcher, environment, QStringLiteral("127.0.0.1")};
    RustDeskRepair repair{{launcher, environment, agent, tasks}, QStringLiteral("127.0.0.1")};
    FilePreferenceStore preferences{FilePreferenceStore::userFilePath(environment)};
    LocalIdentity identity{{launcher, environment, preferences, tasks}};
    CurlHttpClient http;
    Settings settings = unreachableServer();
    ServiceBackend backend{http, identity, settings};
    AppClientRegistration registration{{backend, identity, preferences, environment,
                                        [this] { return agent.registeredRustDeskId(); }}};
    QtTcpProbe tcp;
    RemoteSupport support{{agent, repair, backend, registration, identity, environment, tcp},
                          {QStringLiteral("127.0.0.1")}};
};

QCoro::Task<int> run(Services& services) {
    QtEnvironment& environment = services.environment;
    QtProcessLauncher& launcher = services.launcher;
    bench::StallProbe probe;

    probe.start();
    QElapsedTimer clock;
    clock.start();
    const ComputerInfo collected =
        co_await ComputerInfoCollector(launcher, environment).collectComputerInfo();
    std::printf("collection: %lld ms, longest event-loop gap %lld ms (%s)\n",
                static_cast<long long>(clock.elapsed()), static_cast<long long>(probe.stop()),
                qPrintable(collected.computerName));

    probe.start();
    clock.restart();
    try {
        co_await services.repair.repair();
        std::printf("repair: %lld ms", static_cast<long long>(clock.elapsed()));
    } catch (const std::exception& failure) {
        std::printf("repair failed (%s)", failure.what());
    }
    std::printf(", longest event-loop gap %lld ms\n", static_cast<long long>(probe.stop()));

    QWidget window;
    window.resize(1200, 900);
    window.show();
    Arrival arrival{probe, clock};
    probe.start();
    auto* dialog = new ComputerInfoDialog(
        &window,
        [&arrival](std::shared_ptr<RunStop>) { return arrives(largeDescription(), &arrival); },
        launcher, environment, services.tasks);
    DialogTimes times(dialog, clock);
    dialog->show();
    // Awaited, not polled: a poll sleeps between its looks and the probe
    // would count that.
    co_await qCoro(dialog, &ComputerInfoDialog::sectionsBuilt, std::chrono::seconds(20));
    if (times.builtMs < 0) {
        std::fprintf(stderr, "the dialog did not build its sections within 20 s\n");
    }
    co_await QCoro::sleepFor(std::chrono::milliseconds(200));
    std::printf("dialog: opening, longest event-loop gap %lld ms\n",
                static_cast<long long>(arrival.openingGapMs));
    std::printf(
        "dialog with 200 driver problems, 50 volumes, 100 printers, from the description's "
        "arrival: first section painted after %lld ms, every row built after %lld ms, longest "
        "event-loop gap %lld ms\n",
        static_cast<long long>(times.sectionPaintedMs), static_cast<long long>(times.builtMs),
        static_cast<long long>(probe.stop()));

    probe.start();
    const qint64 closedAt = clock.elapsed();
    qint64 deletedMs = -1;
    QObject::connect(dialog, &QObject::destroyed,
                     [&deletedMs, &clock, closedAt] { deletedMs = clock.elapsed() - closedAt; });
    const QPointer<ComputerInfoDialog> closing(dialog);
    dialog->close();
    // It deletes itself once its body has gone, a few widgets per turn.
    for (int waited = 0; closing && waited < 5000; waited += 10) {
        co_await QCoro::sleepFor(std::chrono::milliseconds(10));
    }
    if (closing) {
        std::fprintf(stderr, "the dialog was not deleted within 5 s of closing\n");
    }
    std::printf("dialog: closing, deleted after %lld ms, longest event-loop gap %lld ms\n",
                static_cast<long long>(deletedMs), static_cast<long long>(probe.stop()));

    // The repaired agent's ID, asked every 2 s for 5 s of a server that
    // cannot be reached: the wait of a remote support request.
    probe.start();
    clock.restart();
    if (const std::optional<QString> agent = services.agent.findInstalledRustDesk()) {
        try {
            co_await services.support.waitForRustDeskRegistration(*agent, std::chrono::seconds(5));
        } catch (const std::exception&) {
            // The server never answered, as it cannot here.
        }
        std::printf("registration wait: %lld ms, longest event-loop gap %lld ms\n",
                    static_cast<long long>(clock.elapsed()), static_cast<long long>(probe.stop()));
    } else {
        std::printf("registration wait: no agent to ask\n");
    }
    co_return 0;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    Services services;
    int code = 1;
    QTimer::singleShot(0, [&] {
        [](int& result, Services& services) -> QCoro::Task<void> {
            try {
                result = co_await run(services);
            } catch (const std::exception& error) {
                std::fprintf(stderr, "remote bench failed: %s\n", error.what());
            }
            QCoreApplication::exit();
        }(code, services);
    });
    app.exec();
    services.tasks.close(QDeadlineTimer(2000));
    return code;
}
