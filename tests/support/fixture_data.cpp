// Builds the tests' fixture archive once per process and writes copies of it,
// optionally with a member dropped, replaced or added.
#include "support/fixture_data.h"

#include <gtest/gtest.h>
#include <jpeglib.h>

#include <cstdlib>

#include <stdexcept>

#include "assets/archive_format.h"
#include "assets/encode.h"
#include "support/picture_table.h"

namespace {

const std::vector<FixturePicture> pictures = [] {
  std::vector<FixturePicture> out;
  for (const PictureRow& row : PICTURE_TABLE) out.push_back({row.member, row.width, row.height, row.format});
  return out;
}();

int catalogue_number(const std::string& member) {
  for (size_t i = 0; i < pictures.size(); ++i)
    if (member == pictures[i].member) return static_cast<int>(i) + 1;
  return 0;
}

std::vector<uint8_t> picture_bytes(const FixturePicture& p) {
  std::vector<uint8_t> pixels(static_cast<size_t>(p.width) * p.height);
  const std::string member = p.member;
  const int seed = 37 * catalogue_number(member);
  for (int y = 0; y < p.height; ++y) {
    uint8_t* row = pixels.data() + static_cast<size_t>(y) * p.width;
    if (member == "MAPPER.JPG" || member == "MIXER.JPG") {
      for (int x = 0; x < p.width; ++x) row[x] = fixture_pixel(member, x, y);
    } else {
      for (int x = 0; x < p.width; ++x) row[x] = static_cast<uint8_t>(x + 2 * y + seed);
    }
  }
  switch (p.format) {
    case FIXTURE_TGA_GREY:
      return tga_encode_grey(p.width, p.height, pixels.data());
    case FIXTURE_TGA_INDEXED:
      return tga_encode_indexed_grey(p.width, p.height, pixels.data());
    case FIXTURE_JPEG:
      return jpeg_encode_grey(p.width, p.height, pixels.data(), 95);
  }
  return {};
}

// Built once: every suite that writes fixture archives shares the bytes.
const std::vector<ArchiveMember>& base_members() {
  static const std::vector<ArchiveMember> members = [] {
    std::vector<ArchiveMember> out;
    ArchiveMember table{"COLTAB.DAT", std::vector<uint8_t>(65536)};
    for (int level = 0; level < 256; ++level)
      for (int value = 0; value < 256; ++value)
        table.data[level * 256 + value] = fixture_archive_colour(level, value);
    out.push_back(std::move(table));
    for (const FixturePicture& p : pictures) out.push_back({p.member, picture_bytes(p)});
    return out;
  }();
  return members;
}

}  // namespace

const std::vector<FixturePicture>& fixture_pictures() { return pictures; }

uint8_t fixture_pixel(const std::string& member, int x, int y) {
  if (member == "MAPPER.JPG") return static_cast<uint8_t>(x);
  if (member == "MIXER.JPG") return static_cast<uint8_t>(y * 255 / 799);
  return static_cast<uint8_t>(x + 2 * y + 37 * catalogue_number(member));
}

uint8_t fixture_archive_colour(int level, int value) {
  if (level <= 128) return static_cast<uint8_t>(value * level / 128);
  return static_cast<uint8_t>(value + (255 - value) * (level - 128) / 127);
}

std::vector<ArchiveMember> fixture_members(const FixtureOptions& options) {
  std::vector<ArchiveMember> out;
  for (const ArchiveMember& m : base_members()) {
    if (m.name == options.drop) continue;
    auto swap = options.replace.find(m.name);
    out.push_back(swap == options.replace.end() ? m : ArchiveMember{m.name, swap->second});
  }
  out.insert(out.end(), options.extra.begin(), options.extra.end());
  return out;
}

void write_fixture_archive(const std::string& path, const FixtureOptions& options) {
  std::string error;
  if (!archive_build(path, fixture_members(options), &error)) {
    ADD_FAILURE() << "cannot write the fixture archive " << path << ": " << error;
    throw std::runtime_error(error);
  }
}

std::string raw_archive_bytes(const std::vector<RawEntry>& entries) {
  std::string out;
  for (const RawEntry& e : entries) out += e.data;
  for (const RawEntry& e : entries) {
    char field[ARCHIVE_NAME_BYTES] = {};
    for (size_t k = 0; k < e.name.size() && k < sizeof field; ++k) field[k] = e.name[k];
    for (char c : field) out += static_cast<char>(c ^ ARCHIVE_NAME_KEY);
    const uint32_t size = static_cast<uint32_t>(e.declared_size < 0 ? e.data.size() : e.declared_size);
    const uint16_t low = static_cast<uint16_t>(size) ^ ARCHIVE_SIZE_KEY;
    out += static_cast<char>(low & 0xFF);
    out += static_cast<char>(low >> 8);
    out += static_cast<char>((size >> 16) & 0xFF);
    out += static_cast<char>(size >> 24);
  }
  out += static_cast<char>(static_cast<uint8_t>(entries.size()) ^ ARCHIVE_NAME_KEY);
  return out;
}

std::vector<uint8_t> fixture_cmyk_jpeg(int w, int h) {
  jpeg_compress_struct cinfo;
  jpeg_error_mgr err;
  cinfo.err = jpeg_std_error(&err);
  jpeg_create_compress(&cinfo);
  unsigned char* mem = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&cinfo, &mem, &size);
  cinfo.image_width = static_cast<JDIMENSION>(w);
  cinfo.image_height = static_cast<JDIMENSION>(h);
  cinfo.input_components = 4;
  cinfo.in_color_space = JCS_CMYK;
  jpeg_set_defaults(&cinfo);
  jpeg_start_compress(&cinfo, TRUE);
  std::vector<uint8_t> row(static_cast<size_t>(w) * 4);
  while (cinfo.next_scanline < cinfo.image_height) {
    for (size_t i = 0; i < row.size(); ++i) row[i] = static_cast<uint8_t>(i * 9 + cinfo.next_scanline);
    JSAMPROW line = row.data();
    jpeg_write_scanlines(&cinfo, &line, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  std::vector<uint8_t> out(mem, mem + size);
  std::free(mem);
  return out;
}
