/*
 * Keeps hives as text files and parses them back. A hive maps each normalized key path to its
 * values, and keys and value names match case-insensitively through CaseInsensitiveLess and
 * isWithin. serialize writes a "[path]" line per key followed by "name=type:data" lines, escaping
 * the bytes that carry meaning in this format; parse reverses it and creates each key with its
 * ancestors. Registry maps each Root to a file of its folder. read holds a shared flock on a
 * ".lock" file beside the hive. update holds an exclusive one while it parses, applies the change
 * and writes the result through a temporary file and a rename. Parse errors keep their line number
 * and are rethrown with the file's path.
 */
#include "registry/registry.h"

#include "registry/hex_digit.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sstream>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zel::registry {
namespace {

// A line of a hive's text that cannot be parsed; its file is added by the
// read that found it.
[[noreturn]] void throwMalformedLine(const char *what, int line)
{
    throw RegistryError("registry: " + std::string(what) + std::to_string(line), {}, line);
}

int lowered(unsigned char c)
{
    return std::tolower(c);
}

std::string parentOf(const std::string &key)
{
    // The parent of "CLSID\\{x}\\ProgID" is "CLSID\\{x}", and a key without a backslash has the
    // empty parent, which ends createKey's walk.
    const auto cut = key.rfind('\\');
    return cut == std::string::npos ? std::string() : key.substr(0, cut);
}

bool equalsIgnoringCase(const std::string &a, const std::string &b)
{
    // The sizes must match first; then each byte is folded with std::tolower and compared.
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return lowered(x) == lowered(y); });
}

// True when key lies below (or is) ancestor.
bool isWithin(const std::string &key, const std::string &ancestor)
{
    // A prefix match is not enough: "CLSID\\Ab" lies within "clsid", but "CLSIDX" does not lie
    // within "CLSID", because the next character must be a backslash.
    if (key.size() < ancestor.size() || !equalsIgnoringCase(key.substr(0, ancestor.size()), ancestor))
        return false;
    return key.size() == ancestor.size() || key[ancestor.size()] == '\\';
}

std::string normalized(const std::string &key)
{
    std::string result = key;
    // Outer backslashes are dropped so that "\\CLSID\\" and "CLSID" name the same entry;
    // backslashes inside the path are kept.
    while (!result.empty() && result.back() == '\\')
        result.pop_back();
    while (!result.empty() && result.front() == '\\')
        result.erase(0, 1);
    return result;
}

const char hexDigits[] = "0123456789abcdef";

