#pragma once

#include <QWidget>

namespace orvek {

// The app root: the brand's dark theme around the application's one screen,
// the client shell.
class OrvekWindowsApp : public QWidget {
    Q_OBJECT

public:
    explicit OrvekWindowsApp(QWidget* parent = nullptr);

    // Takes the screen in, filling the root.
    void setScreen(QWidget* screen);
};

}  // namespace orvek
