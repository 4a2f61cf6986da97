// A complete, valid kv.dat for the tests: "coltab.dat" and the 41 catalogue
// pictures at the sizes the effects read, with cheap recognisable content.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "assets/archive_build.h"
#include "support/picture_table.h"

struct FixturePicture {
  const char* member;  // as stored: upper case
  int width;
  int height;
  FixtureFormat format;
};

// The 41 pictures in catalogue order.
const std::vector<FixturePicture>& fixture_pictures();

// The value the fixture gives pixel (x, y) of a picture. TGA members decode
// to exactly this; the two JPEG members (quality 95) to within a few levels:
// MAPPER.JPG holds x (so its flat index i reads about i & 255) and MIXER.JPG
// holds y * 255 / 799. Every other picture holds (x + 2y + 37 * its
// catalogue number, counting from 1) & 255.
uint8_t fixture_pixel(const std::string& member, int x, int y);

// The fixture's ColourTable entry [level * 256 + value]: row 128 the
// identity, rows below darken to black at 0, rows above brighten to white at 255.
uint8_t fixture_archive_colour(int level, int value);

struct FixtureOptions {
  std::string drop;                                     // a member to leave out
  std::map<std::string, std::vector<uint8_t>> replace;  // member -> bytes stored instead
  std::vector<ArchiveMember> extra;                     // appended after the catalogue
};

// COLTAB.DAT, then the pictures in catalogue order, then any extra members.
std::vector<ArchiveMember> fixture_members(const FixtureOptions& options = {});

// Writes the archive to path; fails the calling test (and throws) if it cannot.
void write_fixture_archive(const std::string& path, const FixtureOptions& options = {});

// A four-component (CMYK) JPEG of w x h with varied content: a picture the
// decoder accepts but the catalogue cannot use.
std::vector<uint8_t> fixture_cmyk_jpeg(int w, int h);

// An archive written byte by byte, without the builder's checks, for the
// cases the builder refuses to make: names with any bytes (a name of 13
// bytes gets no NUL), and sizes in the directory that differ from the data.
struct RawEntry {
  std::string name;
  std::string data;
  int64_t declared_size = -1;  // the size the directory states; -1: data's size
};
std::string raw_archive_bytes(const std::vector<RawEntry>& entries);
