// Printable forms and file-name vetting of archive member names.
#include "assets/archive_names.h"

#include <cstdio>
#include <cstring>

std::string archive_name_shown(const ArchiveDirectory& dir, int index) {
  const char* field = dir.names[index];
  std::string out;
  for (int k = 0; k < ARCHIVE_NAME_BYTES && field[k] != '\0'; ++k) {
    const unsigned char c = static_cast<unsigned char>(field[k]);
    if (c < 0x20 || c > 0x7E || c == '\\') {
      char hex[5];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

bool archive_name_safe(const ArchiveDirectory& dir, int index, const char** reason) {
  const char* name = dir.names[index];
  if (!archive_name_terminated(dir, index)) {
    *reason = "its name fills the whole field without an end";
    return false;
  }
  if (name[0] == '\0') {
    *reason = "its name is empty";
    return false;
  }
  if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) {
    *reason = "its name would leave the folder";
    return false;
  }
  for (const char* p = name; *p; ++p) {
    const unsigned char c = static_cast<unsigned char>(*p);
    if (c == '/' || c == '\\') {
      *reason = "its name holds a path separator";
      return false;
    }
    if (c < 0x20 || c > 0x7E) {
      *reason = "its name holds a control or non-ASCII character";
      return false;
    }
  }
  return true;
}
