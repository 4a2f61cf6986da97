// The one way the programs write and read a user's files: an output is whole
// or not there (written beside, renamed on success), an input is a bounded regular file.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <vector>

// An output file being written. Its bytes go to a hidden temporary file
// beside path (same folder, so the rename stays on one file system), made
// exclusively and never through a link; the target itself is untouched
// until out_file_commit, and a failure, exit or fatal signal removes only
// the temporary file.
struct OutFile {
  std::string path;  // the name it ends up with
  std::string temp;  // where the bytes go meanwhile
  std::FILE* file = nullptr;
  int64_t size = 0;   // bytes appended so far
  std::string error;  // the first failure, naming the file and the reason; empty while all is well
};

// Why path cannot be an output, or "" when it can: an existing entry that
// is not a regular file (device, FIFO, socket, folder) is refused, since a
// rename would replace it. A symbolic link is fine: the link itself is
// replaced, never written through. Says "can't write PATH: ...".
std::string out_file_refusal(const std::string& path);

// Creates the temporary file beside path, after out_file_refusal. False,
// with error set, when it cannot be created; nothing is on the disk then.
bool out_file_open(OutFile& f, const std::string& path);
// Reserves a temporary name for another program to write (the file is
// created empty and closed); out_file_commit renames it into place.
bool out_file_reserve(OutFile& f, const std::string& path);

// Appends bytes; after the first failure nothing more is written and every
// call returns false.
bool out_file_write(OutFile& f, const void* data, size_t size);
// Overwrites bytes at an absolute offset (a header's sizes), then carries on
// at the end.
bool out_file_patch(OutFile& f, int64_t offset, const void* data, size_t size);
// Records a failure found by the caller (e.g. an encoder's), keeping the first.
void out_file_fail(OutFile& f, const std::string& why);

// Flushes and closes, keeping the temporary file; false when the last
// bytes could not be written.
bool out_file_close(OutFile& f);
// Closes if need be and renames the temporary file over path. On failure
// the temporary file is removed, path is as it was, and error says why.
bool out_file_commit(OutFile& f);
// As out_file_commit, but never replaces an existing path: false with
// errno EEXIST (and f kept open for another name) when path is taken.
bool out_file_commit_new(OutFile& f);
// Closes and removes the temporary file.
void out_file_discard(OutFile& f);

// The whole of bytes to path, through an OutFile. False, with *error set
// ("can't write PATH: reason"), and path as it was, on any failure.
bool out_file_write_whole(const std::string& path, const void* data, size_t size, std::string* error);

// One command's outputs, by the option that names each: two that are the
// same file (the same entry of the same folder, or one existing file under
// two names) would overwrite each other. "" when all differ, else
// "OPTION1 and OPTION2 name the same file".
struct OutName {
  const char* option;
  std::string path;  // "" when the option was not given
};
std::string out_files_clash(std::span<const OutName> outputs);
// Whether path names an entry directly inside the folder dir.
bool out_file_in_folder(const std::string& path, const std::string& dir, std::string* name);

// A folder made for the outputs is removed, when empty, by an exit or signal
// that comes before out_file_keep_folder.
void out_file_track_folder(const std::string& dir);
void out_file_keep_folder(const std::string& dir);
// A temporary file made by other means (openat inside a folder) that an exit
// or fatal signal removes until it is untracked.
void out_file_track_temp(const std::string& temp);
void out_file_untrack_temp(const std::string& temp);

// A program writing temporary files (pid, or 0 when it is done) is killed
// by an exit or a fatal signal before the files are removed.
void out_file_track_writer(pid_t pid);

// Temporary files left behind by an exit or a fatal signal (Ctrl-C) are
// removed. Installed by the first out_file_open; call it again after other
// code has set its own signal handlers, which are then chained.
void out_file_guard_signals();
// Removes every pending temporary file now (the process is about to end).
// Safe in a signal handler.
void out_file_remove_pending();

// Reads the whole of a regular file of at most max_bytes. False, with *error
// the reason alone ("it is a device, not a regular file", "larger than the N
// bytes an input may have", the system's reason), on anything else.
bool in_file_read(const std::string& path, uint64_t max_bytes, std::vector<uint8_t>* bytes,
                  std::string* error);
// Whether path can be read as an input of at most max_bytes; as in_file_read
// without reading it.
bool in_file_check(const std::string& path, uint64_t max_bytes, std::string* error);

// One line on the error output after a data error, naming the file and the
// folder it was looked for in (the current one: the build's data folder or
// the installed one), so that "error loading data" says where.
void data_error_place(const std::string& file);
// Where the data came from when the current folder means nothing to the
// user (the page's files live in a folder of its own making): the line then
// reads "the data file was FILE PLACE". Null (the default) for the folder.
void data_error_set_place(const char* place);