std::string escaped(const std::string &text)
{
    std::string out;
    for (unsigned char c : text) {
        // Control bytes, DEL, '%' (which starts an escape), '=' (which splits name from value),
        // the brackets of key lines and '@' (which names the default value) become %hh, so "a=b"
        // is written "a%3db". Bytes from 0x80 up pass through unchanged.
        if (c < 0x20 || c == 0x7f || c == '%' || c == '=' || c == '[' || c == ']' || c == '@') {
            out += '%';
            out += hexDigits[c >> 4];
            out += hexDigits[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

std::string unescaped(const std::string &text, int line)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        // An escape needs two more characters, so a trailing "%4" is refused.
        if (i + 2 >= text.size())
            throwMalformedLine("broken escape on line ", line);
        const int high = hexDigitValue(text[i + 1]);
        const int low = hexDigitValue(text[i + 2]);
        if (high < 0 || low < 0)
            throwMalformedLine("broken escape on line ", line);
        // "%3d" gives 3 * 16 + 13 = 61, the byte '='.
        out += static_cast<char>(high * 16 + low);
        i += 2;
    }
    return out;
}

std::string hexOf(const std::string &bytes)
{
    std::string out;
    for (unsigned char c : bytes) {
        out += hexDigits[c >> 4];
        out += hexDigits[c & 15];
    }
    return out;
}

std::string bytesOfHex(const std::string &text, int line)
{
    // Two hex digits make one byte, so odd-length data cannot be split.
    if (text.size() % 2 != 0)
        throwMalformedLine("odd hex data on line ", line);
    std::string out;
    for (std::size_t i = 0; i < text.size(); i += 2) {
        const int high = hexDigitValue(text[i]);
        const int low = hexDigitValue(text[i + 1]);
        if (high < 0 || low < 0)
            throwMalformedLine("bad hex data on line ", line);
        out += static_cast<char>(high * 16 + low);
    }
    return out;
}

std::string formatValue(const Value &value)
{
    switch (value.type) {
    case ValueType::String:
        return "sz:" + escaped(value.data);
    case ValueType::Dword:
        // The four stored bytes go out least significant first, so Value::dword(1) is written
        // "dword:01000000".
        return "dword:" + hexOf(value.data);
    case ValueType::Binary:
        return "hex:" + hexOf(value.data);
    }
    // Reached only for a type outside the enumeration.
    return {};
}

Value parseValue(const std::string &text, int line)
{
    // The type is the text before the first colon; everything after it is data, so colons inside
    // string data survive.
    const auto colon = text.find(':');
    const std::string type = text.substr(0, colon);
    const std::string data = colon == std::string::npos ? std::string() : text.substr(colon + 1);
    if (colon == std::string::npos)
        throwMalformedLine("value without type on line ", line);
    if (type == "sz")
        return Value::string(unescaped(data, line));
    if (type == "hex")
        return Value::binary(bytesOfHex(data, line));
    if (type == "dword") {
        Value value{ValueType::Dword, bytesOfHex(data, line)};
        // "dword:01" is valid hex but only one byte long, so it is refused here.
        if (value.data.size() != 4)
            throwMalformedLine("double word not 4 bytes on line ", line);
        return value;
    }
    throwMalformedLine("unknown value type on line ", line);
}

// An open lock file held with flock for as long as the object lives.
class FileLock
{
public:
    // The hive file is never locked itself. writeAtomically replaces it with a new file, and a
    // lock held on the replaced file would not bind the next opener; the separate lock file is
    // never renamed.
    FileLock(const std::filesystem::path &path, int operation)
    {
        fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        // A reader needs no write right: where the folder is read-only it
        // reads without the lock. Writers replace the hive by a rename, so a
        // reader sees the old hive or the new one whole.
        if (fd_ < 0 && operation == LOCK_SH && (errno == EACCES || errno == EROFS))
            return;
        if (fd_ < 0)
            throw RegistryError("registry: cannot open lock " + path.string() + ": " + std::strerror(errno));
        // flock may be interrupted by a signal while waiting, so EINTR retries; any other error
        // closes the file and throws.
        while (::flock(fd_, operation) != 0) {
            if (errno != EINTR) {
                ::close(fd_);
                throw RegistryError("registry: cannot lock " + path.string());
            }
        }
    }
    ~FileLock()
    {
        // fd_ stays -1 when a reader went on without the lock.
        if (fd_ >= 0)
            ::close(fd_);
    }
    FileLock(const FileLock &) = delete;
    FileLock &operator=(const FileLock &) = delete;

private:
    int fd_ = -1;
};

// A hive that is a named pipe or a device would block the open or the reads
// for ever, so the open does not wait and anything but a regular file is
// refused.
std::string readWholeFile(const std::filesystem::path &path)
{
    // A missing hive reads as empty text, which parses to an empty hive.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        if (errno == ENOENT)
            return {};
        throw RegistryError("registry: cannot read " + path.string() + ": " + std::strerror(errno));
    }
    struct stat status
    {
    };
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        throw RegistryError("registry: " + path.string() + " is not a regular file");
    }
    std::string text;
    char buffer[4096];
    for (;;) {
        // Reads until end of file, appending each partial read and retrying after EINTR.
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            ::close(fd);
            throw RegistryError("registry: cannot read " + path.string());
        }
        if (got == 0)
            break;
        text.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(fd);
    return text;
}

// A hive whose text cannot be parsed is named in the error, beside the
// line, so that a hand-edited line can be found.
Hive parseHiveFile(const std::filesystem::path &path)
{
    const std::string text = readWholeFile(path);
    try {
        return Hive::parse(text);
    } catch (const RegistryError &error) {
        const std::string_view what = error.what();
        const std::string_view prefix = "registry: ";
        throw RegistryError(std::string(prefix) + path.string() + ": " +
                                std::string(what.substr(what.starts_with(prefix) ? prefix.size() : 0)),
                            path, error.line());
    }
}

