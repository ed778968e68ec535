#pragma once

#include <QByteArray>

namespace orvek {

// Takes one output stream of a child process chunk by chunk as it arrives.
class OutputCollector {
public:
    virtual ~OutputCollector() = default;

    // False refuses the output: the launcher then kills the process.
    virtual bool take(const QByteArray& chunk) = 0;
};

}  // namespace orvek
