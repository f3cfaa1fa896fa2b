#include "logo_file.h"

#include <QString>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zel {
namespace {

namespace fs = std::filesystem;

// The entry of `folder` named `name`, exactly or else without regard to
// case; empty when there is none.
fs::path findIgnoringCase(const fs::path &folder, const std::string &name)
{
    std::error_code error;
    if (fs::exists(folder / name, error))
        return folder / name;
    const QString wanted = QString::fromStdString(name);
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
        if (QString::fromStdString(it->path().filename().string()).compare(wanted, Qt::CaseInsensitive) == 0)
            return it->path();
    return {};
}

} // namespace

fs::path findLogoFile(const fs::path &programFolder, const std::string &name)
{
    const fs::path logo = findIgnoringCase(programFolder, "Logo");
    return logo.empty() ? fs::path() : findIgnoringCase(logo, name);
}

std::string logoFilePath(const fs::path &programFolder, const std::string &name)
{
    const fs::path found = findLogoFile(programFolder, name);
    return (found.empty() ? programFolder / "Logo" / name : found).string();
}

namespace {

// Closes a descriptor on every way out.
class Descriptor
{
public:
    explicit Descriptor(int descriptor) : descriptor_(descriptor) {}
    ~Descriptor()
    {
        if (descriptor_ >= 0)
            ::close(descriptor_);
    }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    int get() const { return descriptor_; }

private:
    int descriptor_;
};

// The error of a file that is open but not one to read: EISDIR for a folder,
// EINVAL for a pipe, socket or device; 0 for a regular file.
int fileTypeError(int descriptor)
{
    struct stat status
    {
    };
    if (::fstat(descriptor, &status) != 0)
        return errno;
    if (S_ISDIR(status.st_mode))
        return EISDIR;
    return S_ISREG(status.st_mode) ? 0 : EINVAL;
}

} // namespace

bool LogoFileContents::missing() const
{
    return error == ENOENT || error == ENOTDIR;
}

LogoFileContents readLogoFile(const std::string &path)
{
    LogoFileContents contents;
    const Descriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (file.get() < 0) {
        contents.error = errno;
        return contents;
    }
    if ((contents.error = fileTypeError(file.get())) != 0)
        return contents;
    // Read to the end rather than to the size seen at the open, and no further
    // than one block past the bound, so a file that grows or shrinks meanwhile
    // is still taken whole or refused whole.
    char block[65536];
    for (;;) {
        const ssize_t got = ::read(file.get(), block, sizeof block);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            contents.error = errno;
            contents.data.clear();
            return contents;
        }
        if (got == 0)
            return contents;
        contents.data.append(block, static_cast<std::size_t>(got));
        if (contents.data.size() > maxLogoFileBytes) {
            contents.tooLarge = true;
            contents.data.clear();
            return contents;
        }
    }
}

} // namespace zel
