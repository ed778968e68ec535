#pragma once

namespace orvek::host {

// The whole life of the Linux host process: startup log, one instance per
// session, the main window with the application, the event loop. Returns the
// exit code: 0 normally and when another instance was asked to show its
// window, 1 when the main window could not be made.
int runHost(int& argc, char** argv);

}  // namespace orvek::host
