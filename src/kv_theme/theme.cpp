// Themes, the current theme, KV_THEME, the program key and the theme file.
//
// Sections: the theme table; current theme; KV_THEME; program key; reading the
// theme file; writing it.
#include "kv_theme/theme.h"

#include <charconv>
#include <filesystem>

#include "platform/platform.h"
#include "platform/utf8.h"

namespace kv {

namespace {

// Splits a 0xRRGGBB value into its bytes, each cast keeping only the low eight bits, and makes the
// colour opaque; 0x1A1A20 gives r 0x1A, g 0x1A, b 0x20, a 255.
constexpr Rgba hex(std::uint32_t v) {
  return Rgba{static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 8),
              static_cast<std::uint8_t>(v), 255};
}

Theme make_theme(const char* name, std::array<std::uint32_t, 15> c, bool dark) {
  Theme t;
  t.name = name;
  for (std::size_t i = 0; i < c.size(); ++i) t.colours[i] = hex(c[i]);
  t.dark = dark;
  return t;
}

// A function-local static is built on the first call, whatever the order of global initialization;
// positions 0 to 3 of this array are the theme indices used everywhere else.
const std::array<Theme, 4>& builtin_themes() {
  static const std::array<Theme, 4> themes = {
      make_theme("深色",
                 {0x1A1A20, 0x26262E, 0x32323C, 0x40404C, 0x141418, 0x3A3A45, 0xD4A94A, 0xE6BB56,
                  0x8A6F2F, 0x1A1A20, 0xE8E6E0, 0x96938C, 0xE0B070, 0x7CC48A, 0xE08A7A},
                 true),
      make_theme("米色",
                 {0xF6F1E6, 0xFBF8F1, 0xE8DFCC, 0xDDD1B8, 0xFFFFFF, 0xCFC3AB, 0x9A6512, 0xB8781A,
                  0xE8CF96, 0xFFFFFF, 0x2B2520, 0x6B645A, 0xB0480F, 0x23803A, 0xB03A2E},
                 false),
      make_theme("淺藍",
                 {0xCCFFFF, 0xE8FFFF, 0xAEE8EC, 0x98DBE0, 0xFFFFFF, 0x8FC9CF, 0x9A6512, 0xB8781A,
                  0xE8CF96, 0xFFFFFF, 0x2B2520, 0x6B645A, 0xB0480F, 0x23803A, 0xB03A2E},
                 false),
      make_theme("淺灰",
                 {0xE6E6E6, 0xF3F3F3, 0xD4D4D4, 0xC6C6C6, 0xFFFFFF, 0xB8B8B8, 0x9A6512, 0xB8781A,
                  0xE8CF96, 0xFFFFFF, 0x2B2520, 0x6B645A, 0xB0480F, 0x23803A, 0xB03A2E},
                 false),
  };
  return themes;
}

// Process-wide theme state; GUI thread only.
std::size_t g_current = 0;
bool g_extra_registered = false;

// The suffixes that name an edition of the same program; they share one key.
constexpr std::string_view kPortableSuffix = "(便攜版)";
constexpr std::string_view kTrialSuffix = "(試用版)";

// Largest text we read as a theme file; anything bigger is not ours to rewrite.
constexpr std::uint64_t kThemeFileLimit = 1 << 20;

}  // namespace

const Theme& builtin_theme(std::size_t index) { return builtin_themes().at(index); }

const Theme& festive_theme() {
  static const Theme t =
      make_theme("喜慶紅",
                 {0x34080E, 0x460C14, 0x64161E, 0x882424, 0x220408, 0x7C2A28, 0xF6C445, 0xFFE9A8,
                  0xB05810, 0x48060E, 0xFFF1D6, 0xD0A08C, 0xFFB060, 0x8CD87C, 0xFF8C7C},
                 true);
  return t;
}

void register_extra_theme() { g_extra_registered = true; }
bool extra_theme_registered() { return g_extra_registered; }
std::size_t last_theme_index() { return g_extra_registered ? 4 : 3; }

std::size_t current_theme_index() { return g_current; }

// The clamp uses the registration state at the time of the call, so register_extra_theme must run
// before index 4 is set, or that choice is lowered to 3.
void set_current_theme(std::size_t index) { g_current = std::min(index, last_theme_index()); }

// Clamped again, so index 4 reaches festive_theme only while the extra theme is registered.
const Theme& current_theme() {
  std::size_t i = std::min(g_current, last_theme_index());
  return i == 4 ? festive_theme() : builtin_theme(i);
}

Rgba theme_colour(std::size_t slot) { return current_theme().colours.at(slot); }

