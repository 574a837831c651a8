// Turning a workbook sheet into import text: every reader hands over its cells
// (workbook.h), and this one step writes them the same way for all formats, as
// TAB-separated lines that the table parser (table.h) reads back cell by cell.
#pragma once

#include <string>
#include <vector>

#include "import/workbook.h"
#include "platform/result.h"

namespace kv {

// One worksheet read for import.
struct Sheet {
  std::string name;
  std::string text;  // cell texts joined by TAB, each line ended by LF; never empty
};

// A number written as the shortest decimal that reads back as the same double,
// never in exponent form and without a fraction for whole values (1.0 gives 1,
// 1e21 gives 1 and 21 zeros, -0.0 gives 0).
std::string number_cell_text(double value);

// The cleaned cell text: TAB, LF and CR become spaces, the text is trimmed, and
// a text holding a double quote or a comma is quoted with inner quotes doubled.
std::string clean_cell_text(std::string_view text);

// The sheet's import text over its used rectangle (first to last stored row and
// column): rows whose cells are all empty are left out, every kept row is as
// wide as the rectangle. Empty when nothing is left. Fails when the text would
// pass kMaxSheetTextBytes or kMaxWorkbookTextBytes.
Result<std::string> sheet_text(const WorkbookSheet& sheet);

// The readable sheets of a workbook with any text, in workbook order. Error
// cells give empty texts. Fails when the texts together would pass
// kMaxWorkbookTextBytes.
Result<std::vector<Sheet>> workbook_sheets(const Workbook& book);
// The same, letting go of each sheet's cells once its text is written, so that
// the cells and the texts of all sheets are never held at once.
Result<std::vector<Sheet>> workbook_sheets(Workbook&& book);

}  // namespace kv
