// The console and the monitor: key queue and standard-input keys, output
// order of single characters, the offscreen monitor's frames, and the exit
// when no window can be had.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "display/palette.h"
#include "display/present.h"
#include "display/vbe.h"
#include "platform/host/console.h"
#include "platform/host/host.h"
#include "platform/host/monitor.h"
#include "platform/native/window.h"
#include "platform/pc/card.h"
#include "support/child.h"

namespace {

// Runs fn in a child whose standard input is the given bytes (then EOF).
ChildResult with_stdin(const std::string& input, const std::function<void()>& fn) {
  return run_in_child([&] {
    int fds[2];
    if (pipe(fds) != 0) std::_Exit(90);
    if (write(fds[1], input.data(), input.size()) != static_cast<ssize_t>(input.size())) std::_Exit(91);
    close(fds[1]);
    dup2(fds[0], 0);
    close(fds[0]);
    fn();
  });
}

TEST(Console, QueuedKeysComeOutInOrder) {
  console_clear_keys();
  console_push_key('1');
  console_push_key(KEY_ESCAPE);
  ASSERT_TRUE(console_key_waiting());
  EXPECT_EQ(console_read_key(), '1');
  EXPECT_EQ(console_read_key(), KEY_ESCAPE);
  // A full buffer drops further keys instead of overwriting old ones.
  for (int i = 0; i < 100; ++i) console_push_key(i);
  EXPECT_EQ(console_read_key(), 0);
  console_clear_keys();
}

TEST(Console, StandardInputIsAByteStreamAndItsEndReadsAsEscape) {
  const ChildResult r = with_stdin("7x", [] {
    std::printf("%d", console_read_key());
    std::printf(" %d", console_key_waiting() ? console_read_key() : -1);
    std::printf(" %d", console_read_key());
    std::printf(" %d", console_key_waiting() ? 1 : 0);
  });
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "55 120 27 0");
}

TEST(Console, SingleCharactersKeepTheirPlaceAmongPrintedText) {
  const ChildResult r = run_in_child([] {
    std::printf("loading");
    for (int i = 0; i < 3; ++i) console_putc('.');
    std::printf("done\n");
  });
  EXPECT_EQ(r.out, "loading...done\n");
}

struct Captured {
  int frames = 0;
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;
};

void capture(void* ctx, const uint8_t* rgb, int w, int h) {
  Captured* c = static_cast<Captured*>(ctx);
  ++c->frames;
  c->width = w;
  c->height = h;
  c->rgb.assign(rgb, rgb + size_t(w) * h * 3);
}

TEST(Monitor, OffscreenOpensWithTheFirstGraphicsModeAndClosesInText) {
  Captured cap;
  HostConfig host = host_headless();
  host.on_frame = capture;
  host.ctx = &cap;
  host_configure(host);
  pc_install_default_card();
  vbe_open();
  monitor_frame();  // text mode: no monitor yet
  EXPECT_FALSE(monitor_is_open());
  EXPECT_EQ(cap.frames, 0);

  vbe_set_mode(vbe_find_mode(640, 480, 8, 1), 1);
  EXPECT_TRUE(monitor_is_open());
  EXPECT_FALSE(monitor_is_window());
  const uint8_t white[3] = {63, 63, 63};
  vga_set_palette(white, 1, 1);
  std::vector<uint8_t> frame(256000, 1);
  lfb_present(25600, 256000, frame.data());
  monitor_frame();
  ASSERT_EQ(cap.frames, 1);
  ASSERT_EQ(cap.width, 640);
  ASSERT_EQ(cap.height, 480);
  EXPECT_EQ(cap.rgb[(39 * 640) * 3], 0);
  EXPECT_EQ(cap.rgb[(40 * 640) * 3], 255);
  EXPECT_EQ(cap.rgb[(439 * 640 + 639) * 3 + 2], 255);
  EXPECT_EQ(cap.rgb[(440 * 640) * 3], 0);

  vbe_close();
  EXPECT_FALSE(monitor_is_open());
  monitor_frame();
  EXPECT_EQ(cap.frames, 1);
  host_configure(HostConfig{});
}

TEST(Monitor, NoWindowEndsTheProgramWithTheReason) {
  const ChildResult r = run_in_child([] {
    setenv("SDL_VIDEODRIVER", "no-such-driver", 1);
    host_configure(HostConfig{});  // a window
    pc_install_default_card();
    vbe_open();
    std::printf("before\n");
    vbe_set_mode(vbe_find_mode(640, 480, 8, 1), 1);
    std::printf("after\n");
  });
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "before\n");
  EXPECT_NE(r.err.find("cannot open a window"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("no-such-driver"), std::string::npos) << r.err;
}

TEST(Monitor, InvisibleDriversCountOnlyWhenAskedFor) {
  struct Case {
    const char* driver;
    const char* requested;
    bool unseen;
  } cases[] = {
      {"offscreen", nullptr, true}, {"dummy", "", true},     {"offscreen", "offscreen", false},
      {"dummy", "dummy", false},    {"x11", nullptr, false}, {"wayland", "", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(monitor_driver_unseen(c.driver, c.requested), c.unseen)
        << c.driver << " / " << (c.requested ? c.requested : "(unset)");
}

TEST(Monitor, DummyWindowShowsFramesAndClosesOnTextMode) {
  const ChildResult r = run_in_child([] {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    host_configure(HostConfig{});
    pc_install_default_card();
    vbe_open();
    vbe_set_mode(vbe_find_mode(640, 480, 8, 1), 1);
    if (!monitor_is_window()) std::_Exit(3);
    for (int i = 0; i < 5; ++i) monitor_frame();
    console_push_key('q');
    if (!console_key_waiting() || console_read_key() != 'q') std::_Exit(4);
    vbe_close();
    if (monitor_is_open()) std::_Exit(5);
  });
  EXPECT_EQ(r.status, 0) << r.err;
}

}  // namespace
