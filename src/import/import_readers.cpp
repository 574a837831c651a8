// Binds the import route to the real workbook readers. Kept apart so that a
// test driving the route with its own readers links without them.
#include "import/import_source.h"

namespace kv {

const WorkbookReaders& workbook_readers() {
  static const WorkbookReaders readers{read_xlsx_workbook, read_xlsb_workbook, read_xls_workbook,
                                       read_ods_workbook};
  return readers;
}

Result<std::vector<Sheet>> read_spreadsheet_sheets(const std::string& path) {
  return read_spreadsheet_sheets(path, workbook_readers());
}

SpreadsheetOpen open_spreadsheet_for_import(const std::string& path) {
  return open_spreadsheet_for_import(path, workbook_readers());
}

ImportSourceResult read_import_source(const std::string& path) {
  return read_import_source(path, workbook_readers());
}

}  // namespace kv
