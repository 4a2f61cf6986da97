// The archive: the builder's layout and refusals, the reader's directory and
// lookups, and the start-up reader's failures as seen by the user.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "assets/archive.h"
#include "assets/archive_build.h"
#include "support/child.h"
#include "support/fixture_data.h"

namespace {

std::vector<uint8_t> bytes(size_t n, uint8_t fill) { return std::vector<uint8_t>(n, fill); }

size_t files_in(const std::string& dir) {
  size_t n = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) n += entry.exists() ? 1 : 0;
  return n;
}

TEST(ArchiveBuild, MembersBackToBackThenScrambledDirectory) {
  TempDir dir;
  std::string error;
  ASSERT_TRUE(
      archive_build(dir.file("kv.dat"), {{"A", bytes(100, 1)}, {"B", {}}, {"C", bytes(50, 3)}}, &error))
      << error;
  const std::string raw = read_file(dir.file("kv.dat"));
  ASSERT_EQ(raw.size(), 150u + 3 * 17 + 1);
  EXPECT_EQ(raw.substr(0, 100), std::string(100, '\1'));
  EXPECT_EQ(raw.substr(100, 50), std::string(50, '\3'));
  // Count byte and name fields under the name key; the low size half under
  // the size key, the high half plain.
  EXPECT_EQ(static_cast<uint8_t>(raw.back()), 3 ^ ARCHIVE_NAME_KEY);
  EXPECT_EQ(static_cast<uint8_t>(raw[150]), 'A' ^ ARCHIVE_NAME_KEY);
  for (int k = 1; k < 13; ++k) EXPECT_EQ(static_cast<uint8_t>(raw[150 + k]), ARCHIVE_NAME_KEY) << k;
  const uint16_t low =
      static_cast<uint16_t>(static_cast<uint8_t>(raw[163]) | static_cast<uint8_t>(raw[164]) << 8);
  EXPECT_EQ(low, 100 ^ ARCHIVE_SIZE_KEY);
  EXPECT_EQ(raw[165], 0);
  EXPECT_EQ(raw[166], 0);
}

TEST(ArchiveBuild, HighHalfOfLargeSizesIsStoredPlain) {
  TempDir dir;
  std::string error;
  ASSERT_TRUE(archive_build(dir.file("kv.dat"), {{"BIG", bytes(0x11170, 7)}}, &error)) << error;
  const std::string raw = read_file(dir.file("kv.dat"));
  const size_t e = 0x11170;
  EXPECT_EQ(static_cast<uint8_t>(raw[e + 13]), (0x1170 ^ ARCHIVE_SIZE_KEY) & 0xFF);
  EXPECT_EQ(static_cast<uint8_t>(raw[e + 14]), (0x1170 ^ ARCHIVE_SIZE_KEY) >> 8);
  EXPECT_EQ(static_cast<uint8_t>(raw[e + 15]), 0x01);
  EXPECT_EQ(static_cast<uint8_t>(raw[e + 16]), 0x00);
  ArchiveDirectory d;
  const char* why = nullptr;
  ASSERT_TRUE(archive_read_directory(dir.file("kv.dat").c_str(), &d, &why));
  EXPECT_EQ(d.sizes[0], 0x11170u);
}

TEST(ArchiveBuild, RefusesBadMembersAndLeavesNothingBehind) {
  struct Case {
    const char* what;
    std::vector<ArchiveMember> members;
  };
  std::vector<ArchiveMember> too_many;
  for (int i = 0; i < 256; ++i) too_many.push_back({std::to_string(1000 + i), {}});
  const std::vector<Case> cases = {
      {"empty name", {{"", bytes(1, 0)}}},
      {"13 characters", {{"ABCDEFGHI.TGA", bytes(1, 0)}}},
      {"lower case", {{"pic1.tga", bytes(1, 0)}}},
      {"control character", {{"A\nB", bytes(1, 0)}}},
      {"byte above ASCII", {{"A\xC3\xA9", bytes(1, 0)}}},
      {"256 members", too_many},
  };
  for (const Case& c : cases) {
    TempDir dir;
    write_file(dir.file("kv.dat"), "old");
    std::string error;
    EXPECT_FALSE(archive_build(dir.file("kv.dat"), c.members, &error)) << c.what;
    EXPECT_FALSE(error.empty()) << c.what;
    EXPECT_EQ(read_file(dir.file("kv.dat")), "old") << c.what;
    EXPECT_EQ(files_in(dir.path()), 1u) << c.what;
  }
}

