// Fuzz target: tga_decode over one arbitrary member, given its true size as
// the show gives it. Refusal (-1) is fine; a crash, an overread or an
// allocation beyond what the member could hold is a finding.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "assets/tga.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_enter_sandbox();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const FuzzInSandbox here;
  fuzz_write_file("kv.dat", data, size);
  ImageRecord record{};
  const int result = tga_decode("kv.dat", 0, &record, static_cast<uint32_t>(size));
  if (result == 0) {
    // What the record claims must be what it holds: touch every byte.
    const size_t bytes = size_t{record.width} * record.height * (record.kind == IMG_RGB ? 3 : 1);
    if (bytes == 0 || record.pixels == nullptr) std::abort();
    fuzz_touch(record.pixels, bytes);
    if (record.kind == IMG_INDEXED && (record.pal_dac == nullptr || record.pal_planes == nullptr))
      std::abort();
  } else if (result != -1 || record.pixels != nullptr) {
    std::abort();  // a refusal leaves the record as it was
  }
  image_free(&record);
  return 0;
}
