/*
 * Drives a serial port through QSerialPort in the manner of a comm control. Opening through
 * setPortOpen(true) parses the baud,parity,data,stop text in settings_, opens the device for
 * commPort_, applies the parameters and then the flow control in handshaking_; any refusal closes
 * the port again and throws CommError. An error on the open port closes it and keeps a failure
 * text, which the next Output turns into ConnectionLost until setPortOpen clears it. While the
 * port is closed, reads, buffer counts and modem lines come back empty, zero or false.
 */
#include "serial_control.h"

#include "link_error.h"

#include <charconv>
#include <sys/ioctl.h>
#include <termios.h>
#include <vector>

namespace zel {
namespace {

// Received bytes the port keeps before it stops reading (and the printer's
// flow control holds it back).
constexpr qint64 inputBufferLimit = 1 << 20;

struct PortParameters
{
    qint32 baudRate = 0;
    QSerialPort::Parity parity = QSerialPort::NoParity;
    QSerialPort::DataBits dataBits = QSerialPort::Data8;
    QSerialPort::StopBits stopBits = QSerialPort::OneStop;
};

// Every settings refusal carries CannotSetCommState, which serialFailureMessage answers with its
// invalid-parameter box.
[[noreturn]] void refuseSettings(const std::string &what)
{
    throw CommError(CommError::CannotSetCommState, "Could not set comm. state: " + what);
}

// Only spaces are stripped, so the blank that serialSettingsText puts before each number is
// accepted, but a tab is not.
std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    return text;
}

// Succeeds only when the whole trimmed text is one number: " 8" gives 8, while "8x", an empty part
// or a value out of Number's range fails.
template <typename Number> bool parseNumber(std::string_view text, Number &value)
{
    text = trimmed(text);
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    return result.ec == std::errc() && result.ptr == text.data() + text.size();
}

// Always yields one part more than there are commas: "9600,n,8,1" gives four, an empty text one
// empty part, and a trailing comma an empty last part.
std::vector<std::string_view> splitAtCommas(std::string_view text)
{
    std::vector<std::string_view> parts;
    for (;;) {
        const std::size_t comma = text.find(',');
        parts.push_back(text.substr(0, comma));
        if (comma == std::string_view::npos)
            return parts;
        text.remove_prefix(comma + 1);
    }
}

// For example, " 115200,n, 8, 1" gives 115200 baud, no parity, eight data bits and one stop bit; a
// parity letter may be of either case.
PortParameters parseSettings(const std::string &settings)
{
    const std::vector<std::string_view> parts = splitAtCommas(settings);
    if (parts.size() != 4)
        refuseSettings("\"" + settings + "\" is not baud,parity,data,stop");
    PortParameters parameters;
    if (!parseNumber(parts[0], parameters.baudRate) || parameters.baudRate <= 0)
        refuseSettings("baud rate " + std::string(parts[0]));

    const std::string_view parity = trimmed(parts[1]);
    if (parity == "n" || parity == "N")
        parameters.parity = QSerialPort::NoParity;
    else if (parity == "e" || parity == "E")
        parameters.parity = QSerialPort::EvenParity;
    else if (parity == "o" || parity == "O")
        parameters.parity = QSerialPort::OddParity;
    else if (parity == "m" || parity == "M")
        parameters.parity = QSerialPort::MarkParity;
    else if (parity == "s" || parity == "S")
        parameters.parity = QSerialPort::SpaceParity;
    else
        refuseSettings("parity " + std::string(parity));

    int dataBits = 0;
    if (!parseNumber(parts[2], dataBits) || dataBits < 5 || dataBits > 8)
        refuseSettings("data bits " + std::string(parts[2]));
    // The values 5 to 8 are the DataBits enumerators themselves, so a plain cast maps them.
    parameters.dataBits = static_cast<QSerialPort::DataBits>(dataBits);

    double stopBits = 0;
    if (!parseNumber(parts[3], stopBits))
        refuseSettings("stop bits " + std::string(parts[3]));
    if (stopBits == 1.0)
        parameters.stopBits = QSerialPort::OneStop;
    else if (stopBits == 1.5 && dataBits == 5)
        // The terminal interface has no 1.5; a UART sends two stop bits with
        // five data bits as one and a half, and cannot with more data bits.
        parameters.stopBits = QSerialPort::TwoStop;
    else if (stopBits == 2.0)
        parameters.stopBits = QSerialPort::TwoStop;
    else
        refuseSettings("stop bits " + std::string(parts[3]));
    return parameters;
}

} // namespace

// A non-empty environment variable ZELDEMO_COM<n> names the device for port n; otherwise port 1 is
// /dev/ttyS0, port 2 /dev/ttyS1 and so on.
std::string serialDevicePath(std::int32_t commPort)
{
    const QByteArray override = qgetenv(("ZELDEMO_COM" + std::to_string(commPort)).c_str());
    if (!override.isEmpty())
        return override.toStdString();
    return "/dev/ttyS" + std::to_string(commPort - 1);
}

SerialControl::SerialControl()
{
    // Any other error leaves the port open.
    QObject::connect(&port_, &QSerialPort::errorOccurred, [this](QSerialPort::SerialPortError error) {
        // A hung-up device reads as nothing (a read error), a device that went
        // away as a resource error; either way the port is finished.
        if (error == QSerialPort::ReadError || error == QSerialPort::WriteError ||
            error == QSerialPort::ResourceError)
            endPort();
    });
}

