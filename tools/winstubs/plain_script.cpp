/*
 * Parses a test's small PowerShell script into a list of statements and then replays them. parse
 * splits the text into lines and hands each trimmed line to parseLine, which matches it against a
 * fixed set of anchored patterns; one unmatched line rejects the whole script. run then writes
 * bytes to standard output, sleeps, or stops at the first throw and prints its message on standard
 * error.
 */
#include "plain_script.h"

#include <QRegularExpression>
#include <QStringList>
#include <chrono>
#include <thread>

#include "standard_streams.h"

namespace orvek::winstubs {

namespace {

// A single-quoted PowerShell string's content, with '' for a quote.
const QString kQuoted = QStringLiteral("'((?:[^']|'')*)'");

// Anchoring makes the pattern match only the whole line, so any text after a known statement
// leaves the line unrecognised.
QRegularExpression exact(const QString& pattern) {
    return QRegularExpression(QRegularExpression::anchoredPattern(pattern));
}

// Turns each doubled quote back into one, as PowerShell reads a single-quoted string: it''s
// becomes it's, which is then encoded as UTF-8 bytes.
QByteArray unquote(const QString& quoted) {
    return QString(quoted).replace(QStringLiteral("''"), QStringLiteral("'")).toUtf8();
}

// "0xC3, 40" -> the bytes; nullopt when an item is not a byte.
std::optional<QByteArray> byteList(const QString& items) {
    QByteArray bytes;
    // Each comma-separated item is trimmed and read as hex after 0x, otherwise as decimal: "0xC3,
    // 40" gives 195 then 40. An empty item, such as one after a trailing comma, fails toInt and
    // rejects the whole list.
    for (const QString& item : items.split(u',')) {
        const QString text = item.trimmed();
        bool ok = false;
        const int value = text.startsWith(QStringLiteral("0x"), Qt::CaseInsensitive)
                              ? text.mid(2).toInt(&ok, 16)
                              : text.toInt(&ok, 10);
        if (!ok || value < 0 || value > 255) {
            return std::nullopt;
        }
        bytes.append(static_cast<char>(value));
    }
    return bytes;
}

}  // namespace

std::optional<PlainScript> PlainScript::parse(const QString& script) {
    PlainScript result;
    // Splitting on line feeds leaves any carriage return on the line; trimming removes it together
    // with indentation.
    for (const QString& line : script.split(u'\n')) {
        if (line.trimmed().isEmpty()) {
            continue;
        }
        std::optional<Statement> statement = parseLine(line.trimmed());
        if (!statement) {
            return std::nullopt;
        }
        result.statements_.push_back(std::move(*statement));
    }
    return result;
}

std::optional<PlainScript::Statement> PlainScript::parseLine(const QString& line) {
    static const QRegularExpression writeText =
        exact(QStringLiteral(R"(\[Console\]::Out\.Write\()") + kQuoted + QStringLiteral(R"(\))"));
    static const QRegularExpression writeBytes = exact(QStringLiteral(
        R"(\[Console\]::OpenStandardOutput\(\)\.Write\(\[byte\[\]\]\(([^)]*)\),\s*(\d+),\s*(\d+)\))"));
    static const QRegularExpression sleep =
        exact(QStringLiteral(R"(Start-Sleep\s+-(Seconds|Milliseconds)\s+(\d+))"));
    static const QRegularExpression fail = exact(QStringLiteral(R"(throw\s+)") + kQuoted);

    // Compared as a literal, so only this exact spelling writes the decoded input text.
    if (line == QStringLiteral("[Console]::Out.Write($orvekInputText)")) {
        return Statement{Statement::Kind::writeInput, {}};
    }
    if (const auto m = writeText.match(line); m.hasMatch()) {
        return Statement{Statement::Kind::write, unquote(m.captured(1))};
    }
    // Offset and count select a slice, as Write(buffer, offset, count) does: (0xC3,0x28), 1, 1
    // writes only 0x28. A slice that runs past the end of the list rejects the line.
    if (const auto m = writeBytes.match(line); m.hasMatch()) {
        const std::optional<QByteArray> bytes = byteList(m.captured(1));
        const qsizetype offset = m.captured(2).toLongLong();
        const qsizetype count = m.captured(3).toLongLong();
        if (!bytes || offset + count > bytes->size()) {
            return std::nullopt;
        }
        return Statement{Statement::Kind::write, bytes->mid(offset, count)};
    }
    if (const auto m = sleep.match(line); m.hasMatch()) {
        const int amount = m.captured(2).toInt();
        const bool seconds = m.captured(1) == QStringLiteral("Seconds");
        // Seconds are turned into milliseconds: -Seconds 2 stores 2000, while -Milliseconds 2
        // stores 2.
        return Statement{Statement::Kind::sleep, {}, seconds ? amount * 1000 : amount};
    }
    if (const auto m = fail.match(line); m.hasMatch()) {
        return Statement{Statement::Kind::fail, unquote(m.captured(1))};
    }
    return std::nullopt;
}

bool PlainScript::run(const QString& inputText) const {
    for (const Statement& statement : statements_) {
        switch (statement.kind) {
            case Statement::Kind::write:
                writeStdout(statement.bytes);
                break;
            case Statement::Kind::writeInput:
                writeStdout(inputText.toUtf8());
                break;
            case Statement::Kind::sleep:
                std::this_thread::sleep_for(std::chrono::milliseconds(statement.milliseconds));
                break;
            // The thrown message goes to standard error with a line feed added, and every
            // statement after it is skipped.
            case Statement::Kind::fail:
                writeStderr(statement.bytes + '\n');
                return false;
        }
    }
    return true;
}

}  // namespace orvek::winstubs
