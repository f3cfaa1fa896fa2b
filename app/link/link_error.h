// The errors of the printer link.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace zel {

// The link failed during a job: the connection closed, the port went away,
// a write was refused. The job frame catches it and tells the operator.
class LinkError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// What follows a lost connection once the job that met it is over.
enum class AfterLoss {
    CommSetupConnects, // the operator connects again with Comm Setup
    LinkConnectsAgain, // the link makes one connection attempt by itself (TCP)
};

// The connection to the printer is gone: the printer closed or reset it, or
// the serial device hung up. The text says which.
class ConnectionLost : public LinkError
{
public:
    explicit ConnectionLost(const std::string &why, AfterLoss next = AfterLoss::CommSetupConnects,
                            bool toldBefore = false)
        : LinkError(why), next_(next), toldBefore_(toldBefore)
    {}
    AfterLoss next() const { return next_; }
    // A handler that ran inside the same job met this loss first and told
    // it; this one ends without a box of its own.
    bool toldBefore() const { return toldBefore_; }

private:
    AfterLoss next_;
    bool toldBefore_;
};

// The connection stands but the printer did not answer in time; the text
// says what it left unanswered.
class PrinterSilent : public LinkError
{
public:
    using LinkError::LinkError;
};

// A port could not be opened or set up. The numbers are those the link's
// failure boxes know.
class CommError : public std::runtime_error
{
public:
    static constexpr std::int32_t PortNotAvailable = 68;
    static constexpr std::int32_t InvalidPortNumber = 8002;
    static constexpr std::int32_t PortNotOpen = 8012;
    static constexpr std::int32_t CannotSetCommState = 8015;
    static constexpr std::int32_t PortFailed = 8020;

    CommError(std::int32_t number, const std::string &description)
        : std::runtime_error(description), number_(number)
    {}
    std::int32_t number() const { return number_; }

private:
    std::int32_t number_;
};

// A TCP connection attempt ended without a connection; `state` is the socket
// state number reached (0 closed ... 7 connected, 9 error).
class TcpConnectFailed : public std::runtime_error
{
public:
    explicit TcpConnectFailed(std::int32_t state)
        : std::runtime_error("no connection to the printer, socket state " + std::to_string(state)),
          state_(state)
    {}
    std::int32_t state() const { return state_; }

private:
    std::int32_t state_;
};

} // namespace zel
