#pragma once

#include <qcoro/qcorotask.h>
#include <qcoro/qcorotimer.h>
#include <QPointer>
#include <QWidget>
#include <QWindow>
#include <chrono>
#include <deque>
#include <optional>
#include <vector>

#include "platform/file_chooser.h"
#include "platform/location.h"
#include "platform/window_channel.h"

namespace orvek::test {

// The computer's location as a test sets it up; the real one plays a
// recorded log and cannot produce the permission states.
class ScriptedLocation final : public Location {
public:
    bool enabled = true;
    LocationPermission permission = LocationPermission::whileInUse;
    // The answer to a request for access.
    LocationPermission answer = LocationPermission::whileInUse;
    // None: no position can be had.
    std::optional<GeoPosition> position = GeoPosition{43.238949, 76.889709};
    int permissionRequests = 0;
    int positionRequests = 0;
    // The time the last position request was given, in milliseconds.
    qint64 timeGiven = -1;

    QCoro::Task<bool> isServiceEnabled() override { co_return enabled; }
    QCoro::Task<LocationPermission> checkPermission() override { co_return permission; }
    QCoro::Task<LocationPermission> requestPermission() override {
        ++permissionRequests;
        co_return answer;
    }
    QCoro::Task<GeoPosition> currentPosition(QDeadlineTimer until) override {
        ++positionRequests;
        timeGiven = until.remainingTime();
        if (!position) {
            throw LocationFailure("no position");
        }
        co_return *position;
    }
};

// The host's file picker as the customer would answer it: each pick takes the
// next prepared answer; without one the customer cancels.
class ScriptedFileChooser final : public FileChooser {
public:
    std::deque<QStringList> answers;
    std::vector<QString> labels;

    QCoro::Task<QStringList> chooseFiles(QString filterLabel) override {
        labels.push_back(filterLabel);
        if (answers.empty()) {
            co_return QStringList();
        }
        QStringList next = answers.front();
        answers.pop_front();
        co_return next;
    }
};

// The host's end of the window channel over a widget's top-level window, as
// the hosts answer: "hideMainWindow" once the window is no longer exposed
// (or an error when told to refuse), "showMainWindow" shows it again.
class WidgetWindowChannel final : public WindowChannel {
public:
    QPointer<QWidget> widget;
    bool refuseHide = false;
    std::vector<QString> calls;

    void setCallHandler(CallHandler) override {}

    QCoro::Task<engine::MethodReply> invoke(QString method, engine::EncodableValue,
                                            QDeadlineTimer) override {
        calls.push_back(method);
        QWidget* window = widget ? widget->window() : nullptr;
        if (method == "showMainWindow" && window != nullptr) {
            window->show();
            co_return engine::MethodReply::success();
        }
        if (method != "hideMainWindow" || window == nullptr) {
            co_return engine::MethodReply::notImplemented();
        }
        if (refuseHide) {
            co_return engine::MethodReply::error("still_shown", "refused");
        }
        window->hide();
        const QDeadlineTimer limit(1000);
        while (window->windowHandle() != nullptr && window->windowHandle()->isExposed()) {
            if (limit.hasExpired()) {
                co_return engine::MethodReply::error("still_shown", "still exposed");
            }
            co_await QCoro::sleepFor(std::chrono::milliseconds(5));
        }
        co_return engine::MethodReply::success();
    }
};

}  // namespace orvek::test
