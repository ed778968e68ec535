/*
 * Checks how orvek-devserver reacts to its command line by running it to its end and reading its
 * exit code and standard error. Bad arguments and hosts off this machine must end with code 2 and
 * a message, and a port already taken must end with code 1.
 */
#include "devserver_fixture.h"

namespace orvek::test {
namespace {

TEST(DevServerOptionsTest, RefusesHostsOffThisMachineWithoutAllowRemote) {
    const TemporaryFolder folder;
    // Any-address forms for IPv4 and IPv6, a LAN address and a host name must all be refused, with
    // a message naming --allow-remote.
    for (const char* host : {"0.0.0.0", "192.168.1.5", "::", "orvek.kz"}) {
        const ProcessOutcome outcome = DevServerProcess::runToEnd(
            {"--data", (folder.path() / "data").string(), "--host", host},
            folder.path() / (std::string("host-") + host + ".log"));
        EXPECT_EQ(outcome.exitCode, 2) << host;
        EXPECT_NE(outcome.errorOutput.find("--allow-remote"), std::string::npos) << host;
    }
}

TEST(DevServerOptionsTest, RefusesBadCommandLines) {
    const TemporaryFolder folder;
    // Each line has one fault: no --data, a port above 65535, a negative body limit, --data
    // without a value, and an unknown option.
    const std::vector<std::vector<std::string>> commandLines{
        {"--request-port", "0"},  // no --data
        {"--data", folder.path().string(), "--admin-port", "70000"},
        {"--data", folder.path().string(), "--max-body", "-1"},
        {"--data"},
        {"--data", folder.path().string(), "--verbose"},
    };
    for (std::size_t index = 0; index < commandLines.size(); ++index) {
        const ProcessOutcome outcome = DevServerProcess::runToEnd(
            commandLines[index], folder.path() / ("usage-" + std::to_string(index) + ".log"));
        EXPECT_EQ(outcome.exitCode, 2) << index;
        EXPECT_NE(outcome.errorOutput.find("usage: orvek-devserver"), std::string::npos) << index;
    }
}

class PortTest : public DevServerTest {};

TEST_F(PortTest, APortInUseStopsTheStartWithAnError) {
    // The fixture's running server holds this request port, so a second server on its own data
    // folder cannot bind it.
    const ProcessOutcome outcome = DevServerProcess::runToEnd(
        {"--data", (folder_.path() / "second").string(), "--request-port",
         std::to_string(server_->requestPort()), "--website-port", "0", "--admin-port", "0"},
        folder_.path() / "second.log");
    EXPECT_EQ(outcome.exitCode, 1);
    EXPECT_NE(outcome.errorOutput.find("cannot open the request port"), std::string::npos)
        << outcome.errorOutput;
}

}  // namespace
}  // namespace orvek::test
