#pragma once

#include <QAbstractButton>
#include <QPixmap>

#include "controls/app_page.h"

namespace orvek {

struct CompanyInfo;
class UrlOpener;

// "О нас": the company's five services, each opening its page on the
// request server's site, the contacts, and buttons that call the company
// and show the shop on the map. It keeps no state; every action hands a
// link to the system's default application.
class InfoScreen : public AppPage {
    Q_OBJECT

public:
    // urls must outlive the screen.
    InfoScreen(const CompanyInfo& company, UrlOpener& urls, QWidget* parent = nullptr);

private:
    void open(const QUrl& link);

    UrlOpener& urls_;
};

// One service: its picture dimmed behind the title and a short description.
// The whole tile is one button.
class ServiceTile : public QAbstractButton {
    Q_OBJECT

public:
    ServiceTile(const QString& title, const QString& imageAsset, const QString& description,
                QWidget* parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPixmap image_;
};

}  // namespace orvek
