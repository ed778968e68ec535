#pragma once

#include <qcoro/qcorotask.h>

#include "platform/customer_failure.h"
#include "platform/preference_store.h"
#include "profile/client_profile.h"

namespace orvek {

class ClientProfileStorageFailure : public CustomerFailure {
public:
    using CustomerFailure::CustomerFailure;
};

// Writes the five profile keys, reloads the store and confirms every value.
// Throws ClientProfileStorageFailure. The store must outlive the call.
QCoro::Task<void> persistClientProfile(PreferenceStore& store, ClientProfile profile);

}  // namespace orvek
