/*
 * Reaches the vendor interface of printers through libusb. enumerate lists devices whose vendor id
 * is configured and whose descriptors findVendorPipes accepts, keeps a device reference per path,
 * and builds each path from bus, port chain and interface number. openPipe opens that device,
 * claims the interface and shares the handle between the in and out pipes. Each pipe also holds
 * the shared State, so the libusb context outlives every open pipe, even after the backend is
 * gone.
 */
#include "libusb_backend.h"

#include "vendor_interface.h"

#include <cerrno>
#include <algorithm>
#include <libusb.h>
#include <map>
#include <mutex>

namespace zel::usb {

namespace {

// Length of each event-handling wait in read, so a stop is noticed within about this time.
constexpr int eventSliceMilliseconds = 100;

// Maps libusb error codes to errno values; any code not listed becomes EIO.
int errnoOf(int libusbError)
{
    switch (libusbError) {
    case LIBUSB_ERROR_ACCESS:
        return EACCES;
    case LIBUSB_ERROR_NO_DEVICE:
        return ENODEV;
    case LIBUSB_ERROR_NOT_FOUND:
        return ENOENT;
    case LIBUSB_ERROR_BUSY:
        return EBUSY;
    case LIBUSB_ERROR_NO_MEM:
        return ENOMEM;
    case LIBUSB_ERROR_TIMEOUT:
        return ETIMEDOUT;
    case LIBUSB_ERROR_PIPE:
        return EPIPE;
    default:
        return EIO;
    }
}

// Copies the active configuration into plain structures for findVendorPipes: every alternate
// setting of every interface, with its endpoints. Without an active configuration, only the vendor
// and product ids are filled.
DeviceDescriptors descriptorsOf(libusb_device *device, const libusb_device_descriptor &descriptor)
{
    DeviceDescriptors found{descriptor.idVendor, descriptor.idProduct, {}};
    libusb_config_descriptor *config = nullptr;
    if (libusb_get_active_config_descriptor(device, &config) != LIBUSB_SUCCESS)
        return found;
    for (int i = 0; i < config->bNumInterfaces; ++i) {
        const libusb_interface &interface = config->interface[i];
        for (int a = 0; a < interface.num_altsetting; ++a) {
            const libusb_interface_descriptor &setting = interface.altsetting[a];
            InterfaceSetting plain{setting.bInterfaceNumber, setting.bAlternateSetting, setting.bInterfaceClass, {}};
            for (int e = 0; e < setting.bNumEndpoints; ++e)
                plain.endpoints.push_back({setting.endpoint[e].bEndpointAddress, setting.endpoint[e].bmAttributes});
            found.settings.push_back(std::move(plain));
        }
    }
    libusb_free_config_descriptor(config);
    return found;
}

// One opened device with its interface claimed, shared by its two pipes.
class DeviceSession
{
public:
    DeviceSession(libusb_device_handle *handle, VendorPipes pipes) : handle_(handle), pipes_(pipes) {}
    // Releases the claimed interface before closing the handle. This runs when the last pipe of
    // the device lets go of the session.
    ~DeviceSession()
    {
        libusb_release_interface(handle_, pipes_.interfaceNumber);
        libusb_close(handle_);
    }
    DeviceSession(const DeviceSession &) = delete;
    DeviceSession &operator=(const DeviceSession &) = delete;
    libusb_device_handle *handle() const { return handle_; }
    const VendorPipes &pipes() const { return pipes_; }

private:
    libusb_device_handle *handle_;
    VendorPipes pipes_;
};

struct Found
{
    libusb_device *device = nullptr; // one reference held
    VendorPipes pipes;
};

} // namespace

struct LibusbBackend::State
{
    libusb_context *context = nullptr;
    int initError = 0;
    std::mutex lock;
    // Path to device and pipes from enumerate. Entries are replaced when a path is found again but
    // never dropped, so each device reference is held until State ends.
    std::map<std::string, Found> devices;
    // Weak, so an entry never keeps a device open; the handle closes with the last pipe.
    std::map<std::string, std::weak_ptr<DeviceSession>> sessions;

    // Device references are dropped before libusb_exit, which comes last.
    ~State()
    {
        for (auto &[path, found] : devices)
            libusb_unref_device(found.device);
        if (context)
            libusb_exit(context);
    }
};

namespace {

class EndpointPipe final : public DevicePipe
{
public:
    EndpointPipe(std::shared_ptr<LibusbBackend::State> state, std::shared_ptr<DeviceSession> session, bool in)
        : state_(std::move(state)), session_(std::move(session)),
          endpoint_(in ? session_->pipes().inEndpoint : session_->pipes().outEndpoint)
    {}

