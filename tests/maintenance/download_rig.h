// The logo downloads' services on the link fakes in virtual time, with a
// temporary folder for the files and a record of each write's moment.
#pragma once

#include "bmp_builder.h"
#include "maintenance_fixture.h"
#include "shell/logo_download.h"
#include "support/link_rig.h"

namespace zel::testing {

// Every byte value, over and over, so a byte lost or changed shows.
inline Bytes fileOfSize(std::size_t size)
{
    Bytes data(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        data[i] = static_cast<char>((i * 7 + 3) & 0xFF);
    return data;
}

struct DownloadRig : LinkRig
{
    explicit DownloadRig(CommMode mode) : LinkRig(mode)
    {
        current().beforeTransmit = [this](const Bytes &) {
            writeTimes.push_back(clock.elapsed());
            windowShownAtWrite.push_back(window.shown);
            hourglassAtWrite.push_back(busy.depth > 0);
        };
    }

    std::string write(const std::string &name, const Bytes &data)
    {
        test::writeFile(folder / name, data);
        return (folder / name).string();
    }

    test::TempFolder folder;
    RecordingDownloadWindow window;
    PointerAwarePrompter boxes{prompter, busy};
    LogoDownloadServices services{link, boxes, busy, window};
    std::vector<Milliseconds> writeTimes;
    std::vector<bool> windowShownAtWrite;
    std::vector<bool> hourglassAtWrite;
};

} // namespace zel::testing
