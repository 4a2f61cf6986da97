// The layout of kv.dat shared by the reader and the builder: entry sizes and
// the two scrambling keys, which must match on both sides.
#pragma once

#include <cstdint>

inline constexpr const char* ARCHIVE_PATH = "kv.dat";  // relative to the current directory

inline constexpr int ARCHIVE_NAME_BYTES = 13;   // up to 12 characters and a NUL
inline constexpr int ARCHIVE_ENTRY_BYTES = 17;  // name field, then the 32-bit size
inline constexpr int ARCHIVE_MAX_NAME = 12;
inline constexpr int ARCHIVE_MAX_MEMBERS = 255;  // the count is one byte
// A member's size is 32 bits, and so is every offset past it.
inline constexpr uint64_t ARCHIVE_MAX_MEMBER_BYTES = 0xFFFFFFFFu;

// XOR-ed over the count byte and every byte of every name field.
inline constexpr uint8_t ARCHIVE_NAME_KEY = 0xA7;
// XOR-ed over the low 16 bits of each size; the high half is stored plain.
inline constexpr uint16_t ARCHIVE_SIZE_KEY = 0x5C3D;
