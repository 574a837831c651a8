/*
 * Works out who can win, and how many draws a press makes, from the current list `lists[current]`,
 * without changing the SaveData. build_pot drops already-drawn entries through DrawnNames, a
 * counting hash table over the winners of the records. places_taken counts the records that fill a
 * rank, and current_prize_status, draws_this_press and next_open_prize are built on it. The
 * weighted choice lays the pot's weights end to end and maps a uniform ticket from random_below
 * onto them.
 */
#include "model/pot.h"

#include <algorithm>
#include <string_view>

#include "model/name_set.h"
#include "model/random.h"

namespace kv {

const DrawList* current_list(const SaveData& data) {
  return data.current < data.lists.size() ? &data.lists[data.current] : nullptr;
}

DrawList* current_list(SaveData& data) {
  return data.current < data.lists.size() ? &data.lists[data.current] : nullptr;
}

namespace {

// How many entries of each drawn name are still to be kept out of the pot. The
// pot is rebuilt before every draw of lists of up to 50,000 entries, so this is
// an open-addressing table over the record names that compares a stored hash
// (name_hash) before any text.
class DrawnNames {
 public:
  explicit DrawnNames(std::size_t names) {
    // Sized like NameSet: a power of two, at least four times the counting records, so the linear
    // probe in find always reaches an empty slot.
    std::size_t cap = 16;
    while (cap < names * 4) cap *= 2;
    hashes_.assign(cap, 0);
    slots_.resize(cap);
  }

  void add(std::string_view name) {
    const std::uint64_t h = name_hash(name);
    const std::size_t i = find(name, h);
    if (hashes_[i] == 0) {
      hashes_[i] = h;
      // The view points into the record's winner string, so the records must outlive the table; a
      // name seen again only raises its count.
      slots_[i].name = name;
    }
    ++slots_[i].count;
  }

  // Whether `name` is still owed one exclusion; uses it up when so.
  bool take(std::string_view name) {
    const std::size_t i = find(name, name_hash(name));
    // A name never added, or one whose exclusions are used up, stays in the pot.
    if (hashes_[i] == 0 || slots_[i].count == 0) return false;
    --slots_[i].count;
    return true;
  }

 private:
  struct Slot {
    std::string_view name;
    std::size_t count = 0;
  };

  std::size_t find(std::string_view name, std::uint64_t h) const {
    const std::size_t mask = hashes_.size() - 1;
    for (std::size_t i = static_cast<std::size_t>(h >> 7) & mask;; i = (i + 1) & mask)
      if (hashes_[i] == 0 || (hashes_[i] == h && slots_[i].name == name)) return i;
  }

