#pragma once

#include <qcoro/qcorotask.h>
#include <QString>
#include <stdexcept>

namespace orvek {

// A desktop capture that did not end in a picture file.
class ScreenGrabFailure : public std::runtime_error {
public:
    enum class Stage {
        // The screens could not be read.
        capture,
        // The picture could not be written to the file.
        save,
    };
    ScreenGrabFailure(Stage stage, const char* what) : std::runtime_error(what), stage_(stage) {}
    Stage stage() const { return stage_; }

private:
    Stage stage_;
};

// Captures what the screens show.
class ScreenGrab {
public:
    virtual ~ScreenGrab() = default;

    // The whole virtual desktop, every screen at its place, written as a PNG
    // to a new file at pngPath (Windows form); an existing file is never
    // overwritten. Throws ScreenGrabFailure.
    virtual QCoro::Task<void> grabDesktopToPng(QString pngPath) = 0;
};

}  // namespace orvek
