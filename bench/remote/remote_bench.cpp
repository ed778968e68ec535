// In a stand-in Windows tree, with this program installed where the client
// would be (run.sh does both): the computer description's collection, the
// agent's repair, and the computer information dialog's first layout with a
// large description. Reports the longest event-loop gap of each and the
// dialog's time from show() to the first paint of its sections.

#include <qcoro/qcorotask.h>
#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QTest>
#include <QWidget>
#include <cstdio>
#include <exception>
#include <nlohmann/json.hpp>

#include "computer_info_collector.h"
#include "computer_info_dialog.h"
#include "qt_environment.h"
#include "qt_process_launcher.h"
#include "rustdesk_agent.h"
#include "rustdesk_repair.h"
#include "stall_probe.h"
#include "task_scope.h"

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

// The time of the first paint the dialog gets once it has its description.
class FirstPaint : public QObject {
public:
    FirstPaint(ComputerInfoDialog* dialog, const QElapsedTimer& clock)
        : dialog_(dialog), clock_(clock) {}
    qint64 ms = -1;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == dialog_ && event->type() == QEvent::Paint && ms < 0 &&
            !dialog_->isLoading()) {
            ms = clock_.elapsed();
        }
        return false;
    }

private:
    ComputerInfoDialog* dialog_;
    const QElapsedTimer& clock_;
};

struct Services {
    QtEnvironment environment;
    QtProcessLauncher launcher;
    TaskScope tasks;
    RustDeskAgent agent{launcher, environment, QStringLiteral("127.0.0.1")};
    RustDeskRepair repair{{launcher, environment, agent, tasks}, QStringLiteral("127.0.0.1")};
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
    const nlohmann::json description = largeDescription();
    probe.start();
    clock.restart();
    auto* dialog = new ComputerInfoDialog(
        &window,
        [description]() -> QCoro::Task<ComputerInfo> {
            co_return ComputerInfo::fromJson(description, QStringLiteral("bench"));
        },
        launcher, environment, services.tasks);
    FirstPaint painted(dialog, clock);
    dialog->installEventFilter(&painted);
    dialog->show();
    if (!QTest::qWaitFor([&] { return painted.ms >= 0; }, 10000)) {
        std::fprintf(stderr, "the dialog did not paint its sections within 10 s\n");
    }
    QTest::qWait(200);
    std::printf(
        "dialog with 200 driver problems, 50 volumes, 100 printers: sections painted "
        "after %lld ms, longest event-loop gap %lld ms\n",
        static_cast<long long>(painted.ms), static_cast<long long>(probe.stop()));
    dialog->removeEventFilter(&painted);
    dialog->close();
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
