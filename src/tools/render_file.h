// The offline renderer's output files, complete or not at all: each is written
// under a temporary name beside its final one and renamed into place when whole.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <cstdio>
#include <string>

struct RenderFile {
  std::string path;  // the name it ends up with
  std::string temp;  // where the bytes go meanwhile; empty when written in place
  std::FILE* file = nullptr;
  int64_t size = 0;   // bytes appended so far
  std::string error;  // the first failure, naming the file and the reason; empty while all is well
};

// Creates the temporary file beside path. A path that names an existing
// device or pipe (/dev/null, /dev/full, a FIFO) is written in place instead:
// there is nothing to rename, and renaming over it would replace the device.
// False, with error set, when it cannot be created.
bool render_file_open(RenderFile& f, const std::string& path);
// Reserves a temporary name for another program to write (the file is
// created empty and closed); render_file_commit renames it into place.
bool render_file_reserve(RenderFile& f, const std::string& path);

// Appends bytes; after the first failure nothing more is written and every
// call returns false.
bool render_file_write(RenderFile& f, const void* data, size_t size);
// Overwrites bytes at an absolute offset (a header's sizes), then carries on
// at the end.
bool render_file_patch(RenderFile& f, int64_t offset, const void* data, size_t size);

// Flushes and closes, keeping the temporary file; false when the last
// bytes could not be written.
bool render_file_close(RenderFile& f);
// Closes if need be and renames the temporary file into place. On failure
// the temporary file is removed and error says why.
bool render_file_commit(RenderFile& f);
// Closes and removes the temporary file (a file written in place stays).
void render_file_discard(RenderFile& f);

// A folder made for the outputs is removed, when empty, by an exit or signal
// that comes before render_file_keep_folder.
void render_file_track_folder(const std::string& dir);
void render_file_keep_folder(const std::string& dir);

// A program writing temporary files (pid, or 0 when it is done) is killed
// by an exit or a fatal signal before the files are removed.
void render_file_track_writer(pid_t pid);

// Temporary files left behind by an exit or a fatal signal (Ctrl-C) are
// removed. Installed by the first render_file_open; call it again after
// other code has set its own signal handlers, which are then chained.
void render_file_guard_signals();
