// Decoding JPEG members of kv.dat into ImageRecords through libjpeg: grey
// files to IMG_GREY, colour files to IMG_RGB.
#pragma once

#include <cstdint>

#include "assets/image.h"

struct jpeg_common_struct;

// The largest pixel block a JPEG member may ask for. A header can promise
// 65500 x 65500 in a few bytes, and libjpeg fills a short stream to the
// promised height; such a picture is refused like one whose block could not
// be had. Far beyond any picture the show draws (the largest is 640 x 800).
inline constexpr uint64_t JPEG_MAX_PIXEL_BYTES = 64u << 20;

// Fills record from the JPEG stream starting at offset in the file at path;
// 1 on success, 0 on failure. The stream is read up to the image's end
// marker. Failures print the library's message (or "can't open PATH") on
// standard error, except a picture over JPEG_MAX_PIXEL_BYTES, which is
// refused silently; the record is then left as it was.
int jpeg_decode(const char* path, uint32_t offset, ImageRecord* record);

// libjpeg's error_exit for jpeg_decode: prints the pending message and goes
// back to jpeg_decode's recovery point; never returns to the library.
[[noreturn]] void jpeg_error_exit(jpeg_common_struct* object);
