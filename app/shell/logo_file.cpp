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

LogoFile::LogoFile(const std::string &path)
{
    descriptor_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor_ < 0) {
        error_ = errno;
        return;
    }
    struct stat status
    {
    };
    if (::fstat(descriptor_, &status) != 0) {
        error_ = errno;
        close();
        return;
    }
    if (S_ISDIR(status.st_mode)) {
        error_ = EISDIR;
        close();
        return;
    }
    length_ = static_cast<std::uint64_t>(status.st_size);
}

LogoFile::~LogoFile()
{
    close();
}

bool LogoFile::missing() const
{
    return error_ == ENOENT || error_ == ENOTDIR;
}

Bytes LogoFile::read(std::size_t count)
{
    Bytes data(count, '\0');
    std::size_t got = 0;
    while (error_ == 0 && got < count) {
        const ssize_t n = ::read(descriptor_, data.data() + got, count - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            error_ = errno;
        else if (n == 0)
            error_ = EIO;
        else
            got += static_cast<std::size_t>(n);
    }
    data.resize(got);
    return data;
}

void LogoFile::close()
{
    if (descriptor_ >= 0)
        ::close(descriptor_);
    descriptor_ = -1;
}

} // namespace zel