// The extra theme leads the menu, so each entry carries its real index rather than its position in
// the list.
std::vector<std::pair<std::size_t, const Theme*>> theme_choices() {
  std::vector<std::pair<std::size_t, const Theme*>> out;
  if (g_extra_registered) out.emplace_back(4, &festive_theme());
  for (std::size_t i = 0; i < 4; ++i) out.emplace_back(i, &builtin_theme(i));
  return out;
}

namespace {

// Returns the byte offset of the first code point that is not white space, or s.size();
// decode_utf8 moves next past one code point, so white space longer than a byte is skipped whole.
std::size_t skip_white_space(std::string_view s, std::size_t pos) {
  while (pos < s.size()) {
    std::size_t next = pos;
    if (!is_white_space(decode_utf8(s, next))) break;
    pos = next;
  }
  return pos;
}

}  // namespace

// ---- KV_THEME ----
std::optional<std::size_t> parse_theme_index(std::string_view text) {
  if (!is_valid_utf8(text)) return std::nullopt;
  std::string_view t = trimmed_view(text);
  if (!t.empty() && t.front() == '+') t.remove_prefix(1);
  if (t.empty()) return std::nullopt;
  // Only ASCII digits may remain, so a second sign, an inner blank or "-1" are refused, while " +2
  // " gives 2; from_chars then refuses values past 64 bits.
  for (char ch : t)
    if (ch < '0' || ch > '9') return std::nullopt;
  std::uint64_t v = 0;
  auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
  if (ec != std::errc() || p != t.data() + t.size()) return std::nullopt;
  return static_cast<std::size_t>(v);
}

std::optional<std::size_t> theme_from_env() {
  // A set but unparsable value also gives nullopt, so it neither picks the startup theme nor stops
  // write_theme_choice from saving.
  auto v = platform().env("KV_THEME");
  if (!v) return std::nullopt;
  return parse_theme_index(*v);
}

// ---- program key ----
std::string program_key_from_path(const std::string& executable_path) {
  // Empty paths, paths without a file name and names that come out empty all fall back to "app".
  if (executable_path.empty()) return "app";
  std::filesystem::path p = path_from_utf8(executable_path);
  if (!p.has_filename()) return "app";
  std::string key = path_to_utf8(p.stem());
  // Each suffix is stripped as often as it repeats at the end, the portable one first: a stem
  // "X(試用版)(便攜版)" becomes "X", so the editions share one key.
  for (std::string_view suffix : {kPortableSuffix, kTrialSuffix}) {
    while (key.size() >= suffix.size() &&
           std::string_view(key).substr(key.size() - suffix.size()) == suffix)
      key.resize(key.size() - suffix.size());
  }
  // The name came from the file system: keep it readable text.
  const std::string clean = sanitize_utf8(key);
  return clean.empty() ? "app" : clean;
}

std::string program_key() { return program_key_from_path(platform().executable_path()); }

// ---- reading the theme file ----
std::optional<std::string> theme_file_path() {
  // APPDATA where it exists; on Linux the per-user data folder stands in for it.
  std::string base = platform().app_data_folder();
  if (base.empty()) return std::nullopt;
  return path_to_utf8(path_from_utf8(base) / "KorvaneUI" / "theme.json");
}

std::vector<ThemeFileEntry> parse_theme_file(std::string_view s) {
  std::vector<ThemeFileEntry> out;
  std::size_t pos = 0;
  // Every byte that is not a quote is skipped, so braces, commas and unknown text around the pairs
  // are ignored.
  while (pos < s.size()) {
    if (s[pos] != '"') {
      ++pos;
      continue;
    }
    // A key up to the next unescaped quote; all structure is ASCII, so bytes do.
    std::string key;
    std::size_t i = pos + 1;
    bool closed = false;
    while (i < s.size()) {
      char ch = s[i];
      // A backslash takes the next byte literally, the one escape theme_file_text writes, so keys
      // holding quotes or backslashes round-trip; a trailing lone backslash stays as itself.
      if (ch == '\\') {
        if (i + 1 < s.size()) {
          key += s[i + 1];
          i += 2;
        } else {
          key += ch;
          ++i;
        }
        continue;
      }
      if (ch == '"') {
        closed = true;
        break;
      }
      key += ch;
      ++i;
    }
    if (!closed) break;
    std::size_t after_key = i + 1;
    std::size_t j = skip_white_space(s, after_key);
    // A quoted string not followed by a colon is not a key; scanning resumes just after it.
    if (j >= s.size() || s[j] != ':') {
      pos = after_key;
      continue;
    }
    j = skip_white_space(s, j + 1);
    std::size_t run_end = j;
    // The value is an optional minus and ASCII digits only; a fraction ends the run, so "a": 2.7
    // stores 2 and scanning resumes at the point.
    if (run_end < s.size() && (s[run_end] == '-' || (s[run_end] >= '0' && s[run_end] <= '9'))) {
      ++run_end;
      while (run_end < s.size() && s[run_end] >= '0' && s[run_end] <= '9') ++run_end;
    }
    std::string_view run = s.substr(j, run_end - j);
    std::int64_t value = 0;
    // A bare minus, an empty run such as a quoted value, or a number overflowing 64 bits is
    // skipped without ending the scan.
    bool ok = !run.empty() && run != "-";
    if (ok) {
      auto [p, ec] = std::from_chars(run.data(), run.data() + run.size(), value);
      ok = ec == std::errc() && p == run.data() + run.size();
    }
    if (ok) {
      // Earlier entries with this key are removed, so {"a": 1, "b": 2, "a": 3} yields b:2 then
      // a:3.
      std::erase_if(out, [&](const ThemeFileEntry& e) { return e.key == key; });
      out.push_back(ThemeFileEntry{std::move(key), value});
    }
    pos = run_end;
  }
  return out;
}

