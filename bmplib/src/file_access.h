// Files by handle: opening with the sharing rules of the library, whole-file
// views that stand in for mapped views, and output creation that can never
// truncate the input.
#pragma once

#include <cstddef>
#include <cstdint>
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

// Changes are found per block of this many bytes: a block whose content no
// longer hashes as it did when read is compared with the file and its changed
// bytes written back.
inline constexpr std::size_t kViewBlockBytes = 4096;

// The content of an open file in memory, standing in for a mapped view.
// Changes made through bytes() reach the file at release() when asked for,
// as they would at unmapping. One copy of the file is held: what changed is
// told by a hash of each block taken when it was read. A block the view did
// not change is never written, so someone else's change there survives; in a
// run of changed blocks, the bytes from the first to the last that differ
// from the file are written.
class FileView
{
public:
    // Reads the whole file. Fails (false) for an empty file, a read error or
    // too little memory, like a mapping that cannot be made. Changes are
    // written back only from a file opened for writing.
    bool map(File &file, Changes changes);

    // Reads only the first `count` bytes (fewer when the file is shorter),
    // for questions the start of a file answers; changes are dropped. Fails
    // as map() does.
    bool mapStart(File &file, std::size_t count);

    std::span<std::uint8_t> bytes() { return bytes_; }
    std::span<const std::uint8_t> bytes() const { return bytes_; }

    // Writes changed bytes back to the file. Returns false when that failed.
    bool release();
    ~FileView();

private:
    bool read(File &file, std::int64_t size, bool writeBack);
    std::uint64_t blockHash(std::size_t block) const;
    // Writes the blocks from `first` up to `end` (all changed) back, from
    // their first to their last byte that differs from the file as read into
    // `onDisk`; false when a write failed.
    bool writeBackBlocks(std::size_t first, std::size_t end, std::span<std::uint8_t> onDisk) const;

    File *file_ = nullptr;
    std::vector<std::uint8_t> bytes_;
    std::vector<std::uint64_t> blockHashes_; // as read, for a view whose changes are written back
};

} // namespace kvbmp
