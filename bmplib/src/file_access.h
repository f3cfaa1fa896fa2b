// Files by handle: opening with the sharing rules of the library, whole-file
// views that stand in for mapped views, and output creation that can never
// truncate the input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace kvbmp {

enum class Access { ReadOnly, ReadWrite };

// How others may use the file while the library holds it. Emulated with
// advisory locks, so only lock-aware openers (this library among them) see it.
enum class Sharing { None, Readers, ReadersAndWriters };

// Writes all bytes at the descriptor's position, retrying short writes.
// Returns the number written; fewer than asked means errno holds why.
std::size_t writeFully(int descriptor, const void *data, std::size_t count);

// Reads at the descriptor's position until `count` bytes or the end of the
// file, retrying short reads. Returns the number read, or -1 when a read
// failed (errno holds why).
std::int64_t readUpTo(int descriptor, void *into, std::size_t count);

// An open descriptor this library owns; closed on destruction.
class File
{
public:
    File() = default;
    File(File &&other) noexcept;
    File &operator=(File &&other) noexcept;
    File(const File &) = delete;
    File &operator=(const File &) = delete;
    ~File();

    // Opens an existing regular file. A file without any write permission is
    // refused for ReadWrite even where the caller could override it (root),
    // so a read-only file always fails as it does for an ordinary user.
    static File openExisting(const char *path, Access access, Sharing sharing);

    // Creates (or empties) an output file for writing. When the path names
    // the same file as `input`, nothing is opened or emptied and error() is
    // EINVAL; an existing file without any write permission is refused the
    // same way (EACCES), even for root. Character devices are written as
    // they are.
    static File createOutput(const char *path, const File *input, Sharing sharing = Sharing::None);

    bool isOpen() const { return descriptor_ >= 0; }
    bool writable() const { return access_ == Access::ReadWrite; }
    int descriptor() const { return descriptor_; }
    // errno of the failed open or create.
    int error() const { return error_; }

    // Size of the open file in bytes, or -1.
    std::int64_t size() const;

    // Writes all bytes at the current position; see writeFully().
    std::size_t write(const void *data, std::size_t count) { return writeFully(descriptor_, data, count); }

    // Closes and reports whether the close succeeded (a late write error shows here).
    bool close();

    // Gives up ownership without closing.
    int release();

private:
    File(int descriptor, Access access) : descriptor_(descriptor), access_(access) {}
    static File failed(int error);

    int descriptor_ = -1;
    int error_ = 0;
    Access access_ = Access::ReadOnly;
};

// What becomes of changes made in a FileView: dropped with it, or written
// back to the file at release().
enum class Changes { Dropped, WrittenBack };

// At release, a view is compared with its file a block of this many bytes at a
// time.
inline constexpr std::size_t kViewBlockBytes = 4096;

// The start of an open file in memory, standing in for a mapped view. Changes
// made through bytes() reach the file at release() when asked for, as they
// would at unmapping. One copy of the bytes is held: at release each block is
// read back from the file and compared byte for byte with the view, and every
// run of blocks that differ is written from its first to its last byte that
// differs. Whatever made a block differ, the file ends holding the view's bytes.
// A file that no longer reaches the view's end, or a block it cannot give
// back, means the blocks already compared may be gone too: then the whole
// view is written from byte 0, and release() answers false if that fails.
class FileView
{
public:
    // Reads the first `count` bytes of the file (fewer when it is shorter).
    // Fails (false) for an empty file, a read error or too little memory, like
    // a mapping that cannot be made. Changes are written back only from a file
    // opened for writing.
    bool map(File &file, std::uint64_t count, Changes changes);

    std::span<std::uint8_t> bytes() { return bytes_; }
    std::span<const std::uint8_t> bytes() const { return bytes_; }

    // Writes changed bytes back to the file. Returns false when any write
    // failed; the other runs are written all the same.
    bool release();
    ~FileView();

private:
    bool writeBack() const;
    bool writeWhole() const;
    bool fileReachesEnd() const;

    File *file_ = nullptr;
    std::vector<std::uint8_t> bytes_;
};

// Test seams for faults a test cannot get from the file system. Like the
// allocation seam they are global: set them only while no call runs.

// A write-back run that would write the byte at `offset` writes nothing and
// fails (errno EIO); kNoWriteBackFault lifts it.
inline constexpr std::uint64_t kNoWriteBackFault = UINT64_MAX;
void setWriteBackFault(std::uint64_t offset);

// Runs each time the write-back is about to look at the file: before it reads
// back the block at `offset`, and with `offset` the view's size before it
// checks that the file still reaches that far. The hook may change the file
// through `descriptor`, as a writer that ignores the lock could; answering
// false makes that look fail as a read error would. An empty hook lifts it.
using ReadBackHook = std::function<bool(int descriptor, std::uint64_t offset)>;
void setReadBackHook(ReadBackHook hook);

// While set, every File::close() still closes but answers false (errno EIO),
// as a close that reports a late write error does.
void setCloseFault(bool failing);

} // namespace kvbmp
