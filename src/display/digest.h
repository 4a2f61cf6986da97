// A digest of a presented picture that is the same on every platform, so
// that two runs of the show (native, browser) can be compared frame by frame.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// FNV-1a over the bytes taken as little-endian 64-bit words (the last
// partial word zero-padded), then the byte count: fast enough for every
// frame of a render, and any changed byte changes it.
uint64_t frame_digest(const uint8_t* bytes, size_t size);

// One frame's line, as `kvtool render --digests` writes it and the page
// reports it: the frame's number in the run (0 = the first presented), the
// song position it was drawn for and the digest of the monitor's view, e.g.
// "120 2:17 5f0e1c2b3a4d6e7f".
std::string frame_digest_line(int64_t frame, int32_t order, int32_t row, uint64_t digest);
