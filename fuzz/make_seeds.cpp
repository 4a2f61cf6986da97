// The fuzz targets' seed corpora, made by the build from the default data
// and small hand-made cases; none of it is committed.
// Usage: make_seeds KV.DAT KV.XM|- OUT_DIR (a KV.XM that is not there is skipped)
#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>
#include <filesystem>
#include <string>
#include <vector>

#include "assets/archive.h"
#include "assets/archive_build.h"
#include "assets/encode.h"
#include "assets/image.h"
#include "assets/jpeg.h"
#include "assets/tga.h"
#include "content/xm_writer.h"

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<uint8_t>;

// Pictures larger than this are cropped for the seeds: the fuzzer's time is
// better spent on headers and directories than on megabytes of pixels.
constexpr int SEED_EDGE = 48;

[[noreturn]] void die(const std::string& why) {
  std::fprintf(stderr, "make_seeds: %s\n", why.c_str());
  std::exit(1);
}

Bytes read_all(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) die("cannot open " + path);
  Bytes out;
  uint8_t buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.insert(out.end(), buf, buf + n);
  std::fclose(f);
  return out;
}

void write_all(const fs::path& path, const Bytes& bytes) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f || (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size()) ||
      std::fclose(f) != 0)
    die("cannot write " + path.string());
}

void write_all(const fs::path& path, const std::string& text) {
  write_all(path, Bytes(text.begin(), text.end()));
}

bool ends_with(const std::string& s, const char* tail) {
  const std::string t = tail;
  return s.size() >= t.size() && s.compare(s.size() - t.size(), t.size(), t) == 0;
}

// The top-left corner of an 8-bit picture, re-encoded in the member's own
// TGA type, so the shrunken archive still loads everywhere the show checks.
// A JPEG member re-encoded at low quality: the same size (the show needs
// all its pixels) in far fewer bytes.
Bytes cheapen_jpeg(const std::string& archive, uint32_t offset) {
  ImageRecord r{};
  if (jpeg_decode(archive.c_str(), offset, &r) != 1 || r.kind != IMG_GREY)
    die("cannot decode a default JPEG");
  Bytes out = jpeg_encode_grey(r.width, r.height, r.pixels, 10);
  image_free(&r);
  return out;
}

