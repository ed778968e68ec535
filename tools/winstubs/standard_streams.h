#pragma once

#include <QByteArray>
#include <optional>

namespace orvek::winstubs {

// Writes the bytes to standard output at once, as .NET's console does.
void writeStdout(const QByteArray& bytes);
void writeStderr(const QByteArray& bytes);

// One line from standard input as .NET's Console.In.ReadLine() reads it: up
// to a line feed, a carriage return or both, without them. nullopt when the
// input ends before any character.
std::optional<QByteArray> readStdinLine();

}  // namespace orvek::winstubs
