#include "qt_process_launcher.h"

#include "qt_child_process.h"

namespace orvek {

QCoro::Task<std::unique_ptr<ChildProcess>> QtProcessLauncher::start(QString program,
                                                                    QStringList arguments,
                                                                    OutputHandler onOutput,
                                                                    QDeadlineTimer deadline,
                                                                    OutputHandler onErrorOutput) {
    auto child = std::make_unique<QtChildProcess>(std::move(onOutput), std::move(onErrorOutput));
    const bool started = co_await child->start(std::move(program), std::move(arguments), deadline);
    if (!started) {
        child.reset();
    }
    co_return std::unique_ptr<ChildProcess>(std::move(child));
}

}  // namespace orvek
