#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

#include "stand_in_tree.h"

namespace orvek::winstubs {

// What a test asks of a stand-in through .winstubs/behaviour/<program>.json,
// for instance {"delay_ms": 500} or {"stdout": "not json", "exit_code": 3}:
//   "delay_ms"   wait this long before anything else;
//   "stdout"     write this text instead of doing the program's own work;
//   "stdout_base64"  the same for bytes a JSON text cannot hold (invalid UTF-8);
//   "exit_code"  exit with this code instead of doing the program's own work.
struct BehaviourOverride {
    int delayMs = 0;
    std::optional<QByteArray> stdoutText;
    std::optional<int> exitCode;

    bool replacesWork() const { return stdoutText || exitCode; }

    // Waits delay_ms; then, when the work is replaced, writes "stdout" and
    // gives the exit code ("exit_code", or 0). nullopt: do the work.
    std::optional<int> apply() const;

    // No file: no override. Throws std::runtime_error when the file is not
    // such an object, so a mistyped test setup does not pass unnoticed.
    static BehaviourOverride load(const QString& file);
};

// Loads and applies the tree's behaviour file for program (as named in
// .winstubs/behaviour); nullopt, after any delay, when the work goes on.
// Without a tree there is nothing to override.
std::optional<int> applyBehaviour(const std::optional<StandInTree>& tree, const QString& program);

}  // namespace orvek::winstubs
