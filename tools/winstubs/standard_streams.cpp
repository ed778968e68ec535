/*
 * Writes whole byte arrays to stdout or stderr with a flush each time, and reads standard input
 * one character at a time through C stdio.
 */
#include "standard_streams.h"

#include <cstdio>

namespace orvek::winstubs {

namespace {

void writeAll(std::FILE* stream, const QByteArray& bytes) {
    std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stream);
    std::fflush(stream);
}

}  // namespace

void writeStdout(const QByteArray& bytes) {
    writeAll(stdout, bytes);
}

void writeStderr(const QByteArray& bytes) {
    writeAll(stderr, bytes);
}

std::optional<QByteArray> readStdinLine() {
    QByteArray line;
    int c = std::getchar();
    if (c == EOF) {
        return std::nullopt;
    }
    while (c != EOF && c != '\n') {
        if (c == '\r') {
            // After a carriage return one more character is read: a line feed is swallowed with
            // it, and anything else is pushed back for the next line, so "a\r\nb" and "a\rb" both
            // give "a" and then "b".
            if (const int next = std::getchar(); next != '\n' && next != EOF) {
                std::ungetc(next, stdin);
            }
            break;
        }
        line.append(static_cast<char>(c));
        c = std::getchar();
    }
    return line;
}

}  // namespace orvek::winstubs
