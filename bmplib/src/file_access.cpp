#include "file_access.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <functional>
#include <new>
#include <string_view>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace kvbmp {

namespace {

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
    return ::close(std::exchange(descriptor_, -1)) == 0;
}

int File::release()
{
    return std::exchange(descriptor_, -1);
}

namespace {

// True when all `count` bytes at `offset` were read (or written below).
bool readAt(int descriptor, std::uint8_t *into, std::size_t count, off_t offset)
{
    return repeatTransfer(count, [&](std::size_t done) {
               return ::pread(descriptor, into + done, count - done, offset + static_cast<off_t>(done));
           }).count == count;
}

bool writeAt(int descriptor, const std::uint8_t *from, std::size_t count, off_t offset)
{
    return repeatTransfer(count, [&](std::size_t done) {
               return ::pwrite(descriptor, from + done, count - done, offset + static_cast<off_t>(done));
           }).count == count;
}

} // namespace

bool FileView::map(File &file, Changes changes)
{
    return read(file, file.size(), changes == Changes::WrittenBack && file.writable());
}

bool FileView::mapStart(File &file, std::size_t count)
{
    return read(file, std::min(file.size(), static_cast<std::int64_t>(count)), false);
}

bool FileView::read(File &file, std::int64_t size, bool writeBack)
{
    release();
    if (size <= 0 || static_cast<std::uint64_t>(size) > SIZE_MAX / 2)
        return false;
    try {
        bytes_.resize(static_cast<std::size_t>(size));
        if (writeBack)
            blockHashes_.resize((bytes_.size() + kViewBlockBytes - 1) / kViewBlockBytes);
    } catch (const std::bad_alloc &) {
        bytes_ = {};
        blockHashes_ = {};
        return false;
    }
    if (!readAt(file.descriptor(), bytes_.data(), bytes_.size(), 0)) {
        bytes_ = {};
        blockHashes_ = {};
        return false;
    }
    if (writeBack) {
        for (std::size_t block = 0; block < blockHashes_.size(); ++block)
            blockHashes_[block] = blockHash(block);
        file_ = &file;
    }
    return true;
}

// The standard library's string hash: a block that changed hashes the same
// with a chance of about 2^-64, and it runs at full speed in any build.
std::uint64_t FileView::blockHash(std::size_t block) const
{
    const std::size_t start = block * kViewBlockBytes;
    const std::size_t size = std::min(kViewBlockBytes, bytes_.size() - start);
    return std::hash<std::string_view>{}(
        std::string_view(reinterpret_cast<const char *>(bytes_.data() + start), size));
}

bool FileView::writeBackBlocks(std::size_t first, std::size_t end, std::span<std::uint8_t> onDisk) const
{
    const std::size_t start = first * kViewBlockBytes;
    const std::size_t size = std::min(end * kViewBlockBytes, bytes_.size()) - start;
    const std::uint8_t *ours = bytes_.data() + start;
    std::size_t from = 0;
    std::size_t to = size;
    // Where the file cannot be read back, all of these blocks are written.
    if (onDisk.size() >= size &&
        readAt(file_->descriptor(), onDisk.data(), size, static_cast<off_t>(start))) {
        while (from < size && ours[from] == onDisk[from])
            ++from;
        while (to > from && ours[to - 1] == onDisk[to - 1])
            --to;
    }
    return from == to ||
           writeAt(file_->descriptor(), ours + from, to - from, static_cast<off_t>(start + from));
}

bool FileView::release()
{
    // Runs of changed blocks are written back together, up to this many at a time.
    constexpr std::size_t longestRun = 256;
    bool written = true;
    if (file_ != nullptr && file_->isOpen()) {
        // Without memory to read the file back, changed blocks are written whole.
        std::vector<std::uint8_t> onDisk;
        try {
            onDisk.resize(std::min(bytes_.size(), longestRun * kViewBlockBytes));
        } catch (const std::bad_alloc &) {
        }
        for (std::size_t block = 0; block < blockHashes_.size();) {
            if (blockHash(block) == blockHashes_[block]) {
                ++block;
                continue;
            }
            std::size_t end = block + 1;
            while (end < blockHashes_.size() && end - block < longestRun &&
                   blockHash(end) != blockHashes_[end])
                ++end;
            written = writeBackBlocks(block, end, onDisk) && written;
            block = end;
        }
    }
    file_ = nullptr;
    bytes_ = {};
    blockHashes_ = {};
    return written;
}

FileView::~FileView()
{
    release();
}

} // namespace kvbmp
