// What every fuzz target shares: a private working folder for the files the
// loaders read by name, and the error exits turned into a return to the target.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Thrown by the exit hook in place of ending the process: the loaders'
// fatal_error and the kit's kit_error come back to the target as this.
struct FuzzExit {
  int status;
};

// Makes a private folder (on /dev/shm when it can, for speed), removes it
// at exit, and installs the exit hook. Called from LLVMFuzzerInitialize.
void fuzz_enter_sandbox();
// The private folder's absolute path.
const std::string& fuzz_sandbox();

// The loaders read kv.dat and kv.xm from the current folder, while libFuzzer
// resolves its corpus and artifact paths against the folder it started in:
// each input runs inside the sandbox, and the start folder comes back after.
class FuzzInSandbox {
 public:
  FuzzInSandbox();
  ~FuzzInSandbox();
  FuzzInSandbox(const FuzzInSandbox&) = delete;
  FuzzInSandbox& operator=(const FuzzInSandbox&) = delete;
};

// Writes bytes to a file (created or replaced); aborts when it cannot,
// since every later step would be meaningless.
void fuzz_write_file(const std::string& path, const uint8_t* data, size_t size);

// Removes path and everything below it, never following symbolic links.
void fuzz_remove_tree(const std::string& path);

// Reads every byte of a block, so that AddressSanitizer sees any part of it
// that a decoder claimed but did not allocate.
void fuzz_touch(const uint8_t* bytes, size_t size);
