/*
 * Turns the command-line words into ServerOptions. Each known option sets one field, with later
 * repeats overriding earlier ones; options that take a value consume the next word, and numbers
 * are checked against a range by parseNumber. Once every word is read, the required --data and the
 * loopback rule are checked, unless --help was seen. Every problem is a UsageError whose text is
 * meant for the user.
 */
#include "server_options.h"

#include <arpa/inet.h>

#include <charconv>

namespace orvek::devserver {

// The defaults printed here are written out by hand and must match the initializers in
// ServerOptions; for example, 67108864 is 64 * 1024 * 1024.
const char* const kUsage =
    "usage: orvek-devserver --data DIR [options]\n"
    "  --data DIR           folder of the stored state and attachments (required)\n"
    "  --host HOST          address of the request server and website (127.0.0.1)\n"
    "  --allow-remote       allow a --host that is not loopback\n"
    "  --request-port N     request server port (18080; 0: any free port)\n"
    "  --website-port N     website port (18081; 0: any free port)\n"
    "  --admin-port N       admin port, always on loopback (18089; 0: any free port)\n"
    "  --port-file FILE     write the ports as JSON to FILE once they are open\n"
    "  --max-body BYTES     largest accepted request body (67108864)\n"
    "  --release-key FILE   PEM private key that signs published releases\n"
    "                       (release-dev.pem in the data folder, if there)\n"
    "  --installer FILE     the setup that published releases download (made-up bytes)\n"
    "  --rustdesk-id-port N     accept TCP connections on loopback as the RustDesk ID server\n"
    "                           (21116 for the client's default; 0: any free port)\n"
    "  --rustdesk-relay-port N  the same for the RustDesk relay (21117)\n"
    "  --confirm-rustdesk-after SECONDS\n"
    "                       report a RustDesk ID that a registration carried as registered\n"
    "                       SECONDS after it was first asked about (for demos)\n"
    "  --help               show this text\n";

namespace {

// from_chars accepts no leading spaces and no '+'. A value that does not fit Number gives an error
// code, and so does a '-' for an unsigned Number.
template <class Number>
Number parseNumber(const std::string& option, const std::string& text, Number low, Number high) {
    Number value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The end check refuses trailing text, as in "80x", which parses 80 but stops before the 'x';
    // for example, "70000" for a port also fails, since it is above 65535.
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || value < low ||
        value > high) {
        throw UsageError(option + " needs a number from " + std::to_string(low) + " to " +
                         std::to_string(high));
    }
    return value;
}

}  // namespace

// Only the literal "localhost" counts as a name; any other name fails both parses below and is not
// loopback.
bool isLoopbackHost(const std::string& host) {
    if (host == "localhost") {
        return true;
    }
    in_addr v4{};
    if (inet_pton(AF_INET, host.c_str(), &v4) == 1) {
        return (ntohl(v4.s_addr) >> 24) == 127;
    }
    in6_addr v6{};
    return inet_pton(AF_INET6, host.c_str(), &v6) == 1 && IN6_IS_ADDR_LOOPBACK(&v6);
}

ServerOptions parseServerOptions(const std::vector<std::string>& arguments) {
    ServerOptions options;
    for (std::size_t index = 0; index < arguments.size(); ++index) {
        const std::string& option = arguments[index];
        // Moves index past the word it returns so the loop does not read it as an option; the next
        // word is taken as is, so "--data --host" stores "--host" as the folder.
        const auto value = [&]() -> const std::string& {
            if (index + 1 >= arguments.size()) {
                throw UsageError(option + " needs a value");
            }
            return arguments[++index];
        };
        if (option == "--help") {
            options.showHelp = true;
        } else if (option == "--data") {
            options.dataFolder = value();
        } else if (option == "--host") {
            options.host = value();
        } else if (option == "--allow-remote") {
            options.allowRemote = true;
        } else if (option == "--request-port") {
            options.requestPort = parseNumber(option, value(), 0, 65535);
        } else if (option == "--website-port") {
            options.websitePort = parseNumber(option, value(), 0, 65535);
        } else if (option == "--admin-port") {
            options.adminPort = parseNumber(option, value(), 0, 65535);
        } else if (option == "--port-file") {
            options.portFile = value();
        } else if (option == "--release-key") {
            options.releaseKey = value();
        } else if (option == "--installer") {
            options.installer = value();
        } else if (option == "--rustdesk-id-port") {
            options.rustDeskIdPort = parseNumber(option, value(), 0, 65535);
        } else if (option == "--rustdesk-relay-port") {
            options.rustDeskRelayPort = parseNumber(option, value(), 0, 65535);
        } else if (option == "--confirm-rustdesk-after") {
            // Up to 86400 seconds, one day.
            options.confirmRustDeskAfterSeconds = parseNumber(option, value(), 0, 86400);
        } else if (option == "--max-body") {
            // The explicit size_t keeps both bounds in size_t; the upper bound, 1 << 32, is
            // 4294967296 bytes.
            options.maxBodyBytes =
                parseNumber<std::size_t>(option, value(), 1, std::size_t{1} << 32);
        } else {
            throw UsageError("unknown option " + option);
        }
    }
    // Returns before the required checks so that "--help" works alone; an unknown option still
    // throws, because the whole list is read first.
    if (options.showHelp) {
        return options;
    }
    if (options.dataFolder.empty()) {
        throw UsageError("--data is required");
    }
    // Applies to --host only; the admin port is bound elsewhere.
    if (!options.allowRemote && !isLoopbackHost(options.host)) {
        throw UsageError("--host " + options.host +
                         " is not a loopback address; add --allow-remote to serve other machines");
    }
    return options;
}

}  // namespace orvek::devserver
