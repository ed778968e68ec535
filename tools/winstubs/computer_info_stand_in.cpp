#include "computer_info_stand_in.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/utsname.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <cmath>
#include <map>
#include <nlohmann/json.hpp>

#include "standard_streams.h"

namespace orvek::winstubs {

namespace {

using Json = nlohmann::ordered_json;

// Empty when the file cannot be read. At most 1 MiB is read, and the trim drops the newline that
// sysfs files end with.
QString readText(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    return QString::fromUtf8(file.read(1024 * 1024)).trimmed();
}

// Gibibytes rounded to one decimal, halves to even, as the script rounds;
// whole values written without a fraction, as ConvertTo-Json writes them.
Json gibibytes(double bytes) {
    // 8 GiB, which is 8589934592 bytes, gives 80 tenths and is written as 8. 1.25 GiB gives 12.5
    // tenths, which nearbyint's default rounding takes to 12, so the result is 1.2.
    const double tenths = std::nearbyint(bytes / (1024.0 * 1024.0 * 1024.0) * 10.0);
    if (std::fmod(tenths, 10.0) == 0) {
        return static_cast<long long>(tenths / 10.0);
    }
    return tenths / 10.0;
}

std::string utf8(const QString& text) {
    return text.trimmed().toStdString();
}

// The last PRETTY_NAME line wins, with its quotes removed; without the file the name stays Linux.
QString operatingSystem() {
    QString name = QStringLiteral("Linux");
    QFile release(QStringLiteral("/etc/os-release"));
    if (release.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : release.readAll().split('\n')) {
            if (line.startsWith("PRETTY_NAME=")) {
                name = QString::fromUtf8(line.mid(12)).remove(u'"');
            }
        }
    }
    utsname machine{};
    // Any machine string containing 64, such as x86_64 or aarch64, counts as 64-bit; a failed
    // uname counts as 32-bit.
    const bool is64 = uname(&machine) == 0 && QByteArray(machine.machine).contains("64");
    return (name + (is64 ? QStringLiteral(" 64-bit") : QStringLiteral(" 32-bit"))).trimmed();
}

QString processor() {
    QFile info(QStringLiteral("/proc/cpuinfo"));
    if (info.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : info.readAll().split('\n')) {
            // The first "model name" line belongs to the first processor; a system whose cpuinfo
            // has no such line gets the fallback text.
            if (line.startsWith("model name")) {
                return QString::fromUtf8(line.mid(line.indexOf(':') + 1)).trimmed();
            }
        }
    }
    return QStringLiteral("Не определён");
}

Json memory() {
    QFile info(QStringLiteral("/proc/meminfo"));
    if (info.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : info.readAll().split('\n')) {
            if (line.startsWith("MemTotal:")) {
                // simplified collapses the spaces, so "MemTotal: 16303856 kB" splits into three
                // parts, and the kibibytes in parts[1] are turned into bytes. A missing line gives
                // 0.
                const QList<QByteArray> parts = line.simplified().split(' ');
                return gibibytes(parts.value(1).toDouble() * 1024.0);
            }
        }
    }
    return 0;
}

Json graphics() {
    Json adapters = Json::array();
    // Anchored at both ends, so connector entries such as card0-HDMI-A-1 are skipped.
    const QRegularExpression card(QStringLiteral("^card\\d+$"));
    for (const QFileInfo& entry :
         QDir(QStringLiteral("/sys/class/drm"))
             .entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        if (!card.match(entry.fileName()).hasMatch()) {
            continue;
        }
        const QString device = entry.filePath() + QStringLiteral("/device");
        // The adapter's name is the last component of the driver link, or the card's own name when
        // there is no link.
        QString name = QFileInfo(device + QStringLiteral("/driver")).symLinkTarget();
        name = name.isEmpty() ? entry.fileName() : QFileInfo(name).fileName();
        const QString vram = readText(device + QStringLiteral("/mem_info_vram_total"));
        adapters.push_back({{"name", utf8(name)}, {"memory_gb", gibibytes(vram.toDouble())}});
    }
    return adapters;
}

Json disks() {
    Json found = Json::array();
    // Only names starting with these prefixes count as physical, which leaves out loop, ram and
    // device-mapper entries.
    const QRegularExpression physical(QStringLiteral("^(sd|hd|vd|xvd|nvme|mmcblk)"));
    for (const QFileInfo& entry :
         QDir(QStringLiteral("/sys/block"))
             .entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        const QString block = entry.fileName();
        if (!physical.match(block).hasMatch()) {
            continue;
        }
        const QString base = entry.filePath();
        QString model = readText(base + QStringLiteral("/device/model"));
        if (model.isEmpty()) {
            model = block;
        }
        // Only the text 1 means rotating; a missing file counts as SSD.
        const bool rotational = readText(base + QStringLiteral("/queue/rotational")) == u"1";
        // The size file counts 512-byte sectors, whatever the device's own block size.
        found.push_back(
            {{"name", utf8(model)},
             {"size_gb", gibibytes(readText(base + QStringLiteral("/size")).toDouble() * 512.0)},
             {"type", rotational ? "HDD" : "SSD"}});
    }
    return found;
}

