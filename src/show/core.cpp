// The error exit, the start-up allocator and the FrameBuffer trio.
#include "show/show.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "assets/archive_format.h"
#include "platform/base/files.h"
#include "platform/base/process_exit.h"

FrameBuffer* main_frame = nullptr;
FrameBuffer* spare_frame_a = nullptr;
FrameBuffer* spare_frame_b = nullptr;
FrameBuffer* target_frame = nullptr;

void fatal_error(int code) {
  switch (code & 0xFF) {
    case FATAL_NO_MEMORY:
      std::puts("no memory to be happy...");
      break;
    case FATAL_MUSIC:
      std::puts("troubles with midas?");
      break;
    case FATAL_DATA:
      std::puts("error loading data");
      data_error_place(ARCHIVE_PATH);
      break;
    default:
      break;
  }
  std::fflush(stdout);
  process_exit(1);
}

void alloc_zeroed(uint8_t** block, uint32_t size) {
  *block = size ? static_cast<uint8_t*>(std::malloc(size)) : nullptr;
  if (*block == nullptr) fatal_error(FATAL_NO_MEMORY);
  std::memset(*block, 0, size);
}

void frame_buffers_alloc() {
  alloc_zeroed(&main_frame, FRAME_BYTES);
  alloc_zeroed(&spare_frame_b, FRAME_BYTES);
  alloc_zeroed(&spare_frame_a, FRAME_BYTES);
  target_frame = main_frame;
}
