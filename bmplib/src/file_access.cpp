#include "file_access.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace kvbmp {

namespace {

// Test seams (see file_access.h).
std::atomic<std::uint64_t> writeBackFault{kNoWriteBackFault};
std::atomic<bool> closeFault{false};
ReadBackHook readBackHook;

// Opening a FIFO without O_NONBLOCK would wait for a peer; the flag is
// dropped again once the file is known to be safe to use.
bool clearNonBlocking(int descriptor)
{
    const int flags = fcntl(descriptor, F_GETFL);
    return flags >= 0 && fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK) == 0;
}

struct Moved
{
    std::size_t count = 0;
    bool failed = false; // a step failed; errno holds why
};

// The one retry loop of reads and writes: repeats `step(done)`, which moves
// the bytes from `done` on, until `count` bytes moved or a step moves none
// (the end of the file) or fails; an interrupted step is repeated.
template <typename Step> Moved repeatTransfer(std::size_t count, Step step)
{
    Moved moved;
    while (moved.count < count) {
        const ssize_t result = step(moved.count);
        if (result < 0 && errno == EINTR)
            continue;
        moved.failed = result < 0;
        if (result <= 0)
            break;
        moved.count += static_cast<std::size_t>(result);
    }
    return moved;
}

bool lockFor(int descriptor, Sharing sharing)
{
    if (sharing == Sharing::ReadersAndWriters)
        return true;
    const int operation = (sharing == Sharing::None ? LOCK_EX : LOCK_SH) | LOCK_NB;
    while (flock(descriptor, operation) != 0) {
        if (errno != EINTR)
            return false;
    }
    return true;
}

} // namespace

File::File(File &&other) noexcept
    : descriptor_(std::exchange(other.descriptor_, -1)), error_(other.error_), access_(other.access_)
{}

File &File::operator=(File &&other) noexcept
{
    if (this != &other) {
        close();
        descriptor_ = std::exchange(other.descriptor_, -1);
        error_ = other.error_;
        access_ = other.access_;
    }
    return *this;
}

File::~File()
{
    close();
}

File File::failed(int error)
{
    File file;
    file.error_ = error;
    return file;
}

