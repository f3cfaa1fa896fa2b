/* Bitmap processing library: tests, recolours, reduces, crops, rotates and
 * stretches BMP files, writes them as printer command files, and reads and
 * writes batch command files split by a pause marker.
 *
 * Every function opens the files it needs by path and closes them before it
 * returns. Colour words hold blue in bits 24-31, green in 16-23 and red in
 * 8-15; the low byte is ignored on input and 0 on output. Flags are true when
 * non-zero. */
#ifndef KVBMP_H
#define KVBMP_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(KVBMP_BUILDING)
#define KVBMP_API __attribute__((visibility("default")))
#else
#define KVBMP_API
#endif

/* Result codes of the functions that return one. */
enum {
    KVBMP_DONE = 0,
    KVBMP_OPEN_FAILED = 10,
    KVBMP_MAP_FAILED = 11,
    KVBMP_NOT_USABLE = 12,
    KVBMP_CREATE_FAILED = 13,
    KVBMP_WRITE_FAILED = 14,
    KVBMP_OUT_OF_MEMORY = 15,
    KVBMP_NO_PIXEL_BUFFER = 16,
    KVBMP_OUT_OF_RANGE = 17,
    KVBMP_TOO_FEW_COLOURS = 18
};

/* The pause marker of batch command files (31 bytes, no terminating zero). */
#define KVBMP_PAUSE_MARKER "Quelto<PaUsE-pAuSe-PaUsE>otleuQ"
#define KVBMP_PAUSE_MARKER_LENGTH 31

/* Batch command files. A handle is -1 when opening failed. */
KVBMP_API int32_t BatchOpenForRead(const char *path);
KVBMP_API int32_t BatchOpenForWrite(const char *path);
KVBMP_API int32_t BatchRead(int32_t handle, char *buffer, int32_t *length, int32_t *pause);
KVBMP_API int32_t BatchWrite(int32_t handle, const char *data, uint32_t count);
KVBMP_API int32_t BatchClose(int32_t handle);

/* Queries. */
KVBMP_API int32_t IsBitmap(const char *path);
KVBMP_API int32_t Is24BitsPerPixel(const char *path);
KVBMP_API int32_t IsRBWBitmap(const char *path);
KVBMP_API int32_t NumColors(const char *path, int32_t excludeWhite, int32_t excludeBlack);
KVBMP_API int32_t FindMajorColor(const char *path, uint32_t rank, int32_t excludeWhite, int32_t excludeBlack,
                                 uint32_t *colour, int32_t *percent);

/* Palette and pixel edits, in place. */
KVBMP_API int32_t CleanBMP(const char *path);
KVBMP_API int32_t ColorSwap(const char *path, uint32_t oldColour, uint32_t newColour);
KVBMP_API int32_t DitheredColorSwap(const char *path, uint32_t colour, uint32_t pattern,
                                    int32_t secondColour);
KVBMP_API int32_t Flash(const char *path, uint32_t colour);
KVBMP_API int32_t MergeBandW(const char *path);
KVBMP_API int32_t MergeColors(const char *path, uint32_t colour, uint32_t squaredDistanceLimit);
KVBMP_API int32_t MergePixels(const char *path, uint32_t colour);

/* Colour reduction. */
KVBMP_API int32_t Convert24to8Bits(const char *inputPath, const char *outputPath);

/* Crop, rotate, stretch and copy. */
KVBMP_API int32_t MakeMMBitmap(const char *inputPath, const char *outputPath, uint32_t topMargin,
                               uint32_t bottomMargin, uint32_t leftMargin, uint32_t rightMargin);
KVBMP_API int32_t RotateBitmap(const char *inputPath, const char *outputPath, uint32_t direction);
KVBMP_API int32_t SaveBMP(const char *inputPath, const char *outputPath);
KVBMP_API int32_t StretchBitmap(uint32_t newWidth, const char *outputPath, const char *inputPath);

/* Printer command files. */
KVBMP_API int32_t SaveBMPAsGfx(const char *inputPath, const char *outputPath, int32_t secondColour);
KVBMP_API int32_t SaveBMPAsLogo(const char *inputPath, const char *outputPath, int32_t secondColour);

#ifdef __cplusplus
}
#endif

#endif
