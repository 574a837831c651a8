// What a workbook reader gives: each sheet's name in workbook order and its
// used cells. The readers of the five formats fill this; turning a sheet into
// import text is common to all of them (sheet_text.h).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/result.h"

namespace kv {

enum class CellKind : std::uint8_t {
  Empty,    // holds nothing (never stored by a reader; here for completeness)
  Integer,  // `integer`
  Number,   // `number` (a floating-point value)
  Date,     // `number` holds the serial day number of a date or time
  Text,     // `text` as stored (also OpenDocument ISO date and duration texts)
  Boolean,  // `boolean`
  Error,    // an error value such as #N/A
};

struct Cell {
  std::uint32_t row = 0;  // 0-based
  std::uint32_t col = 0;  // 0-based
  CellKind kind = CellKind::Empty;
  bool boolean = false;
  std::int64_t integer = 0;
  double number = 0.0;
  std::string text;
};

struct WorkbookSheet {
  std::string name;
  // The cells that hold a value (error cells included), in any order. A cell
  // with only a style is not stored.
  std::vector<Cell> cells;
  // False when the sheet's cells could not be read; such a sheet is passed over.
  bool readable = true;
};

struct Workbook {
  std::vector<WorkbookSheet> sheets;  // workbook order, hidden sheets included
};

// Limits every reader keeps, whatever the file claims.
inline constexpr std::uint64_t kMaxInflatedBytes = 256ull << 20;  // per workbook
inline constexpr std::uint64_t kMaxCellsPerWorkbook = 20'000'000;
inline constexpr std::uint64_t kMaxSheetTextBytes = 64ull << 20;  // per sheet

// One entry point per format, taking the file's bytes (fuzzer-friendly). An
// Error carries the reader's own description (Chinese, for the notice).
Result<Workbook> read_xlsx_workbook(std::string_view bytes);  // xlsx, xlsm, xlam
Result<Workbook> read_xlsb_workbook(std::string_view bytes);
Result<Workbook> read_xls_workbook(std::string_view bytes);   // BIFF8 in a compound file
Result<Workbook> read_ods_workbook(std::string_view bytes);

}  // namespace kv
