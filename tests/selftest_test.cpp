// The self-test runner: result lines, the summary, the optional file line and
// the scratch files, with the real checks and with injected failing ones.
#include "selftest/selftest.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "model/text_util.h"
#include "platform/fake/fake_platform.h"
#include "platform/platform.h"

namespace kv {
namespace {

namespace fs = std::filesystem;

// Copies each piece into its own string, so the lines stay valid after the temporary output text
// they were cut from is gone.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  for (std::string_view l : split_lines(text)) out.emplace_back(l);
  return out;
}

// `failed` is what the runner returned; `lines` is everything it printed, one entry per line.
struct RunOutput {
  bool failed = false;
  std::vector<std::string> lines;
};

// Runs the checks into a string stream instead of the console, so a test can compare the printed
// report line by line and also see the runner's overall verdict.
RunOutput run_checks(const std::vector<SelftestCheck>& checks,
                     const std::vector<std::string>& args) {
  std::ostringstream out;
  RunOutput r;
  r.failed = run_selftest_checks(checks, args, out);
  r.lines = lines_of(out.str());
  return r;
}

// Built from the temp folder and the process id, so parallel test processes do not share it; the
// tests below expect the real data-file checks to work here and to remove it afterwards.
std::string scratch_folder() {
  return platform().temp_folder() + "/vozazaz_test_" + std::to_string(platform().process_id());
}
// The workbook path the real Excel check is expected to use and remove; it is also per process.
std::string bad_workbook() {
  return platform().temp_folder() + "/vozazaz_bad_" + std::to_string(platform().process_id()) +
         ".xlsx";
}

// The names the real run prints, in order; the two with figures in them are
// matched by their fixed parts.
const std::vector<std::string> kNames = {"倍數 *3",
                                         "全形＊與空白",
                                         "不是數字的 * 當名稱",
                                         "*0 不當倍數",
                                         "只有 *5 當名稱",
                                         "空行略過",
                                         "UTF-8 BOM",
                                         "UTF-16 LE",
                                         "Big5",
                                         "二進位檔拒收",
                                         "切開",
                                         "猜出是表格",
                                         "CSV 引號、標題、重複數",
                                         "認得標題列",
                                         "去重複",
                                         "猜出一行一筆",
                                         "存檔往返一致",
                                         "截斷的檔認得出來",
                                         "寫檔、覆寫、讀回",
                                         "壞檔改名留著、用預設名單",
                                         "同名抽走一個只少一個",
                                         "作廢的人不再抽、倍數整張抽走",
                                         "作廢不佔名額",
                                         "一次抽的上限",
                                         "新的一輪",
                                         "可重複、無獎項",
                                         "100 人抽到空，無人重複、無人遺漏",
                                         "",
                                         "轉盤指針停的格＝抽到的格",
                                         "大名單：畫出來的格一定包含抽到的",
                                         "匯出 CSV 防公式、引號",
                                         "名次編號",
                                         "號碼範圍：倒著填、補零、排除",
                                         "號碼範圍上限",
                                         "預設第一～三名，由第三名開始",
                                         "改名不影響已抽數、往前一名",
                                         "名稱留白就用第幾名",
                                         "名次獎品存檔往返",
                                         "預設吃食沒有葷食五辛",
                                         "舊預設吃食換成素食",
                                         "自己改過的名單不動",
                                         "一次抽完這個名次",
                                         "刪掉的名次不重用 id",
                                         "新的一輪回到最後一名",
                                         "舊版存檔升級（拉霸機變轉盤）",
                                         "找到第二列的姓名欄",
                                         "兩欄合併",
                                         "壞掉的 Excel 不會當掉",
                                         "彩球 30 秒都在玻璃球裡、籤變少球跟著少"};

// Every check of the real run passes: this is where a library that strays from
// its contract shows up.
TEST(Selftest, RealRunPassesEveryCheckInOrder) {
  // The real checks get the bare option, so no file line is printed between the last check and the
  // summary.
  const RunOutput r = run_checks(selftest_checks(), {"--selftest"});
  // rfind(prefix, 0) looks only at position 0, so npos means the line does not start with the
  // failure mark.
  for (const std::string& l : r.lines) EXPECT_EQ(l.rfind("[X]", 0), std::string::npos) << l;
  // 49 one-line checks, 7 lines from the sound check (indexes 49 to 55) and the summary: 49 + 7 +
  // 1 = 57.
  ASSERT_EQ(r.lines.size(), 57u);
  EXPECT_FALSE(r.failed);
  for (std::size_t i = 0; i < kNames.size(); ++i) {
    // Index 27 prints a statistic whose value varies from run to run, so it is matched by its
    // fixed start and threshold below.
    if (kNames[i].empty()) continue;
    EXPECT_EQ(r.lines[i], "[OK] " + kNames[i]);
  }
  EXPECT_EQ(r.lines[27].rfind("[OK] 24 萬抽，機率符合倍數（卡方 ", 0), 0u) << r.lines[27];
  EXPECT_NE(r.lines[27].find("，門檻 38）"), std::string::npos) << r.lines[27];
  const char* kinds[] = {"Tick", "Drum", "Win", "Jackpot", "Click", "Ball", "Pop"};
  // The sound check prints one line per kind, in this order, each with a duration and a peak that
  // starts with "0.".
  for (int k = 0; k < 7; ++k) {
    const std::string& l = r.lines[49 + k];
    EXPECT_EQ(l.rfind(std::string("[OK] 音效 ") + kinds[k] + "：", 0), 0u) << l;
    EXPECT_NE(l.find(" 秒、峰值 0."), std::string::npos) << l;
  }
  EXPECT_EQ(r.lines.back(), "全部通過");
  // A passing run leaves neither scratch path behind.
  EXPECT_FALSE(fs::exists(scratch_folder()));
  EXPECT_FALSE(fs::exists(bad_workbook()));
}

// ---- injected checks: lines, summary, the run going on ----

SelftestCheck passing(std::string name) {
  // Each helper reports exactly one line under its own name, so the expected output can be written
  // down exactly.
  return {name, [name](SelftestContext&, SelftestReport& r) { r.line(true, name); }};
}
SelftestCheck failing(std::string name) {
  return {name, [name](SelftestContext&, SelftestReport& r) { r.line(false, name); }};
}
SelftestCheck throwing(std::string name) {
  // Writes no line at all; the test below expects the runner to catch the exception and print a
  // failed line under the entry's name.
  return {name, [](SelftestContext&, SelftestReport&) { throw std::runtime_error("boom"); }};
}
// Like the sound check: several lines from one entry, `bad` of them failing.
SelftestCheck many_lines(int lines, int bad) {
  return {"音效", [lines, bad](SelftestContext&, SelftestReport& r) {
            for (int i = 0; i < lines; ++i) r.line(i >= bad, "音效 " + std::to_string(i));
          }};
}

// The failure mark is followed by two spaces so that names line up with those after "[OK] ". The
// summary counts failed lines, not entries: in the multi-line case, 1 from the first entry plus 3
// from the sound entry gives 4.
TEST(SelftestRunner, FailedLinesAreMarkedCountedAndTheRunGoesOn) {
  struct Case {
    const char* what;
    std::vector<SelftestCheck> checks;
    std::vector<std::string> lines;
    bool failed;
  };
  // With no checks at all, only the summary is printed, and the run does not count as failed.
  const Case cases[] = {
      {"all pass", {passing("甲"), passing("乙")}, {"[OK] 甲", "[OK] 乙", "全部通過"}, false},
      {"first fails, later still run",
       {failing("甲"), passing("乙"), passing("丙")},
       {"[X]  甲", "[OK] 乙", "[OK] 丙", "1 項沒過"},
       true},
      {"a throwing check fails under its name",
       {throwing("甲"), passing("乙")},
       {"[X]  甲", "[OK] 乙", "1 項沒過"},
       true},
      {"multi-line lines counted one by one",
       {failing("甲"), many_lines(7, 3), passing("乙")},
       {"[X]  甲", "[X]  音效 0", "[X]  音效 1", "[X]  音效 2", "[OK] 音效 3", "[OK] 音效 4",
        "[OK] 音效 5", "[OK] 音效 6", "[OK] 乙", "4 項沒過"},
       true},
      {"no checks at all", {}, {"全部通過"}, false},
  };
  for (const Case& c : cases) {
    const RunOutput r = run_checks(c.checks, {"--selftest"});
    EXPECT_EQ(r.lines, c.lines) << c.what;
    EXPECT_EQ(r.failed, c.failed) << c.what;
  }
}

// Replacing entry 2 with a one-line failure keeps the count at 57 and the indexes of every later
// line.
TEST(SelftestRunner, OneRealCheckReplacedByAFailureLeavesTheOthersPassing) {
  std::vector<SelftestCheck> checks = selftest_checks();
  ASSERT_EQ(checks.size(), 50u);
  checks[2] = failing("不是數字的 * 當名稱");
  const RunOutput r = run_checks(checks, {"--selftest"});
  ASSERT_EQ(r.lines.size(), 57u);
  EXPECT_EQ(r.lines[2], "[X]  不是數字的 * 當名稱");
  EXPECT_EQ(r.lines[3], "[OK] *0 不當倍數");
  EXPECT_EQ(r.lines.back(), "1 項沒過");
  EXPECT_TRUE(r.failed);
}

// ---- the optional file after "--selftest" ----

TEST(SelftestRunner, FileLineFollowsOnlyTheFirstSelftestOption) {
  // The missing path carries the process id, so no file left by another run can make it exist.
  const std::string xlsx = std::string(KV_TEST_DATA) + "/source.xlsx";
  const std::string missing = platform().temp_folder() + "/vozazaz_missing_" +
                              std::to_string(platform().process_id()) + ".xlsx";
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> file_line_starts;  // empty: no file line
  };
  // Only the argument right after the first "--selftest" is taken as the file, even when it is
  // "--selftest" itself; "--mobile" before it changes nothing, and a later "--selftest" pair is
  // ignored.
  const Case cases[] = {
      {{"--selftest"}, {}},
      {{"--mobile", "--selftest"}, {}},
      {{"--selftest", missing}, {"Err(\"「vozazaz_missing_"}},
      {{"--mobile", "--selftest", xlsx, "--selftest", missing}, {"Ok([(\"名單\", \"姓名\\t編號"}},
      {{"--selftest", "--selftest", xlsx}, {"Err(\"「--selftest」"}},
  };
  for (const Case& c : cases) {
    const RunOutput r = run_checks({passing("甲")}, c.args);
    // The file line, when there is one, sits between the single check line and the summary.
    ASSERT_EQ(r.lines.size(), 2 + c.file_line_starts.size()) << c.args.size();
    EXPECT_EQ(r.lines.front(), "[OK] 甲");
    // An unreadable or missing file prints an Err line but leaves the verdict passing.
    EXPECT_EQ(r.lines.back(), "全部通過");  // a bad file is no failed check
    for (const std::string& start : c.file_line_starts)
      EXPECT_EQ(r.lines[1].rfind(start, 0), 0u) << r.lines[1];
    EXPECT_FALSE(r.failed);
  }
}

