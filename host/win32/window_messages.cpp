/*
 * Registers the shell's TaskbarCreated message once, in a static initialiser, and hands out the
 * stored number.
 */
#include "window_messages.h"

namespace orvek::host {

namespace {
const UINT taskbarCreatedMessage = RegisterWindowMessageW(L"TaskbarCreated");
}  // namespace

UINT TaskbarCreatedMessage() {
    return taskbarCreatedMessage;
}

}  // namespace orvek::host
