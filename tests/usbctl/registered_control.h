// The tests' build of the control registered in a temporary hive for a whole
// test suite, as a host finds it: for fixtures that create it by class id.
#pragma once

#include "temporary_registry.h"

#include <gtest/gtest.h>
#include <string>

namespace zel::test {

inline std::string quoted(const std::string &text)
{
    return "'" + text + "'";
}

class RegisteredControlSuite : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        hive = new TemporaryRegistry;
        const auto registered = runProcess(quoted(ZEL_REGSVR) + " " + quoted(ZEL_USB_TESTABLE_LIBRARY));
        ASSERT_EQ(registered.exitCode, 0) << registered.output;
    }
    static void TearDownTestSuite()
    {
        delete hive;
        hive = nullptr;
    }

    static inline TemporaryRegistry *hive = nullptr;
};

} // namespace zel::test
