// The JPEG decoder over libjpeg's stdio source. A fatal library error comes
// back to a setjmp point in jpeg_decode_stream, so that frame holds no C++
// objects with destructors and nothing there may be skipped by the longjmp.
#include "assets/jpeg.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>

namespace {

struct JpegErrorHandler {
  jpeg_error_mgr pub;  // first, so the library's error pointer is also ours
  jmp_buf recovery;
};

// libjpeg's state for one decode. After a longjmp, an automatic object of
// the function that called setjmp holds an indeterminate value if it was
// changed since and is not volatile; libjpeg changes all of this and takes
// no volatile pointers, so it lives in the caller's frame instead.
struct JpegSession {
  jpeg_decompress_struct cinfo;
  JpegErrorHandler handler;
};

// Decodes from the positioned stream; 1 or 0. Plain C on purpose (see above).
int jpeg_decode_stream(std::FILE* stream, JpegSession* session, ImageRecord* record) {
  jpeg_decompress_struct& cinfo = session->cinfo;
  // Set after the setjmp and freed on the recovery path: volatile, so that
  // the longjmp leaves its value defined.
  uint8_t* volatile pixels = nullptr;
  cinfo.err = jpeg_std_error(&session->handler.pub);
  session->handler.pub.error_exit = jpeg_error_exit;
  if (setjmp(session->handler.recovery)) {
    jpeg_destroy_decompress(&cinfo);
    std::free(pixels);
    return 0;
  }
  jpeg_create_decompress(&cinfo);
  jpeg_stdio_src(&cinfo, stream);
  jpeg_read_header(&cinfo, TRUE);
  cinfo.quantize_colors = FALSE;
  cinfo.do_fancy_upsampling = FALSE;
  // Sized before jpeg_start_decompress, which for a multi-scan file already
  // builds image-sized buffers of its own.
  jpeg_calc_output_dimensions(&cinfo);
  if (uint64_t{cinfo.output_width} * cinfo.output_components * cinfo.output_height > JPEG_MAX_PIXEL_BYTES) {
    jpeg_destroy_decompress(&cinfo);
    return 0;
  }
  jpeg_start_decompress(&cinfo);

  const size_t row = static_cast<size_t>(cinfo.output_width) * static_cast<size_t>(cinfo.output_components);
  pixels = static_cast<uint8_t*>(std::malloc(row * cinfo.output_height));
  if (pixels == nullptr) {
    jpeg_destroy_decompress(&cinfo);
    return 0;
  }
  // Scanlines go straight to their rows: the n-th one read lands at n * row.
  while (cinfo.output_scanline < cinfo.output_height) {
    JSAMPROW line = pixels + static_cast<size_t>(cinfo.output_scanline) * row;
    if (jpeg_read_scanlines(&cinfo, &line, 1) != 1) {  // only a suspending source does this
      jpeg_destroy_decompress(&cinfo);
      std::free(pixels);
      return 0;
    }
  }

  // Finish before the record takes anything: an error in the trailing
  // markers still fails the decode and must leave the record as it was.
  const uint16_t width = static_cast<uint16_t>(cinfo.output_width);
  const uint16_t height = static_cast<uint16_t>(cinfo.output_height);
  const J_COLOR_SPACE space = cinfo.out_color_space;
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);

  record->pixels = pixels;
  record->width = width;
  record->height = height;
  if (space == JCS_GRAYSCALE)
    record->kind = IMG_GREY;
  else if (space == JCS_RGB)
    record->kind = IMG_RGB;
  return 1;
}

}  // namespace

void jpeg_error_exit(jpeg_common_struct* object) {
  (*object->err->output_message)(object);
  std::longjmp(reinterpret_cast<JpegErrorHandler*>(object->err)->recovery, 1);
}

int jpeg_decode(const char* path, uint32_t offset, ImageRecord* record) {
  std::FILE* stream = std::fopen(path, "rb");
  if (stream == nullptr) {
    std::fprintf(stderr, "can't open %s\n", path);
    return 0;
  }
  int result = 0;
  JpegSession session;
  if (std::fseek(stream, static_cast<long>(offset), SEEK_SET) == 0)
    result = jpeg_decode_stream(stream, &session, record);
  std::fclose(stream);
  return result;
}
