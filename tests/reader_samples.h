// Small workbooks of every format that touch most paths of their reader. The
// reader tests damage them (mutation.h) and the fuzz targets start from them
// (fuzz/make_seeds.cpp).
#pragma once

#include <string>

#include "ooxml_builder.h"
#include "xls_writer.h"
#include "zip_writer.h"

namespace kv::testing {

// ---- ods ----
namespace ods {

inline const std::string kDecl = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
inline const std::string kRootOpen =
    "<office:document-content"
    " xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\""
    " xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\""
    " xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\""
    " xmlns:draw=\"urn:oasis:names:tc:opendocument:xmlns:drawing:1.0\""
    " xmlns:dc=\"http://purl.org/dc/elements/1.1/\""
    " xmlns:calcext=\"urn:org:documentfoundation:names:experimental:calc:xmlns:calcext:1.0\">"
    "<office:body><office:spreadsheet>";
inline const std::string kDocOpen = kDecl + kRootOpen;
inline const std::string kDocClose =
    "</office:spreadsheet></office:body></office:document-content>";

// A package around a content.xml, laid out as an office suite writes it.
inline std::string ods_package(const std::string& content_xml, bool deflate = false,
                               const std::string& manifest_extra = "") {
  return make_zip({
      {"mimetype", "application/vnd.oasis.opendocument.spreadsheet", false},
      {"content.xml", content_xml, deflate},
      {"META-INF/manifest.xml",
       "<?xml version=\"1.0\"?><manifest:manifest "
       "xmlns:manifest=\"urn:oasis:names:tc:opendocument:xmlns:manifest:1.0\">"
       "<manifest:file-entry manifest:full-path=\"content.xml\" manifest:media-type=\"text/xml\">" +
           manifest_extra + "</manifest:file-entry></manifest:manifest>",
       deflate},
  });
}

inline std::string ods_with_tables(const std::string& tables) {
  return ods_package(kDocOpen + tables + kDocClose);
}

// One sheet named "S" with the given rows.
inline std::string ods_with_rows(const std::string& rows) {
  return ods_with_tables("<table:table table:name=\"S\">" + rows + "</table:table>");
}

inline std::string row(const std::string& cells, const std::string& attrs = "") {
  return "<table:table-row" + attrs + ">" + cells + "</table:table-row>";
}

inline std::string text_cell(const std::string& text) {
  return "<table:table-cell office:value-type=\"string\"><text:p>" + text +
         "</text:p></table:table-cell>";
}

// A small valid content.xml that touches every path of the reader.
inline std::string busy_content() {
  return kDocOpen + "<table:table table:name=\"名單\">" +
         "<table:table-column table:number-columns-repeated=\"3\"/>" +
         row(text_cell("王<text:span>小</text:span>明<text:s text:c=\"2\"/>") +
             "<table:table-cell office:value-type=\"float\" "
             "office:value=\"3.5\"><text:p>3.5</text:p></table:table-cell>"
             "<table:table-cell office:value-type=\"boolean\" office:boolean-value=\"true\"/>") +
         row("<table:table-cell table:number-columns-repeated=\"2\"/>"
             "<table:table-cell office:value-type=\"date\" office:date-value=\"2024-01-15\"/>",
             " table:number-rows-repeated=\"3\"") +
         "<table:table-row-group>" +
         row("<table:table-cell table:formula=\"of:=NA()\"><text:p>#N/A</text:p></table:table-cell>"
             "<table:covered-table-cell/>" +
             text_cell("<office:annotation><text:p>x</text:p></"
                       "office:annotation>李<text:line-break/>四")) +
         "</table:table-row-group></table:table>" + kDocClose;
}

}  // namespace ods

// ---- xls ----
namespace xls_samples {

// Two sheets with a custom date format, shared strings, RK and MULRK numbers,
// a boolean, a formula with a string result and an inline label.
inline std::string small_valid_file() {
  using namespace xlswrite;
  const std::string globals =
      format(164, u"yyyy-mm-dd") + xf(164) + sst({u"王小明", u"abc", u"李"});
  const std::string body = dimensions(0, 3, 0, 4) + label_sst(0, 0, 0) + rk(0, 1, rk_int(5)) +
                           number(0, 2, 45000, 16) + boolerr(0, 3, 1, false) +
                           mulrk(1, 0, {rk_int(1), rk_double(0.5)}) + label_sst(1, 2, 1) +
                           formula_special(2, 0, 0) + string_result(u"公式") + label(2, 1, u"標籤");
  return xls_file(globals, {{u"一", body}, {u"二", label_sst(0, 0, 2)}});
}

// The same cells in a workbook stream small enough for the mini stream, with
// the shared strings cut into short CONTINUE records.
inline std::string small_mini_file() {
  using namespace xlswrite;
  const std::string globals = sst({u"王小明", u"abcdefghij", u"李四五六七"}, 20);
  const std::string body = label_sst(0, 0, 0) + label_sst(0, 1, 1) + label_sst(1, 0, 2) +
                           mulrk(1, 1, {rk_int(1), rk_double(0.5)}) + formula_special(2, 0, 0) +
                           string_result(u"公式");
  return compound_file({{u"Workbook", workbook_stream(globals, {{u"一", body}})}});
}

}  // namespace xls_samples

// ---- xlsx ----

// Shared and inline strings, a styled date, a boolean, an escaped character,
// an ISO date and an error; stored (not deflated) so damage reaches the XML.
inline const std::string kXlsxSampleRows =
    R"(<row r="1"><c r="A1" t="s"><v>0</v></c><c r="B1" s="1"><v>45306</v></c><c t="b"><v>1</v></c></row>)"
    R"(<row><c t="inlineStr"><is><t>x_x0041_</t></is></c><c t="d"><v>2024-01-01</v></c><c t="e"><v>#N/A</v></c></row>)";
inline XlsxParts xlsx_sample_parts() {
  XlsxParts p;
  p.sheets.push_back({"S", "<sheetData>" + kXlsxSampleRows + "</sheetData>", ""});
  p.shared_strings = R"(<si><r><t>a</t></r><rPh><t>b</t></rPh></si>)";
  p.styles =
      R"(<numFmts><numFmt numFmtId="164" formatCode="d/m"/></numFmts><cellXfs><xf numFmtId="164"/><xf numFmtId="14"/></cellXfs>)";
  p.deflate = false;
  return p;
}

// ---- xlsb ----

// Every cell record the reader knows, shared and inline strings, RK numbers of
// each kind, dates by built-in and custom formats, and formula results.
inline XlsbParts xlsb_sample_parts() {
  using xlswrite::rk_double;
  using xlswrite::rk_int;
  XlsbParts p;
  p.shared_strings = {"姓名", "王小明", "😀 emoji"};
  p.formats = {{164, "yyyy\"年\"m\"月\"d\"日\""}, {165, "0.0\"d\""}};
  p.xf_formats = {0, 14, 164, 165};
  Biff12 rows;
  rows.rec(xlsb::RowHdr, row_header(0))
      .rec(xlsb::CellIsst, cell(0) + le32(0))
      .rec(xlsb::CellSt, cell(1) + wide("inline 文字"))
      .rec(xlsb::CellBlank, cell(2, 1))
      .rec(xlsb::CellRk, cell(3) + le32(rk_int(-42)))
      .rec(xlsb::CellRk, cell(4) + le32(rk_int(314, true)))
      .rec(xlsb::CellRk, cell(5) + le32(rk_double(0.5)))
      .rec(xlsb::CellRk, cell(6) + le32(rk_double(1234.5, true)));
  rows.rec(xlsb::RowHdr, row_header(1))
      .rec(xlsb::CellIsst, cell(0) + le32(1))
      .rec(xlsb::CellReal, cell(1) + f64(12345678901.25))
      .rec(xlsb::CellReal, cell(2, 1) + f64(45306))
      .rec(xlsb::CellRk, cell(3, 2) + le32(rk_int(45307)))
      .rec(xlsb::CellReal, cell(4, 3) + f64(2.5))
      .rec(xlsb::CellBool, cell(5) + std::string(1, '\1'))
      .rec(xlsb::CellError, cell(6) + std::string(1, '\x2A'));
  const std::string formula_tail = le16(0) + le32(0);  // flags and an empty formula
  rows.rec(xlsb::RowHdr, row_header(4))
      .rec(xlsb::FmlaString, cell(1) + wide("算出來") + formula_tail)
      .rec(xlsb::FmlaNum, cell(2, 1) + f64(0.25) + formula_tail)
      .rec(xlsb::FmlaBool, cell(3) + std::string(1, '\0') + formula_tail)
      .rec(xlsb::FmlaError, cell(4) + std::string(1, '\x07') + formula_tail)
      .rec(xlsb::CellRString, cell(5) + std::string(1, '\1') + wide("rich") + le32(0))
      .rec(xlsb::CellIsst, cell(6) + le32(2));
  p.sheets.push_back({"名單", rows.bytes()});
  return p;
}

// ---- zip ----

// One deflated and one stored member.
inline std::string zip_sample() {
  return make_zip({{"a.xml", "<a>some text that deflates</a>"}, {"b", "stored", false}});
}

}  // namespace kv::testing
