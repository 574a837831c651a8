// The self-test run.
//
// Sections: output and the file line; the shared states and the scratch
// folder; the checks (entries, decoding, tables, data file, pot, draw, wheel,
// export, ranks, number ranges, defaults, upgrades, import, ball machine,
// sounds); the run.
#include "selftest/selftest.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <optional>
#include <set>
#include <utility>

#include "audio/synth.h"
#include "import/table.h"
#include "import/text_decode.h"
#include "machine/machine.h"
#include "machine/wheel_cells.h"
#include "model/data_file.h"
#include "model/entries.h"
#include "model/model.h"
#include "model/pot.h"
#include "model/press.h"
#include "model/text_util.h"
#include "model/wheel.h"
#include "platform/platform.h"

namespace kv {

// ---- output and the file line ----

void SelftestReport::line(bool passed, std::string_view name) {
  // The failure marker carries its own trailing space, so with the separating space both kinds of
  // line start their names in the same column. Each failure raises the count that decides the
  // run's result.
  out_ << (passed ? "[OK]" : "[X] ") << ' ' << name << '\n';
  if (!passed) ++failed_;
}

std::string debug_quoted(std::string_view text) {
  std::string out = "\"";
  for (unsigned char c : text) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\0':
        out += "\\0";
        break;
      default:
        if (c < 0x20 || c == 0x7F) {
          char buf[12];
          std::snprintf(buf, sizeof buf, "\\u{%x}", c);
          out += buf;
        } else {
          out.push_back(static_cast<char>(c));
        }
    }
  }
  out += '"';
  return out;
}

// A failed open prints only its notice. Otherwise each sheet becomes a quoted (name, text) pair;
// for example, one sheet "S" holding a, tab, b prints Ok([("S", "a\tb")]).
std::string selftest_file_line(const SpreadsheetOpen& result) {
  if (!result.ok()) return "Err(" + debug_quoted(result.notice) + ")";
  std::string out = "Ok([";
  for (std::size_t i = 0; i < result.sheets.size(); ++i) {
    if (i > 0) out += ", ";
    out += "(" + debug_quoted(result.sheets[i].name) + ", " + debug_quoted(result.sheets[i].text) +
           ")";
  }
  out += "])";
  return out;
}

// ---- the shared states and the scratch folder ----

namespace {

std::string fixed(double value, int decimals) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, value);
  return buf;
}

// Falls back to "." when the platform names no temp folder, and adds '/' unless a separator
// already ends it. With an empty name the result is the folder plus a trailing separator, which
// open_scratch strips again.
std::string in_temp_folder(const std::string& name) {
  std::string folder = platform().temp_folder();
  if (folder.empty()) folder = ".";
  if (folder.back() != '/' && folder.back() != '\\') folder += '/';
  return folder + name;
}

// Creates every missing folder on the way to `path` (itself included).
void create_folders(const std::string& path) {
  // Each separator position, and the end, marks a prefix to create, so "/tmp/a" tries "/tmp" and
  // then "/tmp/a". Starting at 1 skips the empty prefix of a leading separator. Failures are
  // ignored here; open_scratch sees them when its own create_new_directory fails.
  for (std::size_t i = 1; i <= path.size(); ++i) {
    if (i < path.size() && path[i] != '/' && path[i] != '\\') continue;
    const std::string prefix = path.substr(0, i);
    if (!platform().is_directory(prefix)) (void)platform().create_directory(prefix);
  }
}

// The old built-in lunch list that a data file upgrades on reading.
constexpr std::string_view kOldLunchText =
    "滷肉飯\n牛肉麵\n雞腿便當\n水餃\n咖哩飯\n鍋燒意麵\n炒飯\n壽司\n義大利麵\n自助餐\n涼麵\n火鍋";

