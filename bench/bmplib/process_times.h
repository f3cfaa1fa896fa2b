// Timing whole programs for the library's benchmarks: wall and processor
// milliseconds of a child process, and medians over several runs.
#pragma once

#include <algorithm>
#include <chrono>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <vector>

extern char **environ;

namespace zel::bench {

struct ProcessTimes
{
    double wall = -1;      // milliseconds
    double processor = -1; // user and system milliseconds of the process
};

// Runs a program to its end; negative times when it failed.
inline ProcessTimes timeProcess(const std::vector<std::string> &arguments)
{
    std::vector<char *> argv;
    for (const std::string &argument : arguments)
        argv.push_back(const_cast<char *>(argument.c_str()));
    argv.push_back(nullptr);
    const auto start = std::chrono::steady_clock::now();
    pid_t child = 0;
    if (posix_spawn(&child, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return {};
    int status = 0;
    rusage usage{};
    if (wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return {};
    auto milliseconds = [](const timeval &time) { return time.tv_sec * 1000.0 + time.tv_usec / 1000.0; };
    return {std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count(),
            milliseconds(usage.ru_utime) + milliseconds(usage.ru_stime)};
}

// Medians of both figures over the runs (the machine may be busy); negative
// when a run failed.
inline ProcessTimes medianTimes(const std::vector<std::string> &arguments, int runs)
{
    std::vector<double> walls, processors;
    for (int run = 0; run < runs; ++run) {
        const ProcessTimes times = timeProcess(arguments);
        if (times.wall < 0)
            return {};
        walls.push_back(times.wall);
        processors.push_back(times.processor);
    }
    std::sort(walls.begin(), walls.end());
    std::sort(processors.begin(), processors.end());
    return {walls[walls.size() / 2], processors[processors.size() / 2]};
}

} // namespace zel::bench
