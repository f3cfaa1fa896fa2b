// Runs a fuzz target without a fuzzing engine: every file of the corpus once,
// then a fixed number of inputs mutated from the corpus by a seeded generator,
// so a run in CI is bounded and repeatable. The same target also links
// against libFuzzer for open-ended runs by hand.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

// Each input is passed as a pointer and a size. An empty input passes a null or dangling pointer
// with size 0.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size);

namespace {

using Input = std::vector<std::uint8_t>;

std::vector<Input> readCorpus(const std::string &folder)
{
    std::vector<Input> corpus;
    // A missing or empty --corpus is not an error. The run then starts from the files named on the
    // command line, or from nothing.
    if (folder.empty() || !std::filesystem::is_directory(folder))
        return corpus;
    std::vector<std::filesystem::path> files;
    for (const auto &entry : std::filesystem::directory_iterator(folder))
        if (entry.is_regular_file())
            files.push_back(entry.path());
    // The folder is listed in an order that depends on the filesystem. Sorting fixes the order, so
    // the same seed picks the same entries on every machine.
    std::sort(files.begin(), files.end());
    for (const auto &file : files) {
        std::ifstream in(file, std::ios::binary);
        corpus.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return corpus;
}

Input mutate(Input input, const std::vector<Input> &corpus, std::mt19937_64 &random, std::size_t maxSize)
{
    // pick(0) returns 0 instead of dividing by zero. Every other bound gives a value from 0 to
    // bound-1.
    auto pick = [&](std::size_t bound) { return bound == 0 ? 0 : static_cast<std::size_t>(random() % bound); };
    // Between 1 and 4 mutations are stacked on one input.
    const int steps = 1 + static_cast<int>(random() % 4);
    for (int step = 0; step < steps; ++step) {
        switch (random() % 6) {
        case 0: // flip a bit
            if (!input.empty())
                input[pick(input.size())] ^= static_cast<std::uint8_t>(1u << (random() % 8));
            break;
        case 1: // set an interesting byte value
            if (!input.empty()) {
                static const std::uint8_t values[] = {0x00, 0x01, 0x7F, 0x80, 0xFF, 0x10, 0x1D};
                input[pick(input.size())] = values[pick(sizeof values)];
            }
            break;
        case 2: // insert random bytes
            // Once an input has reached maxSize it cannot grow here, though a splice may still
            // overshoot until the final trim.
            if (input.size() < maxSize) {
                const std::size_t at = pick(input.size() + 1);
                const std::size_t count = 1 + pick(8);
                for (std::size_t i = 0; i < count; ++i)
                    input.insert(input.begin() + static_cast<std::ptrdiff_t>(at), static_cast<std::uint8_t>(random()));
            }
            break;
        case 3: // erase a stretch
            if (!input.empty()) {
                const std::size_t at = pick(input.size());
                // at is below the size, so size-at is at least 1. For a size of 5 and at = 3,
                // count is 1 or 2, and the end of the range stays inside the input.
                const std::size_t count = 1 + pick(std::min<std::size_t>(16, input.size() - at));
                input.erase(input.begin() + static_cast<std::ptrdiff_t>(at),
                            input.begin() + static_cast<std::ptrdiff_t>(std::min(input.size(), at + count)));
            }
            break;
        case 4: // overwrite four bytes with a random 32-bit value (sizes, offsets)
            if (input.size() >= 4) {
                // The start runs from 0 to size-4, so the four bytes always fit. The value is
                // stored least significant byte first.
                const std::size_t at = pick(input.size() - 3);
                const std::uint32_t value = static_cast<std::uint32_t>(random());
                for (int i = 0; i < 4; ++i)
                    input[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
            }
            break;
        default: // splice with another corpus entry
            if (!corpus.empty()) {
                const Input &other = corpus[pick(corpus.size())];
                // The kept prefix may be the whole input or empty, and from may equal
                // other.size(), which appends nothing.
                const std::size_t keep = pick(input.size() + 1);
                input.resize(keep);
                const std::size_t from = pick(other.size() + 1);
                input.insert(input.end(), other.begin() + static_cast<std::ptrdiff_t>(from), other.end());
            }
            break;
        }
    }
    // Splices and inserts are trimmed here, so no input that reaches the target is longer than
    // maxSize.
    if (input.size() > maxSize)
        input.resize(maxSize);
    return input;
}

} // namespace

int main(int argc, char **argv)
{
    std::string corpusFolder;
    // Defaults: 1000 mutated runs, seed 1, and inputs of at most 1 << 20 = 1048576 bytes.
    long runs = 1000;
    unsigned long long seed = 1;
    std::size_t maxSize = 1 << 20;
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // A flag at the end of the arguments reads an empty string. strtol turns that into 0, so
        // "--runs" alone means no mutated runs.
        auto next = [&]() -> std::string { return i + 1 < argc ? argv[++i] : std::string(); };
        if (arg == "--corpus")
            corpusFolder = next();
        else if (arg == "--runs")
            runs = std::strtol(next().c_str(), nullptr, 10);
        else if (arg == "--seed")
            seed = std::strtoull(next().c_str(), nullptr, 10);
        else if (arg == "--max-size")
            maxSize = std::strtoull(next().c_str(), nullptr, 10);
        else
            files.push_back(arg);
    }

    std::vector<Input> corpus = readCorpus(corpusFolder);
    for (const auto &file : files) {
        std::ifstream in(file, std::ios::binary);
        corpus.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // Every corpus entry runs once, unmutated, before any random input.
    for (const Input &input : corpus)
        LLVMFuzzerTestOneInput(input.data(), input.size());

    std::mt19937_64 random(seed);
    for (long run = 0; run < runs; ++run) {
        // With an empty corpus every run starts from an empty input, and only the insert step can
        // give it bytes.
        Input base = corpus.empty() ? Input() : corpus[random() % corpus.size()];
        Input input = mutate(std::move(base), corpus, random, maxSize);
        LLVMFuzzerTestOneInput(input.data(), input.size());
    }
    // The summary prints only once every call has returned.
    std::printf("fuzz: %zu corpus inputs and %ld mutated inputs ran without a finding\n", corpus.size(), runs);
    return 0;
}
