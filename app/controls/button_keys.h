#pragma once

class QApplication;

namespace orvek {

// Lets Enter and Return press the button that has the keyboard focus, in
// every window of app, as Space does; Qt's own buttons take only Space
// outside a dialog's default button. Installing it again changes nothing.
void letEnterPressButtons(QApplication& app);

}  // namespace orvek
