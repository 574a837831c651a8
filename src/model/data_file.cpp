// Sections: field escapes and number fields, rank lines, writing the text,
// reading the text, loading with recovery, writing the file.
#include "model/data_file.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <unordered_map>
#include <unordered_set>

#include "model/entries.h"
#include "model/text_util.h"
#include "platform/platform.h"

namespace kv {

namespace {

constexpr std::string_view kHeader = "VOZAZAZ\t1";

// The lunch list of older versions, swapped for today's on reading.
constexpr std::string_view kOldLunchText =
    "滷肉飯\n牛肉麵\n雞腿便當\n水餃\n咖哩飯\n鍋燒意麵\n炒飯\n壽司\n義大利麵\n自助餐\n涼麵\n火鍋";

// The first `max` TAB-separated fields of a line, empty ones kept. Fields past
// `max` are never needed, and a line of millions of TABs must not cost a
// field each.
std::vector<std::string_view> first_fields(std::string_view line, std::size_t max) {
  std::vector<std::string_view> fields;
  std::size_t start = 0;
  while (fields.size() < max) {
    std::size_t tab = line.find('\t', start);
    if (tab == std::string_view::npos) {
      fields.push_back(line.substr(start));
      break;
    }
    fields.push_back(line.substr(start, tab - start));
    start = tab + 1;
  }
  return fields;
}

// Decimal digits with at most one leading "+", fitting in T.
template <class T>
std::optional<T> read_whole(std::string_view field) {
  if (!field.empty() && field.front() == '+') field.remove_prefix(1);
  if (field.empty()) return std::nullopt;
  T value = 0;
  for (char c : field) {
    if (c < '0' || c > '9') return std::nullopt;
    T digit = static_cast<T>(c - '0');
    if (value > (std::numeric_limits<T>::max() - digit) / 10) return std::nullopt;
    value = static_cast<T>(value * 10 + digit);
  }
  return value;
}

bool read_switch(std::string_view field) { return field == "1"; }

// Whether a decimal mantissa/exponent text that overflowed a double names a
// huge number (true) or a tiny one (false).
bool overflow_is_huge(std::string_view text) {
  std::size_t e_at = text.find_first_of("eE");
  std::string_view mantissa = text.substr(0, e_at);
  std::int64_t magnitude = 0;  // decimal exponent of the first significant digit
  std::size_t point = mantissa.find('.');
  std::size_t int_end = point == std::string_view::npos ? mantissa.size() : point;
  std::size_t first_sig = mantissa.find_first_of("123456789");
  if (first_sig == std::string_view::npos) return false;
  if (first_sig < int_end) {
    magnitude = static_cast<std::int64_t>(int_end - first_sig);
  } else {
    magnitude = -static_cast<std::int64_t>(first_sig - int_end - 1);
  }
  if (e_at != std::string_view::npos) {
    std::string_view exp = text.substr(e_at + 1);
    bool negative = !exp.empty() && exp.front() == '-';
    if (!exp.empty() && (exp.front() == '-' || exp.front() == '+')) exp.remove_prefix(1);
    std::int64_t e = 0;
    for (char c : exp) e = std::min<std::int64_t>(e * 10 + (c - '0'), 1'000'000'000);
    magnitude += negative ? -e : e;
  }
  return magnitude > 0;
}

// Usual decimal notation with an optional sign and exponent; infinity and
// not-a-number words in any letter case.
std::optional<float> read_float(std::string_view field) {
  bool negative = false;
  if (!field.empty() && field.front() == '+') {
    field.remove_prefix(1);
    if (!field.empty() && (field.front() == '+' || field.front() == '-')) return std::nullopt;
  } else if (!field.empty() && field.front() == '-') {
    field.remove_prefix(1);
    negative = true;
    if (!field.empty() && (field.front() == '+' || field.front() == '-')) return std::nullopt;
  }
  if (field.empty()) return std::nullopt;
  const char* first = field.data();
  const char* last = first + field.size();
  float value = 0;
  auto [ptr, ec] = std::from_chars(first, last, value, std::chars_format::general);
  if (ptr != last) return std::nullopt;
  if (ec == std::errc::result_out_of_range) {
    double wide = 0;
    auto [wptr, wec] = std::from_chars(first, last, wide, std::chars_format::general);
    if (wec == std::errc()) {
      value = static_cast<float>(wide);
    } else {
      value = overflow_is_huge(field) ? std::numeric_limits<float>::infinity() : 0.0f;
    }
  } else if (ec != std::errc()) {
    return std::nullopt;
  }
  return negative ? -value : value;
}

// Shortest text that reads back as the same float, never with an exponent.
std::string write_float(float value) {
  char buf[128];
  auto [ptr, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed);
  if (ec != std::errc()) return "0";
  return std::string(buf, ptr);
}

// A reader never hands the model a value outside its range or not a number:
// a not-a-number field takes the setting's default.
float limit_setting(float value, float low, float high, float fallback) {
  if (std::isnan(value)) return fallback;
  return std::clamp(value, low, high);
}

// A text field as written: valid UTF-8 (so the reader never rejects what the
// writer wrote) and escaped.
std::string text_field(std::string_view text) {
  if (is_valid_utf8(text)) return escape_field(text);
  return escape_field(sanitize_utf8(text));
}

void append_field(std::string& out, std::string_view field) {
  out.push_back('\t');
  out.append(field);
}

void append_number(std::string& out, std::uint64_t n) { append_field(out, std::to_string(n)); }

void append_switch(std::string& out, bool on) { append_field(out, on ? "1" : "0"); }

// Gives every repeat of an id after its first a fresh one, so each id is held
// once. `ids` are the ids in order; `reserved` are ids that something else
// (records) still names: a fresh id never takes one of those either, or the
// records would start to count for the renumbered item.
void renumber_repeated_ids(const std::vector<std::uint32_t*>& ids,
                           const std::vector<std::uint32_t>& reserved) {
  std::unordered_set<std::uint32_t> seen;
  seen.reserve(ids.size());
  bool repeats = false;
  for (const std::uint32_t* id : ids) repeats = !seen.insert(*id).second || repeats;
  if (!repeats) return;

  std::unordered_set<std::uint32_t> taken(reserved.begin(), reserved.end());
  taken.insert(seen.begin(), seen.end());
  std::uint32_t top = 0;
  for (std::uint32_t id : taken) top = std::max(top, id);
  std::uint32_t low = 1;  // where the search for a gap goes on once the top is reached
  auto fresh = [&]() -> std::uint32_t {
    if (top < std::numeric_limits<std::uint32_t>::max()) return ++top;
    while (taken.count(low) != 0) ++low;
    return low;
  };
  seen.clear();
  for (std::uint32_t* id : ids) {
    if (seen.insert(*id).second) continue;
    *id = fresh();
    seen.insert(*id);
    taken.insert(*id);
  }
}

// A hand-edited file may repeat a list id or a rank id within a list. The
// interface keys its rows and widgets by these ids, so two of one id would
// edit, pick or count as one. The first holder keeps the id; ranks are
// numbered per list, so the same rank id in two lists is no repeat.
void make_ids_unique(SaveData& data) {
  std::vector<std::uint32_t*> ids;
  std::vector<std::uint32_t> reserved;
  for (DrawList& l : data.lists) ids.push_back(&l.id);
  for (const DrawRecord& r : data.records) reserved.push_back(r.list_id);
  renumber_repeated_ids(ids, reserved);

  // The rank ids that each list's records name, gathered once for all lists.
  std::optional<std::unordered_map<std::uint32_t, std::vector<std::uint32_t>>> named;
  for (DrawList& l : data.lists) {
    if (l.prizes.size() < 2) continue;
    ids.clear();
    for (Prize& p : l.prizes) ids.push_back(&p.id);
    if (!named) {
      named.emplace();
      for (const DrawRecord& r : data.records) (*named)[r.list_id].push_back(r.prize_id);
    }
    const auto it = named->find(l.id);
    renumber_repeated_ids(ids, it == named->end() ? std::vector<std::uint32_t>{} : it->second);
  }
}

}  // namespace

// ---- Field escapes ----

std::string escape_field(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 8);
  for (char c : text) {
    switch (c) {
      case '\\':
        out += "\\\\";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\r':
        break;
      case '\n':
        out += "\\n";
        break;
      default:
        out.push_back(c);
    }
  }
  return out;
}

std::string unescape_field(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c != '\\') {
      out.push_back(c);
      continue;
    }
    if (++i == text.size()) break;  // a lone backslash at the end is dropped
    char next = text[i];
    out.push_back(next == 'n' ? '\n' : next == 't' ? '\t' : next);
  }
  return out;
}

