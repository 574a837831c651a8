// The list model: saved state, lists, ranks, entries and winner records, the
// built-in default lists and the small text operations shared by the panels.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"
#include "platform/utf8.h"

namespace kv {

enum class ListMode : std::uint8_t {
  Wheel = 0,    // 轉盤
  Machine = 2,  // 抽獎機
};

struct Prize {
  std::string name;   // as typed; may be blank (then the rank title is shown)
  std::string prize;  // what is won; may be empty
  std::uint32_t id = 0;
  std::uint32_t places = 1;  // 1..9999

  bool operator==(const Prize&) const = default;
};

struct Entry {
  std::string name;
  std::uint32_t weight = 1;  // tickets
};

// Everything of a list but its name and its text: what the panels' widgets
// edit in place, compared and copied whole once a frame (a list's text may
// hold half a million lines, so it stays out of here).
struct ListSettings {
  std::uint32_t id = 0;
  bool no_repeat = false;
  std::uint32_t per_press = 1;  // 1..50
  ListMode mode = ListMode::Wheel;
  std::size_t cursor = 0;  // current rank
  std::vector<Prize> prizes;
  bool last_first = false;
  bool whole_prize = false;
  bool use_numbers = false;
  std::uint32_t range_from = 1;
  std::uint32_t range_to = 100;
  bool zero_pad = true;
  std::string excluded;

  bool operator==(const ListSettings&) const = default;
};

// The comparisons are the compiler's, so a field added to a list is compared
// and copied with the others without anyone having to remember it.
struct DrawList : ListSettings {
  std::string name;
  std::string text;  // one entry per line, LF-separated

  bool operator==(const DrawList&) const = default;
};

struct DrawRecord {
  std::string time;  // "YYYY-MM-DD hh:mm:ss"
  std::uint32_t list_id = 0;
  bool voided = false;
  bool in_round = true;
  std::string list_name;
  std::string prize_name;
  std::string winner;
  std::uint32_t prize_id = 0;
  std::string prize;

  bool operator==(const DrawRecord&) const = default;
};

struct SaveData {
  std::vector<DrawList> lists;
  std::vector<DrawRecord> records;
  std::uint64_t current = 0;
  float volume = 0.7f;
  float spin_seconds = 6.0f;
  bool muted = false;
  bool big_text = false;

  bool operator==(const SaveData&) const = default;
};

SaveData default_save_data();
// The entry text of the built-in list "今天吃什麼".
std::string default_lunch_text();
DrawList new_number_list(std::uint32_t id, const std::string& name);

std::string rank_title(std::uint64_t n);
std::string prize_display_name(const std::vector<Prize>& prizes, std::size_t index);

// `text` without white space at either end (is_white_space, trimmed_view:
// platform/utf8.h).
std::string trimmed_copy(std::string_view text);
bool is_blank(std::string_view text);

std::string csv_field(std::string_view text);

bool prizes_equal(const std::vector<Prize>& a, const std::vector<Prize>& b);
bool draw_lists_equal(const DrawList& a, const DrawList& b);
bool save_data_equal(const SaveData& a, const SaveData& b);
DrawList clone_draw_list(const DrawList& list);
// The same for every field but `name` and `text`, which a panel's widgets never
// edit in place (renaming and text edits mark their own change): a list of
// half a million lines is neither copied nor compared once a frame.
DrawList clone_list_settings(const DrawList& list);
bool list_settings_equal(const DrawList& a, const DrawList& b);

// Identity rules: the id a new or copied list gets, and the id of a new rank.
std::uint32_t next_list_id(const SaveData& data);
std::uint32_t next_prize_id(const SaveData& data, const DrawList& list);
// 1 + the largest of `used` (1 when empty); should that overflow, the smallest
// id of 1 or more that is not in `used`.
std::uint32_t next_free_id(std::vector<std::uint32_t> used);

// Whether a record counts for `list` (its list and in the current round), and
// whether it fills a place of `prizes[index]`.
bool record_counts_for_list(const DrawRecord& r, const DrawList& list);
bool record_fills_rank(const DrawRecord& r, const DrawList& list, std::size_t index);

// A record's time stamp: "YYYY-MM-DD hh:mm:ss".
std::string record_time_text(const LocalTime& t);

}  // namespace kv
