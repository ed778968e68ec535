#pragma once

#include <QPixmap>
#include <QWidget>

namespace orvek {

// The picture strip at the top of every page: the page's image, scaled to
// cover and dimmed to 42 %, behind the company's two-line slogan.
class PageBanner : public QWidget {
    Q_OBJECT

public:
    explicit PageBanner(const QString& imageAsset, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPixmap image_;
};

}  // namespace orvek