TEST(SelftestRunner, FileLineQuotesAndEscapes) {
  struct Case {
    std::string text;
    std::string quoted;
  };
  const Case cases[] = {
      {"", "\"\""},
      {"王小明", "\"王小明\""},
      {"a\tb\nc\r", "\"a\\tb\\nc\\r\""},
      {"說\"你好\"\\", "\"說\\\"你好\\\"\\\\\""},
      {std::string("x\0y\x1b\x7f", 5), "\"x\\0y\\u{1b}\\u{7f}\""},
  };
  for (const Case& c : cases) EXPECT_EQ(debug_quoted(c.text), c.quoted) << c.text;

  // Sheets print as a list of quoted (name, text) pairs inside Ok(...).
  SpreadsheetOpen two;
  two.sheets = {{"甲", "1\t2\n"}, {"乙", "\"a,b\"\n"}};
  EXPECT_EQ(selftest_file_line(two), "Ok([(\"甲\", \"1\\t2\\n\"), (\"乙\", \"\\\"a,b\\\"\\n\")])");
  // With a notice set and no sheets, only the notice is printed, inside Err(...).
  SpreadsheetOpen bad;
  bad.notice = "「x.xlsx」裡面沒有資料";
  EXPECT_EQ(selftest_file_line(bad), "Err(\"「x.xlsx」裡面沒有資料\")");
}

