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
  // The end frames rise from the oldest stamp to the newest, and a deep
  // device keeps many stamps: a binary search for the first that reaches
  // the frame heard.
  int32_t lo = 0;
  int32_t hi = ring.count;
  while (lo < hi) {
    const int32_t mid = lo + (hi - lo) / 2;
    if (ring.slots[(oldest + mid) % KIT_STAMP_SLOTS].end_frame >= heard)
      hi = mid;
    else
      lo = mid + 1;
  }
  if (lo < ring.count) return ring.slots[(oldest + lo) % KIT_STAMP_SLOTS];
  return ring.slots[(ring.next - 1 + KIT_STAMP_SLOTS) % KIT_STAMP_SLOTS];
}
