// Builds small xlsx and xlsb packages in memory for the reader tests and the
// benchmark, from the parts a test cares about.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "import/workbook.h"
#include "import_cells.h"
#include "zip_writer.h"

namespace kv::testing {

// ---- xlsx -------------------------------------------------------------------

struct XlsxSheet {
  // Written as it stands into the sheet's name attribute in workbook.xml.
  std::string name;
  std::string body;   // the children of <worksheet>, usually "<sheetData>...</sheetData>"
  std::string state;  // "" or "hidden"
};

// Each optional part that is non-empty adds both its zip entry and its relationship; an empty one
// adds neither.
struct XlsxParts {
  std::vector<XlsxSheet> sheets;
  std::string shared_strings = std::string();  // <si> items; no part when empty
  std::string styles = std::string();          // the children of <styleSheet>; no part when empty
  std::string workbook_pr = std::string();     // e.g. <workbookPr date1904="1"/>
  // Handed as the third field of every ZipEntry this package makes.
  bool deflate = true;
};

// Wraps the body in a worksheet root carrying the spreadsheet main namespace and the relationships
// namespace.
inline std::string xlsx_sheet_xml(const std::string& body) {
  return R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
         R"(<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" )"
         R"(xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">)" +
         body + "</worksheet>";
}

// Sheet i gets sheetId i+1, relationship rIdS<i+1> and part xl/worksheets/sheet<i+1>.xml, so two
// sheets make sheet1.xml and sheet2.xml. The workbook and its relationships are only complete once
// every optional part has been seen, so they are pushed last.
inline std::vector<ZipEntry> xlsx_entries(const XlsxParts& p) {
  const std::string rel_ns = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
  std::vector<ZipEntry> out;
  out.push_back(
      {"_rels/.rels",
       R"(<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
       R"(<Relationship Id="rId1" Type=")" +
           rel_ns + R"(/officeDocument" Target="xl/workbook.xml"/></Relationships>)",
       p.deflate});
  std::string wb =
      R"(<?xml version="1.0"?><workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r=")" +
      rel_ns + R"(">)" + p.workbook_pr + "<sheets>";
  std::string rels =
      R"(<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)";
  for (std::size_t i = 0; i < p.sheets.size(); ++i) {
    const std::string n = std::to_string(i + 1);
    // The state attribute is written only when non-empty, so "" gives a visible sheet with no
    // attribute at all.
    wb += "<sheet name=\"" + p.sheets[i].name + "\" sheetId=\"" + n + "\" r:id=\"rIdS" + n + "\"" +
          (p.sheets[i].state.empty() ? "" : " state=\"" + p.sheets[i].state + "\"") + "/>";
    rels += "<Relationship Id=\"rIdS" + n + "\" Type=\"" + rel_ns +
            "/worksheet\" Target=\"worksheets/sheet" + n + ".xml\"/>";
    out.push_back(
        {"xl/worksheets/sheet" + n + ".xml", xlsx_sheet_xml(p.sheets[i].body), p.deflate});
  }
  wb += "</sheets></workbook>";
  // An empty shared_strings means the package has no sharedStrings part and no relationship to
  // one.
  if (!p.shared_strings.empty()) {
    rels += "<Relationship Id=\"rIdSst\" Type=\"" + rel_ns +
            "/sharedStrings\" Target=\"sharedStrings.xml\"/>";
    out.push_back(
        {"xl/sharedStrings.xml",
         R"(<?xml version="1.0"?><sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)" +
             p.shared_strings + "</sst>",
         p.deflate});
  }
  if (!p.styles.empty()) {
    rels += "<Relationship Id=\"rIdSty\" Type=\"" + rel_ns + "/styles\" Target=\"styles.xml\"/>";
    out.push_back(
        {"xl/styles.xml",
         R"(<?xml version="1.0"?><styleSheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)" +
             p.styles + "</styleSheet>",
         p.deflate});
  }
  rels += "</Relationships>";
  // The workbook was closed off at the end of the loop; the relationships string is closed only
  // after the optional parts.
  out.push_back({"xl/workbook.xml", wb, p.deflate});
  out.push_back({"xl/_rels/workbook.xml.rels", rels, p.deflate});
  return out;
}

