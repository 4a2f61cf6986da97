// The installed program as a user gets it: the install step into a temporary
// DESTDIR, the installed korvane and kvtool run from other folders, the
// manual pages, the desktop entry, the completion, the uninstall, and the
// Debian package under lintian.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/child.h"
#include "support/png_read.h"

namespace fs = std::filesystem;

namespace {

const std::string PREFIX = "/usr";
const std::vector<std::string> HEADLESS_ENV = {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy"};

bool have_program(const std::string& name) {
  return run_program({"/bin/sh", "-c", "command -v " + name}).status == 0;
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) lines.push_back(line);
  return lines;
}

// Every regular file and link under root, as paths relative to it.
std::set<std::string> files_under(const std::string& root) {
  std::set<std::string> files;
  for (const fs::directory_entry& e : fs::recursive_directory_iterator(root))
    if (!e.is_directory() || e.is_symlink()) files.insert(fs::relative(e.path(), root).string());
  return files;
}

// One install into a fresh DESTDIR, with the prefix /usr, as the package has it.
struct InstalledTree {
  TempDir destdir;
  ChildResult result;
  std::vector<std::string> manifest;  // the install's own list, without the DESTDIR

  InstalledTree() {
    // Its own component name keeps the install from touching the manifest
    // of the user's `make install`, which `make uninstall` reads.
    result = run_program(
        {KV_CMAKE_COMMAND, "--install", KV_BINARY_DIR, "--prefix", PREFIX, "--component", "korvane"}, "", "",
        {"DESTDIR=" + destdir.path()});
    manifest = lines_of(read_file(std::string(KV_BINARY_DIR) + "/install_manifest_korvane.txt"));
  }
  std::string path(const std::string& relative) const { return destdir.path() + PREFIX + "/" + relative; }
  std::string korvane() const { return path("games/korvane"); }
  std::string kvtool() const { return path("games/kvtool"); }
};

class Installed : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(tree.result.status, 0) << tree.result.out << tree.result.err; }
  InstalledTree tree;
};

// ---- what goes where -------------------------------------------------------

TEST_F(Installed, EveryPartLandsInItsPlaceAndTheManifestListsExactlyThose) {
  std::set<std::string> expected = {
      "games/korvane",
      "games/kvtool",
      "share/games/korvane/kv.dat",
      "share/games/korvane/kv.xm",
      "share/man/man6/korvane.6.gz",
      "share/man/man1/kvtool.1.gz",
      "share/applications/korvane.desktop",
      "share/bash-completion/completions/kvtool",
      "share/doc/korvane/copyright",
      "share/doc/korvane/changelog.gz",
  };
  const int sizes[] = {16, 22, 24, 32, 48, 64, 128, 256};
  for (int size : sizes)
    expected.insert("share/icons/hicolor/" + std::to_string(size) + "x" + std::to_string(size) +
                    "/apps/korvane.png");

  std::set<std::string> under_prefix;
  for (const std::string& f : files_under(tree.destdir.path() + PREFIX)) under_prefix.insert(f);
  EXPECT_EQ(files_under(tree.destdir.path()).size(), under_prefix.size()) << "nothing outside the prefix";
  EXPECT_EQ(under_prefix, expected);

  std::set<std::string> listed;
  for (const std::string& f : tree.manifest) {
    ASSERT_EQ(f.rfind(PREFIX + "/", 0), 0u) << f;
    listed.insert(f.substr(PREFIX.size() + 1));
  }
  EXPECT_EQ(listed, expected);

  for (const char* program : {"games/korvane", "games/kvtool"})
    EXPECT_EQ(access(tree.path(program).c_str(), X_OK), 0) << program;
  // The data is the build's, byte for byte.
  for (const char* file : {"kv.dat", "kv.xm"})
    EXPECT_TRUE(read_file(tree.path(std::string("share/games/korvane/") + file)) ==
                read_file(std::string(KV_DATA_DIR) + "/" + file))
        << file;
  // Each icon is the size its folder says.
  for (int size : sizes) {
    const std::string s = std::to_string(size);
    Picture icon;
    ASSERT_TRUE(read_png(tree.path("share/icons/hicolor/" + s + "x" + s + "/apps/korvane.png"), &icon)) << s;
    EXPECT_EQ(icon.width, size);
    EXPECT_EQ(icon.height, size);
  }
}