    // An asynchronous transfer, with events handled in slices so that stop
    // is seen; a stopped transfer is cancelled and waited for, so it never
    // writes into the buffer after the read returned.
    ReadResult read(std::uint8_t *buffer, std::size_t count, const StopEvent &stop) override
    {
        libusb_transfer *transfer = libusb_alloc_transfer(0);
        if (!transfer)
            return {ReadOutcome::Failed, 0, ENOMEM};
        int completed = 0;
        // The transfer has no timeout (0), and its callback only sets completed. The length is
        // capped at the largest int that libusb accepts.
        libusb_fill_bulk_transfer(
            transfer, session_->handle(), endpoint_, buffer, static_cast<int>(std::min<std::size_t>(count, 0x7FFFFFFF)),
            [](libusb_transfer *done) { *static_cast<int *>(done->user_data) = 1; }, &completed, 0);
        if (const int submitted = libusb_submit_transfer(transfer); submitted != LIBUSB_SUCCESS) {
            libusb_free_transfer(transfer);
            return {submitted == LIBUSB_ERROR_NO_DEVICE ? ReadOutcome::Gone : ReadOutcome::Failed, 0,
                    errnoOf(submitted)};
        }
        bool cancelled = false;
        while (!completed) {
            // Cancellation is requested only once. The loop still waits for the callback, which
            // then reports LIBUSB_TRANSFER_CANCELLED unless the data had already arrived.
            if (!cancelled && stop.isSet()) {
                libusb_cancel_transfer(transfer);
                cancelled = true;
            }
            timeval slice{0, eventSliceMilliseconds * 1000};
            libusb_handle_events_timeout_completed(state_->context, &slice, &completed);
        }
        ReadResult result;
        // A finished transfer is always Completed, never AtOnce, even when data were already
        // waiting.
        switch (transfer->status) {
        case LIBUSB_TRANSFER_COMPLETED:
            result = {ReadOutcome::Completed, static_cast<std::size_t>(transfer->actual_length), 0};
            break;
        case LIBUSB_TRANSFER_CANCELLED:
            result = {ReadOutcome::Stopped, 0, 0};
            break;
        case LIBUSB_TRANSFER_NO_DEVICE:
            result = {ReadOutcome::Gone, 0, ENODEV};
            break;
        default:
            result = {ReadOutcome::Failed, 0, EIO};
            break;
        }
        libusb_free_transfer(transfer);
        return result;
    }

    WriteResult write(const std::uint8_t *data, std::size_t count) override
    {
        WriteResult result;
        while (result.written < count) {
            int done = 0;
            // Writes go in chunks of at most 65536 bytes, each blocking without timeout, and bytes
            // sent by a failed chunk are still counted. For example, 150000 bytes go as 65536,
            // 65536 and 18928.
            const int chunk = static_cast<int>(std::min<std::size_t>(count - result.written, 0x10000));
            const int status = libusb_bulk_transfer(session_->handle(), endpoint_,
                                                    const_cast<std::uint8_t *>(data + result.written), chunk, &done, 0);
            result.written += static_cast<std::size_t>(done);
            if (status != LIBUSB_SUCCESS) {
                result.error = errnoOf(status);
                break;
            }
        }
        return result;
    }

    // The read part would end reads at once; reads here wait for data, as
    // the control's reader expects, and writes wait without limit.
    void setTimeouts(const TimeoutRecord &) override {}