Json volumes() {
    // The root and every mounted block device, each file system once.
    std::vector<std::pair<QString, QString>> candidates{{QStringLiteral("/"), QString()}};
    // The root's label comes from whichever device /proc/mounts shows mounted on /; loop devices
    // are left out.
    QFile mounts(QStringLiteral("/proc/mounts"));
    if (mounts.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : mounts.readAll().split('\n')) {
            const QList<QByteArray> fields = line.split(' ');
            if (fields.size() < 2) {
                continue;
            }
            const QString source = QString::fromUtf8(fields[0]);
            const QString point = QString::fromUtf8(fields[1]);
            if (point == u"/") {
                candidates[0].second = QFileInfo(source).fileName();
            } else if (source.startsWith(QStringLiteral("/dev/")) &&
                       !source.startsWith(QStringLiteral("/dev/loop"))) {
                candidates.emplace_back(point, QFileInfo(source).fileName());
            }
        }
    }
    Json found = Json::array();
    // Keyed by device number, so a file system mounted twice, or bind-mounted, is listed once
    // under its first mount point, and the root comes first.
    QSet<dev_t> seen;
    for (const auto& [point, label] : candidates) {
        struct stat status {};
        struct statvfs space {};
        const QByteArray path = point.toUtf8();
        // Paths that cannot be examined, and file systems with no blocks such as most virtual
        // ones, are skipped.
        if (stat(path.constData(), &status) != 0 || statvfs(path.constData(), &space) != 0 ||
            seen.contains(status.st_dev) || space.f_blocks == 0) {
            continue;
        }
        seen.insert(status.st_dev);
        const double total = double(space.f_blocks) * double(space.f_frsize);
        // f_bavail counts only the blocks an unprivileged user may take, so blocks reserved for
        // root count as used.
        const double free = double(space.f_bavail) * double(space.f_frsize);
        found.push_back({{"name", utf8(point)},
                         {"label", utf8(label)},
                         {"total_gb", gibibytes(total)},
                         {"used_gb", gibibytes(total - free)},
                         {"free_gb", gibibytes(free)}});
    }
    return found;
}

// Default gateways by interface, from the kernel's routing table.
std::map<QString, QStringList> gateways() {
    std::map<QString, QStringList> found;
    QFile routes(QStringLiteral("/proc/net/route"));
    if (!routes.open(QIODevice::ReadOnly)) {
        return found;
    }
    for (const QByteArray& line : routes.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        bool ok = false;
        // value(2) is empty for short lines, and the header's Gateway column is not hex, so both
        // leave ok false and are skipped.
        const quint32 gateway = fields.value(2).toUInt(&ok, 16);
        // A destination of 00000000 is a default route; several default routes on one interface
        // are all kept.
        if (fields.size() > 2 && fields[1] == "00000000" && ok && gateway != 0) {
            in_addr address{};
            address.s_addr = gateway;  // already in network order
            found[QString::fromUtf8(fields[0])].append(QString::fromLatin1(inet_ntoa(address)));
        }
    }
    return found;
}

Json network() {
    std::map<QString, QStringList> addresses;
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) == 0) {
        for (const ifaddrs* entry = list; entry; entry = entry->ifa_next) {
            // Only IPv4, on interfaces that are up and not loopback; several addresses on one
            // interface are later joined with a comma.
            if (!entry->ifa_addr || entry->ifa_addr->sa_family != AF_INET ||
                !(entry->ifa_flags & IFF_UP) || (entry->ifa_flags & IFF_LOOPBACK)) {
                continue;
            }
            char text[INET_ADDRSTRLEN] = {};
            const auto* address = reinterpret_cast<const sockaddr_in*>(entry->ifa_addr);
            inet_ntop(AF_INET, &address->sin_addr, text, sizeof text);
            addresses[QString::fromUtf8(entry->ifa_name)].append(QString::fromLatin1(text));
        }
        freeifaddrs(list);
    }
    const std::map<QString, QStringList> routes = gateways();
    Json adapters = Json::array();
    for (const auto& [name, ips] : addresses) {
        const auto gateway = routes.find(name);
        // Every adapter is reported as DHCP, and one without a default route gets an empty
        // gateway.
        adapters.push_back(
            {{"name", utf8(name)},
             {"ip", utf8(ips.join(QStringLiteral(", ")))},
             {"mode", "DHCP"},
             {"gateway", gateway == routes.end() ? "" : utf8(gateway->second.join(", "))}});
    }
    return adapters;
}