  std::vector<std::uint64_t> hashes_;
  std::vector<Slot> slots_;
};

}  // namespace

std::vector<Entry> build_pot(const SaveData& data, const std::vector<Entry>& entries) {
  const DrawList* list = current_list(data);
  if (list == nullptr) return {};
  // Without no-repeat, the entries go into the pot as they are, duplicates included.
  if (!list->no_repeat) return entries;

  std::size_t counting = 0;
  for (const DrawRecord& r : data.records) counting += record_counts_for_list(r, *list);
  // With no counting record there is nothing to exclude, so no table is built.
  if (counting == 0) return entries;

  // The table is sized by the number of counting records, which is at least the number of distinct
  // names in it.
  DrawnNames drawn(counting);
  for (const DrawRecord& r : data.records)
    if (record_counts_for_list(r, *list)) drawn.add(r.winner);

  std::vector<Entry> pot;
  pot.reserve(entries.size());
  // Each record keeps exactly one entry of its name out: the first ones in order.
  for (const Entry& e : entries)
    if (!drawn.take(e.name)) pot.push_back(e);
  return pot;
}

std::uint32_t places_taken(const SaveData& data, const DrawList& list, std::size_t index) {
  std::uint32_t taken = 0;
  for (const DrawRecord& r : data.records)
    if (record_fills_rank(r, list, index)) ++taken;
  return taken;
}

std::optional<PrizeStatus> current_prize_status(const SaveData& data) {
  const DrawList* list = current_list(data);
  if (list == nullptr || list->prizes.empty()) return std::nullopt;
  // A cursor past the last rank reads as the last rank; e.g. cursor 5 with 3 ranks reads rank 2.
  const std::size_t index = std::min(list->cursor, list->prizes.size() - 1);
  const Prize& rank = list->prizes[index];
  const std::uint32_t taken = places_taken(data, *list, index);

  PrizeStatus s;
  s.name = prize_display_name(list->prizes, index);
  s.prize = rank.prize;
  s.id = rank.id;
  s.places = rank.places;
  // More records than places, e.g. 4 taken of 3, give 0 open instead of wrapping round.
  s.open = taken < rank.places ? rank.places - taken : 0;
  return s;
}

std::size_t draws_this_press(const SaveData& data, std::size_t pot_size) {
  const DrawList* list = current_list(data);
  if (list == nullptr || pot_size == 0) return 0;
  const auto status = current_prize_status(data);
  // With whole_prize, the press draws every open place up to kMaxWholePrizeDraws; otherwise it
  // draws per_press. With no-repeat, the pot size caps this, and an existing rank caps it at the
  // open places. E.g. per_press 5, no-repeat, a pot of 3 and 10 open places give 3.
  std::size_t n = (status && list->whole_prize)
                      ? std::min<std::size_t>(status->open, kMaxWholePrizeDraws)
                      : list->per_press;
  if (list->no_repeat) n = std::min(n, pot_size);
  if (status) n = std::min<std::size_t>(n, status->open);
  return n;
}

std::optional<std::size_t> next_open_prize(const SaveData& data) {
  const DrawList* list = current_list(data);
  if (list == nullptr) return std::nullopt;
  const std::size_t c = list->prizes.size();
  if (c < 2) return std::nullopt;
  // The same rank that current_prize_status reads as current.
  const std::size_t cursor = std::min(list->cursor, c - 1);
  for (std::size_t i = 1; i < c; ++i) {
    // With 4 ranks and cursor 1, the forward search checks 2, 3, 0, and last-first checks 0, 3, 2.
    // The current rank itself is never returned.
    const std::size_t index = list->last_first ? (cursor + c - i) % c : (cursor + i) % c;
    if (places_taken(data, *list, index) < list->prizes[index].places) return index;
  }
  return std::nullopt;
}

std::uint64_t total_weight(const std::vector<Entry>& pot) {
  std::uint64_t sum = 0;
  for (const Entry& e : pot) sum += e.weight;
  return sum;
}

std::size_t entry_for_ticket(const std::vector<Entry>& pot, std::uint64_t ticket) {
  for (std::size_t i = 0; i < pot.size(); ++i) {
    // The ticket walks past each entry's weight until it lands inside one. E.g. weights 2, 0, 3
    // and ticket 2: it skips entry 0 (t becomes 0), skips entry 1, and lands on entry 2. An entry
    // of weight 0 is never chosen.
    if (pot[i].weight > ticket) return i;
    ticket -= pot[i].weight;
  }
  return pot.empty() ? 0 : pot.size() - 1;
}

std::optional<std::size_t> choose_winner(const std::vector<Entry>& pot) {
  const std::uint64_t total = total_weight(pot);
  // An empty pot, or one whose weights are all 0, gives no winner instead of drawing below 0.
  if (total == 0) return std::nullopt;
  return entry_for_ticket(pot, random_below(total));
}

double show_duration(float spin_seconds, bool rush, bool first_of_press) {
  // With a spin time of 6 s, the first show lasts 6 s, a later one 2.7 s and a rushed one 0.024 s.
  const double factor = rush ? 0.004 : (first_of_press ? 1.0 : 0.45);
  return static_cast<double>(spin_seconds) * factor;
}

}  // namespace kv
