// kvtool watch and korvane in a real window under a virtual X display, their
// keys sent by xdotool as a desktop would: the title follows seeks, F12
// saves the screen with the heads-up display, Escape ends the show. Slow
// (a real start-up and real time): label "slow". Skipped without Xvfb or
// xdotool.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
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
