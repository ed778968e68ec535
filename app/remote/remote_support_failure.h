#pragma once

#include "platform/customer_failure.h"

namespace orvek {

// A step of remote help failed; the message is shown to the customer as it is.
class RemoteSupportFailure : public CustomerFailure {
public:
    using CustomerFailure::CustomerFailure;
};

}  // namespace orvek
