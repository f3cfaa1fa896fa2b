// Feeds arbitrary bytes to the scan file reader, the bitmap writer and the
// print job builder, the way a scan from the network reaches them.
#include "imaging/grey_bitmap.h"
#include "imaging/print_image.h"
#include "imaging/scan_conversion.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    using namespace zel::imaging;
    const std::string_view file(reinterpret_cast<const char *>(data), size);
    StatusLines status;
    walkScanFile(file, status, [](const ScanImage &image) {
        const std::string bitmap = greyBitmap(image.pixels, image.width, image.length, RowOrder::Upright);
        printImageJob(bitmap).strings();
        return true;
    });
    printImageJob(std::string(file)).strings();
    return 0;
}
