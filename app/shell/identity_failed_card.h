#pragma once

#include <QWidget>

namespace orvek {

// What the customer sees when the protected identity could not be set up:
// the reason and one "Повторить" button.
class IdentityFailedCard : public QWidget {
    Q_OBJECT

public:
    explicit IdentityFailedCard(const QString& errorText, QWidget* parent = nullptr);

signals:
    void retryRequested();
};

}  // namespace orvek
