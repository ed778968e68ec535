#pragma once

#include <QFrame>

class QVBoxLayout;

namespace orvek {

// A full-width dark card with rounded corners, a thin light border and a
// soft shadow around its body.
class OrvekPanel : public QFrame {
    Q_OBJECT

public:
    explicit OrvekPanel(QWidget* body = nullptr, int padding = 22, QWidget* parent = nullptr);

    // Where the panel's content goes, top to bottom.
    QVBoxLayout* bodyLayout() const { return layout_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QVBoxLayout* layout_;
};

}  // namespace orvek
