/*
 * Overrides one environment variable for an object's lifetime: the constructor records whether it
 * was set and its old value, and the destructor writes that state back.
 */
#include "scoped_variable.h"

#include <QtGlobal>

namespace orvek::test {

namespace {

void set(const QByteArray& name, const std::optional<QByteArray>& value) {
    if (value) {
        qputenv(name.constData(), *value);
    } else {
        qunsetenv(name.constData());
    }
}

}  // namespace

ScopedVariable::ScopedVariable(QByteArray name, std::optional<QByteArray> value)
    : name_(std::move(name)) {
    if (qEnvironmentVariableIsSet(name_.constData())) {
        old_ = qgetenv(name_.constData());
    }
    set(name_, value);
}

ScopedVariable::~ScopedVariable() {
    set(name_, old_);
}

}  // namespace orvek::test