Bytes crop_tga(const std::string& archive, uint32_t offset, uint32_t size, int edge) {
  ImageRecord r{};
  if (tga_decode(archive.c_str(), offset, &r, size) != 0) die("cannot decode a default picture");
  const int w = r.width < edge ? r.width : edge, h = r.height < edge ? r.height : edge;
  Bytes pixels(static_cast<size_t>(w) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      pixels[static_cast<size_t>(y) * w + x] = r.pixels[static_cast<size_t>(y) * r.width + x];
  Bytes out = r.kind == IMG_INDEXED ? tga_encode_indexed_grey(w, h, pixels.data())
                                    : tga_encode_grey(w, h, pixels.data());
  image_free(&r);
  return out;
}

// An archive written byte by byte, names and sizes as given, for the cases
// the builder refuses: unsafe names, wrong sizes, duplicates.
struct RawMember {
  std::string name;  // up to 13 bytes; the rest of the field is zero
  std::string data;
  int64_t declared = -1;  // the size the directory states; -1: the data's size
};

Bytes raw_archive(const std::vector<RawMember>& members) {
  Bytes out;
  for (const RawMember& m : members) out.insert(out.end(), m.data.begin(), m.data.end());
  for (const RawMember& m : members) {
    uint8_t entry[ARCHIVE_ENTRY_BYTES] = {};
    for (size_t k = 0; k < m.name.size() && k < ARCHIVE_NAME_BYTES; ++k)
      entry[k] = static_cast<uint8_t>(m.name[k]);
    for (int k = 0; k < ARCHIVE_NAME_BYTES; ++k) entry[k] ^= ARCHIVE_NAME_KEY;
    const uint32_t size =
        m.declared < 0 ? static_cast<uint32_t>(m.data.size()) : static_cast<uint32_t>(m.declared);
    const uint16_t low = static_cast<uint16_t>((size & 0xFFFF) ^ ARCHIVE_SIZE_KEY);
    entry[13] = static_cast<uint8_t>(low);
    entry[14] = static_cast<uint8_t>(low >> 8);
    entry[15] = static_cast<uint8_t>(size >> 16);
    entry[16] = static_cast<uint8_t>(size >> 24);
    out.insert(out.end(), entry, entry + ARCHIVE_ENTRY_BYTES);
  }
  out.push_back(static_cast<uint8_t>(members.size() ^ ARCHIVE_NAME_KEY));
  return out;
}

Bytes built_archive(const fs::path& scratch, const std::vector<ArchiveMember>& members) {
  std::string error;
  if (!archive_build(scratch.string(), members, &error)) die("cannot build a seed archive: " + error);
  Bytes out = read_all(scratch.string());
  fs::remove(scratch);
  return out;
}

Bytes grey_ramp(int w, int h) {
  Bytes p(static_cast<size_t>(w) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) p[static_cast<size_t>(y) * w + x] = static_cast<uint8_t>(x * 7 + y * 13);
  return p;
}

// A progressive grey JPEG: libjpeg keeps whole-picture coefficient buffers
// for these, which the decoder's size bound must come before.
Bytes progressive_jpeg(int w, int h) {
  jpeg_compress_struct cinfo;
  jpeg_error_mgr err;
  cinfo.err = jpeg_std_error(&err);
  jpeg_create_compress(&cinfo);
  unsigned char* buffer = nullptr;
  unsigned long length = 0;
  jpeg_mem_dest(&cinfo, &buffer, &length);
  cinfo.image_width = static_cast<JDIMENSION>(w);
  cinfo.image_height = static_cast<JDIMENSION>(h);
  cinfo.input_components = 1;
  cinfo.in_color_space = JCS_GRAYSCALE;
  jpeg_set_defaults(&cinfo);
  jpeg_simple_progression(&cinfo);
  jpeg_start_compress(&cinfo, TRUE);
  const Bytes ramp = grey_ramp(w, h);
  while (cinfo.next_scanline < cinfo.image_height) {
    JSAMPROW row = const_cast<uint8_t*>(ramp.data()) + static_cast<size_t>(cinfo.next_scanline) * w;
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  Bytes out(buffer, buffer + length);
  std::free(buffer);
  return out;
}

// A small two-instrument song through the project's own XM writer.
Bytes small_module() {
  XmSong song;
  song.name = "seed";
  song.channels = 2;
  XmInstrument inst;
  inst.name = "square";
  XmSample s;
  s.name = "square";
  for (int i = 0; i < 32; ++i) s.pcm8.push_back(static_cast<int8_t>(i < 16 ? 50 : -50));
  s.loop = XM_LOOP_FORWARD;
  s.loop_length = 32;
  inst.samples.push_back(s);
  inst.volume_envelope.points = {{0, 64}, {10, 32}, {30, 0}};
  song.instruments.push_back(inst);
  for (int p = 0; p < 2; ++p) {
    XmPattern pat = xm_pattern(8, 2);
    pat.rows[0][0] = XmCell{static_cast<uint8_t>(XM_NOTE_C4 + p), 1, 0, 0, 0};
    pat.rows[4][1] = XmCell{XM_NOTE_C4, 1, XM_VOL_SET + 32, XM_FX_VOLUME_SLIDE, 0x02};
    song.patterns.push_back(pat);
    song.orders.push_back(static_cast<uint8_t>(p));
  }
  Bytes out;
  std::string error;
  if (!xm_encode(song, out, &error)) die("cannot encode the seed module: " + error);
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) die("usage: make_seeds KV.DAT KV.XM|- OUT_DIR");
  const std::string archive = argv[1];
  const std::string module = argv[2];
  const fs::path out = argv[3];
  for (const char* target : {"startup", "tga", "jpeg", "module", "extract"}) {
    fs::remove_all(out / target);
    fs::create_directories(out / target);
  }

  static ArchiveDirectory dir;
  const char* error = nullptr;
  if (!archive_read_directory(archive.c_str(), &dir, &error)) die(archive + " " + error);
  const Bytes whole = read_all(archive);

  // The default data shrunk: every member still there under its name and
  // in its format, the pictures cropped where the show allows any size.
  std::vector<ArchiveMember> shrunk, tiny;
  for (int i = 0; i < dir.count; ++i) {
    const std::string name = dir.names[i];
    const uint64_t offset = archive_offset_of(dir, i);
    Bytes member(whole.begin() + static_cast<long>(offset),
                 whole.begin() + static_cast<long>(offset + dir.sizes[i]));
    Bytes small = member;
    if (ends_with(name, ".TGA")) {
      if (name != "FADE.TGA")
        small = crop_tga(archive, static_cast<uint32_t>(offset), dir.sizes[i], SEED_EDGE);
      write_all(out / "tga" / name,
                crop_tga(archive, static_cast<uint32_t>(offset), dir.sizes[i], SEED_EDGE));
    } else if (ends_with(name, ".JPG")) {
      small = cheapen_jpeg(archive, static_cast<uint32_t>(offset));
      write_all(out / "jpeg" / name, member);
    }
    shrunk.push_back({name, small});
    if (tiny.size() < 4 && ends_with(name, ".TGA"))
      tiny.push_back({name, crop_tga(archive, static_cast<uint32_t>(offset), dir.sizes[i], 4)});
  }
  write_all(out / "startup" / "shrunk.dat", built_archive(out / "startup" / ".tmp", shrunk));

  // Small archives: empty, no members, a lone short colour table, a member
  // that runs past the data, sizes that overflow 32 bits together.
  write_all(out / "startup" / "empty.dat", Bytes{});
  write_all(out / "startup" / "no-members.dat", raw_archive({}));
  write_all(out / "startup" / "short-coltab.dat", raw_archive({{"COLTAB.DAT", std::string(300, '\x40')}}));
  write_all(out / "startup" / "past-end.dat", raw_archive({{"COLTAB.DAT", "abcd", 70000}}));
  write_all(out / "startup" / "overflow.dat",
            raw_archive({{"A", "x", 0xFFFFFFF0}, {"B", "y", 0x20}, {"COLTAB.DAT", "z"}}));

  // kvtool extract: a few real members, then names that try to leave.
  const Bytes tiny_archive = built_archive(out / "extract" / ".tmp", tiny);
  write_all(out / "extract" / "members.dat", tiny_archive);
  write_all(out / "extract" / "hostile-names.dat", raw_archive({{"..", "up"},
                                                                {"../ESCAPE", "out"},
                                                                {"A/B", "slash"},
                                                                {".", "dot"},
                                                                {"/ABS", "abs"},
                                                                {"OK.TXT", "fine"},
                                                                {"OK.TXT", "second"},
                                                                {std::string("NUL\0X", 5), "nul"},
                                                                {"LONGNAME13BYT", "no nul"},
                                                                {"CTRL\x01", "ctrl"},
                                                                {"PAST.END", "p", 99999}}));
  write_all(out / "extract" / "empty.dat", Bytes{});

  // Single pictures beyond the default ones: every type the decoder takes,
  // types it refuses, and headers that promise more than the member holds.
  const Bytes ramp = grey_ramp(16, 16);
  write_all(out / "tga" / "grey-16.tga", tga_encode_grey(16, 16, ramp.data()));
  write_all(out / "tga" / "indexed-16.tga", tga_encode_indexed_grey(16, 16, ramp.data()));
  std::string truecolour = std::string("\0\0\x02\0\0\0\0\0\0\0\0\0\x03\0\x02\0\x18\0", 18);
  for (int i = 0; i < 18; ++i) truecolour.push_back(static_cast<char>(i * 11));
  write_all(out / "tga" / "truecolour-3x2.tga", truecolour);
  write_all(out / "tga" / "huge-header.tga",
            std::string("\0\0\x03\0\0\0\0\0\0\0\0\0\xFF\xFF\xFF\xFF\x08\0abcd", 22));
  write_all(out / "tga" / "run-length.tga",
            std::string("\0\0\x0B\0\0\0\0\0\0\0\0\0\x02\0\x02\0\x08\0\x83\x10", 20));

  write_all(out / "jpeg" / "grey-16.jpg", jpeg_encode_grey(16, 16, ramp.data(), 75));
  Bytes rgb(16 * 8 * 3);
  for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = static_cast<uint8_t>(i * 5);
  write_all(out / "jpeg" / "rgb-16x8.jpg", jpeg_encode_rgb(16, 8, rgb.data(), 60));
  write_all(out / "jpeg" / "progressive-32.jpg", progressive_jpeg(32, 32));
  write_all(out / "jpeg" / "not-a-jpeg.tga", tga_encode_grey(16, 16, ramp.data()));

  write_all(out / "module" / "small.xm", small_module());
  if (module != "-" && fs::exists(module)) write_all(out / "module" / "kv.xm", read_all(module));
  write_all(out / "module" / "not-a-module.txt", std::string("this is not a module"));
  return 0;
}