// Builds a state whose list text holds a literal backslash-n, a tab and a real line break, plus a
// voided in-round record whose names hold tabs. The data-file round trips therefore meet text that
// needs escaping.
SaveData make_s1() {
  SaveData s = default_save_data();
  s.lists[0].text = "a\\n\tb\n二行";
  s.current = 3;
  DrawRecord r;
  r.time = "t";
  r.list_name = "店慶\t抽獎";
  r.prize_name = "三獎";
  r.winner = "007";
  r.prize = "禮\t券";
  r.list_id = 4;
  r.prize_id = 3;
  r.voided = true;
  r.in_round = true;
  s.records.push_back(r);
  return s;
}

}  // namespace

// The checks run in order over one context and build on each other. s2 is set up by the first pot
// check and changed by the ones after it, and s4 and number_list work the same way. Running a
// check alone or out of order changes what it sees.
struct SelftestContext {
  SaveData s1 = make_s1();
  SaveData s2;
  std::vector<Entry> s2_entries;
  SaveData s4;
  DrawList number_list;  // the number-range checks

  // The scratch folder of the data-file writes; empty unless this run made it.
  std::string scratch;
  // Stays true after close_scratch clears scratch. Once the bad-file check has closed the folder,
  // any later open_scratch returns empty instead of making a new one.
  bool scratch_tried = false;

  ~SelftestContext() { close_scratch(); }

  // Makes the folder exclusively: something already standing there is not ours
  // to write into or delete.
  const std::string& open_scratch() {
    if (!scratch_tried) {
      scratch_tried = true;
      const std::string temp = in_temp_folder("");
      if (!platform().is_directory(temp)) create_folders(temp.substr(0, temp.size() - 1));
      // The process id keeps concurrent runs apart. create_new_directory fails on an existing path
      // and leaves scratch empty, so the data-file checks fail rather than touch that folder.
      const std::string path =
          in_temp_folder("vozazaz_test_" + std::to_string(platform().process_id()));
      if (platform().create_new_directory(path).ok()) scratch = path;
    }
    return scratch;
  }

  // Deletes the folder and the files in it; a link inside is removed as a link,
  // never followed, and failures are left be. Should the folder not list, the
  // files the data file code makes beside "d.dat" are still removed by name.
  void close_scratch() {
    if (scratch.empty()) return;
    std::vector<std::string> names = {"d.dat", "d.tmp", "d.舊版備份.dat", "d.壞檔.txt"};
    // A successful listing replaces the fallback names. Each removal failure is ignored, so one
    // stuck file does not stop the others.
    if (auto listed = platform().list_directory(scratch); listed.ok()) names = *listed;
    for (const std::string& name : names) (void)platform().remove_file(scratch + "/" + name);
    (void)platform().remove_directory(scratch);
    scratch.clear();
  }
};

