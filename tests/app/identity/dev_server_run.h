#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <nlohmann/json.hpp>
#include <string>

namespace orvek::test {

// The development server as a child process on free loopback ports, with a
// fresh data folder, for end-to-end cases.
class DevServerRun {
public:
    // Starts the server and waits until it listens; check started().
    DevServerRun();
    // Stops it.
    ~DevServerRun();
    DevServerRun(const DevServerRun&) = delete;
    DevServerRun& operator=(const DevServerRun&) = delete;

    bool started() const { return adminPort_ > 0; }
    QString requestOrigin() const;
    QString websiteOrigin() const;

    // A call to the admin interface: POST with a body, GET without. The
    // reply's JSON, null when the call failed.
    nlohmann::json admin(const std::string& path,
                         const nlohmann::json& body = nlohmann::json()) const;

private:
    QTemporaryDir dir_;
    QProcess process_;
    int requestPort_ = 0;
    int websitePort_ = 0;
    int adminPort_ = 0;
};

}  // namespace orvek::test
