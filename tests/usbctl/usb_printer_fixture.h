// A virtual printer on a fake USB printer node, reached through the USB port
// control registered from the built library: what a test needs before the
// program's parts create the control by class id.
#pragma once

#include "registry/registry.h"
#include "sim/virtual_printer.h"
#include "support/scoped_environment.h"
#include "temporary_registry.h"

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <optional>

namespace zel::test {

// The registered control, its settings and the printer. The printer answers
// by `rules`; its scan script is set by the test. With allLinks it also
// serves TCP and a pseudo-terminal.
struct PrinterOnFakeNode
{
    explicit PrinterOnFakeNode(std::vector<sim::Rule> rules, bool allLinks = false)
    {
        const auto registered = runProcess(quoted(ZEL_REGSVR) + " " + quoted(ZEL_USB_LIBRARY));
        EXPECT_EQ(registered.exitCode, 0) << registered.output;
        registry::Registry(hive.folder())
            .setValue(registry::Root::CurrentUser, "Software\\Quelto\\KvUsb", "DeviceRoot",
                      registry::Value::string(printerRoot.path().toStdString()));
        sim::PrinterOptions options;
        options.tcp = allLinks;
        options.pseudoTerminal = allLinks;
        options.usbRoot = printerRoot.path().toStdString();
        options.rules = std::move(rules);
        printer = std::make_unique<sim::VirtualPrinter>(options);
        printer->start();
    }

    static std::string quoted(const std::string &text) { return "'" + text + "'"; }

    TemporaryRegistry hive;
    QTemporaryDir configHome;
    ScopedEnvironment configVariable{"XDG_CONFIG_HOME", configHome.path()};
    QTemporaryDir runtimeHome; // the named mutexes' lock files
    ScopedEnvironment runtimeVariable{"XDG_RUNTIME_DIR", runtimeHome.path()};
    QTemporaryDir printerRoot;
    std::unique_ptr<sim::VirtualPrinter> printer;
};

} // namespace zel::test
