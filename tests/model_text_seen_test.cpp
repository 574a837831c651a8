// What the glyph set is given after each edit: never less than every
// character of the data, and after a small edit of a long list, little.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "model/model.h"
#include "model/text_seen.h"

namespace kv {
namespace {

// The characters of a text, each as its bytes (a lead byte and what follows).
std::set<std::string> chars_of(std::string_view text) {
  std::set<std::string> out;
  for (std::size_t i = 0; i < text.size();) {
    std::size_t j = i + 1;
    while (j < text.size() && (static_cast<unsigned char>(text[j]) & 0xC0) == 0x80) ++j;
    out.emplace(text.substr(i, j - i));
    i = j;
  }
  return out;
}

std::set<std::string> chars_of_data(const SaveData& d) {
  std::string all;
  for (const DrawList& l : d.lists) {
    all += l.name + l.text;
    for (const Prize& p : l.prizes) all += p.name + p.prize;
  }
  for (const DrawRecord& r : d.records) all += r.list_name + r.prize_name + r.winner + r.prize;
  return chars_of(all);
}

DrawList text_list(std::uint32_t id, std::string name, std::string text) {
  DrawList l;
  l.id = id;
  l.name = std::move(name);
  l.text = std::move(text);
  return l;
}

TEST(TextSeen, EveryCharacterIsGivenWhateverTheEdit) {
  struct Edit {
    const char* what;
    std::function<void(SaveData&)> apply;
  };
  const std::vector<Edit> edits = {
      {"typed in the middle", [](SaveData& d) { d.lists[0].text.insert(6, "鑫"); }},
      {"typed at the end", [](SaveData& d) { d.lists[0].text += "\n龘"; }},
      {"typed at the start", [](SaveData& d) { d.lists[0].text.insert(0, "靐\n"); }},
      {"the same character again", [](SaveData& d) { d.lists[0].text += "參"; }},
      {"(a text of known bytes)", [](SaveData& d) { d.lists[0].text = "參甲乙"; }},
      // "參" E5 8F 83 and "叁" E5 8F 81 differ in their last byte only.
      {"a character for one sharing its first bytes",
       [](SaveData& d) { d.lists[0].text.replace(0, 3, "叁"); }},
      // 甲 E7 94 B2, 乙 E4 B9 99: less 94 B2 E4, the bytes left make 乙's
      // neighbour "\xE7\xB9\x99" (繙).
      {"bytes cut from the middle of two characters",
       [](SaveData& d) { d.lists[0].text.erase(4, 3); }},
      {"text replaced whole", [](SaveData& d) { d.lists[0].text = "戊己\n庚辛"; }},
      {"text emptied", [](SaveData& d) { d.lists[0].text.clear(); }},
      {"a list renamed", [](SaveData& d) { d.lists[0].name = "尾牙抽獎"; }},
      {"a rank named",
       [](SaveData& d) {
         d.lists[0].prizes.push_back(Prize{"特獎", "機車", 5, 1});
       }},
      {"a list added", [](SaveData& d) { d.lists.push_back(text_list(9, "春酒", "壬\n癸")); }},
      {"a list removed and another of its id added",
       [](SaveData& d) {
         d.lists.erase(d.lists.begin());
         d.lists.push_back(text_list(1, "新", "子丑"));
       }},
      {"a record added",
       [](SaveData& d) {
         DrawRecord r;
         r.winner = "寅卯";
         r.prize = "腳踏車";
         d.records.push_back(r);
       }},
  };
  SaveData data;
  data.lists.push_back(text_list(1, "名單", "參加者1\n參加者2\n"));
  data.lists.push_back(text_list(2, "另一份", "甲\n乙"));
  TextSeen seen;
  std::set<std::string> given;
  for (std::string_view v : seen.news(data)) given.merge(chars_of(v));
  EXPECT_EQ(given, chars_of_data(data));
  for (const Edit& e : edits) {
    e.apply(data);
    for (std::string_view v : seen.news(data)) given.merge(chars_of(v));
    for (const std::string& c : chars_of_data(data)) EXPECT_EQ(given.count(c), 1u) << e.what << c;
  }
}

TEST(TextSeen, AnEditOfALongListGivesLittle) {
  std::string text;
  for (int i = 0; i < 50'000; ++i) text += "參加者" + std::to_string(i) + "\n";
  SaveData data;
  data.lists.push_back(text_list(1, "名單", text));
  TextSeen seen;
  seen.news(data);

  const auto given_bytes = [&] {
    std::size_t n = 0;
    for (std::string_view v : seen.news(data)) n += v.size();
    return n;
  };
  // The name comes each time; the text only where it changed.
  const std::size_t name = data.lists[0].name.size();
  EXPECT_EQ(given_bytes(), name);
  data.lists[0].text.insert(text.size() / 2, "新");
  EXPECT_LE(given_bytes(), name + 6);
  data.lists[0].text.erase(10, 3);
  EXPECT_LE(given_bytes(), name + 6);
  EXPECT_EQ(given_bytes(), name);
}

}  // namespace
}  // namespace kv