// ---- the scratch folder and file ----

const std::size_t kWriteCheck = 18, kBadFileCheck = 19, kExcelCheck = 47;

// Lines of the data-file and workbook checks, by index.
std::vector<std::string> scratch_lines(const RunOutput& r) {
  // These line indexes equal the check indexes, because every check before the sound check prints
  // exactly one line.
  return {r.lines[kWriteCheck], r.lines[kBadFileCheck], r.lines[kExcelCheck]};
}

// Anything already at either scratch path makes its three checks fail. It must be left with its
// content intact, so the test removes it itself at the end.
TEST(SelftestScratch, SomethingAlreadyThereFailsTheCheckAndIsLeftAlone) {
  const std::string folder = scratch_folder();
  const std::string workbook = bad_workbook();
  fs::create_directory(folder);
  { std::ofstream(folder + "/d.dat") << "keep me"; }
  { std::ofstream(workbook) << "keep me too"; }

  // The full real run is used, so the other checks still run around the three that fail.
  const RunOutput r = run_checks(selftest_checks(), {"--selftest"});
  EXPECT_EQ(scratch_lines(r),
            (std::vector<std::string>{"[X]  寫檔、覆寫、讀回", "[X]  壞檔改名留著、用預設名單",
                                      "[X]  壞掉的 Excel 不會當掉"}));
  EXPECT_EQ(r.lines.back(), "3 項沒過");
  std::string kept;
  // Reading the first line is enough, since each file was written as a single line.
  std::getline(std::ifstream(folder + "/d.dat"), kept);
  EXPECT_EQ(kept, "keep me");
  std::getline(std::ifstream(workbook), kept);
  EXPECT_EQ(kept, "keep me too");
  fs::remove_all(folder);
  fs::remove(workbook);
}

