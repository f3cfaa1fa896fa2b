// The one error type of the virtual printer, and the system's text for an
// errno value.
#pragma once

#include <cstring>
#include <stdexcept>
#include <string>

namespace zel::sim {

class PrinterError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

inline std::string errorText(int error)
{
    return std::strerror(error);
}

} // namespace zel::sim
