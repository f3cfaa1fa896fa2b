// Test helpers for code that uses the registry hives: a temporary hive folder
// that the process (and the processes it starts) use while the object lives,
// and a way to run a helper program and collect what it prints.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace zel::test {

class TemporaryRegistry
{
public:
    TemporaryRegistry()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "zel-registry-XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            throw std::runtime_error("cannot make a temporary folder");
        folder_ = pattern;
        if (const char *old = std::getenv("ZEL_REGISTRY_DIR"))
            previous_ = old;
        ::setenv("ZEL_REGISTRY_DIR", folder_.c_str(), 1);
    }
    ~TemporaryRegistry()
    {
        if (previous_)
            ::setenv("ZEL_REGISTRY_DIR", previous_->c_str(), 1);
        else
            ::unsetenv("ZEL_REGISTRY_DIR");
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
    TemporaryRegistry(const TemporaryRegistry &) = delete;
    TemporaryRegistry &operator=(const TemporaryRegistry &) = delete;

    const std::filesystem::path &folder() const { return folder_; }

private:
    std::filesystem::path folder_;
    std::optional<std::string> previous_;
};

struct ProcessResult
{
    int exitCode = -1;
    std::string output;
};

// Runs a shell command line (arguments quoted by the caller) and waits for it.
inline ProcessResult runProcess(const std::string &commandLine)
{
    ProcessResult result;
    FILE *pipe = ::popen(commandLine.c_str(), "r");
    if (!pipe)
        return result;
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe))
        result.output += buffer;
    const int status = ::pclose(pipe);
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

// The words of a shell command line, as the shell splits them.
inline std::vector<std::string> shellWords(const std::string &commandLine)
{
    std::vector<std::string> words;
    std::istringstream lines(runProcess("printf '%s\\n' " + commandLine).output);
    for (std::string word; std::getline(lines, word);)
        words.push_back(word);
    return words;
}

} // namespace zel::test