File File::openExisting(const char *path, Access access, Sharing sharing)
{
    if (path == nullptr)
        return failed(EFAULT);
    const int mode = access == Access::ReadWrite ? O_RDWR : O_RDONLY;
    const int descriptor = ::open(path, mode | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (descriptor < 0)
        return failed(errno);
    File file(descriptor, access);
    struct stat status
    {
    };
    if (fstat(descriptor, &status) != 0)
        return failed(errno);
    if (S_ISDIR(status.st_mode))
        return failed(EISDIR);
    if (!S_ISREG(status.st_mode))
        return failed(EINVAL);
    if (access == Access::ReadWrite && (status.st_mode & 0222) == 0)
        return failed(EACCES);
    if (!clearNonBlocking(descriptor) || !lockFor(descriptor, sharing))
        return failed(errno);
    return file;
}

File File::createOutput(const char *path, const File *input, Sharing sharing)
{
    if (path == nullptr)
        return failed(EFAULT);
    // Not O_TRUNC: the file is emptied only once it is known not to be the input.
    const int flags = O_WRONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
    int descriptor = ::open(path, flags);
    const bool existed = descriptor >= 0 || errno != ENOENT;
    if (!existed)
        descriptor = ::open(path, flags | O_CREAT, 0666);
    if (descriptor < 0)
        return failed(errno);
    File file(descriptor, Access::ReadWrite);
    struct stat status
    {
    };
    if (fstat(descriptor, &status) != 0)
        return failed(errno);
    // As for inputs: a file without any write permission is never replaced,
    // even by a caller that could override it (root).
    if (existed && (status.st_mode & 0222) == 0)
        return failed(EACCES);
    if (input != nullptr && input->isOpen()) {
        struct stat inputStatus
        {
        };
        if (fstat(input->descriptor(), &inputStatus) != 0)
            return failed(errno);
        if (inputStatus.st_dev == status.st_dev && inputStatus.st_ino == status.st_ino)
            return failed(EINVAL);
    }
    if (!clearNonBlocking(descriptor))
        return failed(errno);
    if (S_ISREG(status.st_mode)) {
        if (!lockFor(descriptor, sharing) || ftruncate(descriptor, 0) != 0)
            return failed(errno);
    } else if (!S_ISCHR(status.st_mode)) {
        return failed(EINVAL);
    }
    return file;
}

std::int64_t File::size() const
{
    struct stat status
    {
    };
    if (descriptor_ < 0 || fstat(descriptor_, &status) != 0)
        return -1;
    return status.st_size;
}

std::size_t writeFully(int descriptor, const void *data, std::size_t count)
{
    const auto *bytes = static_cast<const std::uint8_t *>(data);
    const Moved written = repeatTransfer(
        count, [&](std::size_t done) { return ::write(descriptor, bytes + done, count - done); });
    if (!written.failed && written.count < count)
        errno = ENOSPC;
    return written.count;
}

std::int64_t readUpTo(int descriptor, void *into, std::size_t count)
{
    auto *bytes = static_cast<std::uint8_t *>(into);
    const Moved read = repeatTransfer(
        count, [&](std::size_t done) { return ::read(descriptor, bytes + done, count - done); });
    return read.failed ? -1 : static_cast<std::int64_t>(read.count);
}

bool File::close()
{
    if (descriptor_ < 0)
        return true;
    // The descriptor is gone after close() whatever it answers, so no retry.
    const bool closed = ::close(std::exchange(descriptor_, -1)) == 0;
    if (closeFault.load()) {
        errno = EIO;
        return false;
    }
    return closed;
}

int File::release()
{
    return std::exchange(descriptor_, -1);
}

namespace {

// True when all `count` bytes at `offset` were read (or written below).
bool readAt(int descriptor, std::uint8_t *into, std::size_t count, std::uint64_t offset)
{
    return repeatTransfer(count, [&](std::size_t done) {
               return ::pread(descriptor, into + done, count - done, static_cast<off_t>(offset + done));
           }).count == count;
}

bool writeAt(int descriptor, const std::uint8_t *from, std::size_t count, std::uint64_t offset)
{
    const std::uint64_t fault = writeBackFault.load();
    if (fault >= offset && fault - offset < count) {
        errno = EIO;
        return false;
    }
    return repeatTransfer(count, [&](std::size_t done) {
               return ::pwrite(descriptor, from + done, count - done, static_cast<off_t>(offset + done));
           }).count == count;
}

// Whether the write-back may look at the file at `offset` (the test hook).
bool mayLook(int descriptor, std::uint64_t offset)
{
    if (!readBackHook || readBackHook(descriptor, offset))
        return true;
    errno = EIO;
    return false;
}

// Reads back the view's block at `offset`: false when the file cannot give
// all of it, because it was cut short or a read failed.
bool readBack(int descriptor, std::uint8_t *into, std::size_t count, std::uint64_t offset)
{
    return mayLook(descriptor, offset) && readAt(descriptor, into, count, offset);
}

// Where a block first and last differs from the file's bytes: [from, to),
// empty when it does not differ at all.
struct Differing
{
    std::size_t from = 0;
    std::size_t to = 0;
    bool empty() const { return from == to; }
};

Differing differingBytes(const std::uint8_t *ours, const std::uint8_t *theirs, std::size_t size)
{
    if (std::memcmp(ours, theirs, size) == 0)
        return {};
    // Some byte differs, so both walks stop inside the block.
    Differing differing{0, size};
    while (ours[differing.from] == theirs[differing.from])
        ++differing.from;
    while (ours[differing.to - 1] == theirs[differing.to - 1])
        --differing.to;
    return differing;
}

} // namespace

void setWriteBackFault(std::uint64_t offset)
{
    writeBackFault.store(offset);
}

void setReadBackHook(ReadBackHook hook)
{
    readBackHook = std::move(hook);
}

void setCloseFault(bool failing)
{
    closeFault.store(failing);
}

bool FileView::map(File &file, std::uint64_t count, Changes changes)
{
    release();
    const std::int64_t size = file.size();
    if (size <= 0 || count == 0)
        return false;
    const std::uint64_t wanted = std::min(static_cast<std::uint64_t>(size), count);
    if (wanted > SIZE_MAX / 2)
        return false;
    try {
        bytes_.resize(static_cast<std::size_t>(wanted));
    } catch (const std::bad_alloc &) {
        bytes_ = {};
        return false;
    }
    if (!readAt(file.descriptor(), bytes_.data(), bytes_.size(), 0)) {
        bytes_ = {};
        return false;
    }
    if (changes == Changes::WrittenBack && file.writable())
        file_ = &file;
    return true;
}

bool FileView::writeBack() const
{
    const int descriptor = file_->descriptor();
    std::array<std::uint8_t, kViewBlockBytes> onDisk;
    bool written = true;
    // The pending run of changed bytes, [runStart, runEnd); empty when equal.
    std::uint64_t runStart = 0;
    std::uint64_t runEnd = 0;
    const auto writeRun = [&] {
        const bool ok = runStart == runEnd || writeAt(descriptor, bytes_.data() + runStart,
                                                      static_cast<std::size_t>(runEnd - runStart), runStart);
        runStart = runEnd = 0;
        return ok;
    };
    for (std::size_t start = 0; start < bytes_.size(); start += kViewBlockBytes) {
        const std::size_t size = std::min(kViewBlockBytes, bytes_.size() - start);
        // A block the file cannot give back was cut off or lost: the blocks
        // compared before it may be gone as well.
        if (!readBack(descriptor, onDisk.data(), size, start))
            return writeWhole();
        const Differing differing = differingBytes(bytes_.data() + start, onDisk.data(), size);
        if (differing.empty()) {
            // Every run is written, also after one that failed.
            written = writeRun() && written;
            continue;
        }
        if (runStart == runEnd)
            runStart = start + differing.from;
        runEnd = start + differing.to;
    }
    // A cut after the last block was compared shows only in the file's size;
    // once the last run is written past a cut, it would not show at all.
    if (!fileReachesEnd())
        return writeWhole();
    return writeRun() && written;
}

bool FileView::writeWhole() const
{
    return writeAt(file_->descriptor(), bytes_.data(), bytes_.size(), 0);
}

bool FileView::fileReachesEnd() const
{
    if (!mayLook(file_->descriptor(), bytes_.size()))
        return false;
    const std::int64_t size = file_->size();
    return size >= 0 && static_cast<std::uint64_t>(size) >= bytes_.size();
}

bool FileView::release()
{
    const bool written = file_ == nullptr || !file_->isOpen() || writeBack();
    file_ = nullptr;
    bytes_ = {};
    return written;
}

FileView::~FileView()
{
    release();
}

} // namespace kvbmp
