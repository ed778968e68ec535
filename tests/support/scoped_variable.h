#pragma once

#include <QByteArray>
#include <optional>

namespace orvek::test {

// Sets (or with nullopt unsets) an environment variable of this process and
// puts the old state back when it goes.
class ScopedVariable {
public:
    ScopedVariable(QByteArray name, std::optional<QByteArray> value);
    ~ScopedVariable();
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    QByteArray name_;
    std::optional<QByteArray> old_;
};

}  // namespace orvek::test
