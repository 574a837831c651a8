// The data file: one UTF-8 text holding the whole SaveData, its field escapes,
// the tolerant reader with its upgrades of older files, loading with recovery
// from a bad file, and the safe write through a temporary file.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/model.h"
#include "platform/result.h"

namespace kv {

// Files larger than this are not read at all (treated as unreadable).
inline constexpr std::uint64_t kMaxDataFileBytes = 512ull * 1024 * 1024;

// Backslash, TAB and LF written as "\\", "\t" and "\n"; CR dropped.
std::string escape_field(std::string_view text);
std::string unescape_field(std::string_view text);

// The ranks held in a list line: "id TAB places TAB name TAB prize" lines, or
// entry lines ("三獎*5") for ranks typed by hand.
std::vector<Prize> parse_prize_lines(std::string_view text);

std::string serialize_data(const SaveData& data);
// Nothing when the text is not a valid data file.
std::optional<SaveData> parse_data_file(std::string_view text);

struct LoadedData {
  SaveData data;
  // A notice for the user about what happened to the file, if anything did.
  std::optional<std::string> message;
  // False when the file on disk must not be overwritten this session (it could
  // not be read, or a bad file could not be moved out of the way).
  bool save_allowed = true;
};

LoadedData load_data_file(const std::string& path);
Status write_data_file(const SaveData& data, const std::string& path);

// `path` with the part of its file name after the last dot replaced by `ext`
// (appended after a dot when the name has none).
std::string replace_extension(const std::string& path, std::string_view ext);

}  // namespace kv