// ---- Rank lines ----

std::vector<Prize> parse_prize_lines(std::string_view text) {
  std::vector<Prize> prizes;
  std::uint32_t top = 0;
  auto next_id = [&]() -> std::uint32_t {
    if (top < std::numeric_limits<std::uint32_t>::max()) return top + 1;
    std::vector<std::uint32_t> used;
    for (const Prize& p : prizes) used.push_back(p.id);
    return next_free_id(std::move(used));
  };
  for_each_line(text, [&](std::string_view line) {
    std::vector<std::string_view> f = first_fields(line, 4);
    Prize p;
    if (f.size() >= 4) {
      auto id = read_whole<std::uint32_t>(f[0]);
      p.id = id ? *id : next_id();
      auto places = read_whole<std::uint32_t>(f[1]);
      p.places = !places || *places == 0 ? 1 : std::min<std::uint32_t>(*places, kMaxEntryWeight);
      p.name = unescape_field(f[2]);
      p.prize = unescape_field(f[3]);
    } else {
      std::optional<Entry> e = parse_entry_line(line);
      if (!e) return true;
      p.id = next_id();
      p.name = std::move(e->name);
      p.places = e->weight;
    }
    top = std::max(top, p.id);
    prizes.push_back(std::move(p));
    return true;
  });
  return prizes;
}