void SerialControl::endPort()
{
    // An error after the close finds the port shut and leaves the first failure text in place.
    if (!port_.isOpen())
        return;
    failure_ = "The serial device " + port_.portName().toStdString() + " hung up or failed.";
    // Closed at once: a hung-up device stays readable for ever, and watching
    // it would spin a whole core until the port is opened again.
    port_.close();
}

SerialControl::~SerialControl() = default;

bool SerialControl::PortOpen() const
{
    return port_.isOpen();
}

void SerialControl::setPortOpen(bool open)
{
    // Closing or opening on purpose ends what a failure said.
    failure_.reset();
    if (open == port_.isOpen())
        return;
    if (open) {
        this->open();
        return;
    }
    // As much of the pending output as the device takes without blocking is written before the
    // close.
    port_.flush();
    port_.close();
}

void SerialControl::open()
{
    if (commPort_ < 1)
        throw CommError(CommError::InvalidPortNumber, "Invalid port number");
    // Checked before the port is touched, so bad settings never open it.
    const PortParameters parameters = parseSettings(settings_);
    port_.setPortName(QString::fromStdString(serialDevicePath(commPort_)));
    // A missing device, refused permission or failed open becomes PortNotAvailable, whose box
    // offers another port; any other error is PortFailed. The error is cleared so it does not
    // outlive this attempt.
    if (!port_.open(QIODevice::ReadWrite)) {
        const QSerialPort::SerialPortError error = port_.error();
        const std::string description = port_.errorString().toStdString();
        port_.clearError();
        if (error == QSerialPort::DeviceNotFoundError || error == QSerialPort::PermissionError ||
            error == QSerialPort::OpenError)
            throw CommError(CommError::PortNotAvailable, description);
        throw CommError(CommError::PortFailed, description);
    }
    port_.setReadBufferSize(inputBufferLimit);
    // The chain stops at the first setting the port refuses; the port is then closed, so a failed
    // open never leaves it open.
    const bool applied = port_.setBaudRate(parameters.baudRate) && port_.setParity(parameters.parity) &&
                         port_.setDataBits(parameters.dataBits) && port_.setStopBits(parameters.stopBits);
    if (!applied) {
        const std::string description = port_.errorString().toStdString();
        port_.close();
        port_.clearError();
        refuseSettings(description);
    }
    applyHandshaking();
}

void SerialControl::applyHandshaking()
{
    const bool hardware = handshaking_ == RtsCts || handshaking_ == RtsCtsXonXoff;
    const bool software = handshaking_ == XonXoff || handshaking_ == RtsCtsXonXoff;
    port_.setFlowControl(hardware ? QSerialPort::HardwareControl : QSerialPort::NoFlowControl);
    // QSerialPort sets one kind of flow control; both together need the
    // terminal flags themselves.
    termios attributes{};
    // When the attributes cannot be read, software flow control stays as it was and no error is
    // raised.
    if (::tcgetattr(port_.handle(), &attributes) != 0)
        return;
    if (software)
        attributes.c_iflag |= IXON | IXOFF;
    else
        attributes.c_iflag &= ~(IXON | IXOFF);
    if (::tcsetattr(port_.handle(), TCSANOW, &attributes) != 0) {
        const std::string description = qt_error_string(errno).toStdString();
        port_.close();
        refuseSettings(description);
    }
}

void SerialControl::Output(const Bytes &data)
{
    // Checked before the open state: endPort has already closed the port, and the caller must see
    // the loss rather than a merely closed port.
    if (failure_)
        throw ConnectionLost(*failure_);
    if (!port_.isOpen())
        throw LinkError("The serial port is not open.");
    if (port_.write(data.data(), static_cast<qint64>(data.size())) != static_cast<qint64>(data.size())) {
        // A failing write can run the errorOccurred handler, so the failure text is looked at
        // again.
        if (failure_)
            throw ConnectionLost(*failure_);
        throw LinkError("Could not write to the serial port: " + port_.errorString().toStdString());
    }
}

Bytes SerialControl::Input()
{
    // A negative inputLen_ reads nothing, zero reads everything buffered, and a positive value
    // reads at most that many bytes.
    if (!port_.isOpen() || inputLen_ < 0)
        return {};
    const QByteArray data = inputLen_ > 0 ? port_.read(inputLen_) : port_.readAll();
    return data.toStdString();
}

std::int32_t SerialControl::InBufferCount() const
{
    return port_.isOpen() ? static_cast<std::int32_t>(port_.bytesAvailable()) : 0;
}

void SerialControl::setInBufferCount(std::int32_t count)
{
    // Only a count of 0 does anything: it discards the buffered input.
    if (count == 0 && port_.isOpen())
        port_.clear(QSerialPort::Input);
}

std::int32_t SerialControl::OutBufferCount() const
{
    return port_.isOpen() ? static_cast<std::int32_t>(port_.bytesToWrite()) : 0;
}

void SerialControl::setOutBufferCount(std::int32_t count)
{
    if (count == 0 && port_.isOpen())
        port_.clear(QSerialPort::Output);
}

bool SerialControl::modemLine(int line) const
{
    if (!port_.isOpen())
        return false;
    int lines = 0;
    // A line state that cannot be read counts as held.
    if (::ioctl(port_.handle(), TIOCMGET, &lines) != 0)
        return true;
    return (lines & line) != 0;
}

bool SerialControl::CTSHolding() const
{
    return modemLine(TIOCM_CTS);
}

bool SerialControl::DSRHolding() const
{
    return modemLine(TIOCM_DSR);
}

} // namespace zel
