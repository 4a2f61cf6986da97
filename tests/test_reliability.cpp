// Broken and hostile data at every door of the show and the tools: each case
// a user can meet ends with its message and exit status, and nothing asks
// for memory the data cannot justify. The fuzzers' findings are kept here.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "assets/archive.h"
#include "assets/encode.h"
#include "assets/jpeg.h"
#include "assets/tga.h"
#include "platform/host/host.h"
#include "show/entry.h"
#include "support/child.h"
#include "support/fixture_data.h"
#include "support/fixture_module.h"

// ---- the largest single allocation while a decoder runs --------------------
// A refusal and a failed allocation look the same from outside (-1 or 0), so
// the size of what was asked for is watched directly: through the
// sanitizer's allocation hook, or else by standing in for malloc.

namespace {
std::atomic<bool> watching{false};
std::atomic<size_t> largest_request{0};

void note_request(size_t size) {
  if (!watching.load(std::memory_order_relaxed)) return;
  size_t seen = largest_request.load(std::memory_order_relaxed);
  while (size > seen && !largest_request.compare_exchange_weak(seen, size, std::memory_order_relaxed)) {
  }
}
}  // namespace

#if defined(__SANITIZE_ADDRESS__)
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*, size_t),
                                                         void (*free_hook)(const volatile void*));
namespace {
void on_malloc(const volatile void*, size_t size) { note_request(size); }
void on_free(const volatile void*) {}
void watch_allocations() {
  static const bool installed = __sanitizer_install_malloc_and_free_hooks(on_malloc, on_free) != 0;
  (void)installed;
}
}  // namespace
#else
extern "C" void* __libc_malloc(size_t size) noexcept;
extern "C" void* malloc(size_t size) noexcept {
  note_request(size);
  return __libc_malloc(size);
}
namespace {
void watch_allocations() {}
}  // namespace
#endif

