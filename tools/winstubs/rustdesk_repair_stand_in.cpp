/*
 * Plays the RustDesk repair script. isRustDeskRepairRun recognises the invocation by its switches
 * and an existing script file. runRustDeskRepair reads an optional JSON control file and then
 * takes one of two paths. It either fails with a chosen exit code, or it installs this program as
 * the agent, marks the service running, makes sure an ID exists and writes rustdesk-ready.json.
 * Both paths append a line to rustdesk-setup.log.
 */
#include "rustdesk_repair_stand_in.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "bad_invocation.h"
#include "process_start.h"
#include "standard_streams.h"

namespace orvek::winstubs {

namespace {

// There are eight switch items, so a repair run has nine arguments: these in order, then the
// script path.
const QStringList kSwitches{"-NoLogo", "-NoProfile",       "-NonInteractive", "-WindowStyle",
                            "Hidden",  "-ExecutionPolicy", "Bypass",          "-File"};

// Backslashes become slashes so that QFileInfo can split off the file name on either platform.
QString nativePath(QString windowsPath) {
    return windowsPath.replace(u'\\', u'/');
}

// With no control file, the result is an empty object, so every setting takes its default. A file
// that is not valid JSON throws from parse, and JSON that is not an object throws here.
nlohmann::json control(const StandInTree& tree) {
    const std::optional<QByteArray> bytes =
        tree.readControlFile(QStringLiteral("rustdesk-repair.json"));
    if (!bytes) {
        return nlohmann::json::object();
    }
    nlohmann::json value = nlohmann::json::parse(bytes->toStdString());
    if (!value.is_object()) {
        throw std::runtime_error(".winstubs/rustdesk-repair.json is not an object");
    }
    return value;
}

QString text(const nlohmann::json& object, const char* name, const char* fallback) {
    return QString::fromStdString(object.value(name, std::string(fallback)));
}

// Parent folders are created first. In append mode bytes go to the end of the file; otherwise the
// file is replaced. A failed open or a short write throws.
void writeFile(const QString& path, const QByteArray& bytes, bool append = false) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(append ? QIODevice::Append : QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(bytes) != bytes.size()) {
        throw std::runtime_error("cannot write " + path.toStdString());
    }
}

// This program, as the agent, under Program Files\RustDesk.
void installAgent(const StandInTree& tree) {
    // Any existing agent is removed first, because neither a copy nor a link is made over an
    // existing file.
    const QString folder = tree.root() + QStringLiteral("/Program Files/RustDesk");
    const QString agent = folder + QStringLiteral("/RustDesk.exe");
    QDir().mkpath(folder);
    QFile::remove(agent);
    if (!installThisProgramAs(agent)) {
        throw std::runtime_error("cannot install the agent");
    }
    writeFile(tree.root() + QStringLiteral("/.winstubs/services/RustDesk"), "running\n");
    if (!tree.readControlFile(QStringLiteral("rustdesk-id"))) {
        writeFile(tree.root() + QStringLiteral("/.winstubs/rustdesk-id"), "123456789\n");
    }
}

}  // namespace

bool isRustDeskRepairRun(const QStringList& arguments) {
    if (arguments.size() != kSwitches.size() + 1 ||
        arguments.first(kSwitches.size()) != kSwitches) {
        return false;
    }
    const QFileInfo script(nativePath(arguments.last()));
    // The file name is compared case-insensitively, and isFile requires the path to exist as a
    // regular file.
    return script.fileName().compare(QStringLiteral("ConfigureRustDesk.ps1"),
                                     Qt::CaseInsensitive) == 0 &&
           script.isFile();
}

int runRustDeskRepair(const QStringList&, const std::optional<StandInTree>& tree) {
    if (!tree) {
        writeStderr("ConfigureRustDesk.ps1 stand-in: not inside a stand-in tree\n");
        return kBadInvocation;
    }
    const nlohmann::json plan = control(*tree);
    if (const int delay = plan.value("delay_ms", 0); delay > 0) {
        QThread::msleep(static_cast<unsigned long>(delay));
    }
    writeStdout(text(plan, "stdout", "").toUtf8());
    writeStderr(text(plan, "stderr", "").toUtf8());
    const QString setupFolder = tree->root() + QStringLiteral("/ProgramData/ORVEK Service");
    const QString log = setupFolder + QStringLiteral("/rustdesk-setup.log");
    // When exit_code is set, nothing is installed and no ready file is written. For example,
    // {"exit_code": 3, "stage": "x"} prints ORVEK_RUSTDESK_ERROR [x], logs the failure and returns
    // 3.
    if (plan.contains("exit_code")) {
        const int exitCode = plan.at("exit_code").get<int>();
        if (plan.contains("stage")) {
            writeStderr("ORVEK_RUSTDESK_ERROR [" + text(plan, "stage", "").toUtf8() + "]\n");
        }
        writeFile(log, "repair failed with code " + QByteArray::number(exitCode) + '\n', true);
        return exitCode;
    }
    // Installing first guarantees that the rustdesk-id control file exists before the ready file
    // reads it below.
    installAgent(*tree);
    const std::string host = text(plan, "host", "127.0.0.1").toStdString();
    // ordered_json keeps these keys in the order written here when it is dumped.
    const nlohmann::ordered_json ready{
        {"ready", true},
        {"configuration_version", 4},
        {"configuration_scope", "LocalSystem"},
        {"installation_type", "windows-service"},
        {"access_mode", "full"},
        {"approve_mode", "click"},
        {"remote_configuration_locked", true},
        {"rdp_session_sharing", true},
        {"settings_verified", true},
        {"id_server", host},
        {"relay_server", host},
        {"rustdesk_id",
         tree->readControlFile(QStringLiteral("rustdesk-id")).value_or("").trimmed().toStdString()},
    };
    writeFile(setupFolder + QStringLiteral("/rustdesk-ready.json"),
              QByteArray::fromStdString(ready.dump(2) + '\n'));
    writeFile(log, "repair completed\n", true);
    writeStdout("RustDesk configured for " + QByteArray::fromStdString(host) + "\r\n");
    return 0;
}

}  // namespace orvek::winstubs
