// The stamp ring and the look-up of the stamp matching the audio heard.
#include "platform/kit/kit_stamps.h"

void kit_stamps_reset(KitStampRing& ring, int32_t order, int32_t row) {
  ring.next = 0;
  ring.count = 0;
  ring.start = KitStamp{0, order, row};
}

void kit_stamps_push(KitStampRing& ring, const KitStamp& stamp) {
  ring.slots[ring.next] = stamp;
  ring.next = (ring.next + 1) % KIT_STAMP_SLOTS;
  if (ring.count < KIT_STAMP_SLOTS) ++ring.count;
}

KitStamp kit_stamps_at(const KitStampRing& ring, int64_t heard) {
  if (heard <= 0 || ring.count == 0) return ring.start;
  const int32_t oldest = (ring.next - ring.count + KIT_STAMP_SLOTS) % KIT_STAMP_SLOTS;
  for (int32_t i = 0; i < ring.count; ++i) {
    const KitStamp& s = ring.slots[(oldest + i) % KIT_STAMP_SLOTS];
    if (s.end_frame >= heard) return s;
  }
  return ring.slots[(ring.next - 1 + KIT_STAMP_SLOTS) % KIT_STAMP_SLOTS];
}
