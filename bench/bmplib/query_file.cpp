// Asks the library one question about one file a number of times and prints
// the median time of one call in microseconds and the process's peak memory
// in MB; the exit status tells whether every answer was the expected one.
//
// Usage: bench_query_file IsBitmap|Is24BitsPerPixel|NumColors <file> <expected answer> <calls>
#include "KvBmp.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/resource.h>
#include <vector>

namespace {

std::int32_t ask(const std::string &query, const char *path)
{
    if (query == "IsBitmap")
        return IsBitmap(path);
    if (query == "Is24BitsPerPixel")
        return Is24BitsPerPixel(path);
    return NumColors(path, 0, 0);
}

} // namespace

int main(int argc, char **argv)
{
    const std::string query = argc == 5 ? argv[1] : "";
    if (query != "IsBitmap" && query != "Is24BitsPerPixel" && query != "NumColors") {
        std::fprintf(stderr,
                     "usage: %s IsBitmap|Is24BitsPerPixel|NumColors <file> <expected answer> <calls>\n",
                     argv[0]);
        return 2;
    }
    const long expected = std::strtol(argv[3], nullptr, 10);
    const int calls = std::max(1, std::atoi(argv[4]));
    std::vector<double> microseconds;
    for (int call = 0; call < calls; ++call) {
        const auto start = std::chrono::steady_clock::now();
        const std::int32_t answer = ask(query, argv[2]);
        microseconds.push_back(
            std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
        if (answer != expected) {
            std::fprintf(stderr, "%s answered %d\n", query.c_str(), static_cast<int>(answer));
            return 1;
        }
    }
    std::sort(microseconds.begin(), microseconds.end());
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("%.1f %.1f\n", microseconds[microseconds.size() / 2], usage.ru_maxrss * 1024 / 1e6);
    return 0;
}
