// Saves interrupted by kill -9: a child process writes states of growing size
// through the real write_data_file, one after another, and is killed at a
// random moment; after every kill the start-up loading path must give either
// the last state the child finished or the one it was writing, with no
// message, and must never take the temporary file for the data file.
// POSIX only (fork and SIGKILL); not built for Windows.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <thread>

#include "core/app.h"
#include "core/launch.h"
#include "model/data_file.h"
#include "model/model.h"
#include "test_support.h"

namespace kv {
namespace {

constexpr char kDataName[] = "Korvane-Ruvella資料.dat";

// State k: k records and a list text that grows with k (wrapping, so that a
// long run stays small), so states of different k are never equal.
SaveData state(std::uint32_t k) {
  SaveData d = default_save_data();
  std::string text;
  for (std::uint32_t i = 0; i < (k * 37) % 3000; ++i) text += "參加者 " + std::to_string(i) + "\n";
  d.lists[0].text = text + "最後 " + std::to_string(k);
  for (std::uint32_t i = 0; i < k; ++i)
    d.records.push_back({"2024-05-01 12:00:00", d.lists[0].id, false, true, d.lists[0].name, "頭獎",
                         "得獎者 " + std::to_string(i), 1, "獎品"});
  return d;
}

// The child: saves states from k on until it is killed, telling the parent
// over `report` each k it finished.
[[noreturn]] void save_forever(const std::string& path, std::uint32_t k, int report) {
  for (;; ++k) {
    if (!write_data_file(state(k), path).ok()) _exit(3);
    if (write(report, &k, sizeof k) != sizeof k) _exit(4);
  }
}

TEST(KillDuringSave, EveryKillLeavesThePreviousOrTheNewState) {
  test_support::TempDir dir("kv-kill-save-");
  const std::string path = dir.u8file(kDataName);
  const std::string temp = replace_extension(path, "tmp");
  ASSERT_TRUE(write_data_file(state(0), path).ok());

  std::random_device seed_source;
  const unsigned seed = seed_source();
  SCOPED_TRACE(testing::Message() << "seed " << seed);
  std::mt19937 rng(seed);
  // A save takes a few milliseconds or more (most of it flushing to the disk):
  // kills within the first 50 ms land before, inside and between saves, and
  // 200 of them stay within about 20 seconds.
  std::uniform_int_distribution<int> delay_us(0, 50'000);

  std::uint32_t finished = 0;  // the last state known to be complete on disk
  int kills = 0, temp_left = 0, newer = 0;
  const auto start = std::chrono::steady_clock::now();
  for (; kills < 200; ++kills) {
    int pipe_fds[2];
    ASSERT_EQ(pipe(pipe_fds), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      close(pipe_fds[0]);
      save_forever(path, finished + 1, pipe_fds[1]);
    }
    close(pipe_fds[1]);
    std::this_thread::sleep_for(std::chrono::microseconds(delay_us(rng)));
    ASSERT_EQ(kill(child, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the saver stopped by itself, status " << status;
    std::uint32_t k = 0;
    std::uint32_t reported = finished;
    while (read(pipe_fds[0], &k, sizeof k) == sizeof k) reported = k;
    close(pipe_fds[0]);

    if (test_support::read_bytes(temp).size() > 0 || std::filesystem::exists(temp)) ++temp_left;
    const StartState loaded = load_start_state(LaunchOptions{}, path);
    SCOPED_TRACE(testing::Message() << "kill " << kills << ", last finished state " << reported);
    ASSERT_FALSE(loaded.message) << *loaded.message;
    ASSERT_TRUE(loaded.save_allowed);
    // Nothing but the data file and at most a temporary file is left.
    for (const std::string& name : dir.names())
      ASSERT_TRUE(name == kDataName || name == "Korvane-Ruvella資料.tmp") << name;
    const auto got = static_cast<std::uint32_t>(loaded.data.records.size());
    ASSERT_TRUE(got == reported || got == reported + 1) << "loaded state " << got;
    ASSERT_TRUE(save_data_equal(loaded.data, state(got))) << "state " << got << " damaged";
    if (got == reported + 1) ++newer;
    finished = got;
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // The kills landed in the middle of saves, not only between them.
  EXPECT_GT(temp_left, 0);
  RecordProperty("kills", kills);
  std::printf(
      "%d kills in %.1f s: %d found a temporary file, %d found the state being written "
      "complete; %u states saved\n",
      kills, seconds, temp_left, newer, finished);
}

}  // namespace
}  // namespace kv