// The CUPS print queues, when lpstat is there to list them: the default
// first, then by name, with the script's status texts.
Json printers() {
    const QString lpstat = QStandardPaths::findExecutable(QStringLiteral("lpstat"));
    if (lpstat.isEmpty()) {
        return Json::array();
    }
    QProcess query;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // LC_ALL=C keeps lpstat's texts in the English forms that the patterns below match.
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    query.setProcessEnvironment(environment);
    query.start(lpstat, {QStringLiteral("-p"), QStringLiteral("-d"), QStringLiteral("-v")});
    // An lpstat that fails to start, or runs longer than five seconds, is killed and yields no
    // printers.
    if (!query.waitForFinished(5000)) {
        query.kill();
        query.waitForFinished();
        return Json::array();
    }
    struct Queue {
        // A queue whose state matches none of the three prefixes, or that shows up only in a
        // device line, keeps this first text.
        QString status = QStringLiteral("Установлен");
        QString port;
    };
    std::map<QString, Queue> queues;
    QString defaultQueue;
    const QRegularExpression printerLine(QStringLiteral("^printer (\\S+) (.*)$"));
    const QRegularExpression deviceLine(QStringLiteral("^device for (\\S+): (\\S+)$"));
    const QString defaultPrefix = QStringLiteral("system default destination: ");
    for (const QString& line : QString::fromUtf8(query.readAllStandardOutput()).split(u'\n')) {
        if (const auto match = printerLine.match(line); match.hasMatch()) {
            const QString state = match.captured(2);
            Queue& queue = queues[match.captured(1)];
            if (state.startsWith(QStringLiteral("is idle"))) {
                queue.status = QStringLiteral("Готов");
            } else if (state.startsWith(QStringLiteral("now printing"))) {
                queue.status = QStringLiteral("Печатает");
            } else if (state.startsWith(QStringLiteral("disabled"))) {
                queue.status = QStringLiteral("Печать остановлена");
            }
        } else if (const auto device = deviceLine.match(line); device.hasMatch()) {
            queues[device.captured(1)].port = device.captured(2);
        } else if (line.startsWith(defaultPrefix)) {
            defaultQueue = line.mid(defaultPrefix.size()).trimmed();
        }
    }
    Json found = Json::array();
    const auto add = [&](const QString& name, const Queue& queue) {
        const QString scheme = queue.port.section(u':', 0, 0);
        const bool network = !queue.port.isEmpty() && scheme != u"usb" && scheme != u"parallel" &&
                             scheme != u"serial" && scheme != u"file" && scheme != u"cups-pdf";
        found.push_back({{"name", utf8(name)},
                         {"driver", ""},
                         {"port", utf8(queue.port)},
                         {"status", utf8(queue.status)},
                         {"is_default", name == defaultQueue},
                         {"is_network", network},
                         {"is_shared", false},
                         {"share_name", ""}});
    };
    // The default queue goes first, then the rest in std::map's name order; a default name for
    // which lpstat lists no queue adds nothing.
    if (const auto queue = queues.find(defaultQueue); queue != queues.end()) {
        add(queue->first, queue->second);
    }
    for (const auto& [name, queue] : queues) {
        if (name != defaultQueue) {
            add(name, queue);
        }
    }
    return found;
}

}  // namespace

int describeThisMachine(const std::optional<StandInTree>& tree) {
    // ordered_json keeps the members in this order; computer_name is empty when COMPUTERNAME is
    // unset.
    Json description{
        {"computer_name", utf8(qEnvironmentVariable("COMPUTERNAME"))},
        {"operating_system", utf8(operatingSystem())},
        {"processor", utf8(processor())},
        {"memory_gb", memory()},
        {"graphics", graphics()},
        {"disks", disks()},
        {"volumes", volumes()},
        {"network", network()},
        {"shares", Json::array()},
        {"printers", printers()},
        {"driver_issues", Json::array()},
    };
    if (const std::optional<QByteArray> control =
            tree ? tree->readControlFile(QStringLiteral("computer-info.json")) : std::nullopt) {
        // Malformed JSON throws from Json::parse and a non-object throws below; in both cases
        // nothing is written.
        const Json replaced = Json::parse(control->toStdString());
        if (!replaced.is_object()) {
            throw std::runtime_error("computer-info.json is not an object");
        }
        for (const auto& [member, value] : replaced.items()) {
            // Each member replaces a whole value or is added after the fixed ones, so
            // {"memory_gb": 32} changes only memory_gb.
            description[member] = value;
        }
    }
    // dump writes one compact line, which is ended with CRLF rather than a bare newline.
    writeStdout(QByteArray::fromStdString(description.dump()) + "\r\n");
    return 0;
}

}  // namespace orvek::winstubs
