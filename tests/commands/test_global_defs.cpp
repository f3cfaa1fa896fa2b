/*
 * Checks the start values that initVariables gives a GlobalDefs (connection settings, model flags,
 * counters, empty strings and the date strings of a fixed moment), and the model profile it
 * returns. A table pairs each field name with a reader and its expected value. A helper walks the
 * table so two tests can share it: one starting from fresh defaults, one after a run has changed
 * many fields. The last test checks two smaller initialisers.
 */
#include "shell/global_defs.h"
#include "shell/printer_model.h"

#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <variant>
#include <vector>

using namespace zel;

namespace {

using Value = std::variant<bool, long long, double, std::string>;

// Renders a value for failure messages: strings in quotes, everything else through std::to_string,
// so a bool shows as 1 or 0.
std::string text(const Value &value)
{
    return std::visit(
        [](const auto &v) {
            if constexpr (std::is_same_v<std::decay_t<decltype(v)>, std::string>)
                return "\"" + v + "\"";
            else
                return std::to_string(v);
        },
        value);
}

// One field to check: its name for messages, a reader that pulls it out of the defs, and the
// expected start value.
struct Row
{
    const char *name;
    std::function<Value(const GlobalDefs &)> read;
    Value expected;
};

// Wraps an integer as the long long alternative. Every integer field, whatever its own width, or
// an enum as with iCommMode, is then compared in the same form.
Value number(long long value)
{
    return value;
}

// The start values once initVariables has run (the settings store and the
// rest of start-up have not run yet).
const std::vector<Row> &startValues()
{
    static const std::vector<Row> table = {
        {"iCommMode", [](const GlobalDefs &d) { return number(static_cast<long long>(d.iCommMode)); },
         number(1)},
        {"lBaudRate", [](const GlobalDefs &d) { return number(d.connection.lBaudRate); }, number(115200)},
        {"lCommPort", [](const GlobalDefs &d) { return number(d.connection.lCommPort); }, number(1)},
        {"lDataBits", [](const GlobalDefs &d) { return number(d.connection.lDataBits); }, number(8)},
        {"sParity", [](const GlobalDefs &d) { return Value(d.connection.sParity); }, Value(std::string("n"))},
        {"dStopBits", [](const GlobalDefs &d) { return Value(d.connection.dStopBits); }, Value(1.0)},
        {"lHandshake", [](const GlobalDefs &d) { return number(d.connection.lHandshake); }, number(1)},
        {"sIPAddress", [](const GlobalDefs &d) { return Value(d.connection.sIPAddress); },
         Value(std::string("127.0.0.1"))},
        {"lTcpPort", [](const GlobalDefs &d) { return number(d.connection.lTcpPort); }, number(9001)},
        {"bSerialPage", [](const GlobalDefs &d) { return Value(d.bSerialPage); }, Value(false)},
        {"bModelK360", [](const GlobalDefs &d) { return Value(d.bModelK360); }, Value(true)},
        {"bModelK370", [](const GlobalDefs &d) { return Value(d.bModelK370); }, Value(false)},
        {"bModelK340", [](const GlobalDefs &d) { return Value(d.bModelK340); }, Value(false)},
        {"bModelK350", [](const GlobalDefs &d) { return Value(d.bModelK350); }, Value(false)},
        {"bModelK310", [](const GlobalDefs &d) { return Value(d.bModelK310); }, Value(false)},
        {"bModelL410", [](const GlobalDefs &d) { return Value(d.bModelL410); }, Value(false)},
        {"bModelK330", [](const GlobalDefs &d) { return Value(d.bModelK330); }, Value(false)},
        {"sModelName", [](const GlobalDefs &d) { return Value(d.sModelName); }, Value(std::string("K360"))},
        {"bUkEdition", [](const GlobalDefs &d) { return Value(d.bUkEdition); }, Value(false)},
        {"bImageDemo", [](const GlobalDefs &d) { return Value(d.bImageDemo); }, Value(false)},
        {"bModelExtra", [](const GlobalDefs &d) { return Value(d.bModelExtra); }, Value(false)},
        {"bModelRQ110", [](const GlobalDefs &d) { return Value(d.bModelRQ110); }, Value(false)},
        {"bModelRQ120", [](const GlobalDefs &d) { return Value(d.bModelRQ120); }, Value(false)},
        {"bModelRQ130", [](const GlobalDefs &d) { return Value(d.bModelRQ130); }, Value(false)},
        {"bModelRQ140", [](const GlobalDefs &d) { return Value(d.bModelRQ140); }, Value(false)},
        {"iClampDelay", [](const GlobalDefs &d) { return number(d.iClampDelay); }, number(5)},
        {"sMicrLine", [](const GlobalDefs &d) { return Value(d.sMicrLine); }, Value(std::string())},
        {"bSignatureLogo", [](const GlobalDefs &d) { return Value(d.bSignatureLogo); }, Value(false)},
        {"iLogoPrintMode", [](const GlobalDefs &d) { return number(d.iLogoPrintMode); }, number(0)},
        {"iEraseWaitCount", [](const GlobalDefs &d) { return number(d.iEraseWaitCount); }, number(0)},
        {"lDemoRunning", [](const GlobalDefs &d) { return number(d.lDemoRunning); }, number(0)},
        {"sLogoFile", [](const GlobalDefs &d) { return Value(d.sLogoFile); }, Value(std::string())},
        {"sFirmwareVersion", [](const GlobalDefs &d) { return Value(d.sFirmwareVersion); },
         Value(std::string())},
        {"sDate", [](const GlobalDefs &d) { return Value(d.sDate); }, Value(std::string("03-07-2026"))},
        {"sTime", [](const GlobalDefs &d) { return Value(d.sTime); }, Value(std::string("14:05:09"))},
        {"sDateShort", [](const GlobalDefs &d) { return Value(d.sDateShort); },
         Value(std::string("03/07/26"))},
        {"sCommErrMsg", [](const GlobalDefs &d) { return Value(d.sCommErrMsg); }, Value(std::string())},
        {"sMsg1", [](const GlobalDefs &d) { return Value(d.sMsg1); }, Value(std::string())},
        {"sMsg2", [](const GlobalDefs &d) { return Value(d.sMsg2); }, Value(std::string())},
        {"sMsg3", [](const GlobalDefs &d) { return Value(d.sMsg3); }, Value(std::string())},
    };
    return table;
}

// Gives sDate 03-07-2026, sTime 14:05:09 and sDateShort 03/07/26, the values expected in the
// table.
const LocalDateTime fixedMoment{2026, 3, 7, 14, 5, 9};

void expectStartValues(const GlobalDefs &defs)
{
    for (const Row &row : startValues()) {
        // EXPECT lets the loop continue, so every wrong field is reported in one run, each with
        // its actual and expected value.
        const Value actual = row.read(defs);
        EXPECT_EQ(actual, row.expected)
            << row.name << " is " << text(actual) << ", expected " << text(row.expected);
    }
}

} // namespace

