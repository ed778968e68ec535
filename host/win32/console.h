#pragma once

namespace orvek::host {

// Gives the process a console for its output: the parent's console when it
// was started from one, a new one only under a debugger, otherwise none.
void AttachOrCreateConsole();

}  // namespace orvek::host
