// Small helpers of the slip job tests: comparing what a job wrote with an
// expected stream of expected/, and naming the cases of a table.
#pragma once

#include "expected_stream.h"

#include <algorithm>
#include <cctype>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace zel::testing {

// `file` is a name in expected/; each write must match one W line.
inline void expectWrittenStream(const std::string &file, const std::vector<Bytes> &writes,
                                const sim::NotationVariables &variables = {})
{
    const auto expected = test::loadExpectedStream(std::string(ZEL_EXPECTED_DIR "/") + file, variables);
    const auto result = test::compareWrites(expected, writes);
    EXPECT_TRUE(result) << result.report;
}

// A case's name as GoogleTest takes it: letters and digits, '_' for the rest.
inline std::string testCaseName(std::string name)
{
    std::replace_if(
        name.begin(), name.end(), [](unsigned char c) { return !std::isalnum(c); }, '_');
    return name;
}

} // namespace zel::testing