TEST(GlobalDefs, InitVariablesGivesTheStartValues)
{
    GlobalDefs defs;
    // initVariables returns an optional model profile. The ASSERT below stops the test before the
    // profile is read if it is empty.
    const std::optional<ModelProfile> profile = initVariables(defs, fixedMoment);
    expectStartValues(defs);
    ASSERT_TRUE(profile);
    EXPECT_EQ(profile->caption, "K360 Demo");
    EXPECT_EQ(profile->pictureName, "K360");
}

TEST(GlobalDefs, InitVariablesStartsAsK360WhateverModelWasCurrent)
{
    // State a run may have reached, except for the K360 and K370 flags that
    // initVariables leaves as they are.
    GlobalDefs defs;
    // Each of these must be back at its start value after initVariables: for example bModelL410
    // false, iClampDelay 5, iLogoPrintMode 0 and sModelName "K360".
    defs.bModelL410 = true;
    defs.bModelK310 = true;
    defs.bImageDemo = true;
    defs.bModelExtra = true;
    defs.bModelRQ110 = true;
    defs.bModelRQ120 = true;
    defs.bModelRQ130 = true;
    defs.bModelRQ140 = true;
    defs.bSignatureLogo = true;
    defs.iClampDelay = 20;
    defs.iLogoPrintMode = 3;
    defs.sModelName = "L410";
    initVariables(defs, fixedMoment);
    expectStartValues(defs);
}

TEST(GlobalDefs, OtherInitialisersSetTheirValue)
{
    GlobalDefs defs;
    initVariables(defs, fixedMoment);
    // Runs after initVariables, which leaves iEraseWaitCount at 0; this initialiser raises it to
    // 5.
    initEraseWaitCount(defs);
    EXPECT_EQ(defs.iEraseWaitCount, 5);
    // Set to a non-zero value first, so the reset to 0 can be observed.
    defs.iLogoPrintMode = 3;
    setLogoMode0(defs);
    EXPECT_EQ(defs.iLogoPrintMode, 0);
}
