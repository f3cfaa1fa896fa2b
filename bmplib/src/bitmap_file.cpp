#include "bitmap_file.h"

#include "KvBmp.h"

namespace kvbmp {

std::int32_t BitmapFile::openFile(const char *path, Access access, Sharing sharing)
{
    file_ = File::openExisting(path, access, sharing);
    return file_.isOpen() ? KVBMP_DONE : KVBMP_OPEN_FAILED;
}

std::int32_t BitmapFile::open(const char *path, Access access, Sharing sharing, BitmapKind kind,
                              Changes changes)
{
    if (const std::int32_t opened = openFile(path, access, sharing); opened != KVBMP_DONE)
        return opened;
    if (!mapping_.map(file_, changes))
        return KVBMP_MAP_FAILED;
    return BitmapView::parse(mapping_.bytes(), kind, bitmap_);
}

std::int32_t BitmapFile::openHeaders(const char *path, Access access, Sharing sharing)
{
    if (const std::int32_t opened = openFile(path, access, sharing); opened != KVBMP_DONE)
        return opened;
    return mapping_.mapStart(file_, kHeadersSize) ? KVBMP_DONE : KVBMP_MAP_FAILED;
}

bool BitmapFile::release()
{
    bitmap_ = BitmapView();
    const bool written = mapping_.release();
    const bool closed = file_.close();
    return written && closed;
}

} // namespace kvbmp
