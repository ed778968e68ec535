#pragma once

#include <QByteArray>
#include <QString>
#include <optional>
#include <vector>

namespace orvek::winstubs {

// A test's own PowerShell script made of a few plain statements, one per
// line (blank lines are skipped):
//   [Console]::Out.Write('text')          '' inside stands for one quote
//   [Console]::Out.Write($orvekInputText)
//   [Console]::OpenStandardOutput().Write([byte[]](0xC3,0x28), 0, 2)
//   Start-Sleep -Seconds N   /   Start-Sleep -Milliseconds N
//   throw 'text'
class PlainScript {
public:
    // nullopt when any line is not one of these statements.
    static std::optional<PlainScript> parse(const QString& script);

    // Runs the statements in order; false when one of them threw. What was
    // written before stays written.
    bool run(const QString& inputText) const;

private:
    struct Statement {
        enum class Kind { write, writeInput, sleep, fail } kind;
        QByteArray bytes;  // write: what to write; fail: the message
        int milliseconds = 0;
    };
    static std::optional<Statement> parseLine(const QString& line);

    std::vector<Statement> statements_;
};

}  // namespace orvek::winstubs
