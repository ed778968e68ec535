#pragma once

#include <QStringList>

namespace orvek::winstubs {

// The program's path as it was started, then its arguments. Windows hands
// the command line over in UTF-16, so Cyrillic and script texts arrive whole.
QStringList commandLine(int argc, char** argv);

// Standard input and output pass bytes unchanged: outputs match the Linux
// stand-in's byte for byte and input lines keep their carriage returns.
void useBinaryStandardStreams();

// Makes this program, whatever name it was started under, available as the
// file at path: a symbolic link on Linux; on Windows a copy with the DLLs
// beside it, since Windows runs no links and looks for DLLs beside a program.
bool installThisProgramAs(const QString& path);

}  // namespace orvek::winstubs
