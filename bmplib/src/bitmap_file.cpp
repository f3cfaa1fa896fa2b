#include "bitmap_file.h"

#include "KvBmp.h"

namespace kvbmp {

std::int32_t BitmapFile::open(const char *path, Access access, Sharing sharing)
{
    file_ = File::openExisting(path, access, sharing);
    if (!file_.isOpen())
        return KVBMP_OPEN_FAILED;
    if (!mapping_.map(file_))
        return KVBMP_MAP_FAILED;
    return KVBMP_DONE;
}

std::int32_t BitmapFile::open(const char *path, Access access, Sharing sharing, BitmapKind kind)
{
    const std::int32_t opened = open(path, access, sharing);
    if (opened != KVBMP_DONE)
        return opened;
    return BitmapView::parse(mapping_.bytes(), kind, bitmap_);
}

bool BitmapFile::release()
{
    bitmap_ = BitmapView();
    const bool written = mapping_.release();
    const bool closed = file_.close();
    return written && closed;
}

} // namespace kvbmp
