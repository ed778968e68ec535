#pragma once

#include <qcoro/qcorotask.h>
#include <QDeadlineTimer>
#include <QString>
#include <functional>

#include "standard_method_codec.h"

namespace orvek {

// The error code of a call the host did not answer in time.
inline constexpr char kWindowCallTimedOut[] = "timed_out";

// The application's end of the "orvek_window" channel to the host.
class WindowChannel {
public:
    // The reply is sent when the returned task completes.
    using CallHandler = std::function<QCoro::Task<engine::MethodReply>(engine::MethodCall call)>;

    virtual ~WindowChannel() = default;

    // An empty handler removes it; calls then get the not-implemented reply.
    virtual void setCallHandler(CallHandler handler) = 0;

    // Completes with the host's reply. A call the host never saw (no handler
    // on its side) completes with the not-implemented reply; one it has not
    // answered by the deadline, with the error kWindowCallTimedOut.
    virtual QCoro::Task<engine::MethodReply> invoke(
        QString method, engine::EncodableValue argument,
        QDeadlineTimer deadline = QDeadlineTimer(QDeadlineTimer::Forever)) = 0;
};

}  // namespace orvek