// ---- Writing the text ----

std::string serialize_data(const SaveData& data) {
  std::string out;
  out.reserve(256 + data.lists.size() * 512 + data.records.size() * 128);
  out += kHeader;
  out += "\nS";
  append_field(out, write_float(data.volume));
  append_switch(out, data.muted);
  append_field(out, write_float(data.spin_seconds));
  append_switch(out, data.big_text);
  append_number(out, data.current);
  out.push_back('\n');

  std::string ranks;
  for (const DrawList& l : data.lists) {
    ranks.clear();
    for (const Prize& p : l.prizes) {
      if (!ranks.empty()) ranks.push_back('\n');
      ranks += std::to_string(p.id);
      append_number(ranks, p.places);
      append_field(ranks, text_field(p.name));
      append_field(ranks, text_field(p.prize));
    }
    out.push_back('L');
    append_number(out, l.id);
    append_field(out, text_field(l.name));
    append_switch(out, l.no_repeat);
    append_number(out, l.per_press);
    append_number(out, static_cast<std::uint64_t>(l.mode));
    append_number(out, l.cursor);
    append_field(out, escape_field(ranks));
    append_field(out, text_field(l.text));
    append_switch(out, l.last_first);
    append_switch(out, l.whole_prize);
    append_switch(out, l.use_numbers);
    append_number(out, l.range_from);
    append_number(out, l.range_to);
    append_switch(out, l.zero_pad);
    append_field(out, text_field(l.excluded));
    out.push_back('\n');
  }

  for (const DrawRecord& r : data.records) {
    out.push_back('R');
    append_field(out, text_field(r.time));
    append_number(out, r.list_id);
    append_switch(out, r.voided);
    append_switch(out, r.in_round);
    append_field(out, text_field(r.list_name));
    append_field(out, text_field(r.prize_name));
    append_field(out, text_field(r.winner));
    append_number(out, r.prize_id);
    append_field(out, text_field(r.prize));
    out.push_back('\n');
  }
  out += "END\n";
  return out;
}

// ---- Reading the text ----

