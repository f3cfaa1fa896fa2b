// A folder of its own for each test, removed afterwards.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace zel::imaging::testing {

class TemporaryFolder
{
public:
    TemporaryFolder()
    {
        // mkdtemp replaces the XXXXXX in place, so pattern must be a writable buffer; afterwards
        // it holds the path that was created.
        std::string pattern = (std::filesystem::temp_directory_path() / "zel-imaging-XXXXXX").string();
        // Aborts if the folder cannot be made, so no test runs without its folder.
        if (::mkdtemp(pattern.data()) == nullptr)
            std::abort();
        path_ = pattern;
    }
    ~TemporaryFolder()
    {
        std::error_code ignored;
        // Owner permissions are restored first so remove_all can enter a folder a test made
        // read-only; errors are ignored so the destructor never throws.
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all, ignored);
        std::filesystem::remove_all(path_, ignored);
    }
    // Not copyable, so only one object removes the folder.
    TemporaryFolder(const TemporaryFolder &) = delete;
    TemporaryFolder &operator=(const TemporaryFolder &) = delete;

    const std::filesystem::path &path() const { return path_; }

private:
    std::filesystem::path path_;
};

inline std::string readFile(const std::filesystem::path &file)
{
    std::ifstream in(file, std::ios::binary);
    // Reads the whole file in binary; a file that cannot be opened gives an empty string.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void writeFile(const std::filesystem::path &file, const std::string &data)
{
    // The temporary stream is flushed and closed at the end of the statement.
    std::ofstream(file, std::ios::binary) << data;
}

} // namespace zel::imaging::testing
