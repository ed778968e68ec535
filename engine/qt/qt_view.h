#pragma once

#include <QPointer>
#include <QWidget>

#include "view.h"

namespace orvek::engine {

// The root container of the application, as the host sees it.
class QtView final : public View {
public:
    explicit QtView(QWidget* rootContainer) : rootContainer_(rootContainer) {}

    NativeWindowHandle nativeWindow() const override {
#ifdef _WIN32
        return rootContainer_ ? reinterpret_cast<NativeWindowHandle>(rootContainer_->winId())
                              : nullptr;
#else
        return rootContainer_;
#endif
    }

private:
    QPointer<QWidget> rootContainer_;
};

}  // namespace orvek::engine
