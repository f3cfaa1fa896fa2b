// The folder of the scan file and the side image files. Check images and
// their MICR lines are private, so the folder is the user's own data folder,
// made with owner-only rights, and every file in it is written owner-only.
// A folder that is already there keeps the rights its owner gave it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace zel::imaging {

// The scan file, exactly as received.
inline constexpr std::string_view scanFileName = "temp.TIF";
// The test path's bitmap.
inline constexpr std::string_view testImageFileName = "temp.bmp";

// "temp 1.bmp" for side 1, and so on.
std::string sideImageFileName(int number);

// A file written in pieces under a name of its own beside it and put in
// place by commit(), readable by its owner only, so a reader never sees half
// a file; dropped when it is not committed.
class StagedFile
{
public:
    StagedFile() = default;
    ~StagedFile();
    StagedFile(const StagedFile &) = delete;
    StagedFile &operator=(const StagedFile &) = delete;

    std::error_code open(const std::filesystem::path &file);
    std::error_code append(std::string_view data);
    // Replaces the file with what was appended.
    std::error_code commit();

private:
    void drop();

    std::filesystem::path file_;
    std::filesystem::path part_;
    int descriptor_ = -1;
};

class ImageFolder
{
public:
    explicit ImageFolder(std::filesystem::path folder) : folder_(std::move(folder)) {}

    // $XDG_DATA_HOME/ZelPrintDemo, or ~/.local/share/ZelPrintDemo when the
    // variable is unset or not an absolute path.
    static std::filesystem::path userDataFolder();

    const std::filesystem::path &path() const { return folder_; }
    std::filesystem::path scanFile() const { return folder_ / scanFileName; }
    std::filesystem::path sideImageFile(int number) const { return folder_ / sideImageFileName(number); }
    std::filesystem::path testImageFile() const { return folder_ / testImageFileName; }

    // Creates the folder, owner-only, when it is not there; fails with "not a
    // directory" when something else is there under its name.
    std::error_code prepare() const;

    // How an error line names a file of the folder that could not be written:
    // by the file's name, or by the folder's whole path when the folder is not
    // there as a folder, since then the folder is what the user must mend.
    std::string nameInErrorLine(const std::filesystem::path &file) const;

    // Starts a file of the folder, creating the folder when needed.
    std::error_code stage(StagedFile &staged, const std::filesystem::path &file) const;

    // Removes every side image file ("temp <n>.bmp"), so that the pictures of
    // an earlier check never pass for the new one.
    void removeSideImages() const;
    // Removes the side image files and every file of the folder's names still
    // being written ("temp.TIF.part" and the like): what a scan that stops
    // in its writing leaves.
    void removeUnfinishedScan() const;

private:
    std::filesystem::path folder_;
};

// Reads a whole file of at most limit bytes, calling betweenPieces after each
// megabyte; nothing when it is missing, unreadable or larger.
enum class ReadFailure { Missing, Unreadable, TooLarge };
struct FileRead
{
    std::optional<std::string> data;
    ReadFailure failure = ReadFailure::Missing;
};
FileRead readWholeFile(const std::filesystem::path &file, std::uint64_t limit,
                       const std::function<void()> &betweenPieces = {});

} // namespace zel::imaging
