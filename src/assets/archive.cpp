// Reading kv.dat: the directory once at start-up, then member lookups and
// whole-member loads. Every read is checked, so a truncated or inconsistent
// archive ends with "error loading data" rather than with garbage.
#include "assets/archive.h"

#include <cstdio>
#include <cstring>

#include "assets/progress.h"
#include "show/show.h"

ArchiveDirectory archive_directory;

namespace {

bool name_equals(const char* field, const char* name) {
  for (int k = 0; k < ARCHIVE_NAME_BYTES; ++k) {
    if (field[k] != name[k]) return false;
    if (field[k] == '\0') return true;
  }
  return false;
}

bool read_exact(std::FILE* f, void* out, size_t bytes) { return std::fread(out, 1, bytes, f) == bytes; }

// The show's lookup: a missing name is printed before the data error.
int lookup_or_die(const char* name) {
  const int index = archive_find(archive_directory, name);
  if (index < 0) {
    std::printf("%s\n", name);
    fatal_error(FATAL_DATA);
  }
  if (!archive_member_fits(archive_directory, index)) fatal_error(FATAL_DATA);
  return index;
}

}  // namespace

bool archive_read_directory(const char* path, ArchiveDirectory* dir, const char** error) {
  std::memset(dir, 0, sizeof *dir);
  std::FILE* f = std::fopen(path, "rb");
  if (f == nullptr) {
    *error = "cannot be opened";
    return false;
  }
  const char* why = nullptr;
  uint8_t raw[ARCHIVE_MAX_MEMBERS * ARCHIVE_ENTRY_BYTES];
  uint8_t count_byte = 0;
  off_t length = -1;
  // Each step of the read, in its turn, fails alike.
  // NOLINTNEXTLINE(bugprone-branch-clone)
  if (std::fseek(f, 0, SEEK_END) != 0 || (length = ftello(f)) < 0) {
    why = "cannot be read";
  } else if (length < 1) {
    why = "is empty";
  } else if (std::fseek(f, -1, SEEK_END) != 0 || !read_exact(f, &count_byte, 1)) {
    why = "cannot be read";
  } else {
    dir->count = static_cast<uint8_t>(count_byte ^ ARCHIVE_NAME_KEY);
    const off_t table = static_cast<off_t>(dir->count) * ARCHIVE_ENTRY_BYTES;
    if (table + 1 > length) {
      why = "is shorter than its directory";
    } else if (std::fseek(f, -(table + 1), SEEK_END) != 0 ||
               !read_exact(f, raw, static_cast<size_t>(table))) {
      why = "cannot be read";
    } else {
      dir->data_end = static_cast<uint64_t>(length - table - 1);
      for (int i = 0; i < dir->count; ++i) {
        const uint8_t* e = raw + i * ARCHIVE_ENTRY_BYTES;
        for (int k = 0; k < ARCHIVE_NAME_BYTES; ++k)
          dir->names[i][k] = static_cast<char>(e[k] ^ ARCHIVE_NAME_KEY);
        const uint32_t low = (e[13] | (e[14] << 8)) ^ ARCHIVE_SIZE_KEY;
        dir->sizes[i] = low | (static_cast<uint32_t>(e[15]) << 16) | (static_cast<uint32_t>(e[16]) << 24);
      }
    }
  }
  std::fclose(f);
  if (why != nullptr) {
    std::memset(dir, 0, sizeof *dir);
    *error = why;
    return false;
  }
  return true;
}

int archive_find(const ArchiveDirectory& dir, const char* name) {
  for (int i = 0; i < dir.count; ++i)
    if (name_equals(dir.names[i], name)) return i;
  return -1;
}

uint64_t archive_offset_of(const ArchiveDirectory& dir, int index) {
  uint64_t offset = 0;
  for (int i = 0; i < index; ++i) offset += dir.sizes[i];
  return offset;
}

bool archive_member_fits(const ArchiveDirectory& dir, int index) {
  const uint64_t offset = archive_offset_of(dir, index);
  return offset <= UINT32_MAX && offset + dir.sizes[index] <= dir.data_end;
}

bool archive_name_terminated(const ArchiveDirectory& dir, int index) {
  return std::memchr(dir.names[index], '\0', ARCHIVE_NAME_BYTES) != nullptr;
}

void archive_upper_case(char* name) {
  for (; *name; ++name)
    if (*name >= 'a' && *name <= 'z') *name = static_cast<char>(*name - 'a' + 'A');
}

void archive_open() {
  const char* error = nullptr;
  if (!archive_read_directory(ARCHIVE_PATH, &archive_directory, &error)) fatal_error(FATAL_DATA);
}

uint32_t archive_entry_offset(const char* name) {
  return static_cast<uint32_t>(archive_offset_of(archive_directory, lookup_or_die(name)));
}

uint32_t archive_entry_size(const char* name) { return archive_directory.sizes[lookup_or_die(name)]; }

void archive_load_whole(char* name, uint8_t** block) {
  archive_upper_case(name);
  std::FILE* f = std::fopen(ARCHIVE_PATH, "rb");
  if (f == nullptr) {
    std::printf("%s\n", name);
    fatal_error(FATAL_DATA);
  }
  const uint32_t offset = archive_entry_offset(name);
  if (std::fseek(f, static_cast<long>(offset), SEEK_SET) != 0) fatal_error(FATAL_DATA);
  const uint32_t size = archive_entry_size(name);
  alloc_zeroed(block, size);
  if (!read_exact(f, *block, size)) fatal_error(FATAL_DATA);
  std::fclose(f);
  progress_dot();
}
