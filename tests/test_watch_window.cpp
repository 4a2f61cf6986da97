// kvtool watch and korvane in a real window under a virtual X display, their
// keys sent by xdotool as a desktop would: the title follows seeks, F12
// saves the screen with the heads-up display, Escape ends the show, and a
// seek while playing is heard as SDL's disk driver records it. Slow
// (a real start-up and real time): label "slow". Skipped without Xvfb or
// xdotool.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "support/child.h"
#include "support/png_read.h"

namespace {

bool have_program(const char* name) {
  const std::string cmd = std::string("command -v ") + name + " >/dev/null 2>&1";
  return std::system(cmd.c_str()) == 0;
}

// A program running beside the test, ended (if need be) when it goes.
struct Background {
  pid_t pid = -1;
  int status = -1;
  Background(const std::vector<std::string>& argv, const std::string& dir,
             const std::vector<std::string>& env, const std::string& log, int fd_out = -1) {
    std::fflush(nullptr);
    pid = fork();
    if (pid == 0) {
      // Ended with the test even when the test is killed (a timeout).
      prctl(PR_SET_PDEATHSIG, SIGKILL);
      if (!dir.empty() && chdir(dir.c_str()) != 0) _exit(126);
      for (const std::string& e : env) putenv(const_cast<char*>(e.c_str()));
      if (!log.empty() && !std::freopen(log.c_str(), "w", stdout)) _exit(126);
      if (!log.empty()) dup2(STDOUT_FILENO, STDERR_FILENO);
      if (!std::freopen("/dev/null", "r", stdin)) _exit(126);
      std::vector<char*> args;
      for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
      args.push_back(nullptr);
      if (fd_out >= 0) fcntl(fd_out, F_SETFD, 0);
      execvp(args[0], args.data());
      _exit(127);
    }
  }
  Background(const Background&) = delete;
  Background& operator=(const Background&) = delete;
  // Waits up to seconds for the program to end; true when it did.
  bool wait(double seconds) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < until) {
      int st = 0;
      if (waitpid(pid, &st, WNOHANG) == pid) {
        status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
        pid = -1;
        return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }
  ~Background() {
    if (pid > 0) {
      kill(pid, SIGTERM);
      if (!wait(5)) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
      }
    }
  }
};

// Polls until the check holds or seconds have passed.
bool eventually(double seconds, const std::function<bool()>& check) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  do {
    if (check()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  } while (std::chrono::steady_clock::now() < until);
  return check();
}

std::string trim(std::string s) {
  while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
  return s;
}

// An X server of its own, on the first free display number.
class VirtualDisplay : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!have_program("Xvfb") || !have_program("xdotool")) GTEST_SKIP() << "Xvfb or xdotool is not installed";
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    server = std::make_unique<Background>(
        // -noreset: by default the server starts afresh whenever its last
        // client leaves, and a client connecting meanwhile is turned away;
        // xdotool's short visits would leave the program's window to chance.
        std::vector<std::string>{"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", "1600x1200x24",
                                 "-nolisten", "tcp", "-noreset"},
        "", std::vector<std::string>{}, dir.file("xvfb.log"), fds[1]);
    close(fds[1]);
    char number[16] = {};
    ssize_t n = 0;
    for (size_t got = 0; got < sizeof number - 1; got += static_cast<size_t>(n)) {
      n = read(fds[0], number + got, sizeof number - 1 - got);
      if (n <= 0 || std::string(number).find('\n') != std::string::npos) break;
    }
    close(fds[0]);
    const std::string display = trim(number);
    ASSERT_FALSE(display.empty()) << "Xvfb did not start: " << read_file(dir.file("xvfb.log"));
    // The suites' own SDL_VIDEODRIVER=dummy would keep the window unseen.
    // In a sanitizer build, the X client and Mesa's software GL driver that a
    // real window loads keep blocks past exit that LeakSanitizer would count
    // against the program; its own leaks are checked by the headless suites.
    env = {"DISPLAY=:" + display, "SDL_VIDEODRIVER=x11", "SDL_AUDIODRIVER=dummy",
           "ASAN_OPTIONS=detect_leaks=0"};
    // The program is started only once a client can talk to the server.
    ASSERT_TRUE(
        eventually(10,
                   [&] {
                     return run_program({"/usr/bin/xdotool", "getdisplaygeometry"}, "", "", env).status == 0;
                   }))
        << "the X server on :" << display << " takes no clients: " << read_file(dir.file("xvfb.log"));
  }

  std::string xdotool(const std::vector<std::string>& args) const {
    std::vector<std::string> argv = {"/usr/bin/xdotool"};
    argv.insert(argv.end(), args.begin(), args.end());
    return trim(run_program(argv, "", "", env).out);
  }
  // The first window whose name starts with "korvane", or "".
  std::string find_window() const {
    const std::string found = xdotool({"search", "--name", "^korvane"});
    return found.substr(0, found.find('\n'));
  }
  std::string title(const std::string& window) const { return xdotool({"getwindowname", window}); }
  void key(const std::string& window, const std::string& name) const {
    xdotool({"key", "--window", window, name});
  }
  bool title_becomes(const std::string& window, const std::string& want) const {
    return eventually(20, [&] { return title(window) == want; });
  }

  TempDir dir;
  std::unique_ptr<Background> server;
  std::vector<std::string> env;
};

