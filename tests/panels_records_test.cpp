// The records tab: what voiding and putting back do to the records and the
// press, the export file byte for byte, the copied text, and the question
// before clearing.
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "item_recorder.h"
#include "model/pot.h"
#include "panels/records_tab.h"
#include "panels_tab_frames.h"

namespace kv {
namespace {

// Builds a record stamped with one fixed time, so every expected text below can spell the time
// out. The list name follows list_id: 1 gives one name and any other id gives the other. prize_id
// is 0 exactly when the prize name is empty, which is how a record with no rank is made. The
// defaults give a record of the current round that is not voided.
DrawRecord rec(std::string winner, std::uint32_t list_id = 1, std::string prize_name = "頭獎",
               std::string prize = "機車", bool voided = false, bool in_round = true) {
  DrawRecord r;
  r.time = "2025-03-07 19:30:05";
  r.list_id = list_id;
  r.list_name = list_id == 1 ? "尾牙" : "春酒";
  r.prize_name = std::move(prize_name);
  r.prize = std::move(prize);
  r.winner = std::move(winner);
  r.voided = voided;
  r.in_round = in_round;
  r.prize_id = r.prize_name.empty() ? 0 : 1;
  return r;
}

// ---- texts ----
TEST(RecordTexts, DetailLine) {
  // all picks whether the line is built for the all-lists view, where the list name joins the line
  // after the time. The rows cover the voided mark, the earlier-round mark, cutting with an
  // ellipsis, and trimming of full-width and plain spaces.
  struct Case {
    DrawRecord r;
    bool all;
    const char* want;
  } cases[] = {
      {rec("王"), false, "2025-03-07 19:30:05　頭獎 機車"},
      {rec("王", 1, "頭獎", "", true), false, "2025-03-07 19:30:05　頭獎　作廢"},
      {rec("王", 1, "頭獎", "x", true, false), false, "2025-03-07 19:30:05　頭獎 x　作廢"},
      {rec("王", 1, "頭獎", "x", false, false), false, "2025-03-07 19:30:05　頭獎 x　前幾輪"},
      {rec("王", 1, "", "機車"), false, "2025-03-07 19:30:05"},  // no rank: no rank part
      {rec("王", 1, "特別獎", "一台全新的機車"), false, "2025-03-07 19:30:05　特別獎 一台全新…"},
      {rec("王", 1, "特別獎", "一台全新的機車"), true, "2025-03-07 19:30:05　尾牙　特別獎…"},
      {rec("王", 1, "\u3000頭獎", " "), false, "2025-03-07 19:30:05　頭獎"},  // trimmed
  };
  // Case 6 gets a longer list name after the table is built, so the list name is cut as well as
  // the prize name; its expected text is replaced to match.
  cases[6].r.list_name = "公司年終尾牙晚會場";
  cases[6].want = "2025-03-07 19:30:05　公司年終尾牙…　特別獎…";
  // Streaming the expected text names the failing case in the report.
  for (const auto& c : cases) EXPECT_EQ(record_detail_text(c.r, c.all), c.want) << c.want;
}

TEST(RecordTexts, ExportFileIsExcelReadyCsv) {
  // Index 3 is left out of the list {0, 1, 2}, so only the listed records are exported. A winner
  // that starts with "=" gets a leading apostrophe, a field holding a comma is quoted, and the
  // voided record carries a different status word.
  const std::vector<DrawRecord> records = {rec("=1+1"), rec("王小明", 1, "", ""),
                                           rec("李, 四", 2, "二獎", "禮券", true),
                                           rec("不匯出", 1)};
  const std::string csv = records_csv(records, {0, 1, 2});
  const std::string header = "\xEF\xBB\xBF時間,名單,名次,獎品,中獎,狀態\r\n";
  // 12 three-byte characters, 5 commas, the CRLF and the 3 leading bytes add up to 46, so any
  // change to the header's bytes shows here.
  EXPECT_EQ(header.size(), 46u);
  EXPECT_EQ(csv, header +
                     "2025-03-07 19:30:05,尾牙,頭獎,機車,'=1+1,中獎\r\n"
                     "2025-03-07 19:30:05,尾牙,,,王小明,中獎\r\n"
                     "2025-03-07 19:30:05,春酒,二獎,禮券,\"李, 四\",作廢\r\n");
  // An empty index list still writes the header and nothing else.
  EXPECT_EQ(records_csv(records, {}), header);
}

TEST(RecordTexts, ExportFileNameCarriesTheLocalDate) {
  struct Case {
    LocalTime t;
    const char* want;
  } cases[] = {
      {{2025, 3, 7, 23, 59, 59, 0}, "中獎紀錄_20250307.csv"},
      {{2026, 12, 31, 0, 0, 0, 0}, "中獎紀錄_20261231.csv"},
      {{987, 1, 2, 0, 0, 0, 0}, "中獎紀錄_09870102.csv"},
  };
  // Only the date is used: 23:59:59 on the 7th still gives 20250307. The year 987 is zero-padded
  // to four digits.
  for (const auto& c : cases) EXPECT_EQ(records_csv_file_name(c.t), c.want);
}

TEST(RecordTexts, CopiedWinnersLeaveOutVoidedRecords) {
  const std::vector<DrawRecord> records = {rec("王"), rec("李", 1, "", ""),
                                           rec("陳", 1, "頭獎", "機車", true),
                                           rec("林", 1, "二獎", "", false, false)};
  // The voided record at index 2 is dropped, and lines are joined by CRLF with none after the
  // last. A record with no rank gives the bare name; a rank with an empty prize keeps the empty
  // column as two tabs. The record from an earlier round is still copied, so 3 lines come back.
  const auto [text, lines] = records_copy_text(records, {0, 1, 2, 3});
  EXPECT_EQ(text, "頭獎\t機車\t王\r\n李\r\n二獎\t\t林");
  EXPECT_EQ(lines, 3u);
  // When every listed record is voided, the result is empty text and a count of 0.
  const auto [none, zero] = records_copy_text(records, {2});
  EXPECT_EQ(none, "");
  EXPECT_EQ(zero, 0u);
}

// ---- the tab, frame by frame ----
class RecordsTab : public TabFrames {
 protected:
  void SetUp() override {
    TabFrames::SetUp();
    // The recorder is created after the base setup so it sits on the test's context. TearDown
    // resets it before the base teardown, in the reverse order.
    items.emplace();
    DrawList a;
    a.id = 1;
    a.name = "尾牙";
    a.no_repeat = true;
    a.text = "王\n李\n陳";
    DrawList b;
    b.id = 2;
    b.name = "春酒";
    b.text = "甲";
    // List id 1 has three names and no_repeat set; list id 2 has one. Records 0, 2 and 3 belong to
    // list 1, and record 3 is from an earlier round.
    app->data.lists = {a, b};
    app->data.current = 0;
    app->data.records = {rec("王"), rec("甲", 2), rec("李"),
                         rec("陳", 1, "頭獎", "", false, false)};
    refresh_pot(*app);
    // The pending save time is cleared so each test starts with none; a test that needs one sets
    // it with mark_dirty.
    app->save.at.reset();
  }
  void TearDown() override {
    items.reset();
    TabFrames::TearDown();
  }
  void draw_tab() override { records_tab_ui(*app); }
  void clear_recorded() override { items->clear(); }
  // The tools by the names the tests use, and "row/<record index>/putback",
  // "row/<record index>/void".
  const std::array<float, 4>* rect(const std::string& name) override {
    static const std::map<std::string, std::string> kTools = {{"all_lists", "看全部名單"},
                                                              {"export", "匯出 CSV…"},
                                                              {"copy", "複製名字"},
                                                              {"clear", "清除"}};
    if (auto it = kTools.find(name); it != kTools.end()) return items->find(it->second);
    int index = 0;
    char action[16] = {};
    // %15s is bounded by the 16-byte buffer. Any name that is not a tool and not "row/<n>/<word>"
    // returns nullptr.
    if (std::sscanf(name.c_str(), "row/%d/%15s", &index, action) != 2) return nullptr;
    // Row buttons are searched only inside the records child window and are scoped by record
    // index, so the same label in two rows is told apart. Any word other than "putback" maps to
    // the void label.
    const ImGuiWindow* rows = testing_headless::ItemRecorder::child_window("##records");
    if (rows == nullptr) return nullptr;
    const char* label = std::string(action) == "putback" ? "放回" : "作廢";
    const testing_headless::ItemRecorder::Item* item =
        items->find_under(label, testing_headless::ItemRecorder::scope(rows->ID, index));
    return item ? &item->rect : nullptr;
  }
  // The record indexes of the rows painted in the last frame, top to bottom,
  // by the winners' names drawn.
  std::vector<std::size_t> rows_built() const {
    // Each winner's name is located among the drawn glyphs and the pairs are sorted by glyph
    // position, so the order matches the order drawn. Records whose name was not drawn are left
    // out.
    const auto glyphs = items->drawn_glyphs();
    std::vector<std::pair<std::size_t, std::size_t>> at;  // glyph, record
    for (std::size_t i = 0; i < app->data.records.size(); ++i)
      if (auto g = items->find_in(glyphs, app->data.records[i].winner)) at.emplace_back(*g, i);
    std::sort(at.begin(), at.end());
    std::vector<std::size_t> out;
    for (const auto& [g, i] : at) out.push_back(i);
    return out;
  }