inline std::string make_xlsx(const XlsxParts& p) { return make_zip(xlsx_entries(p)); }

// One sheet named "S" with that <worksheet> body.
inline XlsxParts one_sheet_parts(const std::string& body) {
  XlsxParts p;
  p.sheets.push_back({"S", body, ""});
  return p;
}

// A one-sheet workbook from its <sheetData> rows.
inline std::string make_xlsx_rows(const std::string& rows, const std::string& shared_strings = "",
                                  const std::string& styles = "",
                                  const std::string& workbook_pr = "") {
  // The same single sheet "S" that one_sheet_parts makes, with the rows wrapped in sheetData.
  XlsxParts p;
  p.sheets.push_back({"S", "<sheetData>" + rows + "</sheetData>", ""});
  p.shared_strings = shared_strings;
  p.styles = styles;
  p.workbook_pr = workbook_pr;
  return make_xlsx(p);
}

// ---- xlsb -------------------------------------------------------------------

// Writes BIFF12 records: a type and a size in 7-bit groups, then the payload.
class Biff12 {
 public:
  // Writes the type and then the size as little-endian base-128: 7 bits per byte, with the high
  // bit set while more bytes follow. For example, 615 = 4·128 + 103 becomes E7 04, and a 300-byte
  // payload gets the size bytes AC 02. The do-while makes a zero type or an empty payload still
  // take one 00 byte.
  Biff12& rec(std::uint32_t type, const std::string& payload = {}) {
    do {
      std::uint8_t b = type & 0x7F;
      type >>= 7;
      if (type) b |= 0x80;
      out_.push_back(static_cast<char>(b));
    } while (type);
    std::uint32_t size = static_cast<std::uint32_t>(payload.size());
    do {
      std::uint8_t b = size & 0x7F;
      size >>= 7;
      if (size) b |= 0x80;
      out_.push_back(static_cast<char>(b));
    } while (size);
    out_ += payload;
    return *this;
  }
  // The records written so far, in call order; callers concatenate these streams.
  const std::string& bytes() const { return out_; }

 private:
  std::string out_;
};

