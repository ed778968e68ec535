/*
 * Answers reg.exe's "query KEY /v NAME". The key is first expanded to its full name, then the
 * value is looked up in the registry loaded from the tree. The result, or reg.exe's error text, is
 * printed with CRLF line ends.
 */
#include "registry_stand_in.h"

#include "bad_invocation.h"
#include "stand_in_registry.h"
#include "standard_streams.h"

namespace orvek::winstubs {

namespace {

constexpr int kRegistryError = 1;

}  // namespace

int runRegistry(const QStringList& arguments, const std::optional<StandInTree>& tree) {
    // query and /v are compared case-insensitively. compare returns nonzero on a mismatch, and
    // that takes this branch.
    if (arguments.size() != 4 ||
        arguments[0].compare(QStringLiteral("query"), Qt::CaseInsensitive) ||
        arguments[2].compare(QStringLiteral("/v"), Qt::CaseInsensitive) || !tree) {
        writeStderr("reg.exe stand-in: only \"query KEY /v NAME\" in a tree is known\n");
        return kBadInvocation;
    }
    const std::optional<QString> key = StandInRegistry::fullKeyName(arguments[1]);
    if (!key) {
        writeStderr("ERROR: Invalid key name.\r\nType \"REG QUERY /?\" for usage.\r\n");
        return kRegistryError;
    }
    const std::optional<StandInRegistry::Value> value =
        StandInRegistry::load(*tree).value(*key, arguments[3]);
    if (!value) {
        writeStderr(
            "ERROR: The system was unable to find the specified registry key or value.\r\n");
        return kRegistryError;
    }
    // A found value prints as a blank line, the full key name, an indented line of name, type and
    // data separated by four spaces, and then a blank line.
    writeStdout("\r\n" + key->toUtf8() + "\r\n    " + value->name.toUtf8() + "    " +
                value->type.toUtf8() + "    " + value->data.toUtf8() + "\r\n\r\n");
    return 0;
}

}  // namespace orvek::winstubs
