// kvtool pack, list and extract end to end: byte-for-byte round trips, the
// refusals of pack, and extract's handling of hostile member names.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "assets/archive_format.h"
#include "support/child.h"
#include "support/fixture_data.h"

namespace {

ChildResult kvtool(const std::vector<std::string>& args, const std::string& dir = "") {
  std::vector<std::string> argv = {KVTOOL_PATH};
  argv.insert(argv.end(), args.begin(), args.end());
  return run_program(argv, dir);
}

std::vector<std::string> names_in(const std::string& dir) {
  std::vector<std::string> out;
  for (const auto& e : std::filesystem::directory_iterator(dir)) out.push_back(e.path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

std::string binary(size_t n, int seed) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 131 + seed) ^ (i >> 8));
  return s;
}

TEST(KvtoolArchive, PackListAndExtractRoundTripByteForByte) {
  TempDir src, out;
  write_file(src.file("pic1.tga"), binary(70000, 1));
  write_file(src.file("Empty.Dat"), "");
  write_file(src.file("int1_.tga"), binary(100, 2));
  ChildResult r = kvtool(
      {"pack", out.file("kv.dat"), src.file("pic1.tga"), src.file("Empty.Dat"), src.file("int1_.tga")});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out + r.err, "");

  r = kvtool({"list", out.file("kv.dat")});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "PIC1.TGA              0      70000\n"
            "EMPTY.DAT         70000          0\n"
            "INT1_.TGA         70000        100\n");

  r = kvtool({"extract", out.file("kv.dat"), out.file("all")});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(names_in(out.file("all")), (std::vector<std::string>{"EMPTY.DAT", "INT1_.TGA", "PIC1.TGA"}));
  EXPECT_EQ(read_file(out.file("all/PIC1.TGA")), read_file(src.file("pic1.tga")));
  EXPECT_EQ(read_file(out.file("all/EMPTY.DAT")), "");
  EXPECT_EQ(read_file(out.file("all/INT1_.TGA")), read_file(src.file("int1_.tga")));

  // Packing the extracted files again gives the same archive.
  r = kvtool({"pack", out.file("again.dat"), out.file("all/PIC1.TGA"), out.file("all/EMPTY.DAT"),
              out.file("all/INT1_.TGA")});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(read_file(out.file("again.dat")), read_file(out.file("kv.dat")));

  // Named members only; names are looked up as the show does, upper-cased.
  r = kvtool({"extract", out.file("kv.dat"), out.file("some"), "int1_.tga"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(names_in(out.file("some")), (std::vector<std::string>{"INT1_.TGA"}));
  r = kvtool({"extract", out.file("kv.dat"), out.file("some"), "NOPE.TGA"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("NOPE.TGA"), std::string::npos) << r.err;
}

TEST(KvtoolArchive, TheFixtureArchiveListsAndExtractsWhole) {
  TempDir dir;
  write_fixture_archive(dir.file("kv.dat"));
  ChildResult r = kvtool({"list", dir.file("kv.dat")});
  ASSERT_EQ(r.status, 0);
  EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 42);
  r = kvtool({"extract", dir.file("kv.dat"), dir.file("x"), "mixer.jpg"});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::vector<ArchiveMember> members = fixture_members();
  const std::string mixer = read_file(dir.file("x/MIXER.JPG"));
  bool found = false;
  for (const ArchiveMember& m : members)
    if (m.name == "MIXER.JPG") found = mixer == std::string(m.data.begin(), m.data.end());
  EXPECT_TRUE(found);
}

TEST(KvtoolArchive, PackRefusesAndWritesNothing) {
  TempDir src;
  write_file(src.file("ok.tga"), "x");
  write_file(src.file("toolongname.tga"), "x");
  mkdir(src.file("sub").c_str(), 0777);
  write_file(src.file("sub/OK.TGA"), "y");
  std::vector<std::string> many = {"pack", "OUT.DAT"};
  for (int i = 0; i < 256; ++i) many.push_back(src.file("ok.tga"));
  struct Case {
    const char* what;
    std::vector<std::string> args;
    int status;
    std::string err_holds;
  };
  const std::vector<Case> cases = {
      {"name over 12 characters",
       {"pack", "OUT.DAT", src.file("ok.tga"), src.file("toolongname.tga")},
       1,
       "toolongname.tga"},
      {"missing file", {"pack", "OUT.DAT", src.file("ok.tga"), src.file("gone.tga")}, 1, "gone.tga"},
      {"a folder", {"pack", "OUT.DAT", src.file("sub")}, 1, "sub"},
      {"two files of one name", {"pack", "OUT.DAT", src.file("ok.tga"), src.file("sub/OK.TGA")}, 1, "OK.TGA"},
      {"256 files", many, 1, "255"},
      {"no files", {"pack", "OUT.DAT"}, 2, "usage"},
  };
  for (const Case& c : cases) {
    TempDir out;
    const ChildResult r = kvtool(c.args, out.path());
    EXPECT_EQ(r.status, c.status) << c.what;
    EXPECT_NE(r.err.find(c.err_holds), std::string::npos) << c.what << ": " << r.err;
    EXPECT_TRUE(names_in(out.path()).empty()) << c.what;
  }
}

TEST(KvtoolArchive, ListReportsBrokenArchives) {
  TempDir dir;
  ChildResult r = kvtool({"list", dir.file("none.dat")});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("none.dat"), std::string::npos);

  write_file(dir.file("short.dat"), std::string(5, '\0') + static_cast<char>(9 ^ ARCHIVE_NAME_KEY));
  r = kvtool({"list", dir.file("short.dat")});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find("shorter than its directory"), std::string::npos) << r.err;

  write_file(dir.file("odd.dat"), raw_archive_bytes({{"A\x1B[2J", "abc"}, {"B", "de", 900}}));
  r = kvtool({"list", dir.file("odd.dat")});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out,
            "A\\x1B[2J              0          3\n"
            "B                     3        900\n");
  EXPECT_NE(r.err.find("B runs past the member data"), std::string::npos) << r.err;
}

