/*
 * Runs the development server as a child process in a temporary folder, asks it to bind each port
 * to 0 and report the ports it got in ports.json, and polls that file until it can be read.
 * started() then depends only on adminPort_. admin() opens a new client for each call, and the
 * destructor stops the process.
 */
#include "dev_server_run.h"

#include <httplib.h>

#include <QFile>
#include <chrono>
#include <thread>

namespace orvek::test {

namespace {

// The sanitizer build takes a moment to start.
constexpr int kStartTries = 300;
constexpr auto kStartPause = std::chrono::milliseconds(100);

}  // namespace

DevServerRun::DevServerRun() {
    if (!dir_.isValid()) {
        return;
    }
    const QString portFile = dir_.filePath("ports.json");
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process_.start(QStringLiteral(ORVEK_DEVSERVER),
                   {"--data", dir_.filePath("data"), "--request-port", "0", "--website-port", "0",
                    "--admin-port", "0", "--port-file", portFile});
    if (!process_.waitForStarted()) {
        return;
    }
    // Tries up to kStartTries times, 100 ms apart (about 30 s in all), and stops early if the
    // process exits. A file that is missing, or does not yet parse as an object (for example
    // because it is half written), just means another try.
    for (int i = 0; i < kStartTries && process_.state() == QProcess::Running; ++i) {
        QFile file(portFile);
        if (file.open(QIODevice::ReadOnly)) {
            const auto ports = nlohmann::json::parse(file.readAll().toStdString(), nullptr, false);
            if (ports.is_object()) {
                // A member missing from the file leaves its port at 0, so a file without "admin"
                // still ends the wait but leaves started() false.
                requestPort_ = ports.value("request", 0);
                websitePort_ = ports.value("website", 0);
                adminPort_ = ports.value("admin", 0);
                return;
            }
        }
        std::this_thread::sleep_for(kStartPause);
    }
}

DevServerRun::~DevServerRun() {
    if (process_.state() != QProcess::NotRunning) {
        process_.terminate();
        // Gives the server 10 s to exit after terminate before killing it.
        if (!process_.waitForFinished(10'000)) {
            process_.kill();
            process_.waitForFinished();
        }
    }
}

QString DevServerRun::requestOrigin() const {
    return QStringLiteral("http://127.0.0.1:%1").arg(requestPort_);
}

QString DevServerRun::websiteOrigin() const {
    return QStringLiteral("http://127.0.0.1:%1").arg(websitePort_);
}

nlohmann::json DevServerRun::admin(const std::string& path, const nlohmann::json& body) const {
    httplib::Client client("127.0.0.1", adminPort_);
    const httplib::Result result =
        body.is_null() ? client.Get(path) : client.Post(path, body.dump(), "application/json");
    if (!result) {
        return nullptr;
    }
    // Parsing with exceptions off turns a reply that is not JSON into a discarded value instead of
    // throwing.
    return nlohmann::json::parse(result->body, nullptr, false);
}

}  // namespace orvek::test
