// Workbooks whose shape, not their size, asks the most of the import: made in
// memory for the memory-ceiling tests and the memory benchmark, which must
// measure the very same files.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ooxml_builder.h"
#include "zip_writer.h"

namespace kv::testing {

// One shared string of 30,000 bytes shown by 2,000 cells (20 rows of 100) on
// each of `sheets` sheets: a few kilobytes of file whose cells show 60 MB of
// text a sheet.
inline constexpr std::uint64_t kSharedStringBytes = 30'000;
inline constexpr std::uint64_t kSharedStringCells = 2'000;

inline std::string long_shared_string() {
  std::string s;
  for (std::uint64_t i = 0; i < kSharedStringBytes / 3; ++i) s += "王";
  return s;
}

inline std::string shared_string_xlsx(int sheets) {
  std::string rows;
  for (int r = 0; r < 20; ++r) {
    rows += "<row>";
    for (int c = 0; c < 100; ++c) rows += "<c t=\"s\"><v>0</v></c>";
    rows += "</row>";
  }
  XlsxParts p;
  for (int i = 0; i < sheets; ++i)
    p.sheets.push_back({"S" + std::to_string(i + 1), "<sheetData>" + rows + "</sheetData>", ""});
  p.shared_strings = "<si><t>" + long_shared_string() + "</t></si>";
  return make_xlsx(p);
}

inline std::string shared_string_xlsb(int sheets) {
  std::string records;
  for (std::uint32_t r = 0; r < 20; ++r) {
    records += Biff12().rec(xlsb::RowHdr, row_header(r)).bytes();
    for (int c = 0; c < 100; ++c)
      records += Biff12().rec(xlsb::ShortIsst, short_cell() + le32(0)).bytes();
  }
  XlsbParts p;
  for (int i = 0; i < sheets; ++i) p.sheets.push_back({"S" + std::to_string(i + 1), records});
  p.shared_strings = {long_shared_string()};
  return make_xlsb(p);
}

// `rows` rows of `text_cols` columns of text found nowhere else (each its own
// shared string) and `number_cols` of numbers: 120,000 x (7 + 3) is a real
// list of 1.2 million cells and 0.84 million strings, about 20 MB.
inline std::string many_strings_xlsx(int rows, int text_cols, int number_cols) {
  std::string sheet, sst;
  sheet.reserve(static_cast<std::size_t>(rows) * static_cast<std::size_t>(text_cols + number_cols) *
                36);
  sst.reserve(static_cast<std::size_t>(rows) * static_cast<std::size_t>(text_cols) * 32);
  std::uint32_t next = 0;
  for (int r = 0; r < rows; ++r) {
    const std::string n = std::to_string(r + 1);
    sheet += "<row r=\"" + n + "\">";
    for (int c = 0; c < text_cols + number_cols; ++c) {
      const std::string ref =
          cell_name(static_cast<std::uint32_t>(r), static_cast<std::uint32_t>(c));
      if (c < text_cols) {
        sst += "<si><t>名單" + std::to_string(next * 7919u % 1'000'003u) + "號" + ref + "</t></si>";
        sheet += "<c r=\"" + ref + "\" t=\"s\"><v>" + std::to_string(next++) + "</v></c>";
      } else {
        sheet += "<c r=\"" + ref + "\"><v>" + std::to_string(r * 31 + c) + "</v></c>";
      }
    }
    sheet += "</row>";
  }
  XlsxParts p;
  p.sheets.push_back({"S", "<sheetData>" + sheet + "</sheetData>", ""});
  p.shared_strings = std::move(sst);
  return make_xlsx(p);
}

// `sheets` sheets of 3,900 rows, each a cell in column A and one in XFD: two
// letters a row, but every row of the import text 16 KB of TABs, 64 MB a
// sheet, just within a sheet's limit.
inline std::string far_apart_cells_xlsx(int sheets) {
  std::string rows;
  for (int r = 0; r < 3'900; ++r)
    rows += "<row><c t=\"inlineStr\"><is><t>a</t></is></c><c r=\"XFD" + std::to_string(r + 1) +
            "\" t=\"inlineStr\"><is><t>b</t></is></c></row>";
  XlsxParts p;
  for (int i = 0; i < sheets; ++i)
    p.sheets.push_back({"S" + std::to_string(i + 1), "<sheetData>" + rows + "</sheetData>", ""});
  return make_xlsx(p);
}

}  // namespace kv::testing