std::optional<SaveData> parse_data_file(std::string_view text) {
  text = drop_leading_boms(text);
  if (text.size() < kHeader.size() || text.substr(0, kHeader.size()) != kHeader)
    return std::nullopt;
  std::string_view body = trimmed_view(text);
  if (body.size() < 4 || body.substr(body.size() - 4) != "\nEND") return std::nullopt;

  const SaveData defaults = default_save_data();
  SaveData data;
  data.current = defaults.current;
  data.volume = defaults.volume;
  data.spin_seconds = defaults.spin_seconds;
  data.muted = defaults.muted;
  data.big_text = defaults.big_text;

  bool valid = true;
  bool old_format = false;
  bool first = true;
  for_each_line(text, [&](std::string_view line) {
    if (first) {
      first = false;
      return true;
    }
    if (line.size() < 2 || line[1] != '\t') return true;  // kind must be one character
    const char kind = line[0];
    if (kind == 'S') {
      std::vector<std::string_view> f = first_fields(line, 6);
      if (f.size() < 6) return true;
      auto volume = read_float(f[1]);
      auto spin = read_float(f[3]);
      auto current = read_whole<std::uint64_t>(f[5]);
      if (!volume || !spin || !current) return valid = false;
      data.volume = limit_setting(*volume, 0.0f, 1.0f, defaults.volume);
      data.muted = read_switch(f[2]);
      data.spin_seconds = limit_setting(*spin, 2.0f, 20.0f, defaults.spin_seconds);
      data.big_text = read_switch(f[4]);
      data.current = *current;
    } else if (kind == 'L') {
      std::vector<std::string_view> f = first_fields(line, 16);
      if (f.size() < 9) return true;
      DrawList l;
      auto id = read_whole<std::uint32_t>(f[1]);
      auto per_press = read_whole<std::uint32_t>(f[4]);
      auto cursor = read_whole<std::uint64_t>(f[6]);
      if (!id || !per_press || !cursor) return valid = false;
      l.id = *id;
      l.name = unescape_field(f[2]);
      l.no_repeat = read_switch(f[3]);
      l.per_press = std::clamp<std::uint32_t>(*per_press, 1, 50);
      l.mode = f[5] == "2" ? ListMode::Machine : ListMode::Wheel;
      l.prizes = parse_prize_lines(unescape_field(f[7]));
      l.text = unescape_field(f[8]);
      if (f.size() >= 16) {
        auto from = read_whole<std::uint32_t>(f[12]);
        auto to = read_whole<std::uint32_t>(f[13]);
        if (!from || !to) return valid = false;
        l.last_first = read_switch(f[9]);
        l.whole_prize = read_switch(f[10]);
        l.use_numbers = read_switch(f[11]);
        l.range_from = *from;
        l.range_to = *to;
        l.zero_pad = read_switch(f[14]);
        l.excluded = unescape_field(f[15]);
      } else {
        old_format = true;
      }
      l.cursor =
          l.prizes.empty()
              ? 0
              : static_cast<std::size_t>(std::min<std::uint64_t>(*cursor, l.prizes.size() - 1));
      data.lists.push_back(std::move(l));
    } else if (kind == 'R') {
      std::vector<std::string_view> f = first_fields(line, 10);
      if (f.size() < 8) return true;
      auto list_id = read_whole<std::uint32_t>(f[2]);
      if (!list_id) return valid = false;
      DrawRecord r;
      r.time = unescape_field(f[1]);
      r.list_id = *list_id;
      r.voided = read_switch(f[3]);
      r.in_round = read_switch(f[4]);
      r.list_name = unescape_field(f[5]);
      r.prize_name = unescape_field(f[6]);
      r.winner = unescape_field(f[7]);
      if (f.size() >= 9) r.prize_id = read_whole<std::uint32_t>(f[8]).value_or(0);
      if (f.size() >= 10) r.prize = unescape_field(f[9]);
      data.records.push_back(std::move(r));
    }
    return true;
  });
  if (!valid || data.lists.empty()) return std::nullopt;

  make_ids_unique(data);
  for (DrawList& l : data.lists) {
    if (l.text == kOldLunchText) l.text = default_lunch_text();
  }
  data.current = std::min<std::uint64_t>(data.current, data.lists.size() - 1);
  if (old_format) data.lists.push_back(new_number_list(next_list_id(data), "抽獎機"));
  return data;
}

// ---- Loading with recovery ----

