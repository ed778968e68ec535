#include "behaviour_override.h"

#include <QFile>
#include <chrono>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <thread>

#include "standard_streams.h"

namespace orvek::winstubs {

BehaviourOverride BehaviourOverride::load(const QString& file) {
    QFile source(file);
    if (!source.exists()) {
        return {};
    }
    if (!source.open(QIODevice::ReadOnly)) {
        throw std::runtime_error("cannot read " + file.toStdString());
    }
    // Malformed text parses to a discarded value, which fails the object test below.
    const auto json = nlohmann::json::parse(source.readAll().toStdString(), nullptr, false);
    const auto bad = [&] { return std::runtime_error("bad behaviour file " + file.toStdString()); };
    if (!json.is_object()) {
        throw bad();
    }
    BehaviourOverride result;
    for (const auto& [key, value] : json.items()) {
        // Negative delays are refused here; exit_code below accepts any integer but not 3.0.
        if (key == "delay_ms" && value.is_number_unsigned()) {
            result.delayMs = value.get<int>();
        } else if (key == "exit_code" && value.is_number_integer()) {
            result.exitCode = value.get<int>();
        } else if (key == "stdout" && value.is_string()) {
            result.stdoutText = QByteArray::fromStdString(value.get<std::string>());
        } else if (key == "stdout_base64" && value.is_string()) {
            const auto decoded =
                QByteArray::fromBase64Encoding(QByteArray::fromStdString(value.get<std::string>()),
                                               QByteArray::AbortOnBase64DecodingErrors);
            if (!decoded) {
                throw bad();
            }
            result.stdoutText = *decoded;
        } else {
            throw bad();
        }
    }
    return result;
}

std::optional<int> BehaviourOverride::apply() const {
    std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
    if (!replacesWork()) {
        return std::nullopt;
    }
    // exit_code alone writes nothing and returns that code: {"exit_code": 3} gives 3, while
    // {"stdout": "x"} writes x and gives 0.
    writeStdout(stdoutText.value_or(QByteArray()));
    return exitCode.value_or(0);
}

std::optional<int> applyBehaviour(const std::optional<StandInTree>& tree, const QString& program) {
    if (!tree) {
        return std::nullopt;
    }
    return BehaviourOverride::load(tree->behaviourFile(program)).apply();
}

}  // namespace orvek::winstubs
