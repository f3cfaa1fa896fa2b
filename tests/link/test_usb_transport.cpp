// The link's USB column over the USB control's properties.
#include "link/usb_transport.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace zel {
namespace {

// Records each property access as "name=value" or "name".
class RecordingUsbControl final : public UsbControl
{
public:
    std::vector<std::string> log;
    Bytes queue;
    std::int16_t inputLen = 0;
    std::int16_t outBufferCount = 0;

    // The comma operator records the access first, then returns the stored open flag.
    bool PortOpen() override { return record("PortOpen"), open; }
    void setPortOpen(bool value) override { record("PortOpen=" + std::to_string(value)), open = value; }
    std::int16_t InBufferCount() override
    {
        record("InBufferCount");
        return static_cast<std::int16_t>(queue.size());
    }
    // Any count clears the whole queue.
    void setInBufferCount(std::int16_t count) override
    {
        record("InBufferCount=" + std::to_string(count));
        queue.clear();
    }
    void setInBufferSize(std::int16_t size) override { record("InBufferSize=" + std::to_string(size)); }
    void setInputLen(std::int16_t length) override
    {
        record("InputLen=" + std::to_string(length));
        inputLen = length;
    }
    // Returns nothing until at least inputLen bytes are queued, then takes exactly inputLen. For
    // example, with 01 02 queued and inputLen 3 it returns empty; after 03 04 arrive it returns 01
    // 02 03 and leaves 04.
    Bytes Input() override
    {
        record("Input");
        if (queue.size() < static_cast<std::size_t>(inputLen))
            return {};
        Bytes taken = queue.substr(0, inputLen);
        queue.erase(0, inputLen);
        return taken;
    }
    void Output(const Bytes &data) override { record("Output " + toHex(data)); }
    void setRThreshold(std::int16_t threshold) override { record("RThreshold=" + std::to_string(threshold)); }
    std::int16_t OutBufferCount() override { return record("OutBufferCount"), outBufferCount; }
    void setOutBufferCount(std::int16_t count) override { record("OutBufferCount=" + std::to_string(count)); }

private:
    void record(const std::string &entry) { log.push_back(entry); }
    bool open = false;
};

// InitComm opens the port first, then sets the threshold, the buffer size and the input length, in
// that order. CloseComm touches only PortOpen.
TEST(UsbTransport, OpensWithTheControlsSettingsInOrder)
{
    RecordingUsbControl usb1;
    UsbTransport usb(usb1);
    usb.InitComm(ConnectionSettings{});
    EXPECT_EQ(usb1.log, (std::vector<std::string>{"PortOpen=1", "RThreshold=1", "InBufferSize=32000",
                                                  "InputLen=1000"}));
    EXPECT_TRUE(usb.PortOpen());
    usb1.log.clear();
    usb.CloseComm();
    EXPECT_EQ(usb1.log, std::vector<std::string>{"PortOpen=0"});
}

// Each ReadData sets InputLen to the count, calls Input, and sets InputLen back to 1, even when
// Input returns nothing. InputDataLen reads InBufferCount, which gives the single byte left.
TEST(UsbTransport, ReadDataSetsTheCountTakesInputAndLeavesInputLenAtOne)
{
    RecordingUsbControl usb1;
    UsbTransport usb(usb1);
    usb1.queue = hex("01 02");
    EXPECT_EQ(usb.ReadData(3), Bytes());
    usb1.queue += hex("03 04");
    EXPECT_EQ(usb.ReadData(3), hex("01 02 03"));
    EXPECT_EQ(usb1.inputLen, 1);
    EXPECT_EQ(usb.InputDataLen(), 1);
    EXPECT_EQ(usb1.log, (std::vector<std::string>{"InputLen=3", "Input", "InputLen=1", "InputLen=3", "Input",
                                                  "InputLen=1", "InBufferCount"}));
}

// Transmit writes through Output. The purges zero the in and out counts. CommIsBusy reads
// OutBufferCount and is true once it is nonzero, while CTSHolding returns true without touching
// the control.
TEST(UsbTransport, TransmitPurgesAndBusyUseTheirProperties)
{
    RecordingUsbControl usb1;
    UsbTransport usb(usb1);
    usb.Transmit(hex("1B 40 00"));
    usb.PurgeInComm();
    usb.PurgeOutComm();
    EXPECT_FALSE(usb.CommIsBusy());
    usb1.outBufferCount = 2;
    EXPECT_TRUE(usb.CommIsBusy());
    EXPECT_TRUE(usb.CTSHolding());
    EXPECT_EQ(usb1.log, (std::vector<std::string>{"Output 1B 40 00", "InBufferCount=0", "OutBufferCount=0",
                                                  "OutBufferCount", "OutBufferCount"}));
}

} // namespace
} // namespace zel
