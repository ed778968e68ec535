#pragma once

#include <QFrame>
#include <array>

#include "profile/client_profile.h"
#include "shell/client_shell_state.h"

class QLabel;
class QVBoxLayout;

namespace orvek {

class NavButton;
class UpdateCheckButton;

// The column at the left of the work layout: brand header, the customer (or a
// hint to fill in the profile), the five page entries, the update check and
// the program's version. It shows what the shell passes in and reports
// presses through its signals.
// The object name of page's entry: "navEntry" and the page's place.
QString navEntryName(ShellPage page);

class SideNav : public QFrame {
    Q_OBJECT

public:
    static constexpr int kWidth = 292;

    explicit SideNav(QWidget* parent = nullptr);

    void setSelectedPage(ShellPage page);
    void setProfile(const ClientProfile& profile);
    void setUpdateCheckRunning(bool running);

signals:
    void pageSelected(orvek::ShellPage page);
    void updateCheckRequested();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget* buildHeader();
    void buildCustomerBlock(QVBoxLayout* column);

    QWidget* customerPanel_;
    QLabel* profileHint_;
    QLabel* customerName_;
    QLabel* customerCompany_;
    QLabel* customerPhone_;
    std::array<NavButton*, kShellPageCount> entries_{};
    UpdateCheckButton* updateButton_;
};

}  // namespace orvek
