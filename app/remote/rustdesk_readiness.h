#pragma once

#include <qcoro/qcorotask.h>
#include <QString>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>

namespace orvek {

// The rules about the RustDesk agent's ID and the company's RustDesk setup
// that need no process and no file. An ID is 6 to 12 ASCII digits, not all
// zeros.

// Asks for an ID; none when there is none.
using RustDeskIdReader = std::function<QCoro::Task<std::optional<QString>>()>;
// Whether the company's server knows the ID.
using RustDeskServerCheck = std::function<QCoro::Task<bool>(QString id)>;

// The ID in free text such as the agent's answer to --get-id: the first
// "id" or "rustdesk_id" (any case) followed by ":" or "=" and the digits,
// else a text that is nothing but the digits. A labelled ID of zeros only
// gives none at once.
std::optional<QString> parseRegisteredRustDeskId(const QString& text);

// What is wrong with the readiness file's decoded value, as the message for
// the customer; none when the setup is complete and points at rustDeskHost.
std::optional<QString> rustDeskConfigurationProblem(const nlohmann::json& value,
                                                    const QString& rustDeskHost);

// The readiness file's "rustdesk_id", trusted only when the setup is complete.
std::optional<QString> managedRustDeskId(const nlohmann::json& value, const QString& rustDeskHost);

// The agent's own answer when it is a valid ID, else the readiness file's.
// With serverHasId, an ID the server does not know gives none; a failure of
// the check reaches the caller.
QCoro::Task<std::optional<QString>> resolveCurrentRustDeskId(RustDeskIdReader readLive,
                                                             RustDeskIdReader readManaged,
                                                             RustDeskServerCheck serverHasId = {});

}  // namespace orvek
