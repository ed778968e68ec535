#pragma once

#include <QFrame>
#include <QUrl>
#include <chrono>
#include <optional>

#include "push/app_push_message.h"

class QLabel;
class QPushButton;
class QToolButton;

namespace orvek {

// One push message at the bottom of the window, over whatever it shows: the
// title and the body below it in at most four lines, "Открыть" when the
// message has a link, and a close button. Without a link it goes by itself
// after shownFor; with one it stays until the customer closes it or opens
// the link.
class PushMessageBar final : public QFrame {
    Q_OBJECT

public:
    static constexpr int kMaxLines = 4;

    PushMessageBar(QWidget* host, const AppPushMessage& message,
                   std::chrono::milliseconds shownFor);

    // The link "Открыть" opens; none when the bar has no action.
    const std::optional<QUrl>& link() const { return link_; }
    // Title and body as drawn, cut to kMaxLines with an ellipsis.
    QString shownText() const;

signals:
    void openRequested(const QUrl& link);
    // The bar is hidden and about to go.
    void closed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void dismiss();
    void place();

    QString fullText_;
    std::optional<QUrl> link_;
    QLabel* text_;
    QPushButton* open_ = nullptr;
    QToolButton* close_;
    bool closing_ = false;
};

}  // namespace orvek
