// Frame capture to disk: uncompressed TGA stills of a true-colour frame or an
// 8-bit picture with its palette, and an AVI recorder for 8-bit grey frames.
#pragma once

#include <cstdint>

// The size the stills of true-colour frames and the recorder's stored
// header describe.
inline constexpr int32_t CAPTURE_WIDTH = 320;
inline constexpr int32_t CAPTURE_HEIGHT = 200;
inline constexpr uint32_t TGA_HEADER_BYTES = 18;
inline constexpr uint32_t TGA_COLOUR_MAP_BYTES = 768;
inline constexpr uint32_t AVI_TEMPLATE_BYTES = 2048;
// The "movi" identifier's offset: index entries count from here.
inline constexpr uint32_t AVI_MOVI_OFFSET = 2044;

// Every file is written beside its name and takes it only when whole: a
// failure leaves an existing file as it was, and a device, FIFO or folder
// under the name is refused. The reason of the last file failure, naming the
// file ("" when there was none).
const char* capture_file_error();

// Writes a 320x200 true-colour frame (4 bytes a pixel: red, green, blue,
// ignored; top row first) as a 24-bit TGA. 0 when written; -1 when the file
// cannot be created, the pixel buffer cannot be had or a write fails.
int32_t tga_write_rgb(const char* name, const uint8_t* frame);

// Writes width x height palette indices (top row first) with a palette of
// 256 6-bit red-green-blue entries as an 8-bit colour-mapped TGA. Results
// as above; sizes outside 1..65535 are refused with -1.
int32_t tga_write_indexed(const char* name, const uint8_t* pixels, int32_t width, int32_t height,
                          const uint8_t* palette);

// The recorder: one recording at a time, avi_open, any number of
// avi_add_frame, avi_close. Each 8-bit frame is stored as grey 24-bit DIB
// rows, bottom row first. Every call returns 0 on success and -1 on failure:
// the file cannot be created or written, the buffer cannot be had, the
// arguments are out of range, a recording is already open (avi_open) or none
// is (the others). A frame that would take the file past AVI_FILE_LIMIT is
// refused and not recorded. avi_close reports -1 when any write of the
// recording failed; it ends the recording either way.
int32_t avi_open(const char* name, int32_t width, int32_t height, int32_t rate);
int32_t avi_add_frame(const uint8_t* pixels);
int32_t avi_close();
