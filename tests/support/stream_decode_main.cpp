// zel-stream-decode: prints what a recorded or expected stream tells the
// printer, command by command and line by line.
#include "expected_stream.h"
#include "stream_decoder.h"

#include <fstream>
#include <iostream>
#include <iterator>

namespace {

const char *const usage = R"(Usage: zel-stream-decode [--raw] FILE

Decodes the bytes of FILE by the printer's command grammar and prints every
command with its bytes and meaning and every printed line with its
justification, attributes and text. FILE is in the expected-stream notation
(W, S and + lines, as the virtual printer's --record writes them), or raw
bytes with --raw. "-" reads standard input.
Exit status: 0 when every byte decoded, 1 at the first byte that does not
(the listing up to it is printed, then the error), 2 when FILE cannot be read.
)";

std::string readAll(const std::string &path)
{
    // "-" reads standard input to its end, as raw bytes.
    if (path == "-")
        return std::string(std::istreambuf_iterator<char>(std::cin), {});
    std::ifstream in(path, std::ios::binary);
    // The open failure is thrown as ExpectedStreamError, so main's single catch reports it with
    // exit status 2, like a notation error.
    if (!in)
        throw zel::test::ExpectedStreamError("cannot read " + path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

} // namespace

int main(int argc, char **argv)
{
    bool raw = false;
    std::string path;
    // "--help" exits 0 as soon as it is met, but only if no second file name came before it. That
    // case exits 2.
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--help") {
            std::cout << usage;
            return 0;
        }
        if (argument == "--raw")
            raw = true;
        else if (path.empty())
            path = argument;
        else {
            std::cerr << usage;
            return 2;
        }
    }
    if (path.empty()) {
        std::cerr << usage;
        return 2;
    }
    std::string bytes;
    try {
        const std::string content = readAll(path);
        // The notation is parsed with no variables and no include folder, and is named by its
        // path, so parse errors point into FILE. bytes() joins all blocks, because decoding reads
        // one continuous stream.
        bytes = raw ? content : zel::test::parseExpectedStream(content, {}, {}, path).bytes();
    } catch (const std::exception &error) {
        std::cerr << "zel-stream-decode: " << error.what() << '\n';
        return 2;
    }
    const zel::test::DecodedStream decoded = zel::test::decodeStream(bytes);
    std::cout << decoded.listing();
    // The listing prints even on failure, up to the first undecodable byte, and then the status
    // becomes 1.
    return decoded.ok() ? 0 : 1;
}