// ---- the installed show ----------------------------------------------------

// Runs the installed show headless in folder; once it has loaded its 41
// pictures and played for a second, a SIGTERM (which SDL turns into closing
// the window, so Escape) ends it the way a user would.
ChildResult run_show_for_a_second(const std::string& program, const std::string& folder) {
  TempDir capture;
  const std::string out = capture.file("out"), err = capture.file("err");
  const pid_t pid = fork();
  if (pid == 0) {
    if (!std::freopen(out.c_str(), "w", stdout) || !std::freopen(err.c_str(), "w", stderr)) _exit(126);
    if (chdir(folder.c_str()) != 0) _exit(126);
    for (const std::string& e : HEADLESS_ENV) putenv(const_cast<char*>(e.c_str()));
    execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  ChildResult r;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  int status = 0;
  bool ended = false;
  // The banner line, then 41 dots for the pictures and one for the module.
  const auto loaded = [&] {
    const std::string text = read_file(out);
    return std::count(text.begin(), text.end(), '.') >= 42;
  };
  while (!ended && !loaded() && std::chrono::steady_clock::now() < deadline) {
    ended = waitpid(pid, &status, WNOHANG) == pid;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  if (!ended) {
    std::this_thread::sleep_for(std::chrono::seconds(1));
    kill(pid, SIGTERM);
    while (waitpid(pid, &status, WNOHANG) != pid) {
      if (std::chrono::steady_clock::now() > deadline) kill(pid, SIGKILL);
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
  if (WIFEXITED(status)) r.status = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) r.signal = WTERMSIG(status);
  r.out = read_file(out);
  r.err = read_file(err);
  return r;
}

TEST_F(Installed, TheShowStartedElsewherePlaysTheInstalledData) {
  TempDir home;
  const ChildResult r = run_show_for_a_second(tree.korvane(), home.path());
  EXPECT_EQ(r.signal, 0);
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(r.out.rfind("korvane - a tessel production - code by morrow\n" + std::string(42, '.'), 0), 0u)
      << r.out;
  EXPECT_NE(r.out.find("KORVANE.R1"), std::string::npos) << "the closing text follows the frames\n" << r.out;
  EXPECT_EQ(r.err, "");
  EXPECT_TRUE(fs::is_empty(home.path())) << "nothing is written where it started";
}

TEST_F(Installed, TheShowInAFolderHoldingTheDataPlaysThatData) {
  // Broken files prove which ones are read: the installed data would play.
  TempDir folder;
  write_file(folder.file("kv.dat"), "not an archive");
  write_file(folder.file("kv.xm"), "not a module");
  const ChildResult r = run_program({tree.korvane()}, folder.path(), "", HEADLESS_ENV);
  EXPECT_EQ(r.status, 1) << r.out << r.err;
  EXPECT_EQ(r.out, "korvane - a tessel production - code by morrow\nerror loading data\n");
  EXPECT_EQ(r.err, "korvane: the data file was kv.dat in the folder " +
                       fs::canonical(folder.path()).string() + "\n");
}

TEST_F(Installed, TheShowWithoutItsDataFolderFailsAsItAlwaysHas) {
  fs::remove_all(tree.path("share/games/korvane"));
  TempDir home;
  const ChildResult r = run_program({tree.korvane()}, home.path(), "", HEADLESS_ENV);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "korvane - a tessel production - code by morrow\nerror loading data\n");
  EXPECT_NE(r.err.find("share/games/korvane"), std::string::npos) << r.err;
}

// ---- the installed kvtool --------------------------------------------------

TEST_F(Installed, RenderStartedElsewhereReadsTheInstalledDataAndWritesWhereItStarted) {
  TempDir elsewhere;
  const ChildResult r = run_program({tree.kvtool(), "render", "--frames", "60", "--out", "show.avi", "--wav",
                                     "show.wav", "--png", "frames", "--digests", "digests.txt"},
                                    elsewhere.path(), "", HEADLESS_ENV);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(lines_of(read_file(elsewhere.file("digests.txt"))).size(), 60u)
      << "every output where it started";
  EXPECT_TRUE(fs::exists(elsewhere.file("frames/frame_000059.png")));
  EXPECT_FALSE(fs::exists(elsewhere.file("frames/frame_000060.png")));
  EXPECT_EQ(files_under(tree.path("share/games/korvane")), (std::set<std::string>{"kv.dat", "kv.xm"}));

  // The same frames as the build's kvtool renders in the build's data folder.
  TempDir reference;
  const ChildResult b = run_program({KVTOOL_PATH, "render", "--frames", "60", "--out",
                                     reference.file("show.avi"), "--wav", reference.file("show.wav")},
                                    KV_DATA_DIR, "", HEADLESS_ENV);
  ASSERT_EQ(b.status, 0) << b.err;
  const std::string avi = read_file(elsewhere.file("show.avi"));
  EXPECT_EQ(avi.substr(0, 4), "RIFF");
  EXPECT_TRUE(avi == read_file(reference.file("show.avi")));
  EXPECT_TRUE(read_file(elsewhere.file("show.wav")) == read_file(reference.file("show.wav")));
}

TEST_F(Installed, AFolderHoldingPartOfTheDataIsNamedAndTheInstalledDataServes) {
  TempDir folder;
  write_file(folder.file("kv.dat"), read_file(std::string(KV_DATA_DIR) + "/kv.dat"));
  const ChildResult r = run_program({tree.kvtool(), "render", "--frames", "2", "--wav", "x.wav"},
                                    folder.path(), "", HEADLESS_ENV);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(
      r.err.find("kvtool render: no readable kv.xm in the current folder; using the data installed in " +
                 fs::canonical(tree.path("share/games/korvane")).string()),
      std::string::npos)
      << r.err;
  EXPECT_TRUE(fs::exists(folder.file("x.wav")));
}

TEST_F(Installed, AltAndBenchFindTheInstalledDataAndDataStillWins) {
  TempDir elsewhere;
  const ChildResult alt =
      run_program({tree.kvtool(), "alt", "--choice", "6", "--frames", "3", "--png", "alt.png"},
                  elsewhere.path(), "", HEADLESS_ENV);
  EXPECT_EQ(alt.status, 0) << alt.err;
  Picture view;
  EXPECT_TRUE(read_png(elsewhere.file("alt.png"), &view));
  EXPECT_EQ(view.width, 320);

  const ChildResult bench =
      run_program({tree.kvtool(), "bench", "--quick", "--json"}, elsewhere.path(), "", HEADLESS_ENV);
  EXPECT_EQ(bench.status, 0) << bench.err;
  EXPECT_NE(bench.err.find("measuring over the data in " +
                           fs::canonical(tree.path("share/games/korvane")).string()),
            std::string::npos)
      << bench.err;
  EXPECT_NE(bench.out.find("\"startup\""), std::string::npos) << bench.out;

  const ChildResult given = run_program({tree.kvtool(), "bench", "--quick", "--data", elsewhere.path()},
                                        elsewhere.path(), "", HEADLESS_ENV);
  EXPECT_EQ(given.status, 1);
  EXPECT_NE(given.err.find("no readable kv.dat in " + elsewhere.path()), std::string::npos) << given.err;
}

// ---- pages, menu entry, completion -----------------------------------------

TEST_F(Installed, ManualPagesRenderWithoutWarnings) {
  if (!have_program("man")) GTEST_SKIP() << "man-db is not installed";
  for (const char* page : {"share/man/man6/korvane.6.gz", "share/man/man1/kvtool.1.gz"}) {
    const ChildResult r = run_program({"/usr/bin/man", "--warnings", "-l", tree.path(page)}, "", "",
                                      {"MANWIDTH=80", "LC_ALL=C.UTF-8"});
    EXPECT_EQ(r.status, 0) << page << "\n" << r.err;
    EXPECT_EQ(r.err, "") << page;
    EXPECT_NE(r.out.find("NAME"), std::string::npos) << page;
  }
}

TEST_F(Installed, TheDesktopEntryValidatesAndNamesTheInstalledProgramAndIcon) {
  if (!have_program("desktop-file-validate")) GTEST_SKIP() << "desktop-file-utils is not installed";
  const std::string entry = tree.path("share/applications/korvane.desktop");
  const ChildResult r = run_program({"/usr/bin/desktop-file-validate", entry});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(r.out + r.err, "");
  const std::string text = read_file(entry);
  EXPECT_NE(text.find("\nExec=korvane\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\nIcon=korvane\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\nCategories=Game;"), std::string::npos) << text;
}

// The commands as the installed kvtool lists them in its help.
std::vector<std::string> listed_commands(const std::string& kvtool) {
  std::vector<std::string> names;
  for (const std::string& line : lines_of(run_program({kvtool, "help"}).out))
    if (line.rfind("  ", 0) == 0 && line[2] != ' ') names.push_back(line.substr(2, line.find(' ', 2) - 2));
  return names;
}

std::string collapse_spaces(const std::string& text) {
  std::string out;
  for (char c : text) {
    const bool space = c == ' ' || c == '\n' || c == '\t';
    if (space && (out.empty() || out.back() == ' ')) continue;
    out += space ? ' ' : c;
  }
  return out;
}

// The pieces of one help line: the columns the help separates by two or more spaces.
std::vector<std::string> help_pieces(const std::string& line) {
  std::vector<std::string> pieces;
  size_t at = line.find_first_not_of(' ');
  while (at != std::string::npos) {
    size_t end = line.find("  ", at);
    pieces.push_back(line.substr(at, end == std::string::npos ? end : end - at));
    at = end == std::string::npos ? end : line.find_first_not_of(' ', end);
  }
  return pieces;
}

TEST_F(Installed, KvtoolsPageSaysWhatEveryCommandsHelpSaysWordForWord) {
  if (!have_program("man")) GTEST_SKIP() << "man-db is not installed";
  // Wide enough that no paragraph wraps, in plain ASCII.
  const ChildResult man = run_program({"/usr/bin/man", "-l", tree.path("share/man/man1/kvtool.1.gz")}, "", "",
                                      {"MANWIDTH=2000", "LC_ALL=C"});
  ASSERT_EQ(man.status, 0) << man.err;
  const std::string page = collapse_spaces(man.out);
  const std::vector<std::string> commands = listed_commands(tree.kvtool());
  ASSERT_GE(commands.size(), 14u);
  for (const std::string& name : commands) {
    const ChildResult help = run_program({tree.kvtool(), name, "--help"});
    ASSERT_EQ(help.status, 0) << name;
    for (const std::string& line : lines_of(help.out)) {
      if (line.rfind("usage: ", 0) == 0) {
        EXPECT_NE(page.find(collapse_spaces(line.substr(7))), std::string::npos) << name << ": " << line;
        continue;
      }
      for (const std::string& piece : help_pieces(line))
        EXPECT_NE(page.find(collapse_spaces(piece)), std::string::npos) << name << ": " << piece;
    }
  }
}

// The text of a machine-readable copyright file's paragraph that starts with
// first_line: its continuation lines unfolded (" ." is an empty line).
std::string dep5_paragraph_text(const std::string& file, const std::string& first_line) {
  std::istringstream in(file);
  std::string text, line;
  bool inside = false, paragraph_start = true;
  while (std::getline(in, line)) {
    if (!inside) {
      inside = paragraph_start && line == first_line;
      paragraph_start = line.empty();
      continue;
    }
    if (line.empty() || line[0] != ' ') break;
    text += (line == " ." ? "" : line.substr(1)) + "\n";
  }
  return text;
}

TEST_F(Installed, TheCopyrightIsTheMitLicenceOfTheSourceAndThePagesNameIt) {
  const std::string copyright = read_file(tree.path("share/doc/korvane/copyright"));
  const std::string licence = read_file(std::string(KV_SOURCE_DIR) + "/LICENSE");
  EXPECT_EQ(
      copyright.rfind("Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n", 0), 0u);
  EXPECT_NE(copyright.find("\nFiles: *\nCopyright: 2026 the korvane authors\nLicense: Expat\n"),
            std::string::npos)
      << copyright;
  EXPECT_NE(licence.find("\nCopyright (c) 2026 the korvane authors\n"), std::string::npos) << licence;
  // The Expat licence is the MIT text of the source's LICENSE, word for word.
  const size_t terms = licence.find("Permission is hereby granted");
  ASSERT_NE(terms, std::string::npos) << licence;
  EXPECT_EQ(dep5_paragraph_text(copyright, "License: Expat"), licence.substr(terms));

  if (!have_program("man")) GTEST_SKIP() << "man-db is not installed";
  for (const char* page : {"share/man/man6/korvane.6.gz", "share/man/man1/kvtool.1.gz"}) {
    const ChildResult man =
        run_program({"/usr/bin/man", "-l", tree.path(page)}, "", "", {"MANWIDTH=2000", "LC_ALL=C"});
    ASSERT_EQ(man.status, 0) << man.err;
    const std::string text = collapse_spaces(man.out);
    const size_t section = text.find(" COPYRIGHT Copyright (C) 2026 the korvane authors. ");
    EXPECT_NE(section, std::string::npos) << page << "\n" << text;
    EXPECT_NE(text.find("under the MIT licence", section), std::string::npos) << page << "\n" << text;
  }
  const ChildResult show = run_program({"/usr/bin/man", "-l", tree.path("share/man/man6/korvane.6.gz")}, "",
                                       "", {"MANWIDTH=2000", "LC_ALL=C"});
  EXPECT_NE(show.out.find(PREFIX + "/share/doc/korvane/copyright"), std::string::npos) << show.out;
}

// What the installed completion offers for the words before the cursor
// (the last one being the word completed), run in folder.
std::set<std::string> complete(const InstalledTree& tree, const std::vector<std::string>& words,
                               const std::string& folder) {
  std::string script =
      "source '" + tree.path("share/bash-completion/completions/kvtool") + "'\nCOMP_WORDS=(kvtool";
  for (const std::string& w : words) script += " '" + w + "'";
  script += ")\nCOMP_CWORD=" + std::to_string(words.size()) +
            "\n$(complete -p kvtool | sed 's/.*-F \\([^ ]*\\).*/\\1/')\nprintf '%s\\n' \"${COMPREPLY[@]}\"\n";
  const ChildResult r = run_program({"/bin/bash", "-c", script}, folder);
  EXPECT_EQ(r.status, 0) << r.err;
  const std::vector<std::string> lines = lines_of(r.out);
  return std::set<std::string>(lines.begin(), lines.end());
}

TEST_F(Installed, CompletionOffersTheCommandsTheirOptionsAndTheRightKindOfArgument) {
  TempDir folder;
  write_file(folder.file("a.dat"), "");
  fs::create_directory(folder.file("sub"));

  const std::vector<std::string> commands = listed_commands(tree.kvtool());
  std::set<std::string> expected(commands.begin(), commands.end());
  expected.insert("--help");
  EXPECT_EQ(complete(tree, {""}, folder.path()), expected);
  EXPECT_EQ(complete(tree, {"re"}, folder.path()), (std::set<std::string>{"render"}));

  // Each command's options are the ones its help lists, and --help.
  for (const std::string& name : commands) {
    std::set<std::string> options = {"--help"};
    for (const std::string& line : lines_of(run_program({tree.kvtool(), name, "--help"}).out))
      if (line.rfind("  --", 0) == 0) options.insert(line.substr(2, line.find(' ', 2) - 2));
    EXPECT_EQ(complete(tree, {name, "-"}, folder.path()), options) << name;
  }

  const std::set<std::string> both = {"a.dat", "sub"}, folders = {"sub"}, nothing = {};
  struct Case {
    std::vector<std::string> words;
    std::set<std::string> offered;
  };
  const Case cases[] = {
      {{"list", ""}, both},                                      // ARCHIVE: any file
      {{"make-data", ""}, folders},                              // DIR
      {{"extract", "--force", "x.dat", ""}, folders},            // the second argument, past a flag
      {{"extract", "x.dat", "sub", ""}, nothing},                // NAME: a member, not a file here
      {{"render", "--png", ""}, folders},                        // the option's value is a folder
      {{"render", "--out", ""}, both},                           // ... a file
      {{"render", "--fps", ""}, nothing},                        // ... a number
      {{"bench", "--data", "sub", ""}, nothing},                 // no arguments at all
      {{"help", "p"}, (std::set<std::string>{"pack", "play"})},  // COMMAND
      {{"pack", "out.dat", "a.dat", "--", ""}, both},            // files after the end of the options
  };
  for (const Case& c : cases) {
    std::string line;
    for (const std::string& w : c.words) line += w + " ";
    EXPECT_EQ(complete(tree, c.words, folder.path()), c.offered) << "kvtool " << line;
  }
}

// ---- uninstalling ----------------------------------------------------------

// The uninstall of the install's own manifest and record, copied aside so
// that the next install of another test cannot change them meanwhile.
ChildResult uninstall(const std::string& component, const std::vector<std::string>& env) {
  static TempDir aside;
  const std::string suffix = component.empty() ? "" : "_" + component;
  write_file(aside.file("install_manifest.txt"),
             read_file(std::string(KV_BINARY_DIR) + "/install_manifest" + suffix + ".txt"));
  write_file(aside.file("install_record.cmake"),
             read_file(std::string(KV_BINARY_DIR) + "/install_record" + suffix + ".cmake"));
  return run_program({KV_CMAKE_COMMAND, "-DMANIFEST=" + aside.file("install_manifest.txt"), "-P",
                      std::string(KV_SOURCE_DIR) + "/dist/uninstall.cmake"},
                     "", "", env);
}

TEST_F(Installed, UninstallRemovesExactlyWhatTheInstallWrote) {
  // A file of another program beside ours, and one the user left in the
  // data folder, both stay.
  write_file(tree.path("share/applications/other.desktop"), "[Desktop Entry]\n");
  write_file(tree.path("share/games/korvane/notes.txt"), "mine");
  const ChildResult r = uninstall("korvane", {"DESTDIR=" + tree.destdir.path()});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(files_under(tree.destdir.path()), (std::set<std::string>{"usr/share/applications/other.desktop",
                                                                     "usr/share/games/korvane/notes.txt"}));
  EXPECT_FALSE(fs::exists(tree.path("share/doc/korvane"))) << "the package's own emptied folder goes";
  EXPECT_FALSE(fs::exists(tree.path("share/icons"))) << "every folder the install made and emptied goes";
  EXPECT_TRUE(fs::exists(tree.path("share/applications"))) << "a folder still holding a file stays";
}

// Installed into a staging DESTDIR, uninstalled without one: nothing outside
// the stage is touched; the files go from where they were written. Told
// another DESTDIR, it refuses and removes nothing.
TEST_F(Installed, UninstallRemovesWhereTheInstallWroteOrRefuses) {
  const std::set<std::string> installed = files_under(tree.destdir.path());
  TempDir other;
  ChildResult r = uninstall("korvane", {"DESTDIR=" + other.path()});
  EXPECT_NE(r.status, 0);
  EXPECT_NE(r.err.find("nothing uninstalled"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("DESTDIR='" + tree.destdir.path() + "'"), std::string::npos) << r.err;
  EXPECT_EQ(files_under(tree.destdir.path()), installed) << "a refusal removes nothing";
  r = uninstall("korvane", {"KV_UNINSTALL_PREFIX=/usr/local"});
  EXPECT_NE(r.status, 0);
  EXPECT_NE(r.err.find("PREFIX='/usr', not"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("PREFIX='/usr/local'"), std::string::npos) << r.err;
  EXPECT_EQ(files_under(tree.destdir.path()), installed);

  r = uninstall("korvane", {});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(files_under(tree.destdir.path()), std::set<std::string>{}) << "every file went from the stage";
  EXPECT_FALSE(fs::exists(tree.destdir.file("usr"))) << "and every folder the install made";
}

// Folders that were there before the install stay after the uninstall, even
// empty; the ones it made go.
TEST(Uninstall, KeepsTheFoldersThatWereThereBefore) {
  TempDir destdir;
  const std::string prefix = destdir.path() + "/opt/x";
  fs::create_directories(prefix + "/share/man");
  fs::create_directories(prefix + "/games");
  ChildResult r = run_program(
      {KV_CMAKE_COMMAND, "--install", KV_BINARY_DIR, "--prefix", "/opt/x", "--component", "korvane"}, "", "",
      {"DESTDIR=" + destdir.path()});
  ASSERT_EQ(r.status, 0) << r.err;
  r = uninstall("korvane", {});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  std::set<std::string> left;
  for (const fs::directory_entry& e : fs::recursive_directory_iterator(destdir.path()))
    left.insert(fs::relative(e.path(), destdir.path()).string());
  EXPECT_EQ(left, (std::set<std::string>{"opt", "opt/x", "opt/x/games", "opt/x/share", "opt/x/share/man"}));
}

// ---- the Debian package ----------------------------------------------------

TEST(Package, BuildsWithComputedDependenciesAndLintianFindsNoErrors) {
  if (!have_program("dpkg-shlibdeps") || !have_program("dpkg-deb"))
    GTEST_SKIP() << "dpkg-dev is not installed";
  // The manifest of the user's own install, which `make uninstall` reads,
  // is no business of the packaging.
  const std::string user_manifest = std::string(KV_BINARY_DIR) + "/install_manifest.txt";
  const bool had_manifest = fs::exists(user_manifest);
  const std::string manifest_before = read_file(user_manifest);
  TempDir out;
  const ChildResult made = run_program(
      {KV_CPACK_COMMAND, "--config", std::string(KV_BINARY_DIR) + "/CPackConfig.cmake", "-B", out.path()});
  ASSERT_EQ(made.status, 0) << made.out << made.err;
  std::string deb;
  for (const fs::directory_entry& e : fs::directory_iterator(out.path()))
    if (e.path().extension() == ".deb") deb = e.path().string();
  ASSERT_FALSE(deb.empty()) << made.out;
  EXPECT_EQ(fs::exists(user_manifest), had_manifest);
  EXPECT_TRUE(read_file(user_manifest) == manifest_before);
  EXPECT_EQ(fs::path(deb).filename().string().rfind("korvane_", 0), 0u) << deb;

  const ChildResult fields = run_program({"/usr/bin/dpkg-deb", "-f", deb, "Section", "Depends"});
  ASSERT_EQ(fields.status, 0) << fields.err;
  EXPECT_NE(fields.out.find("Section: games\n"), std::string::npos) << fields.out;
  // Found by dpkg-shlibdeps from the programs, never listed by hand.
  for (const char* library : {"libsdl2-2.0-0", "libopenmpt0", "libjpeg62-turbo", "libpng16-16", "libc6"})
    EXPECT_NE(fields.out.find(library), std::string::npos) << library << "\n" << fields.out;

  const ChildResult contents = run_program({"/usr/bin/dpkg-deb", "-c", deb});
  EXPECT_NE(contents.out.find(" ./usr/games/korvane\n"), std::string::npos) << contents.out;
  EXPECT_NE(contents.out.find(" ./usr/share/games/korvane/kv.dat\n"), std::string::npos) << contents.out;

  if (!have_program("lintian")) GTEST_SKIP() << "lintian is not installed";
  const ChildResult lint = run_program({"/usr/bin/lintian", "--no-tag-display-limit", deb});
  EXPECT_EQ(lint.status, 0) << lint.out << lint.err;
  for (const std::string& line : lines_of(lint.out)) EXPECT_NE(line.rfind("E: ", 0), 0u) << line;
}

}  // namespace
