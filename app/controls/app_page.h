#pragma once

#include <QScrollArea>

class QHBoxLayout;
class QVBoxLayout;

namespace orvek {

// The frame of every work page, scrolling as a whole: the title (with an
// optional action at the right end of its row), the grey subtitle, the
// picture banner and the page's body.
class AppPage : public QScrollArea {
    Q_OBJECT

public:
    AppPage(const QString& title, const QString& subtitle, const QString& bannerImage,
            QWidget* parent = nullptr);

    // Where the body goes, top to bottom, below the banner.
    QVBoxLayout* bodyLayout() const { return body_; }

    // Puts a control at the right end of the title row.
    void setAction(QWidget* action);

private:
    QHBoxLayout* titleRow_;
    QVBoxLayout* body_;
};

}  // namespace orvek
