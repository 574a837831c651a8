/*
 * Builds the import dialog's preview and keeps it current. make_import_preview picks the likeliest
 * sheet with choose_import_sheet, puts that sheet's text in `text`, then calls
 * refresh_import_preview, which derives the column count, shape, column, skipped rows, titles and
 * entries from `text`. import_preview_chars separately gathers the non-ASCII characters the dialog
 * may draw.
 */
#include "import/import_preview.h"

#include <algorithm>

#include "platform/utf8.h"

namespace kv {

namespace {

// Lines of a text, blank ones included.
std::size_t count_lines(std::string_view text) {
  // Counts a last line with no line break: "a\nb" gives 2, "a\n" gives 1, and "" gives 0.
  std::size_t n = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
  if (!text.empty() && text.back() != '\n') ++n;
  return n;
}

}  // namespace

std::size_t choose_import_sheet(const std::vector<Sheet>& sheets) {
  std::size_t best = 0;
  bool best_header = false;
  std::size_t best_lines = 0;
  for (std::size_t i = 0; i < sheets.size(); ++i) {
    const bool header = find_header_cell(sheets[i].text).has_value();
    const std::size_t lines = count_lines(sheets[i].text);
    // Index 0 seeds the choice. A header beats no header, and with equal header status more lines
    // win. On a tie the earlier sheet stays.
    if (i == 0 || (header && !best_header) || (header == best_header && lines > best_lines)) {
      best = i;
      best_header = header;
      best_lines = lines;
    }
  }
  return best;
}

ImportPreview make_import_preview(std::string source_name, std::string text,
                                  std::vector<Sheet> sheets) {
  ImportPreview p;
  p.source_name = std::move(source_name);
  p.text = std::move(text);
  p.sheets = std::move(sheets);
  if (!p.sheets.empty()) {
    p.sheet_index = choose_import_sheet(p.sheets);
    // The chosen sheet's text is copied, so `sheets` still holds every sheet for switching.
    p.text = p.sheets[p.sheet_index].text;
  }
  refresh_import_preview(p);
  return p;
}

void refresh_import_preview(ImportPreview& p) {
  // Row by row: the table whole may be many times the text (see each_table_row).
  std::size_t widest = 0;
  std::size_t rows = 0;
  std::size_t first_filled = 0;  // in the first row
  each_table_row(p.text, [&](const std::vector<std::string>& row) {
    // Only the first row sets first_filled; if all its cells are empty it stays 0.
    if (rows++ == 0) {
      auto it =
          std::find_if(row.begin(), row.end(), [](const std::string& c) { return !c.empty(); });
      if (it != row.end()) first_filled = static_cast<std::size_t>(it - row.begin());
    }
    widest = std::max(widest, row.size());
    return true;
  });
  // With no rows at all, one column is offered; otherwise the widest row, capped at
  // kMaxImportColumns.
  p.column_count = rows == 0 ? 1 : std::min(widest, kMaxImportColumns);

  const std::optional<HeaderCell> header = find_header_cell(p.text);
  ImportOptions& o = p.options;
  o.shape = p.sheets.empty() ? guess_text_shape(p.text) : TextShape::Table;
  o.second_column.reset();
  o.column = 0;
  if (o.shape == TextShape::Table) o.column = header ? header->column : first_filled;
  // A header at row 2 skips rows 0 to 2, so 3. Split shape skips nothing.
  o.skip_rows = (header && o.shape != TextShape::Split) ? header->row + 1 : 0;

  // The titles come from the header row, the last skipped row, or from row 0 when none is skipped.
  p.column_titles = table_row(p.text, o.skip_rows == 0 ? 0 : o.skip_rows - 1);

  ListExtraction result = parse_list_text(p.text, o);
  p.entries = std::move(result.entries);
  p.duplicates = result.duplicates;
}

std::string imported_list_text(std::string_view base, const std::vector<std::string>& entries) {
  std::string out(base);
  // An empty base gets no leading line break.
  if (!out.empty() && out.back() != '\n') out += '\n';
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (i > 0) out += '\n';
    out += entries[i];
  }
  return out;
}

std::string import_preview_chars(const ImportPreview& preview) {
  std::vector<bool> seen(0x110000);
  std::string out;
  auto note = [&](std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
      // Past ASCII only: its bytes are never part of a longer character.
      if (static_cast<unsigned char>(text[i]) < 0x80) {
        ++i;
        continue;
      }
      const char32_t c = decode_utf8(text, i);
      // The bound check keeps any decoded value above U+10FFFF from indexing past `seen`.
      if (c < seen.size() && !seen[c]) {
        seen[c] = true;
        append_utf8(out, c);
      }
    }
  };
  note(preview.source_name);
  note(preview.text);
  for (const Sheet& sheet : preview.sheets) {
    note(sheet.name);
    note(sheet.text);
  }
  return out;
}

}  // namespace kv
