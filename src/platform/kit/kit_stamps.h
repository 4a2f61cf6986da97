// Position stamps: the song position noted after each rendered chunk, kept
// so that the position of the audio being heard (not just mixed) can be found.
#pragma once

#include <cstdint>

struct KitStamp {
  int64_t end_frame;  // frames rendered when the stamp was taken
  int32_t order;
  int32_t row;
};

// Enough chunks to cover every frame a device may hold ahead of the
// listener: the browser's sink is kept two seconds deep (1024 chunks of 256
// frames are 5.9 s at 44.1 kHz).
inline constexpr int32_t KIT_STAMP_SLOTS = 1024;

// A ring of the newest stamps. Owned by the thread that renders.
struct KitStampRing {
  KitStamp slots[KIT_STAMP_SLOTS];
  int32_t next = 0;   // slot the next stamp goes to
  int32_t count = 0;  // stamps held
  KitStamp start;     // the position before anything was rendered
};

void kit_stamps_reset(KitStampRing& ring, int32_t order, int32_t row);
void kit_stamps_push(KitStampRing& ring, const KitStamp& stamp);

// The stamp that describes the last of `heard` frames: the oldest stamp whose
// chunk ends at or after it; the start position before any frame was heard,
// the newest stamp past the end, the oldest kept when the frame is older.
KitStamp kit_stamps_at(const KitStampRing& ring, int64_t heard);
