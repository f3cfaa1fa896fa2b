// Compares long byte strings and, when they differ, says where, instead of
// printing both.
#pragma once

#include <gtest/gtest.h>
#include <string>

namespace zel::imaging::testing {

inline ::testing::AssertionResult sameBytes(const std::string &actual, const std::string &expected)
{
    if (actual == expected)
        return ::testing::AssertionSuccess();
    std::size_t at = 0;
    while (at < actual.size() && at < expected.size() && actual[at] == expected[at])
        ++at;
    return ::testing::AssertionFailure()
           << "sizes " << actual.size() << " and " << expected.size() << ", first difference at byte " << at;
}

} // namespace zel::imaging::testing
