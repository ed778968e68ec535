#pragma once

#include <utility>

#include "platform/preference_store.h"

namespace orvek::test {

// A preference store that hands every call to another one; tests derive from
// it and override only the calls where they interfere.
class ForwardingPreferenceStore : public PreferenceStore {
public:
    explicit ForwardingPreferenceStore(PreferenceStore& inner) : inner_(inner) {}

    std::optional<QString> getString(const QString& key) const override {
        return inner_.getString(key);
    }
    std::optional<qint64> getInt(const QString& key) const override { return inner_.getInt(key); }
    QCoro::Task<bool> setString(QString key, QString value) override {
        return inner_.setString(std::move(key), std::move(value));
    }
    QCoro::Task<bool> setInt(QString key, qint64 value) override {
        return inner_.setInt(std::move(key), value);
    }
    QCoro::Task<bool> remove(QString key) override { return inner_.remove(std::move(key)); }
    QCoro::Task<void> reload() override { return inner_.reload(); }

protected:
    PreferenceStore& inner() const { return inner_; }

private:
    PreferenceStore& inner_;
};

}  // namespace orvek::test
