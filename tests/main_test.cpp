#include <gtest/gtest.h>
#include <imgui.h>

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <utility>

#include "core/launch.h"
#include "main/args.h"
#include "main/desktop_scale.h"
#include "main/icon.h"
#include "main/runner.h"
#include "main/startup.h"
#include "main/window_fit.h"
#include "model/data_file.h"
#include "platform/fake/child_process.h"
#include "platform/fake/fake_platform.h"
#include "platform/platform.h"
#include "test_support.h"

namespace kv {
namespace {

namespace fs = std::filesystem;

using test_support::TempDir;
// Start of the name of each temporary folder of these tests.
constexpr const char* kTempPrefix = "kv-main-test-";

// Paths here are UTF-8, as the program's own: asked through the platform
// layer, which spells them right on every system.
bool exists(const std::string& utf8_path) { return native_platform().path_exists(utf8_path); }

TEST(Arguments, NumbersAfterAnOption) {
  struct Case {
    Args args;
    std::uint64_t want;
  };
  const Case cases[] = {
      {{"--tab", "+2"}, 2},
      {{"--tab", "2"}, 2},
      {{"--tab", "-1"}, 0},
      {{"--tab", "2.0"}, 0},
      {{"--tab", " 2"}, 0},
      {{"--tab", "+"}, 0},
      {{"--tab", ""}, 0},
      {{"--tab"}, 0},
      {{"--tab", "18446744073709551615"}, 18446744073709551615ull},
      {{"--tab", "18446744073709551616"}, 0},
      {{"--TAB", "3"}, 0},
      {{"--tab", "4", "--tab", "5"}, 4},  // only the first match counts
  };
  for (const auto& c : cases) EXPECT_EQ(arg_number(c.args, "--tab"), c.want);
}

TEST(Arguments, LaunchOptions) {
  LaunchOptions o = parse_launch_options({"x", "--shot", "--rush", "--count", "4294967297",
                                          "--machine", "--data", "--mobile", "--at", "1.25",
                                          "--list", "2", "--import", "", "--full", "--page"});
  EXPECT_EQ(o.shot, "--rush");  // a value is taken whatever it looks like
  EXPECT_TRUE(o.rush);          // and may count as an option of its own
  EXPECT_EQ(o.count, 1u);       // the low 32 bits
  EXPECT_TRUE(o.machine);
  EXPECT_EQ(o.data, "--mobile");
  EXPECT_EQ(o.at, 1.25);
  EXPECT_EQ(o.list, 2u);
  EXPECT_EQ(o.import, "");
  EXPECT_TRUE(o.full);
  EXPECT_TRUE(o.page);

  LaunchOptions none = parse_launch_options({"--shot"});
  EXPECT_FALSE(none.shot);
  EXPECT_FALSE(none.at);
}

TEST(Arguments, AtAcceptsOnlyFiniteDecimals) {
  struct Case {
    const char* text;
    std::optional<double> want;
  };
  const Case cases[] = {
      {"1.25", 1.25}, {"0", 0.0},     {"-2", -2.0}, {"+3.5", 3.5}, {".5", 0.5},
      {"2.", 2.0},    {"1e2", 100.0}, {"inf", {}},  {"nan", {}},   {"infinity", {}},
      {"1e999", {}},  {"", {}},       {" 1", {}},   {"1 ", {}},    {"1.2.3", {}},
      {"0x10", {}},   {"e5", {}},     {"1e", {}},   {"-", {}},     {".", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_decimal(c.text), c.want) << c.text;
}

TEST(Arguments, WindowSize) {
  struct Case {
    std::optional<std::string> value;
    WindowSize want;
  };
  const Case cases[] = {
      {std::nullopt, {1280, 820}}, {"1024x768", {1024, 768}},   {"1024X768", {1280, 820}},
      {"1024x", {1280, 820}},      {"x768", {1280, 820}},       {"800.5x600", {800.5f, 600}},
      {"0x0", {100, 100}},         {"-5x300", {100, 300}},      {"99999x1e300", {16384, 16384}},
      {"infx600", {1280, 820}},    {"1024x768x2", {1280, 820}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(parse_window_size(c.value), c.want) << c.value.value_or("(absent)");
}

TEST(DesktopScale, XftDpiAndTheOverride) {
  struct Case {
    const char* text;
    std::optional<float> want;
  };
  const Case resources[] = {
      {"Xft.dpi:\t192\n", 2.0f},
      {"Xcursor.size:\t24\nXft.antialias:\t1\nXft.dpi:\t144\nXft.hinting:\t1\n", 1.5f},
      {"Xft.dpi: 120", 1.25f},                  // no end of line, a space
      {"Xft.dpi:\t96\nXft.dpi:\t192\n", 2.0f},  // the last one counts
      {"", std::nullopt},
      {"Xft.antialias:\t1\n", std::nullopt},
      {"Xft.dpix:\t192\n", std::nullopt},
      {"Xft.dpi:\tbig\n", std::nullopt},
      {"Xft.dpi:\t0\n", std::nullopt},
      {"Xft.dpi:\t9600\n", std::nullopt},  // no screen asks for a window 100 times as large
  };
  for (const Case& c : resources) EXPECT_EQ(scale_from_resources(c.text), c.want) << c.text;
  const Case overrides[] = {{"2", 2.0f},           {"1.5", 1.5f},        {" 1.25 ", 1.25f},
                            {"0", std::nullopt},   {"-2", std::nullopt}, {"2x", std::nullopt},
                            {"nan", std::nullopt}, {"", std::nullopt},   {"5", std::nullopt}};
  for (const Case& c : overrides) EXPECT_EQ(scale_from_override(c.text), c.want) << c.text;
}

// Frames start at most 60 times a second, whatever the swap does; a screenshot
// run (no limit) and the first frame do not wait.
// Only the runs that print borrow the console they were started from: a
// window run stays apart from it, so closing the console cannot end it.
TEST(Arguments, OnlyRunsThatPrintTakeTheConsole) {
  const std::pair<Args, bool> cases[] = {
      {{}, false},
      {{"--size", "900x560", "--data", "x.dat", "--mobile"}, false},
      {{"--selftest"}, true},
      {{"--data", "--selftest"}, true},  // a flag counts wherever it stands
      {{"--wav", "out"}, true},
      {{"--wav"}, false},  // nothing after it: a window run
      {{"--shot", "a.png"}, true},
      {{"--shot"}, false},
  };
  for (const auto& [args, prints] : cases) {
    std::string shown;
    for (const std::string& a : args) shown += a + " ";
    EXPECT_EQ(run_prints(args), prints) << shown;
  }
}

TEST(FramePacing, NextFrameWaitsForWhatIsLeftOfTheGap) {
  struct Case {
    double began, now, gap, wait;
  };
  const double g = kMinFrameSeconds;
  for (const Case& k :
       {Case{-1.0, 5.0, g, 0.0}, Case{10.0, 10.0, g, g}, Case{10.0, 10.0 + g / 4, g, 0.75 * g},
        Case{10.0, 10.0 + g, g, 0.0}, Case{10.0, 11.0, g, 0.0}, Case{10.0, 9.0, g, g},
        Case{10.0, 10.001, 0.0, 0.0}}) {
    SCOPED_TRACE(testing::Message() << k.began << " " << k.now << " " << k.gap);
    EXPECT_NEAR(frame_gap_left(k.began, k.now, k.gap), k.wait, 1e-12);
  }
  EXPECT_NEAR(g, 1.0 / 60.0, 1e-15);

  // A frame that starts a little after its slot counts from the slot; one
  // that starts a gap or more late, from now.
  for (const Case& k :
       {Case{-1.0, 5.0, g, 5.0}, Case{10.0, 10.0 + g, g, 10.0 + g},
        Case{10.0, 10.0 + g + 0.0004, g, 10.0 + g}, Case{10.0, 10.0 + 1.9 * g, g, 10.0 + g},
        Case{10.0, 10.0 + 2.5 * g, g, 10.0 + 2.5 * g}, Case{10.0, 9.0, g, 9.0},
        Case{10.0, 10.5, 0.0, 10.5}}) {
    SCOPED_TRACE(testing::Message() << k.began << " " << k.now << " " << k.gap);
    EXPECT_NEAR(frame_slot(k.began, k.now, k.gap), k.wait, 1e-12);
  }

  // A rendered frame is held until the same share of a gap after it began,
  // however long it took to render; one rendered later goes at once.
  for (const Case& k :
       {Case{10.0, 10.0 + 0.002, g, kShowPhase * g - 0.002},
        Case{10.0, 10.0 + 0.009, g, kShowPhase * g - 0.009},
        Case{10.0, 10.0 + kShowPhase * g, g, 0.0}, Case{10.0, 10.0 + 1.5 * g, g, 0.0},
        Case{10.0, 9.0, g, g}, Case{10.0, 10.002, 0.0, 0.0}}) {
    SCOPED_TRACE(testing::Message() << k.began << " " << k.now << " " << k.gap);
    EXPECT_NEAR(show_wait(k.began, k.now, k.gap), k.wait, 1e-12);
    // Shown at the same moment after the frame began.
    if (k.wait > 0.0 && k.now >= k.began) {
      EXPECT_NEAR(k.now + k.wait, k.began + kShowPhase * g, 1e-12);
    }
  }
}

TEST(DataLocation, ExecutableFolderWhenWritableAndNoProbeLeft) {
  ScopedFakePlatform fake;
  TempDir dir{kTempPrefix};
  fake->exe_path = dir.file("Korvane-Ruvella");
  fake->pid = 4242;
  DataLocation d = choose_data_location();
  EXPECT_EQ(d.folder, dir.str());
  EXPECT_EQ(d.data_path, dir.u8file("Korvane-Ruvella資料.dat"));
  EXPECT_EQ(d.lock_path, dir.u8file("Korvane-Ruvella資料.lock"));
  EXPECT_EQ(fake->calls["remove_file"], 1);
  EXPECT_FALSE(fs::exists(dir.file("~kvwheel4242.tmp")));
  EXPECT_TRUE(fs::is_empty(dir.str()));
}

TEST(DataLocation, ApplicationDataFolderWhenTheProbeCannotBeWritten) {
  ScopedFakePlatform fake;
  TempDir exe{kTempPrefix}, appdata{kTempPrefix};
  fake->exe_path = exe.file("Korvane-Ruvella");
  fake->app_data = appdata.file("deep/er");
  fake->failing = {"write_file_flushed"};
  DataLocation d = choose_data_location();
  std::string folder = (fs::path(appdata.str()) / "deep/er/Korvane-Ruvella").string();
  EXPECT_EQ(fs::path(d.folder), fs::path(folder));  // either separator
  EXPECT_TRUE(fs::is_directory(folder));            // created with its parents
  EXPECT_EQ(fake->calls["remove_file"], 1);         // the probe is removed even so
  EXPECT_TRUE(fs::is_empty(exe.str()));
}

TEST(DataLocation, NoExecutablePathGoesToApplicationData) {
  ScopedFakePlatform fake;
  TempDir appdata{kTempPrefix};
  fake->exe_path = "";
  fake->app_data = appdata.str();
  EXPECT_EQ(choose_data_location().folder, appdata.file("Korvane-Ruvella"));
}

TEST(SingleInstanceLock, SecondAcquireSeesAlreadyHeldAndTheFileGoesWithTheHolder) {
  TempDir dir{kTempPrefix};
  std::string path = dir.u8file("Korvane-Ruvella資料.lock");
  LockResult first = native_platform().acquire_lock(path);
  ASSERT_EQ(first.state, LockState::Held);
  LockResult second = native_platform().acquire_lock(path);
  EXPECT_EQ(second.state, LockState::AlreadyHeld);
  EXPECT_FALSE(second.handle);
  EXPECT_TRUE(exists(path));
  first.handle.reset();
  EXPECT_FALSE(exists(path));
  LockResult third = native_platform().acquire_lock(path);
  EXPECT_EQ(third.state, LockState::Held);
}

TEST(SingleInstanceLock, AnUnopenableLockFileIsAFailureNotAHold) {
  LockResult r = native_platform().acquire_lock("/nonexistent-kv-folder/x.lock");
  EXPECT_EQ(r.state, LockState::Failed);
}

TEST(Icon, CornersTransparentHubDarkRed) {
  std::vector<std::uint8_t> icon = make_icon();
  ASSERT_EQ(icon.size(), 64u * 64u * 4u);
  auto px = [&](int x, int y) { return &icon[(y * 64 + x) * 4]; };
  for (auto [x, y] : {std::pair{0, 0}, {63, 0}, {0, 63}, {63, 63}})
    for (int k = 0; k < 4; ++k) EXPECT_EQ(px(x, y)[k], 0);
  const std::uint8_t* hub = px(32, 36);
  EXPECT_EQ(hub[0], 142);
  EXPECT_EQ(hub[1], 14);
  EXPECT_EQ(hub[2], 28);
  EXPECT_EQ(hub[3], 255);
  const std::uint8_t* pointer_tip = px(32, 6);  // cream inside the pointer
  EXPECT_EQ(pointer_tip[0], 255);
  EXPECT_EQ(pointer_tip[3], 255);
}

// The .exe's icon file: one 32-bit image a size, each the icon drawn at that
// size (colour rows from the bottom, BGRA), with a mask set exactly where the
// pixel is fully transparent.
TEST(Icon, FileHoldsEachSizeDrawnAtThatSize) {
  const std::vector<int> sizes = {16, 32, 48, 64};
  const std::string ico = icon_file(sizes);
  auto u16 = [&](std::size_t at) {
    return static_cast<unsigned>(static_cast<unsigned char>(ico.at(at)) |
                                 static_cast<unsigned char>(ico.at(at + 1)) << 8);
  };
  auto u32 = [&](std::size_t at) { return u16(at) | u16(at + 2) << 16; };
  ASSERT_EQ(u16(2), 1u);  // an icon
  ASSERT_EQ(u16(4), sizes.size());
  std::size_t next = 6 + 16 * sizes.size();
  for (std::size_t i = 0; i < sizes.size(); ++i) {
    const unsigned n = static_cast<unsigned>(sizes[i]);
    SCOPED_TRACE(n);
    const std::size_t entry = 6 + 16 * i;
    EXPECT_EQ(static_cast<unsigned char>(ico[entry]), n);
    EXPECT_EQ(u16(entry + 6), 32u);
    const std::size_t at = u32(entry + 12), size = u32(entry + 8);
    ASSERT_EQ(at, next);  // packed in order, nothing between
    const std::size_t mask_row = (n + 31) / 32 * 4;
    ASSERT_EQ(size, 40 + n * n * 4 + mask_row * n);
    EXPECT_EQ(u32(at + 4), n);
    EXPECT_EQ(u32(at + 8), 2 * n);  // colour and mask
    const std::vector<std::uint8_t> rgba = make_icon(sizes[i]);
    ASSERT_EQ(rgba.size(), n * n * 4);
    int transparent = 0, opaque = 0;
    for (unsigned y = 0; y < n; ++y) {
      for (unsigned x = 0; x < n; ++x) {
        const std::uint8_t* want = &rgba[(y * n + x) * 4];
        const std::size_t got = at + 40 + ((n - 1 - y) * n + x) * 4;
        ASSERT_EQ(static_cast<unsigned char>(ico[got]), want[2]);
        ASSERT_EQ(static_cast<unsigned char>(ico[got + 1]), want[1]);
        ASSERT_EQ(static_cast<unsigned char>(ico[got + 2]), want[0]);
        ASSERT_EQ(static_cast<unsigned char>(ico[got + 3]), want[3]);
        const auto mask =
            static_cast<unsigned char>(ico[at + 40 + n * n * 4 + (n - 1 - y) * mask_row + x / 8]);
        ASSERT_EQ((mask >> (7 - x % 8)) & 1, want[3] == 0 ? 1 : 0) << x << "," << y;
        transparent += want[3] == 0;
        opaque += want[3] == 255;
      }
    }
    // The wheel at every size: transparent corners, an opaque body.
    EXPECT_EQ(rgba[3], 0);
    EXPECT_EQ(rgba[((n / 2) * n + n / 2) * 4 + 3], 255);
    EXPECT_GT(transparent, 0);
    EXPECT_GT(opaque, static_cast<int>(n * n / 3));
    next = at + size;
  }
  EXPECT_EQ(ico.size(), next);
  // The window's icon is the 64-pixel one.
  EXPECT_EQ(make_icon(), make_icon(64));
}

// The first window on screens of every common size, with the frame Windows 10
// draws at that DPI (about 16 x 39 pixels at 96 DPI, 24 x 58 at 150 %).
TEST(WindowFit, FitsTheWorkAreaScaledDownNeverBelowTheMinimum) {
  struct Size {
    int w, h;
  };
  struct Case {
    const char* screen;
    Size client, min, frame;
    PixelRect work, want;
  };
  // The sizes in pixels at 96 DPI and at 150 % scaling.
  const Size window{1280, 820}, min{900, 560}, frame{16, 39};
  const Size window_144{1920, 1230}, min_144{1350, 840}, frame_144{24, 58};
  const Case cases[] = {
      // Room enough: the size asked for, centred.
      {"1920x1080 at 96 DPI", window, min, frame, {0, 0, 1920, 1040}, {312, 90, 1296, 859}},
      // Too low: one scale for both sides (689 / 820), centred.
      {"1366x768 at 96 DPI", window, min, frame, {0, 0, 1366, 728}, {137, 0, 1091, 728}},
      {"1920x1080 at 144 DPI",
       window_144,
       min_144,
       frame_144,
       {0, 0, 1920, 1020},
       {197, 0, 1525, 1020}},
      // A taskbar on the left: the work area starts right of it.
      {"taskbar at the left", window, min, frame, {62, 0, 1304, 768}, {137, 0, 1153, 768}},
      // Smaller than the minimum: the minimum, its title bar on the screen.
      {"800x600", window, min, frame, {0, 0, 800, 560}, {0, 0, 916, 599}},
      // One side short: scaled, but the other side stops at its minimum.
      {"wide and low", window, min, frame, {0, 0, 3000, 600}, {1042, 0, 916, 600}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.screen);
    const PixelRect r =
        fit_window(c.client.w, c.client.h, c.min.w, c.min.h, c.frame.w, c.frame.h, c.work);
    EXPECT_EQ(r.x, c.want.x);
    EXPECT_EQ(r.y, c.want.y);
    EXPECT_EQ(r.width, c.want.width);
    EXPECT_EQ(r.height, c.want.height);
    // Never below the minimum, and on the screen whenever the minimum fits.
    EXPECT_GE(r.width - c.frame.w, c.min.w);
    EXPECT_GE(r.height - c.frame.h, c.min.h);
    if (c.min.w + c.frame.w <= c.work.width && c.min.h + c.frame.h <= c.work.height) {
      EXPECT_GE(r.x, c.work.x);
      EXPECT_GE(r.y, c.work.y);
      EXPECT_LE(r.x + r.width, c.work.x + c.work.width);
      EXPECT_LE(r.y + r.height, c.work.y + c.work.height);
    }
  }
}

TEST(WindowTitle, CarriesTheExecutableDateWithoutPadding) {
  ScopedFakePlatform fake;
  TempDir dir{kTempPrefix};
  std::string exe = dir.file("Korvane-Ruvella");
  ASSERT_TRUE(native_platform().write_file_flushed(exe, "x").ok());
  fake->exe_path = exe;
  auto t = native_platform().file_local_mtime(exe);
  ASSERT_TRUE(t);
  EXPECT_EQ(window_title(), "Korvane-Ruvella　更新:" + std::to_string(t->year) + "-" +
                                std::to_string(t->month) + "-" + std::to_string(t->day));
  fake->exe_path = dir.file("missing");
  EXPECT_EQ(window_title(), "Korvane-Ruvella");
}

class Startup : public ::testing::Test {
 protected:
  void SetUp() override {
    fake->exe_path = dir.file("Korvane-Ruvella");
    set_mobile_layout(false);
  }
  void TearDown() override { set_mobile_layout(false); }

  int run(const Args& args, RunEnd result = {}) {
    Runner runner = [&](const WindowOptions& w, const LaunchOptions& l, const std::string& path) {
      ++runs;
      window = w;
      launch = l;
      data_path = path;
      held_during_run = exists(dir.u8file("Korvane-Ruvella資料.lock"));
      return result;
    };
    return run_startup(args, runner, hooks);
  }
  static RunEnd failed(const char* why, bool graphics = true) {
    RunEnd end;
    end.failure = Error{why, 0};
    end.graphics_failure = graphics;
    return end;
  }

  ScopedFakePlatform fake;
  TempDir dir{kTempPrefix};
  StartupHooks hooks;
  int runs = 0;
  WindowOptions window;
  LaunchOptions launch;
  std::string data_path;
  bool held_during_run = false;
};

TEST_F(Startup, SelftestRunsAloneWhereverItStands) {
  int selftests = 0;
  hooks.selftest = [&](const Args&) { return ++selftests, 1; };
  hooks.export_wav = [&](const std::string&) {
    ADD_FAILURE() << "wav export ran";
    return Status{};
  };
  EXPECT_EQ(run({"--wav", "out", "--selftest"}), 1);
  EXPECT_EQ(selftests, 1);
  EXPECT_EQ(runs, 0);
  EXPECT_TRUE(fs::is_empty(dir.str()));  // no probe, no lock

  hooks.selftest = nullptr;
  EXPECT_NE(run({"--selftest"}), 0);  // not built: says so and fails
}

TEST_F(Startup, WavExportAndAWavWithoutFolder) {
  std::vector<std::string> folders;
  hooks.export_wav = [&](const std::string& f) {
    folders.push_back(f);
    return Status{};
  };
  EXPECT_EQ(run({"--wav", ""}), 0);
  EXPECT_EQ(folders, std::vector<std::string>{""});
  EXPECT_EQ(runs, 0);

  EXPECT_EQ(run({"--wav"}), 0);  // nothing after it: a normal start
  EXPECT_EQ(runs, 1);
}

TEST_F(Startup, FailedWavExportSaysSoAndFails) {
  hooks.export_wav = [](const std::string&) { return Status(Error{"無法建立 /x/Tick.wav", 2}); };
  testing::internal::CaptureStderr();
  EXPECT_EQ(run({"--wav", "/x"}), 1);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("無法建立 /x/Tick.wav"), std::string::npos) << err;
  EXPECT_EQ(runs, 0);
}

TEST_F(Startup, ScreenshotThatCouldNotBeWrittenEndsWithStatusOne) {
  RunEnd end;
  end.shot_failed = true;
  EXPECT_EQ(run({"--shot", dir.file("no/such/x.png")}, end), 1);
  EXPECT_TRUE(fake->message_boxes.empty());  // the line on standard error says it
  EXPECT_EQ(run({"--shot", dir.file("x.png")}), 0);
}

TEST_F(Startup, NormalRunHoldsTheLockAndBuildsTheWindowOptions) {
  EXPECT_EQ(run({"--size", "1024x768", "--tab", "2"}), 0);
  ASSERT_EQ(runs, 1);
  EXPECT_TRUE(held_during_run);
  EXPECT_FALSE(exists(dir.u8file("Korvane-Ruvella資料.lock")));  // gone once closed
  EXPECT_EQ(window.width, 1024);
  EXPECT_EQ(window.height, 768);
  EXPECT_EQ(window.min_width, 900);
  EXPECT_EQ(window.min_height, 560);
  EXPECT_FALSE(window.always_on_top);
  EXPECT_TRUE(window.fit_work_area);
  EXPECT_EQ(launch.tab, 2u);
  EXPECT_EQ(data_path, dir.u8file("Korvane-Ruvella資料.dat"));
  EXPECT_TRUE(fake->message_boxes.empty());
}

TEST_F(Startup, SecondCopyShowsTheBoxAndLeavesTheFirstLockAlone) {
  LockResult first = native_platform().acquire_lock(dir.u8file("Korvane-Ruvella資料.lock"));
  ASSERT_EQ(first.state, LockState::Held);
  std::vector<std::string> raised;
  std::size_t boxes_before_raise = 0;
  hooks.raise_running_copy = [&](const std::string& title) {
    raised.push_back(title);
    boxes_before_raise = fake->message_boxes.size();
  };
  EXPECT_EQ(run({}), 0);
  EXPECT_EQ(runs, 0);
  ASSERT_EQ(fake->message_boxes.size(), 1u);
  EXPECT_EQ(fake->message_boxes[0], "Korvane-Ruvella\nRuvella已經開著了，請切換到那個視窗。");
  EXPECT_TRUE(exists(dir.u8file("Korvane-Ruvella資料.lock")));
  // Then the first copy's window comes to the front, found by its title.
  EXPECT_EQ(raised, std::vector<std::string>{window_title()});
  EXPECT_EQ(boxes_before_raise, 1u);

  // A screenshot run takes no lock and runs beside the first copy, on top.
  raised.clear();
  EXPECT_EQ(run({"--shot", dir.file("s.png"), "--mobile"}), 0);
  EXPECT_TRUE(raised.empty());
  EXPECT_EQ(runs, 1);
  EXPECT_TRUE(window.always_on_top);
  EXPECT_FALSE(window.fit_work_area);  // the picture has the size asked for
  EXPECT_EQ(window.min_width, 300);
  EXPECT_TRUE(mobile_layout());
}

TEST_F(Startup, LockFailureOtherThanHeldStillRuns) {
  fake->failing = {"acquire_lock"};
  EXPECT_EQ(run({}), 0);
  EXPECT_EQ(runs, 1);
}

TEST_F(Startup, RunnerFailureShowsTheBoxFailsAndReleasesTheLock) {
  EXPECT_EQ(run({}, failed("no GL")), 1);
  EXPECT_TRUE(held_during_run);
  EXPECT_FALSE(fs::exists(dir.file("Korvane-Ruvella資料.lock")));
  ASSERT_EQ(fake->message_boxes.size(), 1u);
  EXPECT_EQ(fake->message_boxes[0],
            "Korvane-Ruvella\n畫面開不起來：no GL\n\n這台電腦的顯示卡驅動可能不支援 "
            "OpenGL，請更新顯示卡驅動。");

  // Out of memory is no driver's fault: the box says only what happened.
  fake->message_boxes.clear();
  EXPECT_EQ(run({}, failed("記憶體不足", false)), 1);
  ASSERT_EQ(fake->message_boxes.size(), 1u);
  EXPECT_EQ(fake->message_boxes[0], "Korvane-Ruvella\n畫面開不起來：記憶體不足");
}

// A file-size limit (ulimit -f) must make the save fail and say so, not kill
// the program: a copy of this test runs under a limit smaller than the file.
TEST(FileSizeLimit, SaveFailsWithEfbigAndLeavesNoTemporaryFile) {
  TempDir dir{kTempPrefix};
  const std::string path = dir.u8file("Korvane-Ruvella資料.dat");
  SaveData before = default_save_data();
  ASSERT_TRUE(write_data_file(before, path).ok());
  SaveData bigger = before;
  bigger.lists[0].text = std::string(20000, 'x');
  // The path is UTF-8: on Windows it reaches the file system through the platform layer.
  const auto limit = static_cast<std::uint64_t>(fs::file_size(path_from_utf8(path))) + 1000;
  std::optional<int> status = run_with_file_size_limit(limit, [&] {
    prepare_process();
    Status s = write_data_file(bigger, path);
    if (s.ok()) return 10;
    if (s.error().code != EFBIG) return 11;
    if (fs::exists(path_from_utf8(replace_extension(path, "tmp")))) return 12;
    if (!parse_data_file(test_support::read_bytes(path_from_utf8(path)))) return 13;
    return 0;
  });
  if (!status) GTEST_SKIP() << "no file-size limit on this system";
  EXPECT_EQ(*status, 0) << "128 + 25 is death by SIGXFSZ";
  EXPECT_EQ(dir.names().size(), 1u);
}

}  // namespace
}  // namespace kv
