// The large files the import benchmarks read, built once per program: the
// speed and the memory benchmarks must measure the very same workbooks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "../tests/ooxml_builder.h"
#include "../tests/xls_writer.h"
#include "../tests/zip_writer.h"

namespace kv::bench {

// Shared row count of the xlsx, xlsb and ods builders, so those three hold the same 100,000 rows
// of cells.
inline constexpr int kLargeRows = 100'000;  // xlsx, xlsb and ods
// Row count of tall_xls; rows run from 0 to 65,535.
inline constexpr unsigned kTallXlsRows = 65'536;

// 100,000 rows of a shared-string name, an integer, a decimal, a date and a
// boolean.
inline const std::string& large_xlsx() {
  // A function-local static filled by an immediately called lambda: the workbook is built on the
  // first call only, and every later call returns a reference to the same bytes.
  static const std::string bytes = [] {
    std::string rows, sst;
    // About 200 bytes of markup a row, reserved up front so the string does not regrow 100,000
    // times.
    rows.reserve(std::size_t{kLargeRows} * 200);
    for (int r = 0; r < kLargeRows; ++r) {
      const std::string n = std::to_string(r + 1);
      rows += "<row r=\"" + n + "\" spans=\"1:5\">";
      // The shared-string index is the zero-based row, pointing at the r-th <si> added below: r =
      // 0 shows "參加者 1" in row 1.
      rows += "<c r=\"A" + n + "\" t=\"s\"><v>" + std::to_string(r) + "</v></c>";
      rows += "<c r=\"B" + n + "\"><v>" + std::to_string(r * 7) + "</v></c>";
      rows += "<c r=\"C" + n + "\"><v>" + std::to_string(r) + ".25</v></c>";
      // s="1" picks the second cellXfs entry, numFmtId 14, so the serial is taken as a date; r %
      // 1000 keeps the serials between 45000 and 45999.
      rows += "<c r=\"D" + n + "\" s=\"1\"><v>" + std::to_string(45000 + r % 1000) + "</v></c>";
      // t="b" with 0 and 1 alternating gives FALSE on even r and TRUE on odd r.
      rows += "<c r=\"E" + n + "\" t=\"b\"><v>" + std::to_string(r % 2) + "</v></c>";
      rows += "</row>";
      sst += "<si><t>參加者 " + n + "</t></si>";
    }
    // The used range before the cells, as Excel writes it.
    kv::testing::XlsxParts p =
        kv::testing::one_sheet_parts("<dimension ref=\"A1:E" + std::to_string(kLargeRows) +
                                     "\"/><sheetData>" + rows + "</sheetData>");
    p.shared_strings = sst;
    // Two cell formats: index 0 general, index 1 the date format the D cells ask for.
    p.styles = R"(<cellXfs count="2"><xf numFmtId="0"/><xf numFmtId="14"/></cellXfs>)";
    return kv::testing::make_xlsx(p);
  }();
  return bytes;
}

// The same cells as large_xlsx, in binary records.
inline const std::string& large_xlsb() {
  static const std::string bytes = [] {
    using namespace kv::testing;
    XlsbParts p;
    p.xf_formats = {0, 14};
    Biff12 rows;
    for (int r = 0; r < kLargeRows; ++r) {
      p.shared_strings.push_back("參加者 " + std::to_string(r + 1));
      // RowHdr takes the zero-based row; the CellRk values use the RK form, value shifted left two
      // bits with bit 1 set for an integer and bit 0 clear (no division by 100): r = 3 gives 21 <<
      // 2 | 2 = 86.
      rows.rec(xlsb::RowHdr, row_header(static_cast<std::uint32_t>(r)))
          .rec(xlsb::CellIsst, cell(0) + le32(static_cast<std::uint32_t>(r)))
          .rec(xlsb::CellRk, cell(1) + le32((static_cast<std::uint32_t>(r * 7) << 2) | 2))
          .rec(xlsb::CellReal, cell(2) + f64(r + 0.25))
          .rec(xlsb::CellRk,
               cell(3, 1) + le32((static_cast<std::uint32_t>(45000 + r % 1000) << 2) | 2))
          .rec(xlsb::CellBool, cell(4) + std::string(1, static_cast<char>(r % 2)));
    }
    p.sheets.push_back({"名單", rows.bytes()});
    return make_xlsb(p);
  }();
  return bytes;
}

// 100,000 rows of five columns (a name, a number, a decimal, a date and a
// boolean), deflated as an office suite saves it, then the trailing empty
// repeats such files end with.
inline const std::string& large_ods() {
  static const std::string bytes = [] {
    std::string xml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
        "<office:document-content"
        " xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\""
        " xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\""
        " xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\""
        " xmlns:calcext=\"urn:org:documentfoundation:names:experimental:calc:xmlns:calcext:1.0\">"
        "<office:body><office:spreadsheet><table:table table:name=\"名單\">"
        "<table:table-column table:number-columns-repeated=\"5\"/>";
    xml.reserve(std::size_t{kLargeRows} * 700);
    for (int r = 0; r < kLargeRows; ++r) {
      const std::string n = std::to_string(r + 1);
      xml += "<table:table-row table:style-name=\"ro1\">";
      xml +=
          "<table:table-cell office:value-type=\"string\" "
          "calcext:value-type=\"string\"><text:p>參加者 ";
      xml += n;
      xml += "</text:p></table:table-cell>";
      xml += "<table:table-cell office:value-type=\"float\" office:value=\"" + n +
             "\" calcext:value-type=\"float\"><text:p>" + n + "</text:p></table:table-cell>";
      xml += "<table:table-cell office:value-type=\"float\" office:value=\"" + n +
             ".25\" calcext:value-type=\"float\"><text:p>" + n + ".25</text:p></table:table-cell>";
      xml +=
          "<table:table-cell table:style-name=\"ce1\" office:value-type=\"date\" "
          "office:date-value=\"2024-01-15\" calcext:value-type=\"date\"><text:p>2024-01-15</"
          "text:p></table:table-cell>";
      xml += (r % 2) != 0
                 ? "<table:table-cell office:value-type=\"boolean\" office:boolean-value=\"true\" "
                   "calcext:value-type=\"boolean\"><text:p>TRUE</text:p></table:table-cell>"
                 : "<table:table-cell office:value-type=\"boolean\" office:boolean-value=\"false\" "
                   "calcext:value-type=\"boolean\"><text:p>FALSE</text:p></table:table-cell>";
      // 5 real cells plus 16,379 empty repeats make each row 16,384 columns wide.
      xml += "<table:table-cell table:number-columns-repeated=\"16379\"/></table:table-row>";
    }
    // 100,000 written rows plus 948,476 repeated empty rows reach 1,048,576 rows; a reader that
    // expanded these repeats would create billions of empty cells.
    xml +=
        "<table:table-row table:number-rows-repeated=\"948476\">"
        "<table:table-cell table:number-columns-repeated=\"16384\"/></table:table-row>"
        "</table:table></office:spreadsheet></office:body></office:document-content>";
    // The mimetype entry is stored uncompressed and content.xml is deflated, as the flags say.
    return kv::testing::make_zip({
        {"mimetype", "application/vnd.oasis.opendocument.spreadsheet", false},
        {"content.xml", xml, true},
    });
  }();
  return bytes;
}

// A full-height xls: 65,536 rows of shared-string names, integers, decimals,
// dates and formula results.
inline const std::string& tall_xls() {
  static const std::string bytes = [] {
    using namespace kv::xlswrite;
    // UTF-16 names, one per row, whose index r the label cells refer to.
    std::vector<std::u16string> names;
    names.reserve(kTallXlsRows);
    std::string body;
    body.reserve(std::size_t{kTallXlsRows} * 90);
    for (unsigned r = 0; r < kTallXlsRows; ++r) {
      std::u16string name = u"參加者";
      // The decimal digits are ASCII, so each widens to char16_t unchanged.
      for (char c : std::to_string(r)) name += static_cast<char16_t>(c);
      names.push_back(std::move(name));
      body += label_sst(r, 0, r);
      body += rk(r, 1, rk_int(static_cast<std::int32_t>(r)));
      body += number(r, 2, r * 0.37);
      body += rk(r, 3, rk_int(45000 + static_cast<std::int32_t>(r % 1000)), 16);
      // Column E alternates: odd rows a boolean cell, even rows a formula whose cached number is r
      // / 7.
      body += (r % 2) ? boolerr(r, 4, 1, false) : formula_number(r, 4, r / 7.0);
    }
    return xls_file(xf(14) + sst(names), {{u"名單", body}});
  }();
  return bytes;
}

// An 8 MiB CSV, the largest text file an import accepts, with quoted cells.
inline const std::string& large_csv() {
  static const std::string text = [] {
    // 8 << 20 = 8,388,608 bytes.
    constexpr std::size_t kBytes = 8u << 20;
    std::string s = "編號,姓名,部門,備註\n";
    // The loop stops once the size reaches the limit, so the last line overshoots and the resize
    // below cuts it, possibly inside a multi-byte UTF-8 character.
    for (std::size_t i = 0; s.size() < kBytes; ++i) {
      s += std::to_string(i);
      s += ",王小明";
      s += std::to_string(i % 977);
      // Every fifth line has a quoted department holding a comma, which a CSV reader must not
      // split.
      s += i % 5 == 0 ? ",\"業務, 北區\"," : ",會計,";
      // Every seventh line ends in a quoted note with doubled quotes, read as 說 "好".
      s += i % 7 == 0 ? "\"說 \"\"好\"\"\"\n" : "\n";
    }
    s.resize(kBytes);
    return s;
  }();
  return text;
}

}  // namespace kv::bench
