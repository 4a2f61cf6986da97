// Building kv.dat: the writer side of the archive format, shared by
// `kvtool pack`, `kvtool make-data` and the tests' fixture archives.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct ArchiveMember {
  std::string name;           // as stored: upper case, 1..12 characters
  std::vector<uint8_t> data;  // the member's bytes
};

// The member name `kvtool pack` gives a file: its base name, upper-cased.
std::string archive_member_name(const std::string& file_path);

// Writes the archive: members back to back in the given order, then the
// scrambled directory and count. Refuses (false, *error says why, nothing
// written) names that are empty, longer than 12 characters, not upper case
// ASCII without control characters, more than 255 members, or a total size
// beyond 32 bits. The file appears whole or not at all.
bool archive_build(const std::string& path, const std::vector<ArchiveMember>& members, std::string* error);