TEST_F(VirtualDisplay, WatchKeysWorkInAWindow) {
  Background watch({KVTOOL_PATH, "watch", "--data", KV_DATA_DIR, "--start", "5:0", "--paused"}, dir.path(),
                   env, dir.file("watch.log"));
  std::string w;
  ASSERT_TRUE(eventually(30, [&] { return !(w = find_window()).empty(); }))
      << read_file(dir.file("watch.log"));
  EXPECT_TRUE(title_becomes(w, "korvane 05:00 (paused)")) << title(w);
  key(w, "Right");
  EXPECT_TRUE(title_becomes(w, "korvane 06:00 (paused)")) << title(w);
  key(w, "Up");
  EXPECT_TRUE(title_becomes(w, "korvane 05:48 (paused)")) << title(w);
  key(w, "Down");
  EXPECT_TRUE(title_becomes(w, "korvane 06:00 (paused)")) << title(w);
  key(w, "Left");
  EXPECT_TRUE(title_becomes(w, "korvane 05:00 (paused)")) << title(w);

  // The display and a screenshot of it, in the folder the command started in.
  key(w, "Tab");
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  key(w, "F12");
  Picture shot;
  ASSERT_TRUE(eventually(10, [&] { return read_png(dir.file("korvane_0001.png"), &shot); }))
      << read_file(dir.file("watch.log"));
  EXPECT_EQ(shot.width, 640);
  EXPECT_EQ(shot.height, 480);
  int text_pixels = 0;  // the display's yellow, top left
  for (int y = 0; y < 60; ++y)
    for (int x = 0; x < 400; ++x) {
      const uint8_t* p = shot.at(x, y);
      text_pixels += p[0] == 255 && p[1] == 224 && p[2] == 96;
    }
  EXPECT_GT(text_pixels, 500) << "the heads-up display is in the screenshot";

  // Steps and Home while paused, then Space plays on.
  key(w, "period");
  key(w, "comma");
  key(w, "Home");
  EXPECT_TRUE(title_becomes(w, "korvane 00:00 (paused)")) << title(w);
  key(w, "space");
  EXPECT_TRUE(eventually(20, [&] {
    const std::string t = title(w);
    return t.rfind("korvane 00:", 0) == 0 && t != "korvane 00:00" && t.find("paused") == std::string::npos;
  })) << title(w);

  key(w, "Escape");
  ASSERT_TRUE(watch.wait(20)) << "Escape ends the watch";
  EXPECT_EQ(watch.status, 0);
  const std::string log = read_file(dir.file("watch.log"));
  EXPECT_NE(log.find("C:\\TESSEL\\"), std::string::npos) << log;
  EXPECT_NE(log.find("saved the screen as " + dir.file("korvane_0001.png")), std::string::npos) << log;
}

