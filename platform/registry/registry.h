// Registry hives kept in files: keys named by backslash paths (case-insensitive),
// each with named values. Every change is one read-modify-write of the hive file
// under a lock, written to a temporary file and renamed into place, so readers in
// other processes see the old hive or the new one, never half of each.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace zel::registry {

// A hive file that cannot be read, parsed or written. A line that cannot be
// parsed is also given as its number and, once known, its file, so that the
// advice can name what to mend.
class RegistryError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
    RegistryError(const std::string &what, std::filesystem::path file, int line)
        : std::runtime_error(what), file_(std::move(file)), line_(line)
    {}

    const std::filesystem::path &file() const { return file_; } // empty but for a line that cannot be parsed
    int line() const { return line_; }                          // 0 but for such a line

private:
    std::filesystem::path file_;
    int line_ = 0;
};

// The machine-wide root is a hive file beside the user's: a stand-in kept by
// the same user, so programs read it without special rights.
enum class Root { ClassesRoot, CurrentUser, LocalMachine };

enum class ValueType { String, Dword, Binary };

// A value's data: text in UTF-8 for strings, four bytes least significant first
// for double words, the raw bytes for binary values.
struct Value
{
    ValueType type = ValueType::String;
    std::string data;

    static Value string(std::string text) { return {ValueType::String, std::move(text)}; }
    static Value dword(std::uint32_t number);
    static Value binary(std::string bytes) { return {ValueType::Binary, std::move(bytes)}; }
    bool operator==(const Value &) const = default;
};

struct CaseInsensitiveLess
{
    bool operator()(const std::string &a, const std::string &b) const;
};

// One hive in memory. The value named "" is a key's default value.
class Hive
{
public:
    using Values = std::map<std::string, Value, CaseInsensitiveLess>;

    bool keyExists(const std::string &key) const;
    void createKey(const std::string &key);
    void deleteKey(const std::string &key); // with all its subkeys
    std::optional<Value> value(const std::string &key, const std::string &name) const;
    // The value's text when it is a string; nothing when missing or of another type.
    std::optional<std::string> stringValue(const std::string &key, const std::string &name) const;
    void setValue(const std::string &key, const std::string &name, Value value);
    void deleteValue(const std::string &key, const std::string &name);
    std::vector<std::string> subkeys(const std::string &key) const; // names, one level down
    const Values *values(const std::string &key) const;

    std::string serialize() const;
    static Hive parse(const std::string &text); // throws RegistryError

private:
    std::map<std::string, Values, CaseInsensitiveLess> keys_;
};

// The hives of one user, in files of one folder.
class Registry
{
public:
    explicit Registry(std::filesystem::path folder);

    // The folder named by ZEL_REGISTRY_DIR, else zel-registry in the user's
    // configuration folder.
    static Registry forCurrentUser();

    const std::filesystem::path &folder() const { return folder_; }

    Hive read(Root root) const;
    // Runs change on the hive's current contents under the hive's lock and
    // stores the result atomically.
    void update(Root root, const std::function<void(Hive &)> &change);

    std::optional<Value> value(Root root, const std::string &key, const std::string &name) const;
    std::optional<std::string> defaultString(Root root, const std::string &key) const;
    void setValue(Root root, const std::string &key, const std::string &name, Value value);

private:
    std::filesystem::path fileOf(Root root) const;

    std::filesystem::path folder_;
};

} // namespace zel::registry