TEST(ArchiveBuild, ReplacesAnExistingArchiveWholeAndReportsUnwritablePlaces) {
  TempDir dir;
  write_file(dir.file("kv.dat"), std::string(5000, 'x'));
  std::string error;
  ASSERT_TRUE(archive_build(dir.file("kv.dat"), {{"A", bytes(3, 9)}}, &error)) << error;
  EXPECT_EQ(read_file(dir.file("kv.dat")).size(), 3u + 17 + 1);
  EXPECT_EQ(files_in(dir.path()), 1u);
  EXPECT_FALSE(archive_build(dir.file("missing/kv.dat"), {{"A", bytes(3, 9)}}, &error));
  EXPECT_NE(error.find("missing/kv.dat"), std::string::npos) << error;
}

TEST(ArchiveBuild, MemberNameIsTheUpperCasedBaseName) {
  EXPECT_EQ(archive_member_name("art/sub/pic1.tga"), "PIC1.TGA");
  EXPECT_EQ(archive_member_name("Int1_.Tga"), "INT1_.TGA");
  EXPECT_EQ(archive_member_name("/abs/32lines.tga"), "32LINES.TGA");
}

TEST(ArchiveDirectoryRead, OffsetsFollowOnlyFromSizes) {
  TempDir dir;
  std::string error;
  ASSERT_TRUE(
      archive_build(dir.file("kv.dat"), {{"A", bytes(100, 1)}, {"B", {}}, {"C", bytes(50, 3)}}, &error));
  ArchiveDirectory d;
  const char* why = nullptr;
  ASSERT_TRUE(archive_read_directory(dir.file("kv.dat").c_str(), &d, &why));
  EXPECT_EQ(d.count, 3);
  EXPECT_EQ(d.data_end, 150u);
  EXPECT_STREQ(d.names[2], "C");
  EXPECT_EQ(d.names[3][0], 0);  // slots beyond the count stay zero
  EXPECT_EQ(archive_offset_of(d, 0), 0u);
  EXPECT_EQ(archive_offset_of(d, 1), 100u);  // a zero-length member shares its offset
  EXPECT_EQ(archive_offset_of(d, 2), 100u);
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(archive_member_fits(d, i));

  // The show's own lookups agree.
  ChildResult r = run_in_child(
      [] {
        archive_open();
        std::printf("%u %u %u / %u %u %u", archive_entry_offset("A"), archive_entry_offset("B"),
                    archive_entry_offset("C"), archive_entry_size("A"), archive_entry_size("B"),
                    archive_entry_size("C"));
      },
      dir.path());
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "0 100 100 / 100 0 50");
}

TEST(ArchiveDirectoryRead, LookupIsExactAndTakesTheFirstOfEqualNames) {
  ArchiveDirectory d{};
  const std::string bytes_ = raw_archive_bytes(
      {{"X", std::string(10, 'a')}, {"X", std::string(20, 'b')}, {"pic1.tga", "c"}, {"ABCDEFGHIJKLM", "d"}});
  TempDir dir;
  write_file(dir.file("kv.dat"), bytes_);
  const char* why = nullptr;
  ASSERT_TRUE(archive_read_directory(dir.file("kv.dat").c_str(), &d, &why));
  EXPECT_EQ(archive_find(d, "X"), 0);
  EXPECT_EQ(archive_find(d, "pic1.tga"), 2);
  EXPECT_EQ(archive_find(d, "PIC1.TGA"), -1);  // callers upper-case, so a lower-case member is lost
  EXPECT_EQ(archive_find(d, "x"), -1);
  EXPECT_EQ(archive_find(d, "X "), -1);
  // A field without its NUL is outside the format: never matched, never overrun.
  EXPECT_EQ(archive_find(d, "ABCDEFGHIJKLM"), -1);
  EXPECT_FALSE(archive_name_terminated(d, 3));

  ChildResult r = run_in_child(
      [] {
        archive_open();
        std::printf("%u %u|", archive_entry_offset("X"), archive_entry_size("X"));
        char name[] = "pic1.tga";
        uint8_t* block = nullptr;
        archive_load_whole(name, &block);
      },
      dir.path());
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "0 10|PIC1.TGA\nerror loading data\n");
}

