// Every program that writes a user's file, through its command, against one
// table of what can already be at the target: the status, the message and
// what the target holds afterwards. A failed write never changes or removes
// the target, a link is replaced and never written through, a device, FIFO
// or folder is refused before anything is written.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "assets/archive_build.h"
#include "platform/native/screenshot.h"
#include "support/child.h"
#include "support/fixture_data.h"
#include "support/fixture_module.h"
#include "support/small_disk.h"

namespace fs = std::filesystem;

namespace {

// One writer: the command line that writes target, run in a folder holding
// its inputs. A writer that takes a folder writes target's name inside it.
struct Writer {
  const char* name;
  std::function<std::vector<std::string>(const std::string& folder, const std::string& target)> argv;
  const char* fixed_name;          // the name the writer gives its file, or null when the target is given
  bool in_current_folder = false;  // writes into the folder it runs in (test-pattern)
};

const std::vector<Writer>& writers() {
  static const std::vector<Writer> all = {
      {"pack",
       [](const std::string&, const std::string& t) {
         return std::vector<std::string>{KVTOOL_PATH, "pack", t, "input.bin"};
       },
       nullptr},
      {"make-data",
       [](const std::string& f, const std::string&) {
         return std::vector<std::string>{KVTOOL_PATH, "make-data", f};
       },
       "kv.xm"},
      {"extract --force",
       [](const std::string& f, const std::string&) {
         return std::vector<std::string>{KVTOOL_PATH, "extract", "members.dat", f, "--force"};
       },
       "MEMBER.BIN"},
      {"render --out",
       [](const std::string&, const std::string& t) {
         return std::vector<std::string>{KVTOOL_PATH, "render", "--frames", "2", "--out", t};
       },
       nullptr},
      {"render --wav",
       [](const std::string&, const std::string& t) {
         return std::vector<std::string>{KVTOOL_PATH, "render", "--frames", "2", "--wav", t};
       },
       nullptr},
      {"render --digests",
       [](const std::string&, const std::string& t) {
         return std::vector<std::string>{KVTOOL_PATH, "render", "--frames", "2", "--digests", t};
       },
       nullptr},
      {"screen-test --png",
       [](const std::string&, const std::string& t) {
         return std::vector<std::string>{KVTOOL_PATH, "screen-test", "--png", t};
       },
       nullptr},
      {"alt --png",
       [](const std::string&, const std::string& t) {
         return std::vector<std::string>{KVTOOL_PATH, "alt", "--choice", "1", "--frames", "2", "--png", t};
       },
       nullptr},
      {"contact-sheet",
       [](const std::string&, const std::string& t) {
         return std::vector<std::string>{KVTOOL_PATH, "contact-sheet", "kv.dat", t};
       },
       nullptr},
      {"capture-test",
       [](const std::string& f, const std::string&) {
         return std::vector<std::string>{KVTOOL_PATH, "capture-test", f};
       },
       "rgb.tga"},
      {"test-pattern",
       [](const std::string&, const std::string&) {
         return std::vector<std::string>{KVTOOL_PATH, "test-pattern"};
       },
       "test.raw", true},
  };
  return all;
}

// The folder the inputs are in: the fixture data, a file to pack and an
// archive to extract from. Readable by anyone, for the runs as nobody.
struct Inputs {
  TempDir dir;
  Inputs() {
    write_fixture_archive(dir.file("kv.dat"));
    write_fixture_module(dir.file("kv.xm"), fixture_endless());
    write_file(dir.file("input.bin"), std::string(65536, 'i'));
    std::string error;
    if (!archive_build(dir.file("members.dat"), {{"MEMBER.BIN", std::vector<uint8_t>(65536, 'm')}}, &error))
      ADD_FAILURE() << error;
    chmod(dir.path().c_str(), 0755);
  }
};

enum Expect { WRITTEN, REFUSED };

struct Case {
  const char* what;
  // Puts something at target (in folder); may not touch anything else.
  std::function<void(const std::string& folder, const std::string& target)> plant;
  Expect expect;
  const char* says;  // part of the message of a refusal
  // Checks the target afterwards.
  std::function<void(const std::string& folder, const std::string& target, const std::string& what)> check;
};

bool is_regular_file(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

mode_t type_of(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0 ? st.st_mode & S_IFMT : 0;
}

const std::vector<Case>& cases() {
  static const std::vector<Case> all = {
      {"absent", [](const std::string&, const std::string&) {}, WRITTEN, nullptr,
       [](const std::string&, const std::string& t, const std::string& w) {
         EXPECT_TRUE(is_regular_file(t)) << w;
         EXPECT_FALSE(read_file(t).empty()) << w;
       }},
      {"a regular file", [](const std::string&, const std::string& t) { write_file(t, "old"); }, WRITTEN,
       nullptr,
       [](const std::string&, const std::string& t, const std::string& w) {
         EXPECT_TRUE(is_regular_file(t)) << w;
         EXPECT_NE(read_file(t), "old") << w << ": replaced";
       }},
      {"a link to a file",
       [](const std::string& f, const std::string& t) {
         write_file(f + "/linked", "old");
         ASSERT_EQ(symlink("linked", t.c_str()), 0);
       },
       WRITTEN, nullptr,
       [](const std::string& f, const std::string& t, const std::string& w) {
         EXPECT_TRUE(is_regular_file(t)) << w << ": the link is replaced";
         EXPECT_EQ(read_file(f + "/linked"), "old") << w << ": never written through";
       }},
      {"a dangling link",
       [](const std::string&, const std::string& t) { ASSERT_EQ(symlink("nowhere", t.c_str()), 0); }, WRITTEN,
       nullptr,
       [](const std::string& f, const std::string& t, const std::string& w) {
         EXPECT_TRUE(is_regular_file(t)) << w << ": the link is replaced";
         EXPECT_FALSE(fs::exists(f + "/nowhere")) << w << ": never written through";
       }},
      {"a device",
       [](const std::string&, const std::string& t) {
         ASSERT_EQ(mknod(t.c_str(), S_IFCHR | 0666, makedev(1, 7)), 0) << "mknod needs root";
       },
       REFUSED, "it is a device, not a regular file",
       [](const std::string&, const std::string& t, const std::string& w) {
         EXPECT_EQ(type_of(t), S_IFCHR) << w << ": the node stays";
       }},
      {"a FIFO", [](const std::string&, const std::string& t) { ASSERT_EQ(mkfifo(t.c_str(), 0666), 0); },
       REFUSED, "it is a FIFO, not a regular file",
       [](const std::string&, const std::string& t, const std::string& w) {
         EXPECT_EQ(type_of(t), S_IFIFO) << w;
       }},
      {"a folder",
       [](const std::string&, const std::string& t) {
         ASSERT_EQ(mkdir(t.c_str(), 0755), 0);
         write_file(t + "/inside", "kept");
       },
       REFUSED, "it is a folder, not a regular file",
       [](const std::string&, const std::string& t, const std::string& w) {
         EXPECT_EQ(type_of(t), S_IFDIR) << w;
         EXPECT_EQ(read_file(t + "/inside"), "kept") << w;
       }},
  };
  return all;
}

// What a folder holds (names), leaving out the test's own.
std::set<std::string> entries(const std::string& folder) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.insert(e.path().filename());
  names.erase(".filler");
  names.erase("linked");
  return names;
}

ChildResult run_writer(const Writer& w, const Inputs& in, const std::string& folder,
                       const std::string& target, bool as_nobody = false) {
  std::vector<std::string> argv = w.argv(folder, target);
  // A writer that blocks (opening a FIFO waits for a reader) fails the case
  // instead of hanging the suite.
  argv.insert(argv.begin(), {"/usr/bin/timeout", "60"});
  if (as_nobody)
    argv.insert(argv.begin(), {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"});
  return run_program(argv, w.in_current_folder ? folder : in.dir.path(), "",
                     {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy"});
}

std::string target_in(const Writer& w, const std::string& folder) {
  return folder + "/" + (w.fixed_name ? w.fixed_name : "target.avi");
}

TEST(EveryWriter, TreatsWhatIsAtItsTargetAlike) {
  const Inputs in;
  for (const Writer& w : writers())
    for (const Case& c : cases()) {
      // Only root may make a device node; the other cases run for anyone.
      if (std::string(c.what) == "a device" && geteuid() != 0) continue;
      TempDir place;
      const std::string target = target_in(w, place.path());
      c.plant(place.path(), target);
      const std::string what = std::string(w.name) + " over " + c.what;
      const ChildResult r = run_writer(w, in, place.path(), target);
      if (c.expect == WRITTEN) {
        EXPECT_EQ(r.status, 0) << what << "\n" << r.err;
      } else {
        EXPECT_EQ(r.status, 1) << what << "\n" << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << what << "\n" << r.err;
        EXPECT_NE(r.err.find(w.in_current_folder ? w.fixed_name : target), std::string::npos)
            << what << ": the message names the file\n"
            << r.err;
      }
      c.check(place.path(), target, what);
      // Only the target (and a writer's other outputs) stay: no temporary file.
      for (const std::string& name : entries(place.path()))
        EXPECT_EQ(name.find(".part-"), std::string::npos) << what << ": " << name << " left behind";
    }
}

// A full disk while writing: the status is 1, the message names the file
// and the reason, and the older file under the name is as it was.
TEST(EveryWriter, KeepsTheOldFileWhenTheDiskIsFull) {
  const Inputs in;
  for (const Writer& w : writers()) {
    SmallDisk disk(256);
    KV_NEED_SMALL_DISK(disk);
    const std::string target = target_in(w, disk.path());
    write_file(target, "old");
    if (std::string(w.name) == "make-data") write_file(disk.file("kv.dat"), "old");
    disk.fill(0);
    const ChildResult r = run_writer(w, in, disk.path(), target);
    EXPECT_EQ(r.status, 1) << w.name << "\n" << r.err;
    EXPECT_NE(r.err.find("No space left on device"), std::string::npos) << w.name << "\n" << r.err;
    EXPECT_EQ(read_file(target), "old") << w.name;
    const std::set<std::string> kept = entries(disk.path());
    for (const std::string& name : kept)
      EXPECT_EQ(name.find(".part-"), std::string::npos) << w.name << ": " << name << " left behind";
  }
}

// A folder the user may not write into: refused with the system's reason,
// and nothing is made in it. Permissions do not bind root, so the runs drop
// to nobody.
TEST(EveryWriter, SaysSoWhenTheFolderIsReadOnly) {
  if (geteuid() != 0) GTEST_SKIP() << "the runs drop to nobody, which needs root";
  if (access("/usr/bin/setpriv", X_OK) != 0) GTEST_SKIP() << "running as root without setpriv";
  // A build tree in a folder only root may enter (a private temporary
  // folder) leaves nobody unable to start kvtool at all; asked as the runs
  // start it (setpriv still holds root's rights for its own exec, not after).
  if (run_program({"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "/usr/bin/timeout",
                   "60", KVTOOL_PATH, "help"})
          .status != 0)
    GTEST_SKIP() << "nobody cannot run " << KVTOOL_PATH << " from where it was built";
  const Inputs in;
  for (const Writer& w : writers()) {
    if (w.in_current_folder) continue;  // it could not even start in a folder it may not enter
    TempDir place;
    ASSERT_EQ(chmod(place.path().c_str(), 0555), 0);
    const std::string target = target_in(w, place.path());
    const ChildResult r = run_writer(w, in, place.path(), target, true);
    EXPECT_EQ(r.status, 1) << w.name << "\n" << r.err;
    EXPECT_NE(r.err.find("Permission denied"), std::string::npos) << w.name << "\n" << r.err;
    EXPECT_TRUE(entries(place.path()).empty()) << w.name << ": " << *entries(place.path()).begin();
  }
}

// Two outputs of one render that are one file, however spelled, are refused
// before anything is written.
TEST(EveryWriter, RefusesTwoOutputsThatAreOneFile) {
  const Inputs in;
  TempDir place;
  write_file(place.file("a.avi"), "old");
  ASSERT_EQ(mkdir(place.file("frames").c_str(), 0755), 0);
  ASSERT_EQ(link(place.file("a.avi").c_str(), place.file("same.avi").c_str()), 0);
  const struct {
    std::vector<std::string> args;
    const char* says;
  } cases[] = {
      {{"--out", "a.avi", "--digests", "a.avi"}, "--out and --digests name the same file"},
      {{"--out", "./a.avi", "--wav", "a.avi"}, "--out and --wav name the same file"},
      {{"--wav", "a.avi", "--digests", "../" + fs::path(place.path()).filename().string() + "/a.avi"},
       "--wav and --digests name the same file"},
      {{"--out", "a.avi", "--wav", "same.avi"}, "--out and --wav name the same file"},
      {{"--png", "frames", "--digests", "frames/frame_000001.png"},
       "--digests names a frame of the --png folder"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> argv = {KVTOOL_PATH, "render", "--frames", "2"};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    // Run in the place, with the data beside: paths as the user typed them.
    fs::copy_file(in.dir.file("kv.dat"), place.file("kv.dat"), fs::copy_options::overwrite_existing);
    fs::copy_file(in.dir.file("kv.xm"), place.file("kv.xm"), fs::copy_options::overwrite_existing);
    const ChildResult r = run_program(argv, place.path());
    EXPECT_EQ(r.status, 2) << c.says << "\n" << r.err;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    EXPECT_EQ(read_file(place.file("a.avi")), "old") << c.says;
    EXPECT_TRUE(fs::is_empty(place.file("frames"))) << c.says;
  }
}

// A link planted under the name a writer once used for its temporary file
// is never written through, and two runs into one folder at once both end
// with whole files: temporary names are unique and made exclusively.
TEST(EveryWriter, TemporaryNamesAreItsOwn) {
  TempDir out;
  write_file(out.file("victim"), "old");
  ASSERT_EQ(symlink("victim", out.file("kv.xm.tmp").c_str()), 0);
  ASSERT_EQ(symlink("victim", out.file(".kv.xm.part-1-0-0").c_str()), 0);
  const std::vector<std::string> argv = {KVTOOL_PATH, "make-data", out.path()};
  ChildResult second;
  std::thread other([&] { second = run_program(argv); });
  const ChildResult first = run_program(argv);
  other.join();
  EXPECT_EQ(first.status, 0) << first.err;
  EXPECT_EQ(second.status, 0) << second.err;
  EXPECT_EQ(read_file(out.file("victim")), "old");
  EXPECT_EQ(read_file(out.file("kv.xm")), read_file(std::string(KV_DATA_DIR) + "/kv.xm"));
  EXPECT_EQ(read_file(out.file("kv.dat")), read_file(std::string(KV_DATA_DIR) + "/kv.dat"));
  EXPECT_EQ(entries(out.path()),
            (std::set<std::string>{".kv.xm.part-1-0-0", "kv.dat", "kv.xm", "kv.xm.tmp", "victim"}));
}

// F12: a start folder deleted since is refused (never the data folder
// instead), and a name taken by anything, even a link, is skipped rather than
// written through.
TEST(Screenshot, NeverLandsElsewhereOrThroughALink) {
  const std::vector<uint8_t> rgb(4 * 3 * 3, 200);
  std::string saved, error;
  EXPECT_FALSE(screenshot_save("", rgb.data(), 4, 3, &saved, &error));
  EXPECT_EQ(error, "the folder it was started in is gone");

  TempDir dir;
  write_file(dir.file("victim"), "old");
  ASSERT_EQ(symlink("victim", dir.file("korvane_0001.png").c_str()), 0);
  ASSERT_TRUE(screenshot_save(dir.path().c_str(), rgb.data(), 4, 3, &saved, &error)) << error;
  EXPECT_EQ(saved, dir.file("korvane_0002.png"));
  EXPECT_EQ(read_file(dir.file("victim")), "old");
  EXPECT_EQ(read_file(saved).substr(1, 3), "PNG");
  EXPECT_EQ(entries(dir.path()), (std::set<std::string>{"korvane_0001.png", "korvane_0002.png", "victim"}));
}

// Inputs come from regular files of a stated size only: a device or a file
// past the limit is refused with a message, never read until memory runs out.
TEST(EveryReader, TakesOnlyRegularFilesOfTheirSize) {
  TempDir dir;
  ChildResult r = run_program({KVTOOL_PATH, "pack", "out.dat", "/dev/zero"}, dir.path());
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err,
            "kvtool pack: cannot read /dev/zero: it is a device, not a regular file; nothing written\n");
  EXPECT_FALSE(fs::exists(dir.file("out.dat")));

  r = run_program({KVTOOL_PATH, "play", "/dev/zero"}, dir.path(), "", {"SDL_AUDIODRIVER=dummy"});
  EXPECT_EQ(r.status, 255);
  EXPECT_EQ(
      r.err.rfind("MIDAS Error: /dev/zero: unable to open file (it is a device, not a regular file)\n", 0),
      0u)
      << r.err;

  // A module past the stated cap (a sparse file: nothing is on the disk).
  fs::resize_file((write_file(dir.file("big.xm"), ""), dir.file("big.xm")), (64u << 20) + 1);
  r = run_program({KVTOOL_PATH, "play", "big.xm"}, dir.path(), "", {"SDL_AUDIODRIVER=dummy"});
  EXPECT_EQ(r.status, 255);
  EXPECT_NE(r.err.find("big.xm: unable to open file (larger than the 67108864 bytes an input may have)"),
            std::string::npos)
      << r.err;
}

// Memory that runs out under a cap ends kvtool with a message and status 1,
// not an uncaught exception.
TEST(EveryReader, MemoryRunningOutIsSaidNotThrown) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "the sanitizers reserve more address space than the cap allows";
#endif
  TempDir dir;
  fs::resize_file((write_file(dir.file("big.bin"), ""), dir.file("big.bin")), 3ull << 30);
  const ChildResult r = run_program(
      {"/bin/sh", "-c", "ulimit -v 1000000 && exec \"$@\"", "sh", KVTOOL_PATH, "pack", "out.dat", "big.bin"},
      dir.path());
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_EQ(r.err, "kvtool pack: out of memory\n");
  EXPECT_FALSE(fs::exists(dir.file("out.dat")));
}

}  // namespace