void writeAtomically(const std::filesystem::path &path, const std::string &text)
{
    // The temporary file sits in the same folder, so the rename stays within one file system; the
    // process id keeps the temporary files of different processes apart.
    const std::filesystem::path temporary = path.string() + ".new" + std::to_string(::getpid());
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        throw RegistryError("registry: cannot write " + temporary.string() + ": " + std::strerror(errno));
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t put = ::write(fd, text.data() + done, text.size() - done);
        if (put < 0 && errno == EINTR)
            continue;
        if (put < 0) {
            ::close(fd);
            ::unlink(temporary.c_str());
            throw RegistryError("registry: cannot write " + temporary.string());
        }
        done += static_cast<std::size_t>(put);
    }
    // The data is flushed before the rename, so the name never points at a file whose bytes are
    // not yet on disk; a failing close is treated the same way.
    if (::fsync(fd) != 0 || ::close(fd) != 0) {
        ::unlink(temporary.c_str());
        throw RegistryError("registry: cannot flush " + temporary.string());
    }
    // The rename swaps the new file in under the hive's name in one step, so a reader opens either
    // the old file or the new one.
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
        ::unlink(temporary.c_str());
        throw RegistryError("registry: cannot replace " + path.string());
    }
}

} // namespace

// Least significant byte first: 0x12345678 is stored as 78 56 34 12.
Value Value::dword(std::uint32_t number)
{
    std::string data;
    for (int i = 0; i < 4; ++i)
        data += static_cast<char>((number >> (8 * i)) & 0xff);
    return {ValueType::Dword, data};
}

bool CaseInsensitiveLess::operator()(const std::string &a, const std::string &b) const
{
    // Because ordering ignores case, "CLSID" and "clsid" are one map key, and the spelling
    // inserted first is kept.
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                        [](char x, char y) { return lowered(x) < lowered(y); });
}

bool Hive::keyExists(const std::string &key) const
{
    return keys_.count(normalized(key)) != 0;
}

void Hive::createKey(const std::string &key)
{
    // createKey("A\\B\\C") inserts "A\\B\\C", then "A\\B", then "A"; try_emplace leaves keys that
    // already exist, and their values, untouched.
    for (std::string path = normalized(key); !path.empty(); path = parentOf(path))
        keys_.try_emplace(path);
}

void Hive::deleteKey(const std::string &key)
{
    const std::string root = normalized(key);
    // Erases the key and every key below it, as matched by isWithin.
    std::erase_if(keys_, [&](const auto &entry) { return isWithin(entry.first, root); });
}

std::optional<Value> Hive::value(const std::string &key, const std::string &name) const
{
    const auto found = keys_.find(normalized(key));
    if (found == keys_.end())
        return std::nullopt;
    const auto entry = found->second.find(name);
    if (entry == found->second.end())
        return std::nullopt;
    return entry->second;
}

std::optional<std::string> Hive::stringValue(const std::string &key, const std::string &name) const
{
    const auto found = value(key, name);
    if (!found || found->type != ValueType::String)
        return std::nullopt;
    return found->data;
}

void Hive::setValue(const std::string &key, const std::string &name, Value value)
{
    createKey(key);
    // createKey runs first so that every ancestor exists; the value then replaces any value whose
    // name matches regardless of case.
    keys_[normalized(key)][name] = std::move(value);
}

void Hive::deleteValue(const std::string &key, const std::string &name)
{
    const auto found = keys_.find(normalized(key));
    // A missing key or value is left alone without error.
    if (found != keys_.end())
        found->second.erase(name);
}

std::vector<std::string> Hive::subkeys(const std::string &key) const
{
    const std::string root = normalized(key);
    std::vector<std::string> names;
    for (const auto &[path, values] : keys_) {
        // At the root, direct children are the paths without a backslash. Below it, a child lies
        // within root, is longer, and has no backslash after root's separator: for root "CLSID",
        // "CLSID\\{a}" qualifies but "CLSID\\{a}\\ProgID" does not. Names come out in the map's
        // case-insensitive order.
        if (root.empty() ? path.find('\\') == std::string::npos
                         : (isWithin(path, root) && path.size() > root.size() &&
                            path.find('\\', root.size() + 1) == std::string::npos))
            names.push_back(root.empty() ? path : path.substr(root.size() + 1));
    }
    return names;
}

const Hive::Values *Hive::values(const std::string &key) const
{
    const auto found = keys_.find(normalized(key));
    // The pointer refers into keys_ and stays valid only while that key is not erased.
    return found == keys_.end() ? nullptr : &found->second;
}

std::string Hive::serialize() const
{
    std::string text;
    for (const auto &[path, values] : keys_) {
        // The default value is written "@", while a value literally named "@" is escaped to "%40",
        // so parse can tell the two apart.
        text += "[" + escaped(path) + "]\n";
        for (const auto &[name, value] : values)
            text += (name.empty() ? std::string("@") : escaped(name)) + "=" + formatValue(value) + "\n";
    }
    return text;
}

