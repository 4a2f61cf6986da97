// Show control's shared declarations: the FrameBuffer trio and target_frame,
// the scene callback type, the single error exit and the start-up allocator.
#pragma once

#include <cstdint>

inline constexpr int FRAME_WIDTH = 640;
inline constexpr int FRAME_HEIGHT = 400;
inline constexpr uint32_t FRAME_BYTES = 256000;  // one FrameBuffer: 640 x 400 bytes

// A FrameBuffer is FRAME_BYTES palette indices, row-major, 640 bytes per row.
using FrameBuffer = uint8_t;

// The trio, allocated once at start-up (main frame, then b, then a) and never
// freed. Every drawing operation writes where target_frame points; whoever
// redirects it restores it before returning.
extern FrameBuffer* main_frame;
extern FrameBuffer* spare_frame_a;
extern FrameBuffer* spare_frame_b;
extern FrameBuffer* target_frame;

// Allocates the trio through alloc_zeroed and points target_frame at the main frame.
void frame_buffers_alloc();

// A scene callback: phase 0 is the start call, 1 the frame call; delta is in
// FrameClock units; the result is ignored.
using SceneFn = int (*)(int32_t phase, int32_t delta, int32_t param);

enum FatalCode : int {
  FATAL_NO_MEMORY = 1,  // "no memory to be happy..."
  FATAL_MUSIC = 2,      // "troubles with midas?" (never raised)
  FATAL_DATA = 3,       // "error loading data"
};

// Prints the code's message line on standard output and ends the process
// with status 1. Only the low 8 bits of the code count.
[[noreturn]] void fatal_error(int code);

// *block = a new zero-filled block of size bytes; no return when it cannot be
// had (a request for 0 bytes counts as that).
void alloc_zeroed(uint8_t** block, uint32_t size);