namespace {

// Missing and Unreadable are kept apart so a writer may create a new file but never replaces one
// it failed to read; invalid UTF-8 counts as unreadable.
enum class FileState { Missing, Read, Unreadable };

FileState read_theme_text(const std::string& path, std::string& text) {
  FileRead r = platform().read_file(path, kThemeFileLimit);
  if (!r.ok)
    return r.failure.kind == FileErrorKind::NotFound ? FileState::Missing : FileState::Unreadable;
  if (!is_valid_utf8(r.bytes)) return FileState::Unreadable;
  text = std::move(r.bytes);
  return FileState::Read;
}

// Walks the path one component at a time and creates each prefix that is not already a directory;
// empty, root and "." components only extend the prefix.
void make_folders(const std::filesystem::path& folder) {
  std::filesystem::path built;
  for (const auto& part : folder) {
    built /= part;
    if (part.empty() || part == "/" || part == ".") continue;
    if (!platform().is_directory(path_to_utf8(built)))
      platform().create_directory(path_to_utf8(built));
  }
}

}  // namespace

std::vector<ThemeFileEntry> read_theme_file() {
  auto path = theme_file_path();
  if (!path) return {};
  std::string text;
  if (read_theme_text(*path, text) != FileState::Read) return {};
  return parse_theme_file(text);
}

std::optional<std::size_t> theme_index_from_file() {
  std::string key = program_key();
  for (const auto& e : read_theme_file())
    if (e.key == key) return static_cast<std::size_t>(e.index < 0 ? 0 : e.index);
  return std::nullopt;
}

std::size_t startup_theme_index() {
  if (auto v = theme_from_env()) return *v;
  if (auto v = theme_index_from_file()) return *v;
  // 4 names the extra theme; passed to set_current_theme, it is lowered to 3 when that theme is
  // not registered.
  return 4;
}

// ---- writing the theme file ----
std::string theme_file_text(const std::vector<ThemeFileEntry>& entries) {
  std::string out = "{\n";
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (i > 0) out += ",\n";
    out += " \"";
    for (char ch : entries[i].key) {
      // Only backslash and quote are escaped, matching the parser; key a"b is written as "a\"b".
      if (ch == '\\' || ch == '"') out += '\\';
      out += ch;
    }
    out += "\": ";
    out += std::to_string(entries[i].index);
  }
  out += "\n}";
  return out;
}

void write_theme_choice(std::size_t index) {
  // While KV_THEME holds a valid index, the stored choice is left untouched.
  if (theme_from_env()) return;
  auto path = theme_file_path();
  if (!path) return;
  std::string text;
  FileState state = read_theme_text(*path, text);
  // A file we could not read may hold other programs' entries: leave it alone.
  if (state == FileState::Unreadable) return;
  std::vector<ThemeFileEntry> entries;
  if (state == FileState::Read) entries = parse_theme_file(text);
  std::string key = program_key();
  std::erase_if(entries, [&](const ThemeFileEntry& e) { return e.key == key; });
  // Removing and then appending keeps one entry per key and moves this program's entry to the end.
  entries.push_back(ThemeFileEntry{key, static_cast<std::int64_t>(index)});

  make_folders(path_from_utf8(*path).parent_path());
  // Through a temporary file, so a failed write never leaves half a file.
  std::string tmp = *path + "." + std::to_string(platform().process_id()) + ".tmp";
  if (!platform().write_file_flushed(tmp, theme_file_text(entries)).ok()) {
    platform().remove_file(tmp);
    return;
  }
  if (!platform().replace_file(tmp, *path).ok()) platform().remove_file(tmp);
}

}  // namespace kv
