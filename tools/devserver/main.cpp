// Development stand-in for the company's request server and website.

#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <exception>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "atomic_file.h"
#include "dev_server.h"
#include "server_options.h"

using namespace orvek::devserver;

namespace {

// Prints the bound ports, then writes them atomically to the port file if one was asked for, so a
// reader polling it never sees half of it. The RustDesk keys appear only when those ports were
// bound.
void announce(const ServerOptions& options, const ListeningPorts& ports) {
    std::printf(
        "orvek-devserver: request server http://%s:%d, website http://%s:%d, admin port %d\n",
        options.host.c_str(), ports.request, options.host.c_str(), ports.website, ports.admin);
    // Flushed at once, because stdout into a pipe is fully buffered and a watcher may be waiting
    // for this line.
    std::fflush(stdout);
    if (!options.portFile.empty()) {
        nlohmann::ordered_json file = {
            {"request", ports.request}, {"website", ports.website}, {"admin", ports.admin}};
        if (ports.rustDeskId >= 0) {
            file["rustdesk_id"] = ports.rustDeskId;
        }
        if (ports.rustDeskRelay >= 0) {
            file["rustdesk_relay"] = ports.rustDeskRelay;
        }
        writeFileAtomically(options.portFile, file.dump());
    }
}

// Runs on a listener thread. SIGTERM is blocked in every thread, so it stays pending until main's
// sigwait takes it and starts the shutdown.
void requestShutdown() {
    ::kill(::getpid(), SIGTERM);
}

}  // namespace

int main(int argc, char** argv) {
    ServerOptions options;
    try {
        options = parseServerOptions(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const UsageError& error) {
        std::fprintf(stderr, "orvek-devserver: %s\n%s", error.what(), kUsage);
        // Exit code 2 for bad usage, 1 for a runtime failure, 0 for a clean stop.
        return 2;
    }
    if (options.showHelp) {
        std::fputs(kUsage, stdout);
        return 0;
    }

    // Blocked before any thread starts, so that only sigwait below sees them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    try {
        DevServer server(options);
        // If bind throws, no thread has started yet; the catch reports the error, and the
        // destructor's stop has no listeners to join.
        const ListeningPorts ports = server.bind();
        server.start(&requestShutdown);
        announce(options, ports);
        int signal = 0;
        // Blocks until SIGINT or SIGTERM arrives, from the terminal or from requestShutdown.
        sigwait(&stopSignals, &signal);
        server.stop();
        // 1 when a router stopped listening by itself, which is also what raised the SIGTERM.
        return server.failed() ? 1 : 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "orvek-devserver: %s\n", error.what());
        return 1;
    }
}