// The interleaved 16-bit frames of a file: a raw recording, or a WAV's
// data (kvtool render writes a 44-byte header).
std::vector<int16_t> sound_frames(const std::string& path, size_t skip = 0) {
  const std::string bytes = read_file(path);
  std::vector<int16_t> frames(bytes.size() > skip ? (bytes.size() - skip) / 4 * 2 : 0);
  if (!frames.empty()) std::memcpy(frames.data(), bytes.data() + skip, frames.size() * 2);
  return frames;
}

// Where `part` begins in `rec` at or after frame `from`: the first frame from
// which the next 4096 frames are part's first ones; -1 if nowhere.
int64_t find_sound(const std::vector<int16_t>& rec, const std::vector<int16_t>& part, int64_t from) {
  const size_t n = 2 * 4096;
  if (part.size() < n) return -1;
  for (size_t i = 2 * static_cast<size_t>(from); i + n <= rec.size(); i += 2)
    if (std::memcmp(rec.data() + i, part.data(), n * 2) == 0) return static_cast<int64_t>(i / 2);
  return -1;
}

// Frames from `at` on that equal `part` from its start.
int64_t same_run(const std::vector<int16_t>& rec, int64_t at, const std::vector<int16_t>& part) {
  size_t k = 0;
  while (2 * static_cast<size_t>(at) + k + 1 < rec.size() && k + 1 < part.size() &&
         rec[2 * static_cast<size_t>(at) + k] == part[k] &&
         rec[2 * static_cast<size_t>(at) + k + 1] == part[k + 1])
    k += 2;
  return static_cast<int64_t>(k / 2);
}

bool silent(const std::vector<int16_t>& rec, int64_t from, int64_t to) {
  for (size_t i = 2 * static_cast<size_t>(from); i < 2 * static_cast<size_t>(to) && i < rec.size(); ++i)
    if (rec[i] != 0) return false;
  return true;
}

