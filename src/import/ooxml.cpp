// Package helpers shared by the xlsx and xlsb readers.
//
// Sections: package and relationships, part names, cell references, date
// formats, ISO dates, string escapes.
#include "import/ooxml.h"

#include <algorithm>
#include <cmath>

#include "import/xml.h"
#include "platform/utf8.h"

namespace kv {

// --- package and relationships -------------------------------------------

Result<OoxmlPackage> OoxmlPackage::open(std::string_view bytes, std::string_view not_this_kind) {
  // Any archive failure other than encryption is reported as `not_this_kind`, so a caller probing
  // formats gets its own message rather than the zip reader's reason.
  auto zip = ZipArchive::open(bytes);
  if (!zip) {
    if (zip.error().message == "檔案已加密") return zip.error();
    return Error{std::string(not_this_kind), 0};
  }
  return OoxmlPackage(std::move(zip).value());
}

Result<std::string> OoxmlPackage::read(std::string_view part) {
  const ZipMember* m = zip_.find(part);
  if (!m) return Error{"找不到 " + std::string(part), 0};
  // The decompressed size is charged against `budget_`, so every later read of this package has
  // that much less to work with.
  auto data = zip_.read(*m, budget_);
  if (data) budget_ -= data->size();
  return data;
}

Status OoxmlPackage::parse(std::string_view part, XmlHandler& handler) {
  const ZipMember* m = zip_.find(part);
  if (!m) return Error{"找不到 " + std::string(part), 0};
  XmlParser parser(handler);
  std::uint64_t used = 0;
  // Bytes are counted as they are handed to the parser, so a read that fails halfway is still
  // charged for what was inflated.
  auto st = zip_.read_stream(*m, budget_, [&](std::string_view piece) {
    used += piece.size();
    return parser.feed(piece);
  });
  budget_ -= used;
  // `finish` runs even after a failed stream so the parser can report its own error, which is
  // preferred when the zip stopped only because the parser asked it to.
  auto parsed = parser.finish();
  // The zip's reason (too big, damaged, encrypted) unless the parser stopped
  // the inflating itself; then the parser's (bad XML, a DOCTYPE, a limit).
  if (!st && st.error().message != kZipStopped) return st;
  return parsed;
}

Status OoxmlPackage::stream(std::string_view part,
                            const std::function<bool(std::string_view)>& sink) {
  const ZipMember* m = zip_.find(part);
  if (!m) return Error{"找不到 " + std::string(part), 0};
  std::uint64_t used = 0;
  // Same accounting as `parse`, but each inflated piece goes straight to `sink`; returning false
  // from the sink stops the read.
  auto st = zip_.read_stream(*m, budget_, [&](std::string_view piece) {
    used += piece.size();
    return sink(piece);
  });
  budget_ -= used;
  return st;
}

std::uint64_t OoxmlPackage::size_hint(std::string_view part) const {
  const ZipMember* m = zip_.find(part);
  if (!m) return 0;
  // The smallest of the declared size, the remaining budget and a bound derived from the
  // compressed size, so a member whose header claims a huge size cannot make a caller reserve more
  // than the budget allows.
  return std::min({m->size, budget_, m->compressed_size * 1032 + 1024});
}

namespace {

// Collects the `Relationship` elements of one .rels part, keyed by Id, with targets already
// resolved against the part the .rels file describes.
class RelsHandler : public XmlHandler {
 public:
  explicit RelsHandler(std::string_view source) : source_(source) {}
  void start(std::string_view name, const XmlAttrs& a) override {
    if (name != "Relationship") return;
    // Past `kMaxRelationships` entries the parse fails outright instead of growing the map without
    // bound.
    if (rels.size() >= kMaxRelationships) return fail(too_many_sheets());
    const char* id = a.get("Id");
    const char* target = a.get("Target");
    // Entries missing an Id or a Target are skipped silently.
    if (!id || !target) return;
    const char* mode = a.get("TargetMode");
    Relationship r;
    if (const char* type = a.get("Type")) r.type = type;
    // External targets keep an empty `target`, so they never resolve to a part inside the package.
    if (!mode || std::string_view(mode) != "External") r.target = resolve_part(source_, target);
    // With a duplicate Id, `emplace` keeps the first entry and drops later ones.
    rels.emplace(id, std::move(r));
  }
  void end(std::string_view) override {}

  std::unordered_map<std::string, Relationship> rels;