namespace {

using Report = SelftestReport;
using Ctx = SelftestContext;

// ---- entries ----

bool entry_is(std::string_view line, std::string_view name, std::uint32_t weight) {
  const std::optional<Entry> e = parse_entry_line(line);
  return e && e->name == name && e->weight == weight;
}

// ---- decoding and tables ----

const std::string kTableT = "姓名,電話\n\"王,小明\",1\n李四,2\n李四,3";
const std::string kTableU =
    "尾牙名單\t\t\n編號\t姓名\t部門\nA01\t王小明\t業務\nA02\t\"李,四\"\t會計\n";

bool decodes_to(std::string_view bytes, std::optional<std::string> expected) {
  return decode_text_bytes(bytes) == expected;
}

ImportOptions table_options(std::size_t skip, bool dedupe) {
  ImportOptions o;
  o.shape = TextShape::Table;
  o.column = 0;
  o.skip_rows = skip;
  o.dedupe = dedupe;
  return o;
}

// ---- pot and draw ----

DrawRecord s2_record(const std::string& winner, bool voided) {
  DrawRecord r;
  r.prize_name = "三獎";
  r.prize_id = 0;
  r.list_id = 4;
  r.in_round = true;
  r.winner = winner;
  r.voided = voided;
  return r;
}

// ---- the checks ----

std::vector<SelftestCheck> make_checks() {
  std::vector<SelftestCheck> c;
  // Wraps a predicate into a check that reports exactly one line under `name`. Checks pushed
  // straight onto c, such as the sound check, report their own lines.
  auto add = [&c](std::string name, std::function<bool(Ctx&)> pass) {
    c.push_back({name, [name, pass](Ctx& ctx, Report& r) { r.line(pass(ctx), name); }});
  };

  // Entry lines.
  add("倍數 *3", [](Ctx&) { return entry_is("素燥飯*3", "素燥飯", 3); });
  add("全形＊與空白", [](Ctx&) { return entry_is(" 素燥飯 ＊ 12 ", "素燥飯", 12); });
  add("不是數字的 * 當名稱", [](Ctx&) { return entry_is("A*B", "A*B", 1); });
  add("*0 不當倍數", [](Ctx&) { return entry_is("x*0", "x*0", 1); });
  add("只有 *5 當名稱", [](Ctx&) { return entry_is("*5", "*5", 1); });
  add("空行略過", [](Ctx&) { return !parse_entry_line("  ").has_value(); });

  // Decoding.
  add("UTF-8 BOM", [](Ctx&) { return decodes_to("\xEF\xBB\xBF王", "王"); });
  add("UTF-16 LE", [](Ctx&) { return decodes_to("\xFF\xFE\x8B\x73", "王"); });
  add("Big5", [](Ctx&) { return decodes_to("\xA4\xFD\xA4\x70\xA9\xFA", "王小明"); });
  add("二進位檔拒收",
      [](Ctx&) { return decodes_to(std::string_view("PK\x03\x04\x00\x00", 6), std::nullopt); });

  // Shapes and tables.
  add("切開", [](Ctx&) {
    ImportOptions o;
    o.shape = TextShape::Split;
    const ListExtraction x = parse_list_text("甲、乙,丙 丁\n戊", o);
    return x.entries == std::vector<std::string>{"甲", "乙", "丙", "丁", "戊"};
  });
  add("猜出是表格", [](Ctx&) { return guess_text_shape(kTableT) == TextShape::Table; });
  add("CSV 引號、標題、重複數", [](Ctx&) {
    const ListExtraction x = parse_list_text(kTableT, table_options(1, false));
    return x.entries == std::vector<std::string>{"王,小明", "李四", "李四"} && x.duplicates == 1;
  });
  add("認得標題列", [](Ctx&) {
    return find_header_cell(kTableT) == std::optional<HeaderCell>(HeaderCell{0, 0}) &&
           !find_header_cell("王小明\n李四").has_value();
  });
  add("去重複",
      [](Ctx&) { return parse_list_text(kTableT, table_options(1, true)).entries.size() == 2; });
  add("猜出一行一筆", [](Ctx&) { return guess_text_shape("甲\n乙\n丙") == TextShape::Lines; });

  // The data file.
  add("存檔往返一致", [](Ctx& ctx) {
    const std::optional<SaveData> back = parse_data_file(serialize_data(ctx.s1));
    return back && save_data_equal(*back, ctx.s1);
  });
  add("截斷的檔認得出來", [](Ctx& ctx) {
    std::string text = serialize_data(ctx.s1);
    std::string_view kept = text;
    // Trailing whitespace is stripped first, so removing three bytes cuts into the file's last
    // real characters and not only its line ends. A text under three bytes fails the check.
    while (!kept.empty() &&
           std::string_view(" \t\n\r\v\f").find(kept.back()) != std::string_view::npos)
      kept.remove_suffix(1);
    if (kept.size() < 3) return false;
    kept.remove_suffix(3);
    return !parse_data_file(kept).has_value();
  });
  add("寫檔、覆寫、讀回", [](Ctx& ctx) {
    const std::string& folder = ctx.open_scratch();
    if (folder.empty()) return false;
    const std::string path = folder + "/d.dat";
    // The second write lands on the file the first one made, so overwriting is tested too.
    const bool written = write_data_file(ctx.s1, path).ok() && write_data_file(ctx.s1, path).ok();
    const LoadedData loaded = load_data_file(path);
    return written && save_data_equal(loaded.data, ctx.s1);
  });
  // Reports its own line because it must close the scratch folder whatever the outcome.
  c.push_back({"壞檔改名留著、用預設名單", [](Ctx& ctx, Report& r) {
                 bool pass = false;
                 const std::string& folder = ctx.open_scratch();
                 if (!folder.empty()) {
                   const std::string path = folder + "/d.dat";
                   // Garbage replaces the previous check's valid d.dat. Loading must fall back to
                   // the defaults with a message and move the bad file aside, leaving d.dat gone
                   // and exactly one file in the folder.
                   const bool written = platform().write_file_flushed(path, "garbage").ok();
                   const LoadedData loaded = load_data_file(path);
                   const auto names = platform().list_directory(folder);
                   pass = written && save_data_equal(loaded.data, default_save_data()) &&
                          loaded.message.has_value() && !platform().path_exists(path) &&
                          names.ok() && names->size() == 1;
                 }
                 ctx.close_scratch();
                 r.line(pass, "壞檔改名留著、用預設名單");
               }});

  // The pot, ranks and how many per press.
  add("同名抽走一個只少一個", [](Ctx& ctx) {
    ctx.s2 = default_save_data();
    ctx.s2.current = 3;
    // Two equal names and one entry weighted 3 make three entries. The record below takes one of
    // the equal names, so the pot keeps one 王小明 and 李四, size 2.
    ctx.s2.lists[3].text = "王小明\n王小明\n李四*3";
    ctx.s2_entries = parse_entry_lines(ctx.s2.lists[3].text);
    ctx.s2.records.push_back(s2_record("王小明", false));
    return build_pot(ctx.s2, ctx.s2_entries).size() == 2;
  });
  add("作廢的人不再抽、倍數整張抽走", [](Ctx& ctx) {
    // A voided record still removes its winner from the pot, and it removes the whole weighted
    // entry, leaving 1.
    ctx.s2.records.push_back(s2_record("李四", true));
    return build_pot(ctx.s2, ctx.s2_entries).size() == 1;
  });
  add("作廢不佔名額", [](Ctx& ctx) {
    // Five places are open after the restart below, so 4 here means only the unvoided winner fills
    // a place.
    const auto status = current_prize_status(ctx.s2);
    return status && status->open == 4;
  });
  add("一次抽的上限", [](Ctx& ctx) {
    // With per_press 10 and 4 places open, the check expects 1, 4 and 0 for the arguments 1, 50
    // and 0.
    ctx.s2.lists[3].per_press = 10;
    return draws_this_press(ctx.s2, 1) == 1 && draws_this_press(ctx.s2, 50) == 4 &&
           draws_this_press(ctx.s2, 0) == 0;
  });
  add("新的一輪", [](Ctx& ctx) {
    // After the restart neither record counts any more: the pot is back to 3 entries and all 5
    // places are open.
    apply_list_action(ctx.s2, ConfirmAction::RestartRound, 0, false);
    const auto status = current_prize_status(ctx.s2);
    return build_pot(ctx.s2, ctx.s2_entries).size() == 3 && status && status->open == 5;
  });
  add("可重複、無獎項", [](Ctx& ctx) {
    DrawList& list = ctx.s2.lists[3];
    // With repeats allowed and no prizes, the check expects per_press (10) even though the
    // argument is 3.
    list.no_repeat = false;
    list.prizes.clear();
    list.cursor = 0;
    return draws_this_press(ctx.s2, 3) == 10 && !current_prize_status(ctx.s2).has_value();
  });
  add("100 人抽到空，無人重複、無人遺漏", [](Ctx&) {
    SaveData s = default_save_data();
    s.current = 3;
    const std::vector<Entry> entries = build_entries(s.lists[3]);
    std::set<std::string> winners;
    // More rounds than entries would mean the pot never empties.
    for (std::size_t round = 0; round <= entries.size(); ++round) {
      // Each drawn name is recorded in the round, so the next pot lacks it. 100 distinct winners,
      // 100 records and an empty pot mean nobody repeated and nobody was left out.
      const std::vector<Entry> pot = build_pot(s, entries);
      const std::optional<std::size_t> w = choose_winner(pot);
      if (!w) break;
      DrawRecord r;
      r.list_id = s.lists[3].id;
      r.in_round = true;
      r.winner = pot[*w].name;
      s.records.push_back(r);
      winners.insert(r.winner);
    }
    return winners.size() == 100 && s.records.size() == 100 && build_pot(s, entries).empty();
  });
  c.push_back({"24 萬抽，機率符合倍數", [](Ctx&, Report& r) {
                 // The weights total 24, so 240000 draws expect 10000 hits per unit of weight, for
                 // example 80000 for the weight-8 entry. chi sums the squared miss over the
                 // expected count across the ten entries.
                 const std::vector<std::uint32_t> weights = {1, 2, 3, 4, 1, 1, 8, 1, 1, 2};
                 std::vector<Entry> pot;
                 for (std::uint32_t w : weights) pot.push_back({std::to_string(w), w});
                 std::vector<std::uint64_t> hits(pot.size(), 0);
                 bool chosen_every_time = true;
                 for (int i = 0; i < 240000; ++i) {
                   const std::optional<std::size_t> w = choose_winner(pot);
                   // A missing or out-of-range index counts as no hit and fails the check.
                   if (w && *w < hits.size())
                     ++hits[*w];
                   else
                     chosen_every_time = false;
                 }
                 double chi = 0.0;
                 for (std::size_t i = 0; i < pot.size(); ++i) {
                   const double expected = 10000.0 * pot[i].weight;
                   const double d = static_cast<double>(hits[i]) - expected;
                   chi += d * d / expected;
                 }
                 r.line(chosen_every_time && chi < 38.0,
                        "24 萬抽，機率符合倍數（卡方 " + fixed(chi, 1) + "，門檻 38）");
               }});

  // The wheel.
  add("轉盤指針停的格＝抽到的格", [](Ctx&) {
    // Cell weights cycle from 1 to 4. Points 8%, 50% and 92% into each span are turned into the
    // pointer angle -kHalfPi minus the point, plus seven whole turns. pointer_cell must return
    // that same cell.
    for (std::size_t n : {1, 2, 3, 12, 60, 120}) {
      std::vector<Entry> cells;
      for (std::size_t i = 0; i < n; ++i)
        cells.push_back({std::to_string(i), static_cast<std::uint32_t>(i % 4 + 1)});
      const std::vector<WheelCellSpan> spans = wheel_cell_spans(cells);
      if (spans.size() != n) return false;
      for (std::size_t i = 0; i < n; ++i) {
        const float width = spans[i].end - spans[i].start;
        for (double f : {0.08, 0.5, 0.92}) {
          const double x = f * static_cast<double>(width) + static_cast<double>(spans[i].start);
          if (pointer_cell(cells, -kHalfPi - x + 7.0 * kTwoPi) != i) return false;
        }
      }
    }
    return true;
  });
  add("大名單：畫出來的格一定包含抽到的", [](Ctx&) {
    std::vector<Entry> entries;
    for (int i = 0; i < 5000; ++i) entries.push_back({std::to_string(i), 1});
    // Uses winners at both ends and in the middle of 5000 entries. The sampled wheel must have 120
    // cells, one of them matching the winner's name and weight.
    for (std::size_t w : {0, 1, 2500, 4999}) {
      const std::vector<Entry> cells = sample_wheel_cells(entries, true, w);
      bool holds = false;
      for (const Entry& e : cells)
        holds = holds || (e.name == entries[w].name && e.weight == entries[w].weight);
      if (cells.size() != 120 || !holds) return false;
    }
    return true;
  });

  // Export cells and rank titles.
  add("匯出 CSV 防公式、引號",
      [](Ctx&) { return csv_field("=1+1") == "'=1+1" && csv_field("a,\"b") == "\"a,\"\"b\""; });
  add("名次編號", [](Ctx&) {
    return rank_title(1) == "第一名" && rank_title(10) == "第十名" &&
           rank_title(11) == "第十一名" && rank_title(20) == "第二十名" &&
           rank_title(99) == "第九十九名" && rank_title(100) == "第100名";
  });

  // Number ranges.
  add("號碼範圍：倒著填、補零、排除", [](Ctx& ctx) {
    // The range runs backwards from 100 to 1, and the exclusions mix separators and ranges, one of
    // them reversed. Removing 4, 13, 50–60 and 98–99 drops 15 of the 100, leaving 85, padded to
    // three digits and ascending from 001.
    ctx.number_list = new_number_list(9, "機");
    ctx.number_list.range_from = 100;
    ctx.number_list.range_to = 1;
    ctx.number_list.excluded = "4、13, 50-60 99~98";
    const std::vector<Entry> e = build_entries(ctx.number_list);
    return e.size() == 85 && e.front().name == "001" && e.back().name == "100";
  });
  add("號碼範圍上限", [](Ctx& ctx) {
    ctx.number_list.range_to = 9'999'999;
    return build_entries(ctx.number_list).size() == 50'000;
  });

  // The ball-machine list's ranks.
  add("預設第一～三名，由第三名開始", [](Ctx& ctx) {
    // By default this list starts on the third of its three ranks, with 3 places open.
    ctx.s4 = default_save_data();
    ctx.s4.current = 4;
    const auto status = current_prize_status(ctx.s4);
    return status && status->name == "第三名" && status->open == 3;
  });
  add("改名不影響已抽數、往前一名", [](Ctx& ctx) {
    DrawList& list = ctx.s4.lists[4];
    // Records point at the rank's id, so renaming the rank keeps its 3 draws. None stay open, and
    // next_open_prize moves to index 1.
    for (int i = 0; i < 3; ++i) {
      DrawRecord r;
      r.list_id = list.id;
      r.prize_id = list.prizes[2].id;
      r.winner = "x";
      r.in_round = true;
      ctx.s4.records.push_back(r);
    }
    list.prizes[2].name = "參加獎";
    const auto status = current_prize_status(ctx.s4);
    return status && status->name == "參加獎" && status->open == 0 &&
           next_open_prize(ctx.s4) == std::optional<std::size_t>(1);
  });
  add("名稱留白就用第幾名", [](Ctx& ctx) {
    // A blank name falls back to the title of the rank's position; index 1 is the second.
    ctx.s4.lists[4].prizes[1].name.clear();
    return prize_display_name(ctx.s4.lists[4].prizes, 1) == "第二名";
  });
  add("名次獎品存檔往返", [](Ctx& ctx) {
    ctx.s4.lists[4].prizes[0].prize = "機車\t一台";
    const std::optional<SaveData> back = parse_data_file(serialize_data(ctx.s4));
    return back && save_data_equal(*back, ctx.s4);
  });

  // Defaults and upgrades.
  add("預設吃食沒有葷食五辛", [](Ctx&) {
    const SaveData s = default_save_data();
    const std::string& text = s.lists[0].text;
    // Every listed character is checked against every character of the default food list, which
    // must also keep its name and 12 entries.
    for (char32_t banned : utf8_to_u32("肉雞鴨鵝豬牛羊魚蝦蟹蛤蛋葷滷蔥蒜韭薤"))
      for (char32_t ch : utf8_to_u32(text))
        if (ch == banned) return false;
    return s.lists[0].name == "今天吃什麼" && parse_entry_lines(text).size() == 12;
  });
  add("舊預設吃食換成素食", [](Ctx&) {
    SaveData s = default_save_data();
    s.current = 0;
    // The exact old built-in text is replaced by the current default when the file is read.
    s.lists[0].text = std::string(kOldLunchText);
    const std::optional<SaveData> back = parse_data_file(serialize_data(s));
    return back && save_data_equal(*back, default_save_data());
  });
  add("自己改過的名單不動", [](Ctx&) {
    SaveData s = default_save_data();
    s.current = 0;
    // One extra line makes the text differ from the old default, so reading leaves it as written.
    s.lists[0].text = std::string(kOldLunchText) + "\n自訂";
    const std::optional<SaveData> back = parse_data_file(serialize_data(s));
    return back && save_data_equal(*back, s);
  });

  // Back to the ball-machine list.
  add("一次抽完這個名次", [](Ctx& ctx) {
    ctx.s4.lists[4].whole_prize = true;
    // Uses whole_prize with the cursor on the second rank; the check expects 2 even with 50 as the
    // argument.
    ctx.s4.lists[4].cursor = 1;
    return draws_this_press(ctx.s4, 50) == 2;
  });
  add("刪掉的名次不重用 id", [](Ctx& ctx) {
    DrawList& list = ctx.s4.lists[4];
    // The popped rank is the one the three earlier records still name by id. The cursor is clamped
    // into the shorter list, and the new rank must get id 4 rather than that id back.
    list.prizes.pop_back();
    if (list.cursor >= list.prizes.size()) list.cursor = list.prizes.size() - 1;
    Prize p;
    p.name = rank_title(list.prizes.size() + 1);
    p.places = 1;
    p.id = next_prize_id(ctx.s4, list);
    list.prizes.push_back(p);
    return list.prizes.size() == 3 && list.prizes[2].id == 4;
  });
  add("新的一輪回到最後一名", [](Ctx& ctx) {
    apply_list_action(ctx.s4, ConfirmAction::RestartRound, 0, false);
    return ctx.s4.lists[4].cursor == 2;
  });
  add("舊版存檔升級（拉霸機變轉盤）", [](Ctx&) {
    const std::string old_file =
        "VOZAZAZ\t1\n"
        "S\t0.7\t0\t6\t0\t0\n"
        "L\t4\t抽\t1\t2\t1\t1\t三獎*5\\n頭獎*1\ta\\nb\n"
        "R\tt\t4\t0\t1\t抽\t三獎\ta\n"
        "END\n";
    // Reading must give two lists. The first is a wheel whose prize text became two prizes, the
    // first with 5 places, and its record is matched to rank 0 by name. The second list is in
    // machine mode.
    const std::optional<SaveData> s = parse_data_file(old_file);
    if (!s || s->lists.size() != 2) return false;
    const DrawList& first = s->lists[0];
    if (first.mode != ListMode::Wheel || first.prizes.size() != 2 || first.prizes[0].places != 5)
      return false;
    int by_name = 0;
    for (const DrawRecord& r : s->records)
      if (r.prize_id == 0 && record_fills_rank(r, first, 0)) ++by_name;
    return by_name == 1 && s->lists[1].mode == ListMode::Machine;
  });

  // Import of a table with a title row.
  add("找到第二列的姓名欄", [](Ctx&) {
    return find_header_cell(kTableU) == std::optional<HeaderCell>(HeaderCell{1, 1});
  });
  add("兩欄合併", [](Ctx&) {
    // Skipping the title and header rows, columns 0 and 1 are joined with a space, and the quotes
    // around the comma cell are removed.
    ImportOptions o = table_options(2, false);
    o.second_column = 1;
    return parse_list_text(kTableU, o).entries ==
           std::vector<std::string>{"A01 王小明", "A02 李,四"};
  });
  add("壞掉的 Excel 不會當掉", [](Ctx&) {
    const std::string path =
        in_temp_folder("vozazaz_bad_" + std::to_string(platform().process_id()) + ".xlsx");
    // Exclusive: a file already standing there is somebody else's.
    if (!platform().write_new_file(path, "PK\x03\x04 not a workbook").ok()) return false;
    // The file is removed right after the open so it does not outlive the check; the failed open
    // must still carry a notice.
    const SpreadsheetOpen opened = open_spreadsheet_for_import(path);
    (void)platform().remove_file(path);
    return !opened.ok() && !opened.notice.empty();
  });

  // The ball machine.
  add("彩球 30 秒都在玻璃球裡、籤變少球跟著少", [](Ctx&) {
    std::vector<Entry> entries;
    // 3000 entries load only 45 balls. 1800 rounds of three 1/180 s steps make 30 seconds, with
    // the last argument true for the first 1200 rounds. After each round every ball must be finite
    // and inside the unit circle.
    for (int i = 0; i < 3000; ++i) entries.push_back({std::to_string(i), 1});
    BallMachine m;
    load_machine_balls(m, entries);
    bool pass = m.balls.size() == 45;
    for (int round = 0; round < 1800; ++round) {
      for (int k = 0; k < 3; ++k) step_machine(m, 1.0f / 180.0f, round < 1200);
      for (const MachineBall& b : m.balls) {
        const double x = b.x, y = b.y;
        if (!std::isfinite(x) || !std::isfinite(y) || x * x + y * y > 1.0) pass = false;
      }
      if (!pass) break;
    }
    // Removing a name that no ball carries still drops one ball, 45 to 44.
    remove_machine_ball(m, "不在裡面的");
    pass = pass && m.balls.size() == 44;
    load_machine_balls(m, std::vector<Entry>(entries.begin(), entries.begin() + 3));
    pass = pass && m.balls.size() == 3;
    load_machine_balls(m, {});
    return pass && m.balls.empty();
  });

  // The sounds: one line per kind.
  c.push_back({"音效", [](Ctx&, Report& r) {
                 // Each of the seven kinds reports its own line. Its samples must be finite, the
                 // clip must last under 8 seconds at kSampleRate, and its peak must be above 0.1
                 // and at most 0.91.
                 for (SoundKind kind :
                      {SoundKind::Tick, SoundKind::Drum, SoundKind::Win, SoundKind::Jackpot,
                       SoundKind::Click, SoundKind::Ball, SoundKind::Pop}) {
                   const Clip clip = render_clip(kind);
                   bool finite = true;
                   double peak = 0.0;
                   for (float s : clip) {
                     if (!std::isfinite(s))
                       finite = false;
                     else
                       peak = std::max(peak, std::fabs(static_cast<double>(s)));
                   }
                   const double seconds = static_cast<double>(clip.size()) / kSampleRate;
                   const bool pass = finite && seconds < 8.0 && peak > 0.1 && peak <= 0.91;
                   r.line(pass, "音效 " + std::string(sound_kind_name(kind)) + "：" +
                                    fixed(seconds, 2) + " 秒、峰值 " + fixed(peak, 2));
                 }
               }});
  return c;
}

}  // namespace

