// The reader of kv.dat: the scrambled directory at the end of the file, and
// the lookups that turn a member name into its offset and size.
#pragma once

#include <cstdint>

#include "assets/archive_format.h"

// The unscrambled directory. Slots at and beyond count stay all zero.
struct ArchiveDirectory {
  uint8_t count;
  char names[256][ARCHIVE_NAME_BYTES];
  uint32_t sizes[256];
  // Where the directory starts in the file: the member data must end here.
  uint64_t data_end;
};

// The show's directory of kv.dat, filled once by archive_open.
extern ArchiveDirectory archive_directory;

// Reads kv.dat's directory into archive_directory; "error loading data" and
// no return when the file cannot be opened or is too short for its directory.
void archive_open();

// Offset and size of the member called name (already upper case). A name
// not in the directory is printed on its own line before "error loading
// data"; a member that runs past the member data ends the same way.
uint32_t archive_entry_offset(const char* name);
uint32_t archive_entry_size(const char* name);

// Upper-cases name in place and reads the whole member into a new block
// (*block); prints a progress dot. No return on failure.
void archive_load_whole(char* name, uint8_t** block);

// The same reading without ending the process, for the tools.
// Reads the directory of the archive at path; false (with *error saying
// why) when it cannot be opened, read, or holds less than its directory.
bool archive_read_directory(const char* path, ArchiveDirectory* dir, const char** error);
// Index of the first entry whose name equals name exactly, or -1. A name
// field without a NUL is outside the format and never matches.
int archive_find(const ArchiveDirectory& dir, const char* name);
// Offset of entry index: the sum of the sizes before it.
uint64_t archive_offset_of(const ArchiveDirectory& dir, int index);
// True when entry index lies wholly inside the member data and at an offset
// that 32 bits can express.
bool archive_member_fits(const ArchiveDirectory& dir, int index);
// True when the name field of entry index holds a NUL.
bool archive_name_terminated(const ArchiveDirectory& dir, int index);
// Turns a-z into A-Z in place and leaves every other byte alone.
void archive_upper_case(char* name);
