// Showing and vetting member names read from an archive, which the tools
// treat as untrusted input.
#pragma once

#include <string>

#include "assets/archive.h"

// The name field of entry index as printable text: bytes outside printable
// ASCII (and the backslash) appear as \xNN; a field without a NUL shows all
// 13 bytes.
std::string archive_name_shown(const ArchiveDirectory& dir, int index);

// Whether the name of entry index can be a file name inside a folder: held
// within its field, not empty, not "." or "..", printable ASCII without a
// path separator. The reason is set when it cannot.
bool archive_name_safe(const ArchiveDirectory& dir, int index, const char** reason);