// Each named platform call fails in turn; the full line count shows that the run reaches its end
// anyway.
TEST(SelftestScratch, PlatformFailuresFailTheirChecksAndTheRunGoesOn) {
  struct Case {
    const char* failing_call;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"create_new_directory",
       {"[X]  寫檔、覆寫、讀回", "[X]  壞檔改名留著、用預設名單", "[OK] 壞掉的 Excel 不會當掉"}},
      {"list_directory",
       {"[OK] 寫檔、覆寫、讀回", "[X]  壞檔改名留著、用預設名單", "[OK] 壞掉的 Excel 不會當掉"}},
      // The data file's temporary file is a new file too.
      {"write_new_file",
       {"[X]  寫檔、覆寫、讀回", "[OK] 壞檔改名留著、用預設名單", "[X]  壞掉的 Excel 不會當掉"}},
      // A failed replace leaves no temporary file for the next check to trip on.
      {"replace_file",
       {"[X]  寫檔、覆寫、讀回", "[OK] 壞檔改名留著、用預設名單", "[OK] 壞掉的 Excel 不會當掉"}},
  };
  for (const Case& c : cases) {
    // A fresh fake per case, so one case's failing call does not carry into the next.
    ScopedFakePlatform fake;
    fake->failing = {c.failing_call};
    const RunOutput r = run_checks(selftest_checks(), {"--selftest"});
    ASSERT_EQ(r.lines.size(), 57u) << c.failing_call;
    EXPECT_EQ(scratch_lines(r), c.lines) << c.failing_call;
    // Only the failure form of the summary is required, since the number of failed checks differs
    // from case to case.
    EXPECT_EQ(r.lines.back().find("項沒過") != std::string::npos, true) << c.failing_call;
    // Whatever failed, nothing of the run is left behind.
    EXPECT_FALSE(fs::exists(scratch_folder())) << c.failing_call;
    EXPECT_FALSE(fs::exists(bad_workbook())) << c.failing_call;
  }
}

// The list is cut after the bad-file check, and that check is replaced, so it never does its own
// clean-up; the folder must still be gone after the run.
TEST(SelftestScratch, RemovedEvenWhenTheCheckThatDeletesItFails) {
  std::vector<SelftestCheck> checks = selftest_checks();
  checks.resize(kBadFileCheck + 1);
  checks[kBadFileCheck] = failing("壞檔改名留著、用預設名單");
  const RunOutput r = run_checks(checks, {"--selftest"});
  EXPECT_EQ(r.lines[kWriteCheck], "[OK] 寫檔、覆寫、讀回");
  EXPECT_FALSE(fs::exists(scratch_folder()));
}

TEST(SelftestScratch, DeletingNeverFollowsALink) {
  // Something outside that a link in the scratch folder points at.
  const std::string outside =
      platform().temp_folder() + "/vozazaz_outside_" + std::to_string(platform().process_id());
  fs::create_directory(outside);
  { std::ofstream(outside + "/precious") << "x"; }

  // Resizing to 20 and then inserting before the bad-file check gives 21 entries, so the bad-file
  // check moves to index 20.
  std::vector<SelftestCheck> checks = selftest_checks();
  checks.resize(kBadFileCheck + 1);
  // Between writing and the bad-file check, a link appears in the folder.
  checks.insert(checks.begin() + kBadFileCheck,
                SelftestCheck{"連結", [outside](SelftestContext&, SelftestReport& r) {
                                std::error_code ec;
                                // The error-code overload reports a failed link as a failed line
                                // instead of throwing.
                                fs::create_directory_symlink(outside, scratch_folder() + "/link",
                                                             ec);
                                r.line(!ec, "連結");
                              }});
  const RunOutput r = run_checks(checks, {"--selftest"});
  EXPECT_EQ(r.lines[kBadFileCheck], "[OK] 連結");
  // The link in the folder makes the bad-file check fail; the checks after it were cut off.
  EXPECT_EQ(r.lines[kBadFileCheck + 1], "[X]  壞檔改名留著、用預設名單");  // two entries
  // The folder goes away while the target survives, so the removal deleted the link itself and not
  // what it points at.
  EXPECT_FALSE(fs::exists(scratch_folder()));
  EXPECT_TRUE(fs::exists(outside + "/precious"));
  // The test removes the outside folder itself, since the run must not touch it.
  fs::remove_all(outside);
}

}  // namespace
}  // namespace kv
