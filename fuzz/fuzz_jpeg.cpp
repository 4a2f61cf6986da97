// Fuzz target: jpeg_decode over arbitrary bytes at the start of the archive
// file. Failure (0) is fine; a crash, a leak or a runaway allocation is not.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "assets/jpeg.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_enter_sandbox();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const FuzzInSandbox here;
  fuzz_write_file("kv.dat", data, size);
  ImageRecord record{};
  const int result = jpeg_decode("kv.dat", 0, &record);
  if (result == 1) {
    if (record.pixels == nullptr || record.width == 0 || record.height == 0) std::abort();
    // One byte per pixel at least, whatever the colour space.
    const size_t bytes = size_t{record.width} * record.height;
    fuzz_touch(record.pixels, bytes);
  } else if (result != 0 || record.pixels != nullptr) {
    std::abort();  // a failure leaves the record as it was
  }
  image_free(&record);
  return 0;
}
