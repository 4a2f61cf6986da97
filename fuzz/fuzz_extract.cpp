// Fuzz target: kvtool extract over arbitrary archive bytes, into a fresh
// folder inside another. Whatever the names say, nothing may appear outside
// the folder, and every file inside must be a member, byte for byte.
#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "assets/archive.h"
#include "fuzz_support.h"
#include "tools/cli/commands.h"

namespace fs = std::filesystem;

namespace {

[[noreturn]] void finding(const char* what, const std::string& path) {
  std::fprintf(stderr, "fuzz_extract: %s: %s\n", what, path.c_str());
  std::abort();
}

int run_extract(std::vector<std::string> args) {
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  return tool_run(static_cast<int>(argv.size() - 1), argv.data());
}

// The parent holds the folder alone; the folder holds regular files only,
// each named like a member and holding exactly that member's bytes.
void check_outputs(const ArchiveDirectory& dir, bool dir_ok, const uint8_t* data, size_t size) {
  for (const fs::directory_entry& e : fs::directory_iterator("parent"))
    if (e.path().filename() != "out") finding("written outside the folder", e.path());
  for (const fs::directory_entry& e : fs::directory_iterator(fs::current_path()))
    if (e.path().filename() != "kv.dat" && e.path().filename() != "parent")
      finding("written outside the folder", e.path());
  if (!fs::exists(fs::symlink_status("parent/out"))) return;  // nothing to write, or refused at once
  for (const fs::directory_entry& e : fs::directory_iterator("parent/out")) {
    const std::string name = e.path().filename();
    if (!fs::is_regular_file(e.symlink_status())) finding("not a regular file", e.path());
    const int index = dir_ok ? archive_find(dir, name.c_str()) : -1;
    if (index < 0) finding("not a member's name", e.path());
    const uint64_t offset = archive_offset_of(dir, index);
    const uint32_t bytes = dir.sizes[index];
    if (offset + bytes > size || fs::file_size(e.path()) != bytes) finding("wrong size", e.path());
    std::FILE* f = std::fopen(e.path().c_str(), "rb");
    if (!f) finding("cannot read back", e.path());
    std::vector<uint8_t> got(bytes);
    const size_t n = bytes ? std::fread(got.data(), 1, bytes, f) : 0;
    std::fclose(f);
    if (n != bytes || (bytes && std::memcmp(got.data(), data + offset, bytes) != 0))
      finding("wrong bytes", e.path());
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_enter_sandbox();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const FuzzInSandbox here;
  fuzz_write_file("kv.dat", data, size);
  fuzz_remove_tree("parent");
  fs::create_directory("parent");
  static ArchiveDirectory dir;
  const char* error = nullptr;
  const bool dir_ok = archive_read_directory("kv.dat", &dir, &error);

  const int plain = run_extract({"extract", "kv.dat", "parent/out"});
  if (plain != 0 && plain != 1) finding("unexpected status", std::to_string(plain));
  check_outputs(dir, dir_ok, data, size);
  // Again over what is there: without --force nothing changes, with it every
  // file is replaced through a private temporary name.
  run_extract({"extract", "kv.dat", "parent/out"});
  check_outputs(dir, dir_ok, data, size);
  run_extract({"extract", "--force", "kv.dat", "parent/out"});
  check_outputs(dir, dir_ok, data, size);
  fuzz_remove_tree("parent");
  return 0;
}
