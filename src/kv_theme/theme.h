// The colour themes shared with the maker's other programs, the process-wide
// current theme, and the shared theme file ("theme.json" under APPDATA).
//
// Sections: themes and the current theme; KV_THEME and the program key; the
// theme file (reading, text form, writing a choice); the GUI side (style, title
// bar, colour menu entries).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct ImGuiContext;

namespace kv {

struct Rgba {
  std::uint8_t r = 0, g = 0, b = 0, a = 255;
};

struct Theme {
  std::string name;
  std::array<Rgba, 15> colours;
  bool dark = false;
};

// The four shared built-in themes (0..3) and this program's extra theme (4).
const Theme& builtin_theme(std::size_t index);  // 0..3
const Theme& festive_theme();                   // "喜慶紅"

// Registers the extra theme; a second call changes nothing.
void register_extra_theme();
bool extra_theme_registered();
std::size_t last_theme_index();  // 4 with the extra theme, else 3

// The stored index (may be larger than the last index) and the theme it names.
std::size_t current_theme_index();
void set_current_theme(std::size_t index);  // lowered to the last index
const Theme& current_theme();
// Colour slot `slot` (0..14) of the current theme.
Rgba theme_colour(std::size_t slot);

// (index, theme) in menu order: the extra theme first when registered.
std::vector<std::pair<std::size_t, const Theme*>> theme_choices();

// KV_THEME: optional blanks, an optional "+", ASCII digits fitting 64 bits.
std::optional<std::size_t> theme_from_env();
std::optional<std::size_t> parse_theme_index(std::string_view text);

// This program's key in the theme file, from the executable's name.
std::string program_key();
std::string program_key_from_path(const std::string& executable_path);

struct ThemeFileEntry {
  std::string key;
  std::int64_t index = 0;
  bool operator==(const ThemeFileEntry&) const = default;
};

std::optional<std::string> theme_file_path();
// A tolerant scan of the file's text for "key": number pairs; a later duplicate
// wins and moves to the end.
std::vector<ThemeFileEntry> parse_theme_file(std::string_view text);
std::vector<ThemeFileEntry> read_theme_file();
std::string theme_file_text(const std::vector<ThemeFileEntry>& entries);
// The index stored under this program's key (first entry, negative raised to 0).
std::optional<std::size_t> theme_index_from_file();

// Stores `index` under this program's key, keeping every other program's entry.
// Writes nothing while KV_THEME is set, and nothing over a file that exists but
// could not be read (it may hold entries we cannot see). Failures are silent.
void write_theme_choice(std::size_t index);

// The index to start with: KV_THEME, else the theme file, else 4.
std::size_t startup_theme_index();

// ---- GUI side (needs a current ImGui context) ----
void apply_theme_to_style();
// Colours the native title bar; a given handle is remembered for later calls.
void apply_title_bar_theme(void* native_window = nullptr);
// The colour menu's entries; sets `changed` when another theme was chosen.
void theme_menu_items(bool& changed);

}  // namespace kv