// A seek while playing, as heard: SDL's disk driver writes what the device
// was given to a file, at the device's pace. The watch opens at 2:0 and
// plays, then Right moves it to 3:0. The recording must be the sound of
// `kvtool render --skip-to 2:0` from its first sample, silence while the
// seek lands, then that of `--skip-to 3:0` from its first sample to the end:
// nothing of the old place after the seek, nothing of the new one left out.
TEST_F(VirtualDisplay, ASeekWhilePlayingIsHeardFromTheFrameItLandsOn) {
  // Xvfb's mode has no clock, so the watch paces the show to the 70 Hz it
  // assumes then; the renders are made at that rate.
  const std::vector<std::string> render = {KVTOOL_PATH, "render", "--fps", "70", "--frames", "560", "--wav"};
  for (const char* at : {"2:0", "3:0"}) {
    std::vector<std::string> argv = render;
    argv.push_back(dir.file(std::string("at") + at[0] + ".wav"));
    argv.insert(argv.end(), {"--skip-to", at});
    const ChildResult r = run_program(argv, KV_DATA_DIR);
    ASSERT_EQ(r.status, 0) << r.err;
  }
  const std::vector<int16_t> at2 = sound_frames(dir.file("at2.wav"), 44);
  const std::vector<int16_t> at3 = sound_frames(dir.file("at3.wav"), 44);

  std::vector<std::string> sound_env = env;
  sound_env.push_back("SDL_AUDIODRIVER=disk");
  sound_env.push_back("SDL_DISKAUDIOFILE=" + dir.file("heard.raw"));
  Background watch({KVTOOL_PATH, "watch", "--data", KV_DATA_DIR, "--start", "2:0"}, dir.path(), sound_env,
                   dir.file("watch.log"));
  std::string w;
  ASSERT_TRUE(eventually(30, [&] { return !(w = find_window()).empty(); }))
      << read_file(dir.file("watch.log"));
  // Playing at 2:0 for a while, then the seek; the new place plays a while too.
  const auto playing_past = [&](const char* order) {
    return eventually(20, [&] {
      const std::string t = title(w);
      return t.rfind(std::string("korvane ") + order + ":", 0) == 0 && t.size() == 13 && t.substr(11) >= "08";
    });
  };
  ASSERT_TRUE(playing_past("02")) << title(w);
  key(w, "Right");
  ASSERT_TRUE(playing_past("03")) << title(w);
  key(w, "Escape");
  ASSERT_TRUE(watch.wait(20)) << "Escape ends the watch";
  ASSERT_EQ(watch.status, 0) << read_file(dir.file("watch.log"));

  const std::vector<int16_t> rec = sound_frames(dir.file("heard.raw"));
  const auto ms = [](int64_t frames) { return std::to_string(frames * 1000 / 44100) + " ms"; };
  const int64_t old_at = find_sound(rec, at2, 0);
  ASSERT_GE(old_at, 0) << "the opening landing at 2:0 is heard from its first sample (" << rec.size() / 2
                       << " frames recorded)";
  // Before it, the start-up's: the song starts at 0:0 and the opening seek
  // holds it at once, but a buffer the device took meanwhile may be out.
  const int64_t old_run = same_run(rec, old_at, at2);
  EXPECT_GT(old_run, 44100 / 2) << "2:0 played on for " << ms(old_run);
  const int64_t new_at = find_sound(rec, at3, old_at + old_run);
  ASSERT_GE(new_at, 0) << "after the seek, 3:0 is heard from its first sample; 2:0 stopped after "
                       << ms(old_run);
  EXPECT_TRUE(silent(rec, old_at + old_run, new_at)) << "between the two, only the silence of the seek";
  const int64_t new_run = same_run(rec, new_at, at3);
  EXPECT_GT(new_run, 44100 / 2) << "3:0 played on for " << ms(new_run);
  EXPECT_TRUE(silent(rec, new_at + new_run, static_cast<int64_t>(rec.size() / 2)))
      << "after 3:0's sound only the silence of the end: "
      << ms(static_cast<int64_t>(rec.size() / 2) - new_at - new_run) << " more";
  std::printf("heard: 2:0 for %s, the seek's silence %s, 3:0 for %s\n", ms(old_run).c_str(),
              ms(new_at - old_at - old_run).c_str(), ms(new_run).c_str());
}

// F12 in the show itself: a host key like Alt+Enter, saving where it runs.
TEST_F(VirtualDisplay, KorvaneSavesTheScreenOnF12) {
  for (const char* f : {"kv.dat", "kv.xm"})
    ASSERT_EQ(symlink((std::string(KV_DATA_DIR) + "/" + f).c_str(), dir.file(f).c_str()), 0);
  write_file(dir.file("korvane_0001.png"), "taken");
  Background show({KORVANE_PATH}, dir.path(), env, dir.file("korvane.log"));
  std::string w;
  ASSERT_TRUE(eventually(30, [&] { return !(w = find_window()).empty(); }))
      << read_file(dir.file("korvane.log"));
  // Until the first frame is on the screen F12 has nothing to save (and
  // says so): press it again until a file comes.
  Picture shot;
  bool saved = false;
  for (int attempt = 0; attempt < 10 && !saved; ++attempt) {
    key(w, "F12");
    saved = eventually(2, [&] { return read_png(dir.file("korvane_0002.png"), &shot); });
  }
  ASSERT_TRUE(saved) << read_file(dir.file("korvane.log"));
  EXPECT_EQ(shot.width, 640);
  EXPECT_EQ(shot.height, 480);
  key(w, "Escape");
  ASSERT_TRUE(show.wait(20));
  EXPECT_EQ(show.status, 0);
  EXPECT_EQ(read_file(dir.file("korvane_0001.png")), "taken");
}

}  // namespace