TEST(ArchiveLoadWhole, ReadsTheMemberUpperCasesTheNameAndPrintsOneDot) {
  TempDir dir;
  std::string error;
  ASSERT_TRUE(archive_build(dir.file("kv.dat"), {{"A.DAT", bytes(7, 1)}, {"B.DAT", {5, 6, 7}}}, &error));
  ChildResult r = run_in_child(
      [] {
        archive_open();
        char name[] = "b.Dat";
        uint8_t* block = nullptr;
        archive_load_whole(name, &block);
        std::printf("%s %d %d %d", name, block[0], block[1], block[2]);
        std::free(block);
      },
      dir.path());
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, ".B.DAT 5 6 7");
}

// What the start-up reader prints and how it ends on each broken archive.
TEST(ArchiveFailures, EndWithTheirMessageAndStatusOne) {
  struct Case {
    const char* what;
    std::string archive;  // kv.dat's bytes; "-" for no file at all
    bool remove_after_open;
    const char* expected_out;
  };
  const std::string good = raw_archive_bytes({{"A", "aaaa"}, {"EMPTY", ""}});
  const std::vector<Case> cases = {
      {"no kv.dat", "-", false, "error loading data\n"},
      {"empty file", "", false, "error loading data\n"},
      {"directory longer than the file", std::string(20, '\0') + static_cast<char>(3 ^ ARCHIVE_NAME_KEY),
       false, "error loading data\n"},
      {"count 0: first lookup fails", std::string(1, static_cast<char>(ARCHIVE_NAME_KEY)), false,
       "A\nerror loading data\n"},
      {"member runs past the member data", raw_archive_bytes({{"A", "aaaa", 5000}}), false,
       "error loading data\n"},
      {"zero-length member", raw_archive_bytes({{"A", ""}}), false, "no memory to be happy...\n"},
      {"kv.dat gone before the load", good, true, "A\nerror loading data\n"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    if (c.archive != "-") write_file(dir.file("kv.dat"), c.archive);
    const bool remove = c.remove_after_open;
    ChildResult r = run_in_child(
        [remove] {
          archive_open();
          if (remove) std::remove("kv.dat");
          char name[] = "a";
          uint8_t* block = nullptr;
          archive_load_whole(name, &block);
          std::printf("loaded");
        },
        dir.path());
    EXPECT_EQ(r.status, 1) << c.what;
    EXPECT_EQ(r.out, c.expected_out) << c.what;
    // A data error adds one line naming the file and the folder it was
    // looked for in; running out of memory is no data error.
    const std::string place = std::string(program_invocation_short_name) +
                              ": the data file was kv.dat in the folder " +
                              std::filesystem::canonical(dir.path()).string() + "\n";
    EXPECT_EQ(r.err, std::string(c.expected_out).find("error loading data") != std::string::npos ? place : "")
        << c.what;
  }
}

TEST(ArchiveFailures, AMemberPastTheEndDoesNotSpoilTheOnesBeforeIt) {
  TempDir dir;
  write_file(dir.file("kv.dat"), raw_archive_bytes({{"A", "abc"}, {"B", "defg", 100}}));
  ChildResult r = run_in_child(
      [] {
        archive_open();
        char a[] = "A", b[] = "B";
        uint8_t* block = nullptr;
        archive_load_whole(a, &block);
        archive_load_whole(b, &block);
      },
      dir.path());
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, ".error loading data\n");
}

}  // namespace