// Payload pieces.
inline std::string le16(std::uint32_t v) {
  std::string s;
  put16(s, v);
  return s;
}
inline std::string le32(std::uint32_t v) {
  std::string s;
  put32(s, v);
  return s;
}
// Copies the double's bit pattern into an integer so that its IEEE bytes are written rather than a
// converted value.
inline std::string f64(double d) {
  std::uint64_t bits;
  std::memcpy(&bits, &d, sizeof bits);
  std::string s;
  put64(s, bits);
  return s;
}
// XLWideString from UTF-8.
inline std::string wide(const std::string& utf8) {
  // Decodes UTF-8 by lead byte: below 0x80 takes one byte, below 0xE0 two, below 0xF0 three, and
  // anything else four. Each following byte adds its low 6 bits.
  std::u16string u;
  for (std::size_t i = 0; i < utf8.size();) {
    const auto c = static_cast<unsigned char>(utf8[i]);
    std::uint32_t cp;
    int n;
    if (c < 0x80) {
      cp = c;
      n = 1;
    } else if (c < 0xE0) {
      cp = c & 0x1F;
      n = 2;
    } else if (c < 0xF0) {
      cp = c & 0x0F;
      n = 3;
    } else {
      cp = c & 0x07;
      n = 4;
    }
    for (int k = 1; k < n; ++k) cp = (cp << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
    i += n;
    // Code points past the 16-bit range become a surrogate pair. For U+1F600, 0xF600 is left after
    // subtracting 0x10000, which gives D83D then DE00.
    if (cp >= 0x10000) {
      cp -= 0x10000;
      u.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
      u.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      u.push_back(static_cast<char16_t>(cp));
    }
  }
  // The length prefix counts 16-bit units, not characters or bytes, so a surrogate pair counts as
  // 2.
  std::string s = le32(static_cast<std::uint32_t>(u.size()));
  for (char16_t ch : u) put16(s, ch);
  return s;
}
// The Cell header of a cell record.
inline std::string cell(std::uint32_t col, std::uint32_t style = 0) {
  // The column, then the style index, each as 32 bits.
  return le32(col) + le32(style);
}
// The header of a compact cell record: no column, only the style.
inline std::string short_cell(std::uint32_t style = 0) { return le32(style); }

namespace xlsb {
// The type numbers that Biff12::rec encodes. Values of 128 and above take two type bytes.
enum : std::uint32_t {
  RowHdr = 0,
  CellBlank = 1,
  CellRk = 2,
  CellError = 3,
  CellBool = 4,
  CellReal = 5,
  CellSt = 6,
  CellIsst = 7,
  FmlaString = 8,
  FmlaNum = 9,
  FmlaBool = 10,
  FmlaError = 11,
  ShortBlank = 12,
  ShortRk = 13,
  ShortError = 14,
  ShortBool = 15,
  ShortReal = 16,
  ShortSt = 17,
  ShortIsst = 18,
  SstItem = 19,
  Fmt = 44,
  Xf = 47,
  CellRString = 62,
  BeginSheet = 129,
  EndSheet = 130,
  BeginBook = 131,
  EndBook = 132,
  BeginBundleShs = 143,
  EndBundleShs = 144,
  BeginSheetData = 145,
  EndSheetData = 146,
  WbProp = 153,
  BundleSh = 156,
  BeginSst = 159,
  EndSst = 160,
  BeginFmts = 615,
  EndFmts = 616,
  BeginCellXfs = 617,
  EndCellXfs = 618,
};
}  // namespace xlsb

// Only the row index varies. The fixed fields take 4 + 4 + 2 + 3 + 4 = 17 bytes in all.
inline std::string row_header(std::uint32_t row) {
  return le32(row) + le32(0) + le16(300) + std::string(3, '\0') + le32(0);
}

struct XlsbSheet {
  std::string name;
  std::string records;  // the records between BrtBeginSheetData and BrtEndSheetData
};

struct XlsbParts {
  std::vector<XlsbSheet> sheets;
  std::vector<std::string> shared_strings;
  std::vector<std::pair<std::uint32_t, std::string>> formats;  // custom number formats
  // The styles part is written only when this is non-empty; formats given without xf_formats
  // produce no part.
  std::vector<std::uint32_t> xf_formats;                       // number format of each cell style
  bool date1904 = false;
};

// Package entries come in this order: the package relationships, each sheet, the optional shared
// strings and styles, then workbook.bin and its relationships last.
inline std::string make_xlsb(const XlsbParts& p) {
  const std::string rel_ns = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
  std::vector<ZipEntry> out;
  out.push_back(
      {"_rels/.rels",
       R"(<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
       R"(<Relationship Id="rId1" Type=")" +
           rel_ns + R"(/officeDocument" Target="xl/workbook.bin"/></Relationships>)"});
  Biff12 wb;
  // The first 32-bit field is 1 for the 1904 date system and 0 otherwise, followed by a zero and
  // an empty wide string.
  wb.rec(xlsb::BeginBook)
      .rec(xlsb::WbProp, le32(p.date1904 ? 1 : 0) + le32(0) + wide(""))
      .rec(xlsb::BeginBundleShs);
  std::string rels =
      R"(<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)";
  for (std::size_t i = 0; i < p.sheets.size(); ++i) {
    const std::string n = std::to_string(i + 1);
    // A zero, the sheet id i+1, the relationship id rId<n> matching workbook.bin.rels, and then
    // the sheet name.
    wb.rec(xlsb::BundleSh, le32(0) + le32(static_cast<std::uint32_t>(i + 1)) + wide("rId" + n) +
                               wide(p.sheets[i].name));
    rels += "<Relationship Id=\"rId" + n + "\" Type=\"" + rel_ns +
            "/worksheet\" Target=\"worksheets/sheet" + n + ".bin\"/>";
    Biff12 sh;
    sh.rec(xlsb::BeginSheet).rec(xlsb::BeginSheetData);
    // The sheet stream is BeginSheet, BeginSheetData, the caller's records, EndSheetData and
    // EndSheet.
    std::string body = sh.bytes() + p.sheets[i].records;
    Biff12 tail;
    tail.rec(xlsb::EndSheetData).rec(xlsb::EndSheet);
    out.push_back({"xl/worksheets/sheet" + n + ".bin", body + tail.bytes()});
  }
  wb.rec(xlsb::EndBundleShs).rec(xlsb::EndBook);
  if (!p.shared_strings.empty()) {
    Biff12 sst;
    const auto n = static_cast<std::uint32_t>(p.shared_strings.size());
    // The string count is written twice. Each item is a zero byte followed by the wide string.
    sst.rec(xlsb::BeginSst, le32(n) + le32(n));
    for (const auto& s : p.shared_strings) sst.rec(xlsb::SstItem, std::string(1, '\0') + wide(s));
    sst.rec(xlsb::EndSst);
    rels += "<Relationship Id=\"rIdSst\" Type=\"" + rel_ns +
            "/sharedStrings\" Target=\"sharedStrings.bin\"/>";
    out.push_back({"xl/sharedStrings.bin", sst.bytes()});
  }
  if (!p.xf_formats.empty()) {
    Biff12 st;
    st.rec(xlsb::BeginFmts, le32(static_cast<std::uint32_t>(p.formats.size())));
    // Each custom format is a 16-bit id followed by its code as a wide string.
    for (const auto& [id, code] : p.formats) st.rec(xlsb::Fmt, le16(id) + wide(code));
    st.rec(xlsb::EndFmts);
    st.rec(xlsb::BeginCellXfs, le32(static_cast<std::uint32_t>(p.xf_formats.size())));
    for (std::uint32_t f : p.xf_formats)
      st.rec(xlsb::Xf, le16(0xFFFF) + le16(f) + std::string(12, '\0'));
    st.rec(xlsb::EndCellXfs);
    rels += "<Relationship Id=\"rIdSty\" Type=\"" + rel_ns + "/styles\" Target=\"styles.bin\"/>";
    out.push_back({"xl/styles.bin", st.bytes()});
  }
  rels += "</Relationships>";
  out.push_back({"xl/workbook.bin", wb.bytes()});
  out.push_back({"xl/_rels/workbook.bin.rels", rels});
  return make_zip(out);
}

// ---- reading back -----------------------------------------------------------

inline std::string cell_name(std::uint32_t row, std::uint32_t col) {
  // Bijective base 26 with letters prepended: column 0 is A, 25 is Z, and 26 is AA (c=27 gives A,
  // then c=1 gives another A). Rows are shown 1-based.
  std::string letters;
  for (std::uint32_t c = col + 1; c > 0; c = (c - 1) / 26)
    letters.insert(letters.begin(), static_cast<char>('A' + (c - 1) % 26));
  return letters + std::to_string(row + 1);
}

// "A1 N 1.5; B1 T text" in row then column order: kinds I N D T B E.
inline std::string describe(const WorkbookSheet& sheet) {
  std::vector<PlacedCell> cells = placed_cells(sheet);
  // stable_sort keeps placed_cells' own order for cells that share a position.
  std::stable_sort(cells.begin(), cells.end(), [](const PlacedCell& a, const PlacedCell& b) {
    return a.row != b.row ? a.row < b.row : a.col < b.col;
  });
  std::string out;
  for (const PlacedCell& c : cells) {
    if (!out.empty()) out += "; ";
    out += cell_name(c.row, c.col) + " ";
    switch (c.kind) {
      case CellKind::Integer:
        out += "I ";
        break;
      case CellKind::Number:
        out += "N ";
        break;
      case CellKind::Date:
        out += "D ";
        break;
      case CellKind::Text:
        out += "T ";
        break;
      case CellKind::Boolean:
        out += "B ";
        break;
      case CellKind::Error:
        out += "E ";
        break;
      // Empty cells are marked "-", a kind not listed in the format comment above.
      case CellKind::Empty:
        out += "- ";
        break;
    }
    // The cell text follows the kind letter and its space, so an empty text leaves a trailing
    // space.
    out += c.text;
  }
  return out;
}

}  // namespace kv::testing