Hive Hive::parse(const std::string &text)
{
    Hive hive;
    std::istringstream lines(text);
    std::string line;
    std::string current;
    bool inKey = false;
    for (int number = 1; std::getline(lines, line); ++number) {
        // Blank lines are skipped, but they still count toward line numbers.
        if (line.empty())
            continue;
        if (line.front() == '[') {
            if (line.back() != ']')
                throwMalformedLine("unterminated key on line ", number);
            // The brackets are cut off and the inside unescaped; the key is created even if no
            // value lines follow.
            current = unescaped(line.substr(1, line.size() - 2), number);
            hive.createKey(current);
            inKey = true;
            continue;
        }
        const auto equals = line.find('=');
        // A value line needs an earlier key line and an '='. It is split at the first '=', which
        // works because escaped names never hold a raw '='.
        if (!inKey || equals == std::string::npos)
            throwMalformedLine("stray line ", number);
        const std::string rawName = line.substr(0, equals);
        const std::string name = rawName == "@" ? std::string() : unescaped(rawName, number);
        // A name repeated within one key keeps the later line's value.
        hive.setValue(current, name, parseValue(line.substr(equals + 1), number));
    }
    return hive;
}

Registry::Registry(std::filesystem::path folder) : folder_(std::move(folder)) {}

Registry Registry::forCurrentUser()
{
    // ZEL_REGISTRY_DIR wins when it is set and non-empty. XDG_CONFIG_HOME is used only when it is
    // absolute. Otherwise HOME/.config is used, or /tmp/.config when HOME is unset or empty.
    if (const char *chosen = std::getenv("ZEL_REGISTRY_DIR"); chosen && *chosen)
        return Registry(chosen);
    if (const char *config = std::getenv("XDG_CONFIG_HOME"); config && *config == '/')
        return Registry(std::filesystem::path(config) / "zel-registry");
    const char *home = std::getenv("HOME");
    return Registry(std::filesystem::path(home && *home ? home : "/tmp") / ".config" / "zel-registry");
}

std::filesystem::path Registry::fileOf(Root root) const
{
    switch (root) {
    case Root::ClassesRoot:
        return folder_ / "classes.reg";
    case Root::LocalMachine:
        return folder_ / "machine.reg";
    case Root::CurrentUser:
        break;
    }
    // CurrentUser, and any other value of root, map to user.reg.
    return folder_ / "user.reg";
}

Hive Registry::read(Root root) const
{
    // A folder that cannot be looked at (no search right on a parent, a
    // symbolic link loop) is an error of the hive, not of the program.
    std::error_code error;
    // A folder that does not exist means nothing has been written yet: the read returns an empty
    // hive and creates neither the folder nor a lock file.
    const bool present = std::filesystem::exists(folder_, error);
    if (error)
        throw RegistryError("registry: cannot reach " + folder_.string() + ": " + error.message());
    if (!present)
        return {};
    // The lock lives until the function returns, so the whole file is read under it.
    const FileLock lock(fileOf(root).string() + ".lock", LOCK_SH);
    return parseHiveFile(fileOf(root));
}

void Registry::update(Root root, const std::function<void(Hive &)> &change)
{
    std::error_code error;
    // update creates the folder, so the first write of a fresh registry succeeds.
    std::filesystem::create_directories(folder_, error);
    if (error)
        throw RegistryError("registry: cannot create " + folder_.string() + ": " + error.message());
    // The exclusive lock spans read, change and write, so two concurrent updates cannot both start
    // from the same old hive and lose one change.
    const FileLock lock(fileOf(root).string() + ".lock", LOCK_EX);
    Hive hive = parseHiveFile(fileOf(root));
    change(hive);
    writeAtomically(fileOf(root), hive.serialize());
}

std::optional<Value> Registry::value(Root root, const std::string &key, const std::string &name) const
{
    // Each call reads and parses the whole file again; nothing is cached between calls.
    return read(root).value(key, name);
}

std::optional<std::string> Registry::defaultString(Root root, const std::string &key) const
{
    return read(root).stringValue(key, "");
}

void Registry::setValue(Root root, const std::string &key, const std::string &name, Value value)
{
    update(root, [&](Hive &hive) { hive.setValue(key, name, std::move(value)); });
}

} // namespace zel::registry