std::string replace_extension(const std::string& path, std::string_view ext) {
  std::size_t name_start = path.find_last_of("/\\");
  name_start = name_start == std::string::npos ? 0 : name_start + 1;
  std::size_t dot = path.rfind('.');
  std::string out;
  if (dot == std::string::npos || dot < name_start) {
    out = path + ".";
  } else {
    out = path.substr(0, dot + 1);
  }
  out.append(ext);
  return out;
}

namespace {

bool has_old_format_list_line(std::string_view text) {
  bool found = false;
  for_each_line(text, [&](std::string_view line) {
    if (line.size() >= 2 && line[0] == 'L' && line[1] == '\t') {
      std::size_t tabs = 0;
      for (std::size_t at = line.find('\t'); at != std::string_view::npos && tabs < 15;
           at = line.find('\t', at + 1))
        ++tabs;
      if (tabs < 15) {
        found = true;
        return false;
      }
    }
    return true;
  });
  return found;
}

// Moves a bad file out of the way under the first free "壞檔" name; the new
// path, or nothing when it could not be moved.
std::optional<std::string> move_aside(const std::string& path) {
  Platform& p = platform();
  // A bound keeps a folder full of old bad files (or a filesystem that answers
  // oddly) from holding the start-up forever.
  for (int n = 1; n <= 10000; ++n) {
    std::string target = replace_extension(
        path, n == 1 ? std::string("壞檔.txt") : "壞檔" + std::to_string(n) + ".txt");
    if (p.path_exists(target)) continue;
    if (p.move_file(path, target).ok()) return target;
    // Taken between the check and the move: try the next name; any other
    // failure will not mend itself.
    if (!p.path_exists(target)) return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace

LoadedData load_data_file(const std::string& path) {
  LoadedData out;
  FileRead read = platform().read_file(path, kMaxDataFileBytes);
  if (!read.ok) {
    out.data = default_save_data();
    if (read.failure.kind != FileErrorKind::NotFound) {
      // The file is there but could not be read: a save now would destroy it.
      out.message = "存檔讀不到（" + read.failure.error.message + "），這次不會存檔以免蓋掉原檔";
      out.save_allowed = false;
    }
    return out;
  }

  if (is_valid_utf8(read.bytes)) {
    if (std::optional<SaveData> parsed = parse_data_file(read.bytes)) {
      if (has_old_format_list_line(read.bytes)) {
        // write_new_file never overwrites, so the first backup is the one kept.
        (void)platform().write_new_file(replace_extension(path, "舊版備份.dat"), read.bytes);
      }
      out.data = std::move(*parsed);
      return out;
    }
  }

  out.data = default_save_data();
  if (std::optional<std::string> moved = move_aside(path)) {
    out.message = "存檔讀不出來，已改用預設名單；原檔留在 " + *moved;
  } else {
    out.message = "存檔讀不出來，已改用預設名單；原檔還在 " + path + "，這次不會存檔以免蓋掉它";
    out.save_allowed = false;
  }
  return out;
}

// ---- Writing the file ----

Status write_data_file(const SaveData& data, const std::string& path) {
  // A state without lists would be written as a file the reader rejects.
  if (data.lists.empty()) return Error{"沒有任何名單，不存檔", 0};
  Platform& p = platform();
  // A data file that is a link keeps being one: the file it points to is
  // replaced, beside itself.
  const std::string target = p.link_target(path);
  std::string temp = replace_extension(target, "tmp");
  // Writing the temporary file must never truncate the data file itself.
  if (temp == target) temp = target + ".tmp";
  const std::string text = serialize_data(data);
  // Whatever stands at the temporary name (a file a crash left, a link that
  // would send the text elsewhere) goes; the new file is then created only
  // where nothing stands, never through a link.
  (void)p.remove_file(temp);
  Status s = p.write_new_file(temp, text);
  if (s.ok()) s = p.replace_file(temp, target);
  // A half-written temporary file (a full disk, a size limit) is of no use,
  // and the data file itself is untouched: leave nothing behind.
  if (!s.ok()) (void)p.remove_file(temp);
  return s;
}

}  // namespace kv