namespace {

// The largest malloc request made while fn runs.
template <typename Fn>
size_t largest_allocation_in(Fn fn) {
  watch_allocations();
  largest_request.store(0);
  watching.store(true);
  fn();
  watching.store(false);
  return largest_request.load();
}

// ---- data ------------------------------------------------------------------

std::string dots(int n) { return std::string(static_cast<size_t>(n), '.'); }

std::string as_string(const std::vector<uint8_t>& b) { return std::string(b.begin(), b.end()); }
std::vector<uint8_t> as_bytes(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

// An 18-byte TGA header of the given type and size, then `data` bytes.
std::string tga_header(int type, int w, int h, size_t data) {
  std::string t(18 + data, '\x05');
  std::memset(t.data(), 0, 18);
  t[2] = static_cast<char>(type);
  t[12] = static_cast<char>(w);
  t[13] = static_cast<char>(w >> 8);
  t[14] = static_cast<char>(h);
  t[15] = static_cast<char>(h >> 8);
  return t;
}

std::vector<uint8_t> grey_tga(int w, int h) {
  const std::vector<uint8_t> p(static_cast<size_t>(w) * h, 90);
  return tga_encode_grey(w, h, p.data());
}

// A small grey JPEG whose frame header then claims w x h: the scan holds
// only 16 x 16 pixels' worth, and libjpeg pads a short scan to the height.
std::string jpeg_claiming(int w, int h) {
  const std::vector<uint8_t> p(16 * 16, 100);
  std::string j = as_string(jpeg_encode_grey(16, 16, p.data(), 75));
  const size_t sof = j.find("\xFF\xC0");
  EXPECT_NE(sof, std::string::npos);
  j[sof + 5] = static_cast<char>(h >> 8);
  j[sof + 6] = static_cast<char>(h);
  j[sof + 7] = static_cast<char>(w >> 8);
  j[sof + 8] = static_cast<char>(w);
  return j;
}

std::string fixture_with(const std::string& member, const std::string& bytes) {
  TempDir dir;
  FixtureOptions options;
  options.replace[member] = as_bytes(bytes);
  write_fixture_archive(dir.file("kv.dat"), options);
  return read_file(dir.file("kv.dat"));
}

std::string fixture_archive() {
  TempDir dir;
  write_fixture_archive(dir.file("kv.dat"));
  return read_file(dir.file("kv.dat"));
}

const char* const BANNER = "korvane - a tessel production - code by morrow\n";
const char* const DATA_ERROR = "error loading data\n";

// The real program in a folder holding kv.dat (or none when bytes is "-").
ChildResult run_korvane_over(const std::string& bytes) {
  TempDir dir;
  if (bytes != "-") write_file(dir.file("kv.dat"), bytes);
  return run_program({KORVANE_PATH}, dir.path(), "", {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy"});
}

// ---- kv.dat ----------------------------------------------------------------

TEST(ReliableStartUp, BrokenArchivesEndWithTheirLinesAndStatusOne) {
  const std::string good = fixture_archive();
  std::string count_high = good, count_low = good;
  count_high.back() = static_cast<char>(255 ^ ARCHIVE_NAME_KEY);  // 255 entries in a file that holds 42
  count_low.back() = static_cast<char>(41 ^ ARCHIVE_NAME_KEY);    // the first entry, COLTAB.DAT, drops out
  // The sizes before COLTAB.DAT add up to 2^32 + 16: summed in 32 bits its
  // offset would be 16, inside the first member.
  const std::string overflow = raw_archive_bytes(
      {{"A", "x", 0xFFFFFFF0}, {"B", std::string(32, 'b')}, {"COLTAB.DAT", std::string(65536, 'c')}});

  struct Case {
    const char* what;
    std::string bytes;  // "-": no kv.dat at all
    std::string out;    // after the banner
    const char* err_holds;
  };
  const std::vector<Case> cases = {
      {"kv.dat missing", "-", DATA_ERROR, ""},
      {"kv.dat empty", "", DATA_ERROR, ""},
      {"count byte larger than the file", count_high, DATA_ERROR, ""},
      {"count byte smaller than the directory", count_low, std::string("COLTAB.DAT\n") + DATA_ERROR, ""},
      {"sizes whose sum overflows 32 bits", overflow, DATA_ERROR, ""},
      {"TGA of 65535 x 65535 in 22 bytes", fixture_with("PIC1.TGA", tga_header(3, 65535, 65535, 4)),
       dots(16) + DATA_ERROR, ""},
      {"JPEG member holding a TGA", fixture_with("MAPPER.JPG", as_string(grey_tga(256, 256))),
       dots(15) + DATA_ERROR, "Not a JPEG file"},
      {"JPEG claiming 65500 x 65500", fixture_with("MIXER.JPG", jpeg_claiming(65500, 65500)),
       dots(28) + DATA_ERROR, ""},
  };
  for (const Case& c : cases) {
    const ChildResult r = run_korvane_over(c.bytes);
    EXPECT_EQ(r.status, 1) << c.what << "\n" << r.err;
    EXPECT_EQ(r.out, BANNER + c.out) << c.what;
    EXPECT_NE(r.err.find(c.err_holds), std::string::npos) << c.what << "\n" << r.err;
  }
}

// Wherever the file ends, the count byte becomes whatever byte was there:
// the directory is read from the wrong place and start-up must still end
// cleanly, never by a signal and never with more than 42 dots.
TEST(ReliableStartUp, ATruncatedArchiveFailsCleanlyWhereverItIsCut) {
  const std::string good = fixture_archive();
  std::vector<size_t> cuts = {1, 2, 17, 18, 65536, 65537};
  for (size_t k = 1; k < 24; ++k) cuts.push_back(good.size() * k / 24);
  for (size_t back : {1, 2, 17, 18, 35, 17 * 21, 17 * 42, 17 * 42 + 1}) cuts.push_back(good.size() - back);
  for (size_t cut : cuts) {
    const ChildResult r = run_korvane_over(good.substr(0, cut));
    EXPECT_EQ(r.signal, 0) << "cut at " << cut;
    EXPECT_EQ(r.status, 1) << "cut at " << cut << "\n" << r.out << r.err;
    ASSERT_GE(r.out.size(), std::strlen(BANNER) + std::strlen(DATA_ERROR)) << "cut at " << cut;
    EXPECT_EQ(r.out.rfind(BANNER, 0), 0u) << "cut at " << cut;
    EXPECT_EQ(r.out.substr(r.out.size() - std::strlen(DATA_ERROR)), DATA_ERROR) << "cut at " << cut;
    EXPECT_LE(std::count(r.out.begin(), r.out.end(), '.'), 42 + 2) << "cut at " << cut;  // "." in a name line
  }
}

// ---- the decoders never ask for more than the member can justify ----------

TEST(ReliableDecoders, HugeTgaHeadersAreRefusedBeforeAllocatingBeyondTheMember) {
  TempDir dir;
  for (int type : {1, 2, 3}) {
    const std::string member = tga_header(type, 65535, 65535, 1000);
    write_file(dir.file("kv.dat"), member + std::string(5000, 'n'));  // a next member follows
    int result = 0;
    ImageRecord record{};
    const size_t largest = largest_allocation_in([&] {
      result = tga_decode(dir.file("kv.dat").c_str(), 0, &record, static_cast<uint32_t>(member.size()));
    });
    EXPECT_EQ(result, -1) << "type " << type;
    EXPECT_EQ(record.pixels, nullptr) << "type " << type;
    EXPECT_LE(largest, member.size() + 8192) << "type " << type << ": more than the member and a file buffer";
  }
}

// Finding: a JPEG header may promise 65500 x 65500 in a few dozen bytes, and
// libjpeg pads a short scan to the promised height, so the decoder took
// 4 GiB and filled it. It now refuses pictures over JPEG_MAX_PIXEL_BYTES
// before libjpeg builds any picture-sized buffer, and only those.
TEST(ReliableDecoders, JpegSizeIsBoundedBeforeLibjpegAllocatesForIt) {
  TempDir dir;
  struct Case {
    int w, h;
    int result;
  };
  // 8192 x 8192 is exactly the bound; one more row is over it.
  for (const Case& c : {Case{65500, 65500, 0}, Case{8192, 8193, 0}, Case{8192, 8192, 1}, Case{640, 800, 1}}) {
    write_file(dir.file("kv.dat"), jpeg_claiming(c.w, c.h));
    const ChildResult r = run_in_child(
        [&] {
          ImageRecord record{};
          int result = -1;
          const size_t largest =
              largest_allocation_in([&] { result = jpeg_decode(dir.file("kv.dat").c_str(), 0, &record); });
          std::printf("%d %dx%d %zu", result, record.width, record.height, largest);
          image_free(&record);
        },
        dir.path());
    ASSERT_EQ(r.status, 0) << c.w << "x" << c.h << "\n" << r.err;
    int result = -1, w = 0, h = 0;
    size_t largest = 0;
    ASSERT_EQ(std::sscanf(r.out.c_str(), "%d %dx%d %zu", &result, &w, &h, &largest), 4) << r.out;
    EXPECT_EQ(result, c.result) << c.w << "x" << c.h;
    if (c.result == 1) {
      EXPECT_EQ(w, c.w);
      EXPECT_EQ(h, c.h);
      EXPECT_NE(r.err.find("premature end of data"), std::string::npos) << r.err;
      EXPECT_GE(largest, size_t(c.w) * c.h) << "the watch sees the pixel block";
    } else {
      EXPECT_LT(largest, size_t{1} << 20) << c.w << "x" << c.h << ": refused only after allocating";
      EXPECT_EQ(r.err, "") << "a refusal over the bound is silent, like a failed allocation";
    }
  }
}

// ---- kv.xm -----------------------------------------------------------------

TEST(ReliableMusic, ABadModuleIsTheKitsFailureWithStatus255) {
  struct Case {
    const char* what;
    std::string bytes;  // "-": no kv.xm
    const char* err_holds;
  };
  const std::vector<Case> cases = {
      {"kv.xm missing", "-", "MIDAS Error: kv.xm: unable to open file (No such file or directory)\n"},
      {"kv.xm empty", "", "MIDAS Error: kv.xm: not a module that can be played"},
      {"kv.xm not a module", "Extended Module: but nothing after the magic",
       "MIDAS Error: kv.xm: not a module that can be played"},
      {"kv.xm a picture", as_string(grey_tga(32, 32)), "MIDAS Error: kv.xm: not a module that can be played"},
  };
  TempDir dir;
  write_fixture_archive(dir.file("kv.dat"));
  for (const Case& c : cases) {
    if (c.bytes == "-")
      std::remove(dir.file("kv.xm").c_str());
    else
      write_file(dir.file("kv.xm"), c.bytes);
    const ChildResult r = run_in_child([] { std::exit(korvane_run(host_headless())); }, dir.path());
    EXPECT_EQ(r.status, 255) << c.what;
    EXPECT_EQ(r.out, BANNER + dots(42)) << c.what << ": everything loaded, nothing after the kit's line";
    EXPECT_EQ(r.err.rfind(c.err_holds, 0), 0u) << c.what << "\n" << r.err;
    EXPECT_EQ(r.err.substr(r.err.find('\n') + 1), std::string(program_invocation_short_name) +
                                                      ": the data file was kv.xm in the folder " +
                                                      std::filesystem::canonical(dir.path()).string() + "\n")
        << c.what << ": the kit's line and the one naming the place\n"
        << r.err;
  }
}

// A machine without a sound card: the show plays through, silently, and its
// error output is the kit's one line, not the audio library's complaints.
// The ALSA configuration holds no device, which fails the open the way a
// missing card does on any machine.
TEST(ReliableMusic, WithoutASoundCardTheShowPlaysSilentlyAfterOneLine) {
  TempDir dir;
  write_fixture_archive(dir.file("kv.dat"));
  write_fixture_module(dir.file("kv.xm"), fixture_quick_end());
  write_file(dir.file("no-card.conf"), "");
  const ChildResult r = run_program(
      {KORVANE_PATH}, dir.path(), "",
      {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=alsa", "ALSA_CONFIG_PATH=" + dir.file("no-card.conf")});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out.rfind(BANNER + dots(42), 0), 0u) << r.out;
  EXPECT_EQ(r.err.rfind("no sound device (", 0), 0u) << r.err;
  EXPECT_TRUE(r.err.ends_with("): playing without sound\n")) << r.err;
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
}

// ---- kvtool render ---------------------------------------------------------

// A folder with the fixture data, as the show expects it.
struct ShowFolder {
  TempDir dir;
  ShowFolder() {
    write_fixture_archive(dir.file("kv.dat"));
    write_fixture_module(dir.file("kv.xm"), fixture_endless());
  }
  // What a folder holds, apart from the data and the locked folder.
  std::vector<std::string> outputs(const std::string& folder) const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder)) {
      const std::string name = e.path().filename();
      if (name != "kv.dat" && name != "kv.xm" && name != "locked") names.push_back(name);
    }
    return names;
  }
};

TEST(ReliableRender, AFullDiskLeavesNoOutputThatLooksComplete) {
  const ShowFolder show;
  // The file size limit stands in for a full disk on a real file: writes
  // past it fail (EFBIG) once SIGXFSZ is ignored.
  const std::string script = "ulimit -f 256 && trap '' XFSZ && exec \"$@\"";
  const ChildResult r = run_program({"/bin/sh", "-c", script, "sh", KVTOOL_PATH, "render", "--out",
                                     "show.avi", "--wav", "show.wav", "--frames", "2000"},
                                    show.dir.path());
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_NE(r.err.find("can't write show."), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("File too large"), std::string::npos) << r.err;
  EXPECT_EQ(show.outputs(show.dir.path()), std::vector<std::string>{})
      << "neither the outputs nor their temporary files stay";
}

TEST(ReliableRender, AnUnwritableFolderIsSaidAtOnceAndLeavesNothing) {
  const ShowFolder show;
  ASSERT_EQ(mkdir(show.dir.file("locked").c_str(), 0555), 0);
  std::vector<std::string> argv = {KVTOOL_PATH, "render", "--out", "locked/show.avi", "--frames", "5"};
  if (geteuid() == 0) {
    // Permissions do not bind root: the run drops to nobody, who can read
    // the data but not write into the locked folder.
    if (access("/usr/bin/setpriv", X_OK) != 0) GTEST_SKIP() << "running as root without setpriv";
    ASSERT_EQ(chmod(show.dir.path().c_str(), 0755), 0);
    argv.insert(argv.begin(), {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"});
  }
  const ChildResult r = run_program(argv, show.dir.path());
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_NE(r.err.find("can't create locked/show.avi: Permission denied"), std::string::npos) << r.err;
  EXPECT_EQ(r.out, "") << "nothing rendered";
  EXPECT_EQ(show.outputs(show.dir.file("locked")), std::vector<std::string>{});
}

}  // namespace
