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
    // The headers decide first: a file of the wrong kind is refused in the
    // same time whatever its size, before a pixel is read. Bytes after the
    // pixel rows are never read, so whatever follows the picture costs nothing.
    if (const std::int32_t opened = openHeaders(path, access, sharing); opened != KVBMP_DONE)
        return opened;
    std::uint64_t pictureEnd = 0;
    if (const std::int32_t checked = BitmapView::checkHeaders(
            mapping_.bytes(), static_cast<std::uint64_t>(file_.size()), kind, &pictureEnd);
        checked != KVBMP_DONE)
        return checked;
    if (!mapping_.map(file_, pictureEnd, changes))
        return KVBMP_MAP_FAILED;
    return BitmapView::parse(mapping_.bytes(), kind, bitmap_);
}

std::int32_t BitmapFile::openHeaders(const char *path, Access access, Sharing sharing)
{
    if (const std::int32_t opened = openFile(path, access, sharing); opened != KVBMP_DONE)
        return opened;
    return mapping_.map(file_, kHeadersSize, Changes::Dropped) ? KVBMP_DONE : KVBMP_MAP_FAILED;
}

bool BitmapFile::release()
{
    bitmap_ = BitmapView();
    const bool written = mapping_.release();
    const bool closed = file_.close();
    return written && closed;
}

} // namespace kvbmp
