#pragma once

#include <nlohmann/json.hpp>
#include <string>

namespace orvek::test {

// The readiness file that a finished setup of the RustDesk agent leaves,
// configured for host and carrying the agent's ID. Tests change or drop a
// member to spoil it.
inline nlohmann::json completeRustDeskSetup(const std::string& host = "rd.orvek.test",
                                            nlohmann::json rustDeskId = "123456789") {
    return {{"ready", true},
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
            {"rustdesk_id", std::move(rustDeskId)}};
}

}  // namespace orvek::test
