#pragma once

#include <QLabel>
#include <chrono>

namespace orvek {

// A short message at the bottom of a screen, over whatever it shows. It goes
// by itself after a few seconds, or when the next one takes its place.
class SnackBar final : public QLabel {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds kShownFor{4000};

    // Shows text on host, replacing the snack bar shown there, if any.
    static SnackBar* showOn(QWidget* host, const QString& text);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    SnackBar(QWidget* host, const QString& text);
    void place();
};

}  // namespace orvek
