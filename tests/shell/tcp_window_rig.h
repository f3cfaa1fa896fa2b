// The main window on a real TCP client link, for end-to-end tests against
// the virtual printer on 127.0.0.1: real socket events, virtual time.
#pragma once

#include "link/tcp_client.h"
#include "shell_rig.h"
#include "support/loopback_pump.h"

#include <functional>

namespace zel::testing {

// The TCP client as the link sees it, counting the bytes sent over the
// connection made last, so a test can tell when the printer has them all.
class SentCountingTransport final : public Transport
{
public:
    explicit SentCountingTransport(Transport &client) : client_(client) {}

    std::size_t sentOverThisConnection() const { return sent_; }
    // Sees each write before it goes, as the operator's moment to act.
    std::function<void(const Bytes &)> beforeTransmit;

    void InitComm(const ConnectionSettings &settings) override
    {
        sent_ = 0;
        client_.InitComm(settings);
    }
    bool PortOpen() override { return client_.PortOpen(); }
    void CloseComm() override { client_.CloseComm(); }
    void Transmit(const Bytes &data) override
    {
        if (beforeTransmit)
            beforeTransmit(data);
        client_.Transmit(data);
        sent_ += data.size();
    }
    Bytes ReadData(std::int16_t numBytes) override { return client_.ReadData(numBytes); }
    std::int32_t InputDataLen() override { return client_.InputDataLen(); }
    void PurgeInComm() override { client_.PurgeInComm(); }
    void PurgeOutComm() override { client_.PurgeOutComm(); }
    bool CommIsBusy() override { return client_.CommIsBusy(); }
    std::optional<std::string> lostConnection() override { return client_.lostConnection(); }

private:
    Transport &client_;
    std::size_t sent_ = 0;
};

struct TcpWindowRig
{
    // A connection the printer drops is made again through the link, as in
    // the program.
    TcpWindowRig()
    {
        tcp.setResetHandler([this] { link.ReconnectAfterReset(); });
    }

    // Connects to the printer listening on 127.0.0.1:`port`, in comm mode 3.
    void connectTo(std::uint16_t port)
    {
        defs.connection.sIPAddress = "127.0.0.1";
        defs.connection.lTcpPort = port;
        pump.settled = [this] { return tcp.State() == SocketState::Connected; };
        chooser.pick(CommMode::Ethernet);
        link.OpenComm();
        pump.settled = [] { return true; };
    }

    TemporaryConfigHome configHome;
    GlobalDefs defs;
    VirtualClock clock;
    LoopbackPump pump{clock};
    ScriptedPrompter prompter;
    RecordingProgramControl program;
    ScriptedCommModeChooser chooser;
    BusyState busy;
    FakeTransport serial;
    FakeTransport usb;
    TcpClient tcp{clock, pump, prompter};
    SentCountingTransport sent{tcp};
    SettingsStore store;
    PrinterLink link{defs.iCommMode, defs.connection,
                     LinkServices{clock, pump, prompter, program, chooser, busy},
                     LinkTransports{serial, sent, usb}};
    DemoMain window{DemoMainServices{
        {defs, link, prompter, program, busy, [] { return LocalDateTime{2026, 3, 7, 12, 0, 0}; }},
        tcp,
        store}};
};

} // namespace zel::testing