    int close() override
    {
        // Drops this pipe's share of the session; the interface is released once the other pipe
        // also lets go.
        session_.reset();
        return 0;
    }

private:
    std::shared_ptr<LibusbBackend::State> state_;
    std::shared_ptr<DeviceSession> session_;
    std::uint8_t endpoint_;
};

} // namespace

LibusbBackend::LibusbBackend(std::vector<std::uint16_t> vendorIds)
    : vendorIds_(std::move(vendorIds)), state_(std::make_shared<State>())
{
    // With an empty vendor list, no libusb context is made and the backend lists nothing.
    if (!vendorIds_.empty())
        if (const int initialised = libusb_init(&state_->context); initialised != LIBUSB_SUCCESS) {
            state_->context = nullptr;
            // A failed init is kept and reported as the set error of every later search.
            state_->initError = errnoOf(initialised);
        }
}

LibusbBackend::~LibusbBackend() = default;

DeviceSearch LibusbBackend::enumerate(InterfaceClass interfaceClass)
{
    DeviceSearch search;
    // Only the second printer class is searched here, and only when vendor ids were given.
    if (interfaceClass != InterfaceClass::SecondPrinter || vendorIds_.empty())
        return search;
    if (!state_->context) {
        search.setError = state_->initError;
        return search;
    }
    libusb_device **list = nullptr;
    const ssize_t count = libusb_get_device_list(state_->context, &list);
    if (count < 0) {
        search.setError = errnoOf(static_cast<int>(count));
        return search;
    }
    const std::lock_guard lock(state_->lock);
    for (ssize_t i = 0; i < count; ++i) {
        libusb_device_descriptor descriptor{};
        if (libusb_get_device_descriptor(list[i], &descriptor) != LIBUSB_SUCCESS)
            continue;
        if (std::find(vendorIds_.begin(), vendorIds_.end(), descriptor.idVendor) == vendorIds_.end())
            continue;
        const auto pipes = findVendorPipes(descriptorsOf(list[i], descriptor), vendorIds_);
        if (!pipes)
            continue;
        std::uint8_t ports[8];
        // A failure, including a chain longer than the eight-byte buffer, gives a negative depth
        // and so an empty port list.
        const int depth = libusb_get_port_numbers(list[i], ports, sizeof ports);
        const std::string path = vendorDevicePath(libusb_get_bus_number(list[i]),
                                                  std::vector<std::uint8_t>(ports, ports + std::max(depth, 0)),
                                                  pipes->interfaceNumber);
        // A path found again drops its old reference before taking a new one, so each entry holds
        // exactly one.
        auto &entry = state_->devices[path];
        if (entry.device)
            libusb_unref_device(entry.device);
        entry = {libusb_ref_device(list[i]), *pipes};
        search.paths.push_back(path);
    }
    // Freeing the list with unref set to 1 drops the list's own references; kept devices survive
    // on the references taken above.
    libusb_free_device_list(list, 1);
    return search;
}

int LibusbBackend::probe(const std::string &path)
{
    const std::lock_guard lock(state_->lock);
    // A device already open in this process counts as openable without a second open.
    if (const auto session = state_->sessions.find(path);
        session != state_->sessions.end() && !session->second.expired())
        return 0;
    const auto found = state_->devices.find(path);
    // Paths not found by an earlier enumerate cannot be probed.
    if (found == state_->devices.end())
        return ENODEV;
    libusb_device_handle *handle = nullptr;
    if (const int opened = libusb_open(found->second.device, &handle); opened != LIBUSB_SUCCESS)
        return errnoOf(opened);
    libusb_close(handle);
    return 0;
}

OpenedPipe LibusbBackend::openPipe(const std::string &path, const std::string &pipeName)
{
    const std::lock_guard lock(state_->lock);
    // operator[] adds an empty weak entry for an unknown path, and lock() turns it into null.
    std::shared_ptr<DeviceSession> session = state_->sessions[path].lock();
    if (!session) {
        const auto found = state_->devices.find(path);
        if (found == state_->devices.end())
            return {nullptr, ENODEV};
        libusb_device_handle *handle = nullptr;
        if (const int opened = libusb_open(found->second.device, &handle); opened != LIBUSB_SUCCESS)
            return {nullptr, errnoOf(opened)};
        // Lets a kernel driver bound to the interface be detached on claim, so claiming works
        // while that driver is loaded; libusb reattaches it on release.
        libusb_set_auto_detach_kernel_driver(handle, 1);
        const VendorPipes &pipes = found->second.pipes;
        int claimed = libusb_claim_interface(handle, pipes.interfaceNumber);
        // Alternate setting 0 is the default after claiming, so a setting is selected only for
        // other values.
        if (claimed == LIBUSB_SUCCESS && pipes.alternate != 0)
            claimed = libusb_set_interface_alt_setting(handle, pipes.interfaceNumber, pipes.alternate);
        // A failed claim or alternate setting closes the handle and stores no session.
        if (claimed != LIBUSB_SUCCESS) {
            libusb_close(handle);
            return {nullptr, errnoOf(claimed)};
        }
        session = std::make_shared<DeviceSession>(handle, pipes);
        state_->sessions[path] = session;
    }
    // PIPE00 reads from the in endpoint and any other name writes to the out endpoint, both over
    // the shared session.
    return {std::make_shared<EndpointPipe>(state_, std::move(session), pipeName == "PIPE00"), 0};
}

} // namespace zel::usb
