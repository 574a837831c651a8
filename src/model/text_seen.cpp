#include "model/text_seen.h"

#include <algorithm>
#include <cstring>
#include <unordered_set>

namespace kv {
namespace {

bool continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// Bytes equal at the start of both, compared a block at a time.
std::size_t common_prefix(std::string_view a, std::string_view b) {
  constexpr std::size_t kBlock = 256;
  const std::size_t n = std::min(a.size(), b.size());
  std::size_t i = 0;
  while (i + kBlock <= n && std::memcmp(a.data() + i, b.data() + i, kBlock) == 0) i += kBlock;
  while (i < n && a[i] == b[i]) ++i;
  return i;
}

// Bytes equal at the end of both, at most `limit`.
std::size_t common_suffix(std::string_view a, std::string_view b, std::size_t limit) {
  constexpr std::size_t kBlock = 256;
  const std::size_t n = std::min({a.size(), b.size(), limit});
  const char* ea = a.data() + a.size();
  const char* eb = b.data() + b.size();
  std::size_t i = 0;
  while (i + kBlock <= n && std::memcmp(ea - i - kBlock, eb - i - kBlock, kBlock) == 0) i += kBlock;
  while (i < n &&
         ea[-1 - static_cast<std::ptrdiff_t>(i)] == eb[-1 - static_cast<std::ptrdiff_t>(i)])
    ++i;
  return i;
}

}  // namespace

std::vector<std::string_view> TextSeen::news(const SaveData& data) {
  std::vector<std::string_view> out;
  std::unordered_set<std::uint32_t> ids;
  for (const DrawList& l : data.lists) {
    out.push_back(l.name);
    for (const Prize& p : l.prizes) {
      out.push_back(p.name);
      out.push_back(p.prize);
    }
    // Two lists of one id (a damaged file) share one copy: each compares with
    // what the other left, which costs time, never a character.
    ids.insert(l.id);
    std::string& seen = texts_[l.id];
    const std::string_view now = l.text;
    if (seen.size() == now.size() && seen == now) continue;
    const std::size_t head = common_prefix(seen, now);
    const std::size_t tail = common_suffix(seen, now, std::min(seen.size(), now.size()) - head);
    // Widened to whole characters: a byte that changed may be the middle of one.
    std::size_t from = head;
    while (from > 0 && from < now.size() && continuation(now[from])) --from;
    std::size_t to = now.size() - tail;
    while (to < now.size() && continuation(now[to])) ++to;
    if (to > from) out.push_back(now.substr(from, to - from));
    seen.replace(head, seen.size() - tail - head, now.substr(head, now.size() - tail - head));
  }
  // Lists gone take their copies with them.
  for (auto it = texts_.begin(); it != texts_.end();) {
    if (ids.count(it->first) == 0)
      it = texts_.erase(it);
    else
      ++it;
  }
  for (std::size_t i = std::min(records_, data.records.size()); i < data.records.size(); ++i) {
    const DrawRecord& r = data.records[i];
    out.insert(out.end(), {r.list_name, r.prize_name, r.winner, r.prize});
  }
  records_ = data.records.size();
  return out;
}

}  // namespace kv
