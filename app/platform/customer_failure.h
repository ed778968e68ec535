#pragma once

#include <QByteArray>
#include <QString>
#include <exception>

namespace orvek {

// Base of the failures that carry the Russian text shown to the customer.
// Internal failures are plain std::runtime_error with short English texts.
class CustomerFailure : public std::exception {
public:
    explicit CustomerFailure(QString message)
        : message_(std::move(message)), utf8_(message_.toUtf8()) {}
    const QString& message() const { return message_; }
    const char* what() const noexcept override { return utf8_.constData(); }

private:
    QString message_;
    QByteArray utf8_;
};

}  // namespace orvek
