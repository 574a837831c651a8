// Sections: white space and trimming, rank titles and display names, CSV
// cells, default lists, equality and copying, identity rules, record counting,
// record time stamps.
#include "model/model.h"

#include <algorithm>
#include <cstdio>
#include <limits>

#include "model/data_file.h"
#include "model/text_util.h"

namespace kv {

// ---- White space and trimming ----

std::string trimmed_copy(std::string_view text) { return std::string(trimmed_view(text)); }

bool is_blank(std::string_view text) { return trimmed_view(text).empty(); }

// ---- Rank titles and display names ----

std::string rank_title(std::uint64_t n) {
  static const char* const kDigits[] = {"", "一", "二", "三", "四", "五", "六", "七", "八", "九"};
  std::string out = "第";
  if (n < 10) {
    out += kDigits[n];
  } else if (n < 20) {
    out += "十";
    out += kDigits[n % 10];
  } else if (n < 100) {
    out += kDigits[n / 10];
    out += "十";
    out += kDigits[n % 10];
  } else {
    out += std::to_string(n);
  }
  out += "名";
  return out;
}

std::string prize_display_name(const std::vector<Prize>& prizes, std::size_t index) {
  if (index < prizes.size()) {
    std::string_view name = trimmed_view(prizes[index].name);
    if (!name.empty()) return std::string(name);
  }
  return rank_title(static_cast<std::uint64_t>(index) + 1);
}

// ---- CSV cells ----

std::string csv_field(std::string_view text) {
  std::string cell;
  if (!text.empty()) {
    char c = text.front();
    // A leading sign would make a spreadsheet read the cell as a formula.
    if (c == '=' || c == '-' || c == '+' || c == '@' || c == '\t') cell.push_back('\'');
  }
  cell.append(text);
  if (cell.find_first_of(",\"\r\n") == std::string::npos) return cell;
  std::string quoted = "\"";
  for (char c : cell) {
    if (c == '"') quoted.push_back('"');
    quoted.push_back(c);
  }
  quoted.push_back('"');
  return quoted;
}

// ---- Default lists ----

namespace {

std::string join_lines(std::initializer_list<const char*> lines) {
  std::string out;
  for (const char* line : lines) {
    if (!out.empty()) out.push_back('\n');
    out += line;
  }
  return out;
}

DrawList plain_list(std::uint32_t id, std::string name, std::string text) {
  DrawList list;
  list.id = id;
  list.name = std::move(name);
  list.text = std::move(text);
  return list;
}

}  // namespace

DrawList new_number_list(std::uint32_t id, const std::string& name) {
  DrawList list;
  list.id = id;
  list.name = name;
  list.use_numbers = true;
  list.range_from = 1;
  list.range_to = 100;
  list.zero_pad = true;
  for (std::uint32_t i = 1; i <= 3; ++i) list.prizes.push_back(Prize{rank_title(i), "", i, i});
  list.cursor = 2;  // the ball machine works up from the last rank
  list.last_first = true;
  list.no_repeat = true;
  list.per_press = 1;
  list.mode = ListMode::Machine;
  return list;
}

SaveData default_save_data() {
  SaveData data;
  data.lists.push_back(plain_list(1, "今天吃什麼", default_lunch_text()));
  data.lists.push_back(plain_list(2, "今天喝什麼",
                                  join_lines({"珍珠奶茶", "紅茶", "綠茶", "烏龍茶", "冬瓜茶",
                                              "多多綠", "檸檬汁", "豆漿", "咖啡", "喝水就好"})));
  data.lists.push_back(
      plain_list(3, "誰去跑腿", join_lines({"小明", "小華", "小美", "阿志", "阿嬌"})));

  std::string numbers;
  for (int i = 1; i <= 100; ++i) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%03d", i);
    if (i > 1) numbers.push_back('\n');
    numbers += buf;
  }
  DrawList shop = plain_list(4, "店慶抽獎", std::move(numbers));
  shop.prizes = parse_prize_lines("三獎*5\n二獎*2\n頭獎*1");
  shop.no_repeat = true;
  data.lists.push_back(std::move(shop));

  data.lists.push_back(new_number_list(5, "抽獎機"));
  return data;
}

std::string default_lunch_text() {
  return join_lines({"素燥飯", "素食自助餐", "素水餃", "素咖哩飯", "番茄豆腐麵", "素油飯",
                     "豆皮壽司", "羅漢齋麵", "素涼麵", "素火鍋", "起司焗烤飯", "奶油蘑菇麵"});
}

// ---- Equality and copying ----

bool prizes_equal(const std::vector<Prize>& a, const std::vector<Prize>& b) { return a == b; }

bool draw_lists_equal(const DrawList& a, const DrawList& b) { return a == b; }

DrawList clone_list_settings(const DrawList& list) {
  DrawList copy;
  static_cast<ListSettings&>(copy) = list;
  return copy;
}

// A list is its settings, its name and its text: a field added to DrawList
// itself rather than to ListSettings would escape list_settings_equal.
static_assert(sizeof(DrawList) == sizeof(ListSettings) + 2 * sizeof(std::string),
              "a list's new field belongs in ListSettings");

bool list_settings_equal(const DrawList& a, const DrawList& b) {
  return static_cast<const ListSettings&>(a) == static_cast<const ListSettings&>(b);
}

bool save_data_equal(const SaveData& a, const SaveData& b) { return a == b; }

DrawList clone_draw_list(const DrawList& list) { return list; }

// ---- Identity rules ----

std::uint32_t next_free_id(std::vector<std::uint32_t> used) {
  std::uint32_t top = 0;
  for (std::uint32_t id : used) top = std::max(top, id);
  if (top < std::numeric_limits<std::uint32_t>::max()) return top + 1;
  // Only a damaged file gets here: hand out the smallest id nobody holds
  // rather than wrap round to 0 or repeat one in use.
  std::sort(used.begin(), used.end());
  std::uint32_t candidate = 1;
  for (std::uint32_t id : used) {
    if (id == candidate)
      ++candidate;
    else if (id > candidate)
      break;
  }
  return candidate;
}

std::uint32_t next_list_id(const SaveData& data) {
  std::vector<std::uint32_t> used;
  used.reserve(data.lists.size() + data.records.size());
  for (const DrawList& l : data.lists) used.push_back(l.id);
  for (const DrawRecord& r : data.records) used.push_back(r.list_id);
  return next_free_id(std::move(used));
}

std::uint32_t next_prize_id(const SaveData& data, const DrawList& list) {
  std::vector<std::uint32_t> used;
  for (const Prize& p : list.prizes) used.push_back(p.id);
  for (const DrawRecord& r : data.records)
    if (r.list_id == list.id) used.push_back(r.prize_id);
  return next_free_id(std::move(used));
}

// ---- Record counting ----

bool record_counts_for_list(const DrawRecord& r, const DrawList& list) {
  return r.in_round && r.list_id == list.id;
}

bool record_fills_rank(const DrawRecord& r, const DrawList& list, std::size_t index) {
  if (index >= list.prizes.size() || r.voided || !record_counts_for_list(r, list)) return false;
  const Prize& rank = list.prizes[index];
  // Records of old files carry no rank id: they count by the rank's exact name.
  if (r.prize_id != 0) return r.prize_id == rank.id;
  return !r.prize_name.empty() && r.prize_name == rank.name;
}

// ---- Record time stamps ----

std::string record_time_text(const LocalTime& t) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour,
                t.minute, t.second);
  return buf;
}

}  // namespace kv