 private:
  std::string_view source_;
};

}  // namespace

Result<std::unordered_map<std::string, Relationship>> OoxmlPackage::relationships(
    std::string_view part) {
  // For "xl/workbook.xml" this builds "xl/_rels/workbook.xml.rels"; for the empty name it builds
  // "_rels/.rels", the package-level relationships.
  const auto slash = part.rfind('/');
  const std::string dir(slash == std::string_view::npos ? std::string_view()
                                                        : part.substr(0, slash + 1));
  const std::string file(slash == std::string_view::npos ? part : part.substr(slash + 1));
  const std::string rels_part = dir + "_rels/" + file + ".rels";
  // A part without a .rels file simply has no relationships, which is not an error.
  if (!has(rels_part)) return std::unordered_map<std::string, Relationship>{};
  RelsHandler h(part);
  if (auto st = parse(rels_part, h); !st) return st.error();
  return std::move(h.rels);
}

std::string OoxmlPackage::main_part(std::string_view fallback) {
  // The empty part name selects the package-level relationships, whose officeDocument entry names
  // the main part.
  auto rels = relationships("");
  if (rels) {
    std::string part = find_relationship(*rels, "officeDocument");
    if (!part.empty() && has(part)) return part;
  }
  return std::string(fallback);
}

bool is_fatal_read_error(const Error& e) {
  return is_over_limit(e) || e.message == "檔案已加密" || e.message == "記憶體不足";
}

std::string find_relationship(const std::unordered_map<std::string, Relationship>& rels,
                              std::string_view suffix) {
  // The map is unordered, so if several relationships match, which target comes back is
  // unspecified.
  for (const auto& [id, r] : rels) {
    const std::string_view type = r.type;
    // The suffix must follow a '/', so "officeDocument" matches ".../relationships/officeDocument"
    // but not a type ending in "xofficeDocument".
    if (type.size() > suffix.size() && type.ends_with(suffix) &&
        type[type.size() - suffix.size() - 1] == '/')
      return r.target;
  }
  return {};
}

// --- part names -----------------------------------------------------------

namespace {

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

// From "xl/drawings/drawing1.xml", the target "../media/a%20b.png" becomes "xl/media/a b.png"; the
// result never starts with '/'.
std::string resolve_part(std::string_view source_part, std::string_view target) {
  // Targets are URIs: undo percent escapes, drop any fragment.
  std::string t;
  for (std::size_t i = 0; i < target.size(); ++i) {
    // Characters from '#' onward are dropped.
    if (target[i] == '#') break;
    if (target[i] == '%' && i + 2 < target.size() && hex_value(target[i + 1]) >= 0 &&
        hex_value(target[i + 2]) >= 0) {
      t.push_back(static_cast<char>(hex_value(target[i + 1]) * 16 + hex_value(target[i + 2])));
      i += 2;
    } else {
      // Backslashes are treated as separators so Windows-style targets resolve the same way.
      t.push_back(target[i] == '\\' ? '/' : target[i]);
    }
  }
  std::vector<std::string> parts;
  // Relative targets are joined to the source's directory; a leading '/' marks a package-absolute
  // target, whose empty first segment is then dropped.
  if (t.empty() || t[0] != '/') {
    const auto slash = source_part.rfind('/');
    if (slash != std::string_view::npos) t = std::string(source_part.substr(0, slash + 1)) + t;
  }
  std::size_t at = 0;
  while (at <= t.size()) {
    auto next = t.find('/', at);
    if (next == std::string::npos) next = t.size();
    const std::string seg = t.substr(at, next - at);
    // A ".." at the top is ignored rather than escaping the package root.
    if (seg == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!seg.empty() && seg != ".") {
      parts.push_back(seg);
    }
    at = next + 1;
  }
  std::string out;
  for (const auto& p : parts) {
    if (!out.empty()) out.push_back('/');
    out += p;
  }
  return out;
}

// --- cell references ------------------------------------------------------

std::optional<CellRef> parse_cell_ref(std::string_view ref) {
  // "$AB$12" gives col 27 and row 11 (zero-based): AB is 1*26+2 = 28. Lowercase letters are
  // accepted, and any number of leading '$' signs.
  std::size_t i = 0;
  while (i < ref.size() && ref[i] == '$') ++i;
  std::uint64_t col = 0;
  std::size_t letters = 0;
  for (; i < ref.size(); ++i) {
    char c = ref[i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c < 'A' || c > 'Z') break;
    col = col * 26 + static_cast<std::uint64_t>(c - 'A' + 1);
    // More than three letters is rejected before `col` can grow large.
    if (++letters > 3) return std::nullopt;
  }
  if (letters == 0 || col > kMaxCols) return std::nullopt;
  CellRef out;
  out.col = static_cast<std::uint32_t>(col - 1);
  if (i < ref.size() && ref[i] == '$') ++i;
  // A reference with no digits, such as "AB", is a whole-column reference; `row` keeps whatever
  // `CellRef` defaults to.
  if (i == ref.size()) return out;
  std::uint64_t row = 0;
  for (; i < ref.size(); ++i) {
    if (ref[i] < '0' || ref[i] > '9') return std::nullopt;
    row = row * 10 + static_cast<std::uint64_t>(ref[i] - '0');
    if (row > kMaxRows) return std::nullopt;
  }
  // Rows are one-based in the text, so "A0" is rejected.
  if (row == 0) return std::nullopt;
  out.row = static_cast<std::uint32_t>(row - 1);
  return out;
}

// --- date formats ---------------------------------------------------------

bool is_builtin_date_format(std::uint32_t id) {
  // 14-22 and 45-47 everywhere; 27-36 and 50-58 are the East Asian
  // (Traditional Chinese among them) built-in date formats.
  return (id >= 14 && id <= 22) || (id >= 45 && id <= 47) || (id >= 27 && id <= 36) ||
         (id >= 50 && id <= 58);
}

// Quoted literals and bracketed sections are skipped, and so is the character after '\\', '_' or
// '*'. So "\"days\" 0" and "[Red]0.00" are not dates, while "yyyy-mm-dd" is. An unclosed quote or
// bracket makes the code not a date.
bool is_date_format_code(std::string_view code) {
  for (std::size_t i = 0; i < code.size(); ++i) {
    const char c = code[i];
    if (c == '"') {
      const auto close = code.find('"', i + 1);
      if (close == std::string_view::npos) return false;
      i = close;
    } else if (c == '[') {
      const auto close = code.find(']', i + 1);
      if (close == std::string_view::npos) return false;
      // Elapsed-time brackets such as [h] or [mm] still mean a time.
      const std::string_view inner = code.substr(i + 1, close - i - 1);
      if (!inner.empty() && inner.find_first_not_of("hHmMsS") == std::string_view::npos)
        return true;
      i = close;
    } else if (c == '\\' || c == '_' || c == '*') {
      ++i;
    } else {
      switch (c) {
        case 'd':
        case 'D':
        case 'm':
        case 'M':
        case 'y':
        case 'Y':
        case 'h':
        case 'H':
        case 's':
        case 'S':
          return true;
        default:
          break;
      }
    }
  }
  return false;
}

bool DateStyles::is_date(std::uint32_t style) const {
  // `style` indexes the cell-format table; an index past its end counts as not a date.
  if (style >= style_formats_.size()) return false;
  const std::uint32_t id = style_formats_[style];
  // A format id with a custom code uses the verdict stored for that code, which takes precedence
  // over the built-in id ranges.
  if (auto it = custom_.find(id); it != custom_.end()) return it->second;
  return is_builtin_date_format(id);
}

// --- ISO dates ------------------------------------------------------------

namespace {

// Days from 1970-01-01 to a civil date (proleptic Gregorian).
std::int64_t days_from_civil(std::int64_t y, unsigned m, unsigned d) {
  // Shifts the year to start in March so the leap day is last. Trace for 1970-01-01: y=1969,
  // era=4, yoe=369, doy=306, doe=135080, and 4*146097+135080-719468 = 0.
  y -= m <= 2;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

// Reads exactly `n` digits; on failure `at` is left unchanged, but `out` may hold a partial value.
bool read_digits(std::string_view s, std::size_t& at, std::size_t n, int& out) {
  if (at + n > s.size()) return false;
  out = 0;
  for (std::size_t k = 0; k < n; ++k) {
    const char c = s[at + k];
    if (c < '0' || c > '9') return false;
    out = out * 10 + (c - '0');
  }
  at += n;
  return true;
}

}  // namespace

// Accepts "date", "dateThh:mm[:ss[.fff]]" or "Thh:mm..." alone, each optionally followed by "Z",
// "+hh" or "+hh:mm". The result is a day count since the workbook's epoch plus the time as a
// fraction of a day.
std::optional<double> iso_to_serial(std::string_view s, bool date1904) {
  std::size_t at = 0;
  double serial = 0;
  bool have_date = false;
  if (!s.empty() && s[0] != 'T') {
    int y = 0, m = 0, d = 0;
    if (!read_digits(s, at, 4, y) || at >= s.size() || s[at++] != '-' ||
        !read_digits(s, at, 2, m) || at >= s.size() || s[at++] != '-' || !read_digits(s, at, 2, d))
      return std::nullopt;
    static constexpr int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // February passes here with 29; the next check rejects the 29th outside leap years.
    if (m < 1 || m > 12 || d < 1 || d > kDays[m - 1]) return std::nullopt;
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    // This also rejects 1900-02-29, so the phantom 1900 leap day can never be produced.
    if (m == 2 && d == 29 && !leap) return std::nullopt;
    const std::int64_t days =
        days_from_civil(y, static_cast<unsigned>(m), static_cast<unsigned>(d));
    std::int64_t n;
    if (date1904) {
      n = days - days_from_civil(1904, 1, 1);
    } else {
      // The 1900 system counts a 29 February 1900 that never was, so dates
      // before March 1900 are one less.
      const std::int64_t march1900 = days_from_civil(1900, 3, 1);
      // 1900-03-01 gives 61 (counted from 1899-12-30), while 1900-02-28 gives 59 (counted from
      // 1899-12-31), leaving serial 60 unused.
      n = days >= march1900 ? days - days_from_civil(1899, 12, 30)
                            : days - days_from_civil(1899, 12, 31);
    }
    // Dates before the epoch (1899-12-31 or 1904-01-01) have no serial and are rejected.
    if (n < 0) return std::nullopt;
    serial = static_cast<double>(n);
    have_date = true;
  }
  if (at < s.size() && s[at] == 'T') {
    ++at;
    int h = 0, mi = 0, sec = 0;
    if (!read_digits(s, at, 2, h) || at >= s.size() || s[at++] != ':' || !read_digits(s, at, 2, mi))
      return std::nullopt;
    double frac = 0;
    if (at < s.size() && s[at] == ':') {
      ++at;
      if (!read_digits(s, at, 2, sec)) return std::nullopt;
      if (at < s.size() && (s[at] == '.' || s[at] == ',')) {
        ++at;
        double scale = 0.1;
        const std::size_t from = at;
        while (at < s.size() && s[at] >= '0' && s[at] <= '9') {
          frac += (s[at] - '0') * scale;
          scale /= 10;
          ++at;
        }
        if (at == from) return std::nullopt;
      }
    }
    // Hour 24 and second 60 are allowed through, so "T24:00" adds a whole day.
    if (h > 24 || mi > 59 || sec > 60) return std::nullopt;
    serial += (h * 3600.0 + mi * 60.0 + sec + frac) / 86400.0;
  } else if (!have_date) {
    return std::nullopt;
  }
  // A zone designator is ignored: the cell shows local wall time.
  if (at < s.size()) {
    const std::string_view zone = s.substr(at);
    int zh = 0, zm = 0;
    std::size_t z = 1;
    // `z` starts at 1 to step past the sign. "+0530" fails because a fourth character must be ':'.
    const bool ok =
        zone == "Z" || ((zone[0] == '+' || zone[0] == '-') && read_digits(zone, z, 2, zh) &&
                        (z == zone.size() || (zone[z++] == ':' && read_digits(zone, z, 2, zm))) &&
                        z == zone.size());
    if (!ok) return std::nullopt;
  }
  return serial;
}

// --- string escapes -------------------------------------------------------

namespace {

// The UTF-16 unit of an escape starting at `at`, or -1.
int escape_at(const std::string& s, std::size_t at) {
  // Matches exactly "_xHHHH_" (x in either case, hex digits in either case), seven characters.
  if (at + 7 > s.size() || s[at] != '_' || (s[at + 1] != 'x' && s[at + 1] != 'X') ||
      s[at + 6] != '_')
    return -1;
  int v = 0;
  for (std::size_t k = 2; k < 6; ++k) {
    const int h = hex_value(s[at + k]);
    if (h < 0) return -1;
    v = v * 16 + h;
  }
  return v;
}

}  // namespace

void unescape_ooxml(std::string& s) {
  // Strings with no "_x" or "_X" are returned untouched without copying.
  if (s.find("_x") == std::string::npos && s.find("_X") == std::string::npos) return;
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    const int u = escape_at(s, i);
    if (u < 0) {
      out.push_back(s[i++]);
      continue;
    }
    i += 7;
    std::uint32_t cp = static_cast<std::uint32_t>(u);
    // "_xD83D__xDE00_" combines to U+1F600. A high half not followed by a low-half escape becomes
    // U+FFFD, and the next escape is then decoded on its own.
    if (u >= 0xD800 && u <= 0xDBFF) {
      const int lo = escape_at(s, i);
      if (lo >= 0xDC00 && lo <= 0xDFFF) {
        cp = 0x10000 + ((cp - 0xD800) << 10) + static_cast<std::uint32_t>(lo - 0xDC00);
        i += 7;
      } else {
        // A lone low surrogate is replaced in the same way.
        cp = 0xFFFD;
      }
    } else if (u >= 0xDC00 && u <= 0xDFFF) {
      cp = 0xFFFD;
    }
    // A "_x0000_" escape produces nothing. "_x005F_x0041_" decodes to the literal text "_x0041_",
    // because the escape's trailing '_' is consumed.
    if (cp != 0) append_utf8(out, cp);
  }
  s = std::move(out);
}

}  // namespace kv
