// A small writer of xls workbooks for the tests and the benchmark: compound
// file containers (512-byte sectors, mini stream, DIFAT when needed) and BIFF8
// records, so that every edge case can be built exactly as a test wants it.
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kv::xlswrite {

// ---- Bytes ----

struct Bytes {
  std::string s;
  Bytes& u8(unsigned v) {
    s.push_back(static_cast<char>(v & 0xFF));
    return *this;
  }
  Bytes& u16(unsigned v) { return u8(v).u8(v >> 8); }
  Bytes& u32(std::uint32_t v) { return u16(v & 0xFFFF).u16(v >> 16); }
  Bytes& f64(double v) {
    const std::uint64_t b = std::bit_cast<std::uint64_t>(v);
    return u32(static_cast<std::uint32_t>(b)).u32(static_cast<std::uint32_t>(b >> 32));
  }
  Bytes& raw(std::string_view v) {
    s.append(v);
    return *this;
  }
  // Characters one byte each when all fit, else two.
  Bytes& chars(const std::u16string& t, bool wide) {
    for (char16_t c : t) wide ? u16(c) : u8(c);
    return *this;
  }
};

inline bool needs_wide(const std::u16string& t) {
  return std::any_of(t.begin(), t.end(), [](char16_t c) { return c > 0xFF; });
}

// A string with a 16-bit count and a flag byte.
inline std::string unicode_string(const std::u16string& t) {
  const bool wide = needs_wide(t);
  return Bytes().u16(static_cast<unsigned>(t.size())).u8(wide ? 1 : 0).chars(t, wide).s;
}

inline std::string record(unsigned type, std::string_view data) {
  return Bytes().u16(type).u16(static_cast<unsigned>(data.size())).raw(data).s;
}

// ---- Records ----

inline std::string bof(unsigned kind, unsigned version = 0x0600) {
  return record(0x0809, Bytes().u16(version).u16(kind).u16(0x0DBB).u16(0x07CC).u32(0).u32(6).s);
}
inline std::string eof() { return record(0x000A, ""); }
inline std::string xf(unsigned format_id) {
  return record(0x00E0, Bytes().u16(0).u16(format_id).raw(std::string(16, '\0')).s);
}
inline std::string format(unsigned id, const std::u16string& code) {
  return record(0x041E, Bytes().u16(id).raw(unicode_string(code)).s);
}
inline std::string filepass() { return record(0x002F, Bytes().u16(1).raw(std::string(52, 'x')).s); }
inline std::string dimensions(std::uint32_t first_row, std::uint32_t last_row_plus1,
                              unsigned first_col, unsigned last_col_plus1) {
  return record(
      0x0200,
      Bytes().u32(first_row).u32(last_row_plus1).u16(first_col).u16(last_col_plus1).u16(0).s);
}
inline std::string label_sst(unsigned row, unsigned col, std::uint32_t index, unsigned xf = 15) {
  return record(0x00FD, Bytes().u16(row).u16(col).u16(xf).u32(index).s);
}
inline std::string label(unsigned row, unsigned col, const std::u16string& t, unsigned xf = 15) {
  return record(0x0204, Bytes().u16(row).u16(col).u16(xf).raw(unicode_string(t)).s);
}
inline std::string rk(unsigned row, unsigned col, std::uint32_t value, unsigned xf = 15) {
  return record(0x027E, Bytes().u16(row).u16(col).u16(xf).u32(value).s);
}
// RK encodings: a 30-bit integer, optionally hundredths.
inline std::uint32_t rk_int(std::int32_t v, bool hundredths = false) {
  return (static_cast<std::uint32_t>(v) << 2) | 2u | (hundredths ? 1u : 0u);
}
// The high 30 bits of a double whose low 34 bits are zero.
inline std::uint32_t rk_double(double v, bool hundredths = false) {
  return (static_cast<std::uint32_t>(std::bit_cast<std::uint64_t>(v) >> 32) & ~3u) |
         (hundredths ? 1u : 0u);
}
inline std::string mulrk(unsigned row, unsigned first_col, const std::vector<std::uint32_t>& values,
                         unsigned xf = 15) {
  Bytes b;
  b.u16(row).u16(first_col);
  for (std::uint32_t v : values) b.u16(xf).u32(v);
  b.u16(first_col + static_cast<unsigned>(values.size()) - 1);
  return record(0x00BD, b.s);
}
inline std::string number(unsigned row, unsigned col, double v, unsigned xf = 15) {
  return record(0x0203, Bytes().u16(row).u16(col).u16(xf).f64(v).s);
}
inline std::string boolerr(unsigned row, unsigned col, unsigned value, bool error) {
  return record(0x0205, Bytes().u16(row).u16(col).u16(15).u8(value).u8(error ? 1 : 0).s);
}
inline std::string blank(unsigned row, unsigned col) {
  return record(0x0201, Bytes().u16(row).u16(col).u16(15).s);
}
inline std::string mulblank(unsigned row, unsigned first_col, unsigned last_col) {
  Bytes b;
  b.u16(row).u16(first_col);
  for (unsigned c = first_col; c <= last_col; ++c) b.u16(15);
  return record(0x00BE, b.u16(last_col).s);
}
// A formula whose cached result is a number.
inline std::string formula_number(unsigned row, unsigned col, double v, unsigned xf = 15) {
  return record(0x0006, Bytes()
                            .u16(row)
                            .u16(col)
                            .u16(xf)
                            .f64(v)
                            .u16(0)
                            .u32(0)
                            .u16(3)
                            .raw(std::string_view("\x1E\x01\x00", 3))
                            .s);
}
// A formula whose cached result is not a number: 0 text (a STRING record
// follows), 1 boolean, 2 error, 3 empty text.
inline std::string formula_special(unsigned row, unsigned col, unsigned kind, unsigned value = 0) {
  return record(0x0006, Bytes()
                            .u16(row)
                            .u16(col)
                            .u16(15)
                            .u8(kind)
                            .u8(0)
                            .u8(value)
                            .u8(0)
                            .u8(0)
                            .u8(0)
                            .u16(0xFFFF)
                            .u16(0)
                            .u32(0)
                            .u16(3)
                            .raw(std::string_view("\x1E\x01\x00", 3))
                            .s);
}
inline std::string string_result(const std::u16string& t) {
  return record(0x0207, unicode_string(t));
}

// The shared string table, split into CONTINUE records of at most `limit`
// data bytes the way Excel splits it: a string header never splits, and
// characters that run into the next record follow a fresh flag byte.
inline std::string sst(const std::vector<std::u16string>& strings, std::size_t limit = 8224) {
  std::vector<std::string> parts(1);
  Bytes head;
  head.u32(static_cast<std::uint32_t>(strings.size()))
      .u32(static_cast<std::uint32_t>(strings.size()));
  parts[0] = head.s;
  auto room = [&] { return limit - parts.back().size(); };
  for (const std::u16string& t : strings) {
    const bool wide = needs_wide(t);
    const std::size_t unit = wide ? 2 : 1;
    if (room() < 3 + unit) parts.emplace_back();
    parts.back() += Bytes().u16(static_cast<unsigned>(t.size())).u8(wide ? 1 : 0).s;
    std::size_t i = 0;
    while (i < t.size()) {
      if (room() < unit) {
        parts.emplace_back();
        parts.back() += Bytes().u8(wide ? 1 : 0).s;
      }
      const std::size_t n = std::min(t.size() - i, room() / unit);
      parts.back() += Bytes().chars(t.substr(i, n), wide).s;
      i += n;
    }
  }
  std::string out = record(0x00FC, parts[0]);
  for (std::size_t i = 1; i < parts.size(); ++i) out += record(0x003C, parts[i]);
  return out;
}

// ---- Workbook stream ----

struct SheetSpec {
  std::u16string name;
  std::string body;     // the records between the sheet's BOF and EOF
  unsigned hidden = 0;  // 0 visible, 1 hidden, 2 very hidden
  unsigned type = 0;    // 0 worksheet, 1 macro sheet, 2 chart, 6 module
};

inline std::string boundsheet(std::uint32_t position, const SheetSpec& s) {
  const bool wide = needs_wide(s.name);
  return record(0x0085, Bytes()
                            .u32(position)
                            .u8(s.hidden)
                            .u8(s.type)
                            .u8(static_cast<unsigned>(s.name.size()))
                            .u8(wide ? 1 : 0)
                            .chars(s.name, wide)
                            .s);
}

// Globals (BOF, `globals`, the sheet list, EOF) followed by each sheet's
// substream. 16 XF records come first so that XF 15, the usual cell style, is
// a plain number format; tests add their own XFs after them (index 16 on).
inline std::string workbook_stream(const std::string& globals,
                                   const std::vector<SheetSpec>& sheets) {
  std::string head = bof(0x0005);
  for (int i = 0; i < 16; ++i) head += xf(0);
  head += globals;
  std::size_t sheet_list = 0;
  for (const SheetSpec& s : sheets) sheet_list += boundsheet(0, s).size();
  std::uint32_t pos = static_cast<std::uint32_t>(head.size() + sheet_list + eof().size());
  std::string list, bodies;
  for (const SheetSpec& s : sheets) {
    list += boundsheet(pos, s);
    std::string sub = bof(s.type == 2 ? 0x0020 : 0x0010) + s.body + eof();
    pos += static_cast<std::uint32_t>(sub.size());
    bodies += sub;
  }
  return head + list + eof() + bodies;
}

// ---- Compound file ----

struct Stream {
  std::u16string name;
  std::string data;
};

constexpr std::uint32_t kEnd = 0xFFFFFFFE;
constexpr std::uint32_t kFree = 0xFFFFFFFF;

// A version 3 compound file holding `streams` in its root storage; streams
// under 4096 bytes go to the mini stream, as the format asks.
inline std::string compound_file(const std::vector<Stream>& streams) {
  constexpr std::size_t ss = 512;
  std::vector<std::string> sectors;
  std::vector<std::uint32_t> fat;
  auto put_chain = [&](const std::string& data) -> std::uint32_t {
    if (data.empty()) return kEnd;
    const auto first = static_cast<std::uint32_t>(sectors.size());
    for (std::size_t at = 0; at < data.size(); at += ss) {
      std::string sec = data.substr(at, ss);
      sec.resize(ss, '\0');
      sectors.push_back(sec);
      fat.push_back(static_cast<std::uint32_t>(sectors.size()));
    }
    fat.back() = kEnd;
    return first;
  };

  std::vector<std::uint32_t> starts(streams.size());
  std::string mini_stream;
  std::vector<std::uint32_t> mini_fat;
  for (std::size_t i = 0; i < streams.size(); ++i) {
    const std::string& d = streams[i].data;
    if (d.size() >= 4096) {
      starts[i] = put_chain(d);
    } else if (d.empty()) {
      starts[i] = kEnd;
    } else {
      starts[i] = static_cast<std::uint32_t>(mini_fat.size());
      for (std::size_t at = 0; at < d.size(); at += 64) {
        std::string sec = d.substr(at, 64);
        sec.resize(64, '\0');
        mini_stream += sec;
        mini_fat.push_back(static_cast<std::uint32_t>(mini_fat.size() + 1));
      }
      mini_fat.back() = kEnd;
    }
  }
  const std::uint32_t mini_start = put_chain(mini_stream);
  Bytes mini_fat_bytes;
  for (std::uint32_t v : mini_fat) mini_fat_bytes.u32(v);
  const std::uint32_t mini_fat_start = put_chain(mini_fat_bytes.s);
  const auto mini_fat_count = static_cast<std::uint32_t>((mini_fat_bytes.s.size() + ss - 1) / ss);

  // Directory: the root, then each stream as the right sibling of the last.
  Bytes dir;
  auto entry = [&](const std::u16string& name, unsigned type, std::uint32_t right,
                   std::uint32_t child, std::uint32_t start, std::uint32_t size) {
    Bytes e;
    e.chars(name, true);
    e.s.resize(64, '\0');
    e.u16(static_cast<unsigned>((name.size() + 1) * 2)).u8(type).u8(1);
    e.u32(kFree).u32(right).u32(child);
    e.s.resize(0x74, '\0');
    e.u32(start).u32(size).u32(0);
    dir.raw(e.s);
  };
  entry(u"Root Entry", 5, kFree, streams.empty() ? kFree : 1, mini_start,
        static_cast<std::uint32_t>(mini_stream.size()));
  for (std::size_t i = 0; i < streams.size(); ++i) {
    entry(streams[i].name, 2, i + 1 < streams.size() ? static_cast<std::uint32_t>(i + 2) : kFree,
          kFree, starts[i], static_cast<std::uint32_t>(streams[i].data.size()));
  }
  const std::uint32_t dir_start = put_chain(dir.s);

  // FAT and DIFAT sectors go last; their count depends on itself.
  const std::size_t data_sectors = sectors.size();
  std::size_t fat_count = 0, difat_count = 0;
  for (;;) {
    const std::size_t total = data_sectors + fat_count + difat_count;
    const std::size_t need_fat = (total + 127) / 128;
    const std::size_t need_difat = need_fat > 109 ? (need_fat - 109 + 126) / 127 : 0;
    if (need_fat == fat_count && need_difat == difat_count) break;
    fat_count = need_fat;
    difat_count = need_difat;
  }
  std::vector<std::uint32_t> fat_ids, difat_ids;
  for (std::size_t i = 0; i < fat_count; ++i) {
    fat_ids.push_back(static_cast<std::uint32_t>(data_sectors + i));
    fat.push_back(0xFFFFFFFD);
  }
  for (std::size_t i = 0; i < difat_count; ++i) {
    difat_ids.push_back(static_cast<std::uint32_t>(data_sectors + fat_count + i));
    fat.push_back(0xFFFFFFFC);
  }
  fat.resize(fat_count * 128, kFree);
  for (std::size_t i = 0; i < fat_count; ++i) {
    Bytes b;
    for (std::size_t j = 0; j < 128; ++j) b.u32(fat[i * 128 + j]);
    sectors.push_back(b.s);
  }
  for (std::size_t i = 0; i < difat_count; ++i) {
    Bytes b;
    for (std::size_t j = 0; j < 127; ++j) {
      const std::size_t k = 109 + i * 127 + j;
      b.u32(k < fat_ids.size() ? fat_ids[k] : kFree);
    }
    b.u32(i + 1 < difat_count ? difat_ids[i + 1] : kEnd);
    sectors.push_back(b.s);
  }

  Bytes h;
  h.raw("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1").raw(std::string(16, '\0'));
  h.u16(0x3E).u16(3).u16(0xFFFE).u16(9).u16(6).raw(std::string(6, '\0'));
  h.u32(0).u32(static_cast<std::uint32_t>(fat_count)).u32(dir_start).u32(0).u32(4096);
  h.u32(mini_fat_count ? mini_fat_start : kEnd).u32(mini_fat_count);
  h.u32(difat_count ? difat_ids[0] : kEnd).u32(static_cast<std::uint32_t>(difat_count));
  for (std::size_t i = 0; i < 109; ++i) h.u32(i < fat_ids.size() ? fat_ids[i] : kFree);
  std::string out = h.s;
  for (const std::string& sec : sectors) out += sec;
  return out;
}

// A whole xls file: the workbook stream in a compound file, padded to 4096
// bytes as Excel does so that it is a regular stream.
inline std::string xls_file(const std::string& globals, const std::vector<SheetSpec>& sheets) {
  std::string stream = workbook_stream(globals, sheets);
  if (stream.size() < 4096) stream.resize(4096, '\0');
  return compound_file({{u"Workbook", stream}});
}

}  // namespace kv::xlswrite
