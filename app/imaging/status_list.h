// The scan window's status list as the imaging code sees it: lines added at
// its end. Every message of the scan and of the conversion goes there, errors
// included, never into a message box.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zel::imaging {

class StatusList
{
public:
    virtual ~StatusList() = default;
    virtual void add(const std::string &line) = 0;
    // Puts `line` in place of the last line that reads `old`, or adds it when
    // no line does (the list may have been cleared meanwhile).
    virtual void replaceLine(const std::string &old, const std::string &line) = 0;
};

// A status list that only keeps its lines: for callers without a window.
class StatusLines : public StatusList
{
public:
    void add(const std::string &line) override { lines.push_back(line); }
    void replaceLine(const std::string &old, const std::string &line) override;
    std::vector<std::string> lines;
};

// Error numbers of the status list's "Error:" lines.
enum ErrorNumber : long {
    errorOverflow = 6,    // a 32-bit value of 2^31 or more
    errorOutOfMemory = 7, // a picture too large to show
    errorSubscript = 9,   // a directory larger than the reader's block
    errorInternal = 51,   // an unexpected failure inside the scan
    errorFileNotFound = 53,
    errorDeviceIo = 57,        // the printer link failed
    errorPastEndOfFile = 62,   // an offset or a range outside the file
    errorFileAccess = 75,      // a file that cannot be written
    errorInvalidFormat = 321,  // not a TIFF, a looping chain, too many images
    errorInvalidPicture = 481, // a picture file that cannot be read
    errorSocketAccess = 10013, // the image port may not be taken
    errorAddressInUse = 10048, // the image port is taken
};

// A number as the old basic's Str() writes it: a blank in place of the sign
// for zero and positive numbers, a minus sign for negative ones.
std::string vbStr(long long number);

// Reports a run-time error as three lines: "Internal Error",
// "<procedure> In <module>", "Error: <Str(number)>, <description>".
void ShowError(StatusList &status, std::string_view module, std::string_view procedure, long number,
               std::string_view description);

// A run-time error as a value, for the one that lists it.
struct RunTimeError
{
    long number = 0;
    std::string description;
};

} // namespace zel::imaging
