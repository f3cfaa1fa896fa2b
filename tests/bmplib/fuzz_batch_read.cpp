// Fuzz target: any bytes as a batch file, read back with a length taken from
// the first byte. Checks that reading ends, gives the file back with every
// marker as a pause where a left-to-right search finds it, and shows no box.
#include "KvBmp.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace

// A healthy file gives no message box.
extern "C" __attribute__((visibility("default"))) void KvBmpShowMessage(const char *, const char *)
{
    std::abort();
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 1)
        return 0;
    const std::int32_t wanted = 31 + data[0];
    const std::string content(reinterpret_cast<const char *>(data) + 1, size - 1);
    const std::string marker = KVBMP_PAUSE_MARKER;

    const int descriptor = memfd_create("batch", MFD_CLOEXEC);
    check(descriptor >= 0);
    check(write(descriptor, content.data(), content.size()) == static_cast<ssize_t>(content.size()));
    const std::string path = "/proc/self/fd/" + std::to_string(descriptor);

    const std::int32_t handle = BatchOpenForRead(path.c_str());
    check(handle >= 0);
    std::vector<char> buffer(static_cast<std::size_t>(wanted));
    std::string rebuilt;
    std::size_t searchFrom = 0;
    for (std::size_t calls = 0;; ++calls) {
        check(calls <= content.size());
        std::int32_t length = wanted;
        std::int32_t pause = -1;
        if (BatchRead(handle, buffer.data(), &length, &pause) == 0) {
            check(length == wanted && pause == 0);
            break;
        }
        check(length >= 1 && length <= wanted && (pause == 0 || pause == 1));
        const std::string chunk(buffer.data(), static_cast<std::size_t>(length));
        if (pause == 1) {
            check(chunk == std::string(marker.size(), '\0'));
            check(content.find(marker, searchFrom) == rebuilt.size());
            rebuilt += marker;
            searchFrom = rebuilt.size();
        } else {
            check(chunk.find(marker) == std::string::npos);
            rebuilt += chunk;
        }
    }
    check(rebuilt == content);
    check(content.find(marker, searchFrom) == std::string::npos);
    check(BatchClose(handle) == 1);
    close(descriptor);
    return 0;
}
