#pragma once

#include "platform/customer_failure.h"

namespace orvek {

// The protected identity could not be loaded or created. The customer sees
// the same text whatever the cause, so nothing about the cause (a path, a
// token) can reach the screen.
class LocalIdentityFailure : public CustomerFailure {
public:
    LocalIdentityFailure();
};

}  // namespace orvek
