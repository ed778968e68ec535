#pragma once

#include <QWidget>

namespace orvek {

// A spinner above a short text, centred: a step that the customer waits for.
class ProgressNotice : public QWidget {
    Q_OBJECT

public:
    explicit ProgressNotice(const QString& text, QWidget* parent = nullptr);
};

}  // namespace orvek
