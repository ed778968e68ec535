#pragma once

#include <stdexcept>
#include <string>

namespace orvek::devserver {

// A call the server refuses. The router answers it as {"detail": what()} with
// the status, the way the company's server reports its refusals.
class HttpError : public std::runtime_error {
public:
    HttpError(int status, const std::string& detail)
        : std::runtime_error(detail), status_(status) {}

    int status() const { return status_; }

private:
    int status_;
};

}  // namespace orvek::devserver