TEST(KvtoolArchive, ExtractRefusesNamesThatWouldLeaveTheFolder) {
  TempDir dir;
  const std::vector<RawEntry> entries = {
      {"../EVIL", "1"},  {"/TMP/ABS", "2"}, {"..", "3"}, {".", "4"},
      {"A\\B", "5"},     {"A\x1B[2J", "6"}, {"", "7"},   {"ABCDEFGHIJKLM", "8"},
      {"GOOD.TXT", "9"}, {"SUB/", "10"},
  };
  write_file(dir.file("bad.dat"), raw_archive_bytes(entries));
  const ChildResult r = kvtool({"extract", dir.file("bad.dat"), dir.file("out/inner")}, dir.path());
  EXPECT_EQ(r.status, 1);
  for (const char* shown : {"'../EVIL'", "'/TMP/ABS'", "'..'", "'.'", "'A\\x5CB'", "'A\\x1B[2J'", "''",
                            "'ABCDEFGHIJKLM'", "'SUB/'"})
    EXPECT_NE(r.err.find(std::string("refusing member ") + shown), std::string::npos) << shown << "\n"
                                                                                      << r.err;
  EXPECT_EQ(names_in(dir.file("out/inner")), (std::vector<std::string>{"GOOD.TXT"}));
  EXPECT_EQ(names_in(dir.file("out")), (std::vector<std::string>{"inner"}));
  EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"bad.dat", "out"}));
}

TEST(KvtoolArchive, ExtractKeepsExistingFilesAndNeverWritesThroughLinks) {
  TempDir dir;
  write_file(dir.file("a.dat"), raw_archive_bytes({{"KEEP.TXT", "new"}, {"LINK.TXT", "new"}}));
  mkdir(dir.file("out").c_str(), 0777);
  write_file(dir.file("out/KEEP.TXT"), "old");
  write_file(dir.file("outside.txt"), "precious");
  ASSERT_EQ(symlink(dir.file("outside.txt").c_str(), dir.file("out/LINK.TXT").c_str()), 0);

  ChildResult r = kvtool({"extract", dir.file("a.dat"), dir.file("out")});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("KEEP.TXT exists"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("LINK.TXT exists"), std::string::npos) << r.err;
  EXPECT_EQ(read_file(dir.file("out/KEEP.TXT")), "old");
  EXPECT_EQ(read_file(dir.file("outside.txt")), "precious");

  r = kvtool({"extract", "--force", dir.file("a.dat"), dir.file("out")});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(read_file(dir.file("out/KEEP.TXT")), "new");
  EXPECT_EQ(read_file(dir.file("out/LINK.TXT")), "new");
  EXPECT_FALSE(std::filesystem::is_symlink(dir.file("out/LINK.TXT")));
  EXPECT_EQ(read_file(dir.file("outside.txt")), "precious");
  EXPECT_EQ(names_in(dir.file("out")), (std::vector<std::string>{"KEEP.TXT", "LINK.TXT"}));
}

// A NAME is looked up upper-cased only, as the show loads it: of PIC1.TGA and
// pic1.tga in one archive (which only a hand-made archive can hold), either
// spelling gives PIC1.TGA. A member named twice is written once.
TEST(KvtoolArchive, ExtractLooksNamesUpUpperCasedAndWritesEachMemberOnce) {
  TempDir dir;
  write_file(dir.file("a.dat"),
             raw_archive_bytes({{"pic1.tga", "lower"}, {"PIC1.TGA", "upper"}, {"B", "b"}}));
  const std::vector<std::vector<std::string>> cases = {
      {"pic1.tga"}, {"PIC1.TGA"}, {"Pic1.Tga", "PIC1.TGA", "pic1.tga"}};
  for (const std::vector<std::string>& names : cases) {
    TempDir out;
    std::vector<std::string> args = {"extract", dir.file("a.dat"), out.path()};
    args.insert(args.end(), names.begin(), names.end());
    const ChildResult r = kvtool(args);
    EXPECT_EQ(r.status, 0) << names[0] << ": " << r.err;
    EXPECT_EQ(r.err, "") << names[0];
    EXPECT_EQ(names_in(out.path()), (std::vector<std::string>{"PIC1.TGA"})) << names[0];
    EXPECT_EQ(read_file(out.file("PIC1.TGA")), "upper") << names[0];
  }
}

TEST(KvtoolArchive, ExtractTakesTheFirstOfEqualNamesAndRefusesMembersPastTheEnd) {
  TempDir dir;
  write_file(dir.file("a.dat"), raw_archive_bytes({{"X", "first"}, {"X", "second"}, {"Y", "why", 5000}}));
  const ChildResult r = kvtool({"extract", dir.file("a.dat"), dir.file("out")});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(read_file(dir.file("out/X")), "first");
  EXPECT_NE(r.err.find("second member named X"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("refusing member 'Y': it runs past the member data"), std::string::npos) << r.err;
  EXPECT_EQ(names_in(dir.file("out")), (std::vector<std::string>{"X"}));
}

}  // namespace
