/*
 * Keeps the scan's private folder and writes files into it by staging. ImageFolder locates and
 * creates the folder, names its files and deletes side images or leftover part files by name;
 * stage() prepares the folder and then opens a StagedFile. StagedFile writes "<name>.part"
 * owner-only, and commit() renames it over the final name, while a failure or destruction before
 * commit unlinks it. readWholeFile loads a file in one-megabyte pieces under a size limit.
 */
#include "image_folder.h"

#include "status_list.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace zel::imaging {

namespace fs = std::filesystem;

std::string sideImageFileName(int number)
{
    return "temp" + vbStr(number) + ".bmp";
}

fs::path ImageFolder::userDataFolder()
{
    const char *dataHome = std::getenv("XDG_DATA_HOME");
    // A relative XDG_DATA_HOME is ignored, and when HOME is unset too the folder falls under /tmp.
    if (dataHome && fs::path(dataHome).is_absolute())
        return fs::path(dataHome) / "ZelPrintDemo";
    const char *home = std::getenv("HOME");
    return fs::path(home ? home : "/tmp") / ".local" / "share" / "ZelPrintDemo";
}

std::error_code ImageFolder::prepare() const
{
    std::error_code error;
    // is_directory follows links, so a link to a directory is accepted as it is.
    if (fs::is_directory(folder_, error))
        return {};
    // symlink_status does not follow links, so even a dangling link counts as something in the
    // way.
    if (fs::exists(fs::symlink_status(folder_, error)))
        return std::make_error_code(std::errc::not_a_directory);
    if (folder_.has_parent_path()) {
        // Parents are made with default rights; only the last folder is made owner-only.
        fs::create_directories(folder_.parent_path(), error);
        if (error)
            return error;
    }
    // Owner-only from the moment it exists; the umask only narrows the mode.
    if (::mkdir(folder_.c_str(), 0700) != 0)
        return {errno, std::generic_category()};
    ::chmod(folder_.c_str(), 0700);
    return {};
}

std::string ImageFolder::nameInErrorLine(const fs::path &file) const
{
    std::error_code error;
    return fs::is_directory(folder_, error) ? file.filename().string() : folder_.string();
}

std::error_code ImageFolder::stage(StagedFile &staged, const fs::path &file) const
{
    if (auto error = prepare())
        return error;
    return staged.open(file);
}

StagedFile::~StagedFile()
{
    // An uncommitted part file is unlinked here, so an early return leaves nothing behind.
    drop();
}

void StagedFile::drop()
{
    // Returns at once after commit or a failed open, so a committed file is left alone.
    if (descriptor_ < 0)
        return;
    ::close(descriptor_);
    descriptor_ = -1;
    ::unlink(part_.c_str());
}

std::error_code StagedFile::open(const fs::path &file)
{
    // A second open discards the first part file before starting a new one.
    drop();
    file_ = file;
    part_ = file.string() + ".part";
    descriptor_ = ::open(part_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (descriptor_ < 0)
        return {errno, std::generic_category()};
    // Another user's umask or an older part file never widens the rights.
    ::fchmod(descriptor_, 0600);
    return {};
}

std::error_code StagedFile::append(std::string_view data)
{
    if (descriptor_ < 0)
        return std::make_error_code(std::errc::bad_file_descriptor);
    std::size_t written = 0;
    // write may take fewer bytes than asked, so it loops until all are written.
    while (written < data.size()) {
        const ssize_t count = ::write(descriptor_, data.data() + written, data.size() - written);
        if (count < 0 && errno == EINTR)
            continue;
        // A write of zero bytes counts as EIO; either failure drops the part file, so later append
        // or commit calls report a bad descriptor.
        if (count <= 0) {
            const std::error_code error(count < 0 ? errno : EIO, std::generic_category());
            drop();
            return error;
        }
        written += static_cast<std::size_t>(count);
    }
    return {};
}

std::error_code StagedFile::commit()
{
    if (descriptor_ < 0)
        return std::make_error_code(std::errc::bad_file_descriptor);
    const int descriptor = descriptor_;
    // Cleared first so neither drop nor the destructor touches the part after this point; the
    // failure path below removes it itself.
    descriptor_ = -1;
    std::error_code error;
    if (::close(descriptor) != 0)
        error = std::error_code(errno, std::generic_category());
    else
        fs::rename(part_, file_, error);
    if (error) {
        std::error_code ignored;
        fs::remove(part_, ignored);
    }
    return error;
}

namespace {

bool isSideImageFileName(const std::string &name)
{
    constexpr std::string_view prefix = "temp ";
    constexpr std::string_view suffix = ".bmp";
    // Needs at least one character between prefix and suffix, all digits: "temp 12.bmp" matches,
    // "temp .bmp" and "temp 1a.bmp" do not.
    if (name.size() <= prefix.size() + suffix.size() || name.compare(0, prefix.size(), prefix) != 0 ||
        name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
        return false;
    for (std::size_t i = prefix.size(); i < name.size() - suffix.size(); ++i)
        if (name[i] < '0' || name[i] > '9')
            return false;
    return true;
}

bool isUnfinishedScanFileName(const std::string &name)
{
    constexpr std::string_view part = ".part";
    if (isSideImageFileName(name))
        return true;
    if (name.size() <= part.size() || name.compare(name.size() - part.size(), part.size(), part) != 0)
        return false;
    // "temp.TIF.part" leaves "temp.TIF", which is the scan file's name.
    const std::string staged = name.substr(0, name.size() - part.size());
    return staged == scanFileName || staged == testImageFileName || isSideImageFileName(staged);
}

void removeFilesNamed(const fs::path &folder, bool (*matches)(const std::string &name))
{
    std::error_code error;
    // Iteration stops at the first error, so a missing folder removes nothing and reports nothing.
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        if (matches(it->path().filename().string())) {
            std::error_code ignored;
            fs::remove(it->path(), ignored);
        }
    }
}

} // namespace

void ImageFolder::removeSideImages() const
{
    removeFilesNamed(folder_, isSideImageFileName);
}

void ImageFolder::removeUnfinishedScan() const
{
    removeFilesNamed(folder_, isUnfinishedScanFileName);
}

FileRead readWholeFile(const fs::path &file, std::uint64_t limit, const std::function<void()> &betweenPieces)
{
    std::error_code error;
    // A directory or other non-regular file also reads as Missing.
    if (!fs::is_regular_file(file, error))
        return {std::nullopt, ReadFailure::Missing};
    const auto size = fs::file_size(file, error);
    if (error)
        return {std::nullopt, ReadFailure::Unreadable};
    if (size > limit)
        return {std::nullopt, ReadFailure::TooLarge};
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return {std::nullopt, ReadFailure::Unreadable};
    // Filled a piece at a time, so the memory is taken as it is read.
    constexpr std::size_t piece = 1 << 20;
    std::string data;
    data.reserve(static_cast<std::size_t>(size));
    std::string buffer(piece, '\0');
    while (data.size() < size) {
        // For a 2.5 MB file the pieces are 1 MB, 1 MB and 0.5 MB.
        const std::size_t wanted = std::min<std::uint64_t>(piece, size - data.size());
        // A file that shrank after its size was taken fails here as Unreadable.
        if (!in.read(buffer.data(), static_cast<std::streamsize>(wanted)))
            return {std::nullopt, ReadFailure::Unreadable};
        data.append(buffer, 0, wanted);
        if (betweenPieces)
            betweenPieces();
    }
    // On success failure keeps its default, so callers check data first.
    return {std::move(data), ReadFailure::Missing};
}

} // namespace zel::imaging