  std::vector<std::string> winners() {
    std::vector<std::string> out;
    for (const DrawRecord& r : app->data.records) out.push_back(r.winner);
    return out;
  }
  std::vector<std::string> pot() {
    std::vector<std::string> out;
    for (const Entry& e : app->derived.pot) out.push_back(e.name);
    return out;
  }

  std::optional<testing_headless::ItemRecorder> items;  // on the test's context
};

// The scope is list id 1, so record 1 from the other list is hidden. Newest first means descending
// index: {3, 2, 0}.
TEST_F(RecordsTab, RowsAreNewestFirstWithinTheScope) {
  frame();
  EXPECT_TRUE(items->shown_line("共 3 筆，作廢 0 筆"));
  EXPECT_EQ(rows_built(), (std::vector<std::size_t>{3, 2, 0}));
  app->ui.records_all_lists = true;
  app->data.records[1].voided = true;
  frame();
  EXPECT_TRUE(items->shown_line("共 4 筆，作廢 1 筆"));
  EXPECT_EQ(rows_built(), (std::vector<std::size_t>{3, 2, 1, 0}));
  app->data.records.clear();
  frame();
  EXPECT_TRUE(items->shown_line("共 0 筆，作廢 0 筆"));
  EXPECT_TRUE(rows_built().empty());
}

// Record 2 is voided, so it only offers putting back. Record 3 is not in the round, so it has no
// buttons.
TEST_F(RecordsTab, ButtonsOnlyForRecordsOfThisRound) {
  app->data.records[2].voided = true;
  frame();
  EXPECT_TRUE(rect("row/0/void") && rect("row/0/putback"));
  EXPECT_TRUE(rect("row/2/putback"));
  EXPECT_FALSE(rect("row/2/void"));                           // already voided
  EXPECT_FALSE(rect("row/3/putback") || rect("row/3/void"));  // an earlier round
}

// One extra write, and no pending save left afterwards, shows the change is written straight away
// rather than later.
TEST_F(RecordsTab, VoidKeepsTheRecordAndWritesAtOnce) {
  app->press.records = {2};
  mark_dirty(*app);
  const int before = data_writes();
  click("row/2/void");
  EXPECT_TRUE(app->data.records[2].voided);
  EXPECT_EQ(app->data.records.size(), 4u);
  EXPECT_TRUE(app->press.records.empty());
  EXPECT_EQ(data_writes(), before + 1);
  EXPECT_FALSE(app->save.at);
  // Still out of the pot for the rest of the round.
  EXPECT_EQ(pot(), (std::vector<std::string>{"陳"}));
}

TEST_F(RecordsTab, PutBackRemovesTheRecordAndReturnsTheName) {
  app->press.records = {0, 2};
  const int before = data_writes();
  // Erasing record 0 shifts the later records down, and press.records, which held 0 and 2, is
  // emptied.
  click("row/0/putback");
  EXPECT_EQ(winners(), (std::vector<std::string>{"甲", "李", "陳"}));
  EXPECT_TRUE(app->press.records.empty());
  EXPECT_EQ(data_writes(), before + 1);
  EXPECT_EQ(pot(), (std::vector<std::string>{"王", "陳"}));
}

TEST_F(RecordsTab, AFailedSaveKeepsTheChangeAndSaysSo) {
  // All three write calls fail, whichever one the save uses. The void still holds in memory, and
  // the notice says the save failed.
  fake->failing.insert("write_new_file");
  fake->failing.insert("replace_file");
  fake->failing.insert("write_file_flushed");
  click("row/0/void");
  EXPECT_TRUE(app->data.records[0].voided);
  ASSERT_TRUE(app->notice.text);
  EXPECT_NE(app->notice.text->find("存檔失敗"), std::string::npos) << *app->notice.text;
}

TEST_F(RecordsTab, ExportWritesTheScopeOldestFirst) {
  const std::string path = file("out.csv");
  fake->dialog_answer = path;
  click("export");
  EXPECT_EQ(app->notice.text, "已匯出 " + path);
  const FileRead back = native_platform().read_file(path, 1 << 20);
  ASSERT_TRUE(back.ok);
  // The export uses the same scope as the rows, but in ascending index order {0, 2, 3}, the
  // reverse of the screen.
  EXPECT_EQ(back.bytes, records_csv(app->data.records, {0, 2, 3}));
}

TEST_F(RecordsTab, ExportFailuresAndCancelsAreHandled) {
  // Cancelled: nothing written, nothing said.
  fake->dialog_answer = std::nullopt;
  click("export");
  EXPECT_EQ(fake->calls["save_file_dialog"], 1);
  EXPECT_FALSE(app->notice.text);

  fake->dialog_answer = file("locked.csv");
  fake->failing.insert("write_file_flushed");
  click("export");
  ASSERT_TRUE(app->notice.text);
  EXPECT_EQ(app->notice.text->rfind("匯出失敗：", 0), 0u) << *app->notice.text;
  EXPECT_NE(app->notice.text->find("（檔案正被 Excel 開著？）"), std::string::npos);
  // The failed write leaves no file behind at the path.
  EXPECT_FALSE(native_platform().path_exists(file("locked.csv")));

  // No dialog could be shown: said so, with the way out that is left.
  fake->failing.insert("save_file_dialog");
  click("export");
  EXPECT_EQ(app->notice.text, "找不到檔案對話框；可以按「複製名字」，再貼到 Excel 或記事本");
  fake->failing.erase("save_file_dialog");

  // Nothing in scope: no dialog at all.
  app->data.current = 1;
  app->data.records = {rec("王")};
  click("export");
  EXPECT_EQ(app->notice.text, "還沒有紀錄可以匯出");
  // The dialog count goes from 1 to 3: the failing dialog counts as a call, but an empty scope
  // never opens it.
  EXPECT_EQ(fake->calls["save_file_dialog"], 3);
}

TEST_F(RecordsTab, CopyPutsTheWinnersOnTheClipboard) {
  app->data.records[0].voided = true;
  click("copy");
  // Record 0 is voided, so only 李 and 陳 are copied, oldest first. 陳 has a rank but no prize.
  EXPECT_STREQ(ImGui::GetClipboardText(), "頭獎\t機車\t李\r\n頭獎\t\t陳");
  EXPECT_EQ(app->notice.text, "已複製 2 筆");
  app->data.current = 1;
  app->data.records = {rec("王")};
  // Unlike export, an empty scope still copies, leaving an empty clipboard and reporting 0.
  click("copy");
  EXPECT_STREQ(ImGui::GetClipboardText(), "");
  EXPECT_EQ(app->notice.text, "已複製 0 筆");
}

TEST_F(RecordsTab, ClearingAlwaysAsksForTheScopeShown) {
  fake->confirm_answer = false;
  click("clear");
  app->ui.records_all_lists = true;
  click("clear");
  app->data.records.clear();
  click("clear");  // even with nothing to clear
  // Each of the three clicks asks, even the last with no records. The first two questions differ
  // only in the scope they name.
  ASSERT_EQ(fake->message_boxes.size(), 3u);
  EXPECT_NE(
      fake->message_boxes[0].find("清除這份名單的紀錄？清掉就找不回來，抽過的人也會放回籤筒。"),
      std::string::npos);
  EXPECT_NE(
      fake->message_boxes[1].find("清除全部名單的紀錄？清掉就找不回來，抽過的人也會放回籤筒。"),
      std::string::npos);
}

TEST_F(RecordsTab, DecliningTheClearKeepsEveryRecord) {
  fake->confirm_answer = false;
  click("clear");
  EXPECT_EQ(app->data.records.size(), 4u);
  fake->confirm_answer = true;
  click("clear");
  // Accepting clears only list id 1's records; 甲 from list id 2 stays.
  EXPECT_EQ(winners(), (std::vector<std::string>{"甲"}));  // only this list's went
}

TEST_F(RecordsTab, OnlyTheRowsInViewAreBuilt) {
  // Each name its own, so the rows painted can be told apart.
  app->data.records.clear();
  // The 號 suffix keeps one name from being found inside another, as "王1" would be inside "王12號".
  for (int i = 0; i < 5000; ++i) app->data.records.push_back(rec("王" + std::to_string(i) + "號"));
  frame();
  EXPECT_TRUE(items->shown_line("共 5000 筆，作廢 0 筆"));
  EXPECT_LT(rows_built().size(), 30u);
  ASSERT_FALSE(rows_built().empty());
  // Fewer than 30 of 5000 rows are built, and the first one is the newest record, 4999.
  EXPECT_EQ(rows_built().front(), 4999u);
}

}  // namespace
}  // namespace kv
