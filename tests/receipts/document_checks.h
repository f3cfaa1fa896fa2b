// Checks the receipt document tests share: a document's writes against an
// expected stream in tests/receipts/expected, and what the decoder reads from
// them. The including target defines ZEL_EXPECTED_DIR.
#pragma once

#include "expected_stream.h"
#include "link/bytes.h"
#include "stream_decoder.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace zel::testing {

inline test::ExpectedStream expected(const std::string &file, const sim::NotationVariables &variables = {})
{
    return test::loadExpectedStream(std::string(ZEL_EXPECTED_DIR) + "/" + file, variables);
}

inline void expectWrites(const std::string &file, const std::vector<Bytes> &writes, const std::string &what,
                         const sim::NotationVariables &variables = {})
{
    const test::StreamComparison result = test::compareWrites(expected(file, variables), writes);
    EXPECT_TRUE(result) << what << ": " << result.report;
}

inline Bytes joined(const std::vector<Bytes> &writes)
{
    Bytes all;
    for (const Bytes &write : writes)
        all += write;
    return all;
}

// The writes decoded as one stream; a decoding error fails the test.
inline test::DecodedStream decoded(const std::vector<Bytes> &writes)
{
    test::DecodedStream stream = test::decodeStream(joined(writes));
    EXPECT_TRUE(stream.ok()) << stream.error;
    return stream;
}

inline std::vector<std::string> commandNames(const test::DecodedStream &stream)
{
    std::vector<std::string> names;
    for (const test::DecodedCommand &command : stream.commands())
        names.push_back(command.name);
    return names;
}

inline std::vector<std::string> lastCommandNames(const test::DecodedStream &stream, std::size_t count)
{
    const std::vector<std::string> names = commandNames(stream);
    return {names.end() - static_cast<std::ptrdiff_t>(std::min(count, names.size())), names.end()};
}

inline const test::PrintedLine *lineWith(const std::vector<test::PrintedLine> &lines, const std::string &text)
{
    const auto found = std::find_if(lines.begin(), lines.end(),
                                    [&](const test::PrintedLine &line) { return line.text == text; });
    return found == lines.end() ? nullptr : &*found;
}

} // namespace zel::testing