std::vector<SelftestCheck> selftest_checks() { return make_checks(); }

// ---- the run ----

bool run_selftest_checks(const std::vector<SelftestCheck>& checks,
                         const std::vector<std::string>& args, std::ostream& out) {
  SelftestReport report(out);
  {
    SelftestContext ctx;
    for (const SelftestCheck& check : checks) {
      // A library that throws fails its check; the run goes on.
      try {
        check.run(ctx, report);
      } catch (const std::exception&) {
        // A check that reported lines before throwing keeps them, and the failure is added under
        // the check's name.
        report.line(false, check.name);
      } catch (...) {
        report.line(false, check.name);
      }
    }
  }  // the scratch folder goes at the latest here, whatever the checks did

  for (std::size_t i = 0; i < args.size(); ++i) {
    // Only the first "--selftest" counts. The argument after it is opened as an import file and
    // its result printed; without one, nothing is read.
    if (args[i] != "--selftest") continue;
    if (i + 1 < args.size())
      out << selftest_file_line(open_spreadsheet_for_import(args[i + 1])) << '\n';
    break;
  }

  if (report.failed() == 0)
    out << "全部通過\n";
  else
    out << report.failed() << " 項沒過\n";
  out.flush();
  return report.failed() > 0;
}

bool run_selftest(const std::vector<std::string>& args, std::ostream& out) {
  return run_selftest_checks(selftest_checks(), args, out);
}

}  // namespace kv
