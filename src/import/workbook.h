// What a workbook reader gives: each sheet's name in workbook order and its
// used cells. The readers of the five formats fill this; turning a sheet into
// import text is common to all of them (sheet_text.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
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

// One stored cell, as a view: its text lies in its sheet's buffer.
struct Cell {
  std::uint32_t row = 0;  // 0-based
  std::uint32_t col = 0;  // 0-based
  CellKind kind = CellKind::Empty;
  // OpenDocument writes a cell repeated across, or a row repeated down, once;
  // it is stored once too, standing for `across` cells side by side and for
  // `down` rows from its own (every cell of a row has the same `down`).
  std::uint32_t across = 1;
  std::uint32_t down = 1;
  // As a cell shows it: integers and numbers by number_cell_text (dates as
  // their serial), booleans "true" or "false", errors their error text.
  std::string_view text;
};

// The strings of a workbook that its cells refer to by number (the shared
// strings of xlsx and xlsb), each held once however many cells show it: a
// string of 30 KB shown by two thousand cells on sixty sheets is still 30 KB.
class SharedStrings {
 public:
  // Fails when the strings would pass kMaxSharedStrings or their bytes
  // kMaxSharedStringBytes.
  Status add(std::string_view text);
  std::size_t size() const { return places_.size(); }
  std::string_view operator[](std::size_t i) const;

 private:
  // Each string is its size and its bytes in blocks that never move once
  // made, and is found by its block and offset in one word: a real workbook
  // has hundreds of thousands of short strings, and a view or an object
  // apiece would cost more than their text. A deque grows without copying.
  std::vector<std::string> blocks_;
  std::deque<std::uint64_t> places_;
  std::uint64_t bytes_ = 0;
};

// A worksheet read for import. Its cells are written one after another into
// one buffer as they are read, a few bytes each beside their texts: a sheet
// holds up to millions of small texts, and an object apiece (or even a
// position apiece, for cells side by side) would cost several times the text.
class WorkbookSheet {
 public:
  std::string name;
  // False when the sheet's cells could not be read; such a sheet is passed over.
  bool readable = true;

  // The cells that hold a value (error cells included), in any order; a cell
  // with only a style is not stored. Each fails only when the buffer would pass
  // kMaxSheetTextBytes (the sheet's import text could not be shorter).
  Status add(std::uint32_t row, std::uint32_t col, CellKind kind, std::string_view text,
             std::uint32_t across = 1, std::uint32_t down = 1);
  Status add_integer(std::uint32_t row, std::uint32_t col, std::int64_t value);
  Status add_number(std::uint32_t row, std::uint32_t col, CellKind kind, double value);
  Status add_boolean(std::uint32_t row, std::uint32_t col, bool value);
  // A text cell showing shared string `index` (below the strings' size), which
  // the sheet refers to rather than copies.
  Status add_shared(std::uint32_t row, std::uint32_t col, std::uint32_t index);
  // The strings that add_shared refers to; set before the first such cell.
  void use_shared_strings(std::shared_ptr<const SharedStrings> strings) {
    shared_ = std::move(strings);
  }

  std::size_t size() const { return count_; }  // cells stored (a repeated one once)
  bool empty() const { return count_ == 0; }

  // Walks the stored cells in the order they were added: `at` starts at 0,
  // and each call gives the next cell into `c` (which holds the one before);
  // false after the last.
  bool next(std::uint64_t& at, Cell& c) const;
  // The cell that a call of next() with this `at` gave, again into `c` (which
  // must hold a cell with its row and one column left of it).
  void decode_at(std::uint64_t at, Cell& c) const;

  // The stored cells in the order they were added: f(const Cell&).
  template <class F>
  void each_stored(F&& f) const {
    Cell c;
    for (std::uint64_t at = 0; next(at, c);) f(static_cast<const Cell&>(c));
  }
  // Every cell with its repeats spelled out: f(row, col, const Cell&).
  template <class F>
  void each_cell(F&& f) const {
    each_stored([&](const Cell& c) {
      for (std::uint64_t d = 0; d < c.down; ++d)
        for (std::uint64_t a = 0; a < c.across; ++a)
          f(static_cast<std::uint32_t>(c.row + d), static_cast<std::uint32_t>(c.col + a), c);
    });
  }

  void clear_cells();

 private:
  Status put(std::uint32_t row, std::uint32_t col, unsigned char head, std::string_view text,
             std::uint32_t across, std::uint32_t down, std::uint32_t shared_index);
  std::shared_ptr<const SharedStrings> shared_;
  // Blocks that never move once made, growing to 1 MiB: a buffer that is
  // copied as it grows holds its old and new room at once.
  std::vector<std::string> blocks_;
  std::size_t bytes_ = 0;
  std::size_t count_ = 0;
  std::uint64_t last_row_ = 0;
  std::uint64_t last_col_ = 0;
};

struct Workbook {
  std::vector<WorkbookSheet> sheets;  // workbook order, hidden sheets included
};

// Limits every reader keeps, whatever the file claims.
inline constexpr std::uint64_t kMaxInflatedBytes = 256ull << 20;  // per workbook
// Ten times any real list: the cap bounds what a tiny file (a repeat count, a
// well-deflated part) may ask of memory.
inline constexpr std::uint64_t kMaxCellsPerWorkbook = 2'000'000;
inline constexpr std::uint64_t kMaxSheetTextBytes = 64ull << 20;  // per sheet
// The text a workbook's cells show, counted as shown (a string shown by two
// cells counts twice), and the sheets' import texts together: what reading
// the workbook makes of the file, however small the file is.
inline constexpr std::uint64_t kMaxWorkbookTextBytes = 256ull << 20;
// Shared strings are held once, apart from the cells: their own budget. A
// workbook of 30 MiB holds at most a few million real ones.
inline constexpr std::uint64_t kMaxSharedStrings = 4'000'000;
inline constexpr std::uint64_t kMaxSharedStringBytes = kMaxInflatedBytes;

// A workbook refused for its size rather than for its bytes carries this code:
// its notice names the limit met, not damage or a password.
inline constexpr int kOverLimitCode = -28;
inline Error over_limit(std::string message) { return Error{std::move(message), kOverLimitCode}; }
inline bool is_over_limit(const Error& e) { return e.code == kOverLimitCode; }

// One entry point per format, taking the file's bytes (fuzzer-friendly). An
// Error carries the reader's own description (Chinese, for the notice).
Result<Workbook> read_xlsx_workbook(std::string_view bytes);  // xlsx, xlsm, xlam
Result<Workbook> read_xlsb_workbook(std::string_view bytes);
Result<Workbook> read_xls_workbook(std::string_view bytes);  // BIFF8 in a compound file
Result<Workbook> read_ods_workbook(std::string_view bytes);

}  // namespace kv
