// The stored cells of a workbook sheet as the reader tests look at them: one
// per place (repeats spelled out), with its kind and its text.
#pragma once

#include <charconv>
#include <cstdint>
#include <string>
#include <vector>

#include "import/workbook.h"

namespace kv::testing {

struct PlacedCell {
  std::uint32_t row = 0;
  std::uint32_t col = 0;
  CellKind kind = CellKind::Empty;
  std::string text;

  // The value a number, integer or boolean cell's text reads back as.
  double number() const {
    double v = 0;
    std::from_chars(text.data(), text.data() + text.size(), v);
    return v;
  }
  std::int64_t integer() const {
    std::int64_t v = 0;
    std::from_chars(text.data(), text.data() + text.size(), v);
    return v;
  }
  bool boolean() const { return text == "true"; }
};

inline std::vector<PlacedCell> placed_cells(const WorkbookSheet& sheet) {
  std::vector<PlacedCell> out;
  sheet.each_cell([&](std::uint32_t row, std::uint32_t col, const Cell& c) {
    out.push_back(PlacedCell{row, col, c.kind, std::string(c.text)});
  });
  return out;
}

}  // namespace kv::testing
