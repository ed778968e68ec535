// Sends one large attachment as the request page does (seven text fields,
// then the file streamed from disk) and reports the throughput, how much the
// process's peak resident memory grew, and the longest the event loop went
// without running a probe timer while the upload, a history load and a
// reverse lookup ran. Run it through run.sh, which starts the development
// server and registers a device.
//
//   upload_bench ORIGIN TOKEN FILE

#include <qcoro/qcorotask.h>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <exception>

#include "platform/curl/curl_http_client.h"
#include "stall_probe.h"

namespace {

using namespace orvek;

// Peak resident set of this process so far, in KiB.
long peakResidentKib() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) {
        return -1;
    }
    for (QByteArray line = status.readLine(); !line.isEmpty(); line = status.readLine()) {
        if (line.startsWith("VmHWM:")) {
            return line.mid(6).trimmed().split(' ').first().toLong();
        }
    }
    return -1;
}

MultipartPart text(const char* name, const char* value) {
    return {QString::fromLatin1(name), QByteArray(value), std::nullopt, {}};
}

QCoro::Task<int> run(QString origin, QByteArray token, QString path) {
    CurlHttpClient http(CurlHttpClient::kMaxResponseBytes, CurlHttpClient::PlainHttp::allowed);
    const HttpHeaders headers{{"X-Client-Token", token}, {"Accept", "application/json"}};
    const QDeadlineTimer noLimit(QDeadlineTimer::Forever);
    bench::StallProbe probe;

    // The first call sets libcurl up (its global state, TLS); that is not the
    // upload's memory.
    co_await http.get(QUrl(origin + QStringLiteral("/1")), headers, noLimit);
    const long before = peakResidentKib();

    std::vector<MultipartPart> parts = {
        text("name", "Bench Client"),  text("company", "ORVEK"),
        text("phone", "+77010000000"), text("address", "Almaty"),
        text("service_place", "Lab"),  text("problem", "Large attachment"),
        text("source", "Windows"),
    };
    parts.push_back({QStringLiteral("attachments"),
                     {},
                     QFileInfo(path).fileName(),
                     "application/octet-stream",
                     StreamedFile{path}});
    probe.start();
    QElapsedTimer clock;
    clock.start();
    const HttpResponse sent =
        co_await http.postMultipart(QUrl(origin + QStringLiteral("/api/requests/service")), headers,
                                    std::move(parts), noLimit, DeadlineScope::untilHeaders);
    const double seconds = clock.elapsed() / 1000.0;
    const qint64 uploadStall = probe.stop();
    const long after = peakResidentKib();

    probe.start();
    const HttpResponse history = co_await http.get(
        QUrl(origin + QStringLiteral("/api/requests/history?phone=%2B77010000000")), headers,
        noLimit);
    const qint64 historyStall = probe.stop();
    probe.start();
    const HttpResponse lookup = co_await http.get(
        QUrl(origin + QStringLiteral("/reverse?format=jsonv2&lat=43.238949&lon=76.889709")),
        headers, noLimit);
    const qint64 lookupStall = probe.stop();

    const double mib = QFileInfo(path).size() / 1048576.0;
    std::printf("status %d, history %d, lookup %d\n", sent.status, history.status, lookup.status);
    std::printf("client upload: %.0f MiB in %.2f s, %.1f MiB/s\n", mib, seconds, mib / seconds);
    std::printf("client peak resident growth: %.1f MiB\n", (after - before) / 1024.0);
    std::printf("longest event-loop gap: upload %lld ms, history %lld ms, lookup %lld ms\n",
                static_cast<long long>(uploadStall), static_cast<long long>(historyStall),
                static_cast<long long>(lookupStall));
    co_return sent.status == 201 || sent.status == 200 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 4) {
        std::fprintf(stderr, "usage: upload_bench ORIGIN TOKEN FILE\n");
        return 2;
    }
    int code = 1;
    QTimer::singleShot(0, [&] {
        [](int& result, QString origin, QByteArray token,
           QString path) -> QCoro::Task<void> {
            try {
                result = co_await run(origin, token, path);
            } catch (const std::exception& error) {
                std::fprintf(stderr, "upload failed: %s\n", error.what());
            }
            QCoreApplication::exit();
        }(code, QString::fromLocal8Bit(argv[1]), QByteArray(argv[2]),
                         QString::fromLocal8Bit(argv[3]));
    });
    app.exec();
    return code;
}
