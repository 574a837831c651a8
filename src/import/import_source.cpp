// Sections: file names, reading workbooks, the guarded open, the import route
// for dropped and chosen files, the clipboard.
#include "import/import_source.h"

#include <new>

#include "import/text_decode.h"
#include "model/model.h"
#include "model/text_util.h"
#include "platform/platform.h"

namespace kv {

namespace {

std::string quoted_name(std::string_view file_name) {
  std::string s = "「";
  s += file_name;
  s += "」";
  return s;
}

// The platform words its errors "what：system description"; the notices want
// only the system's part, since they name the file themselves.
std::string system_description(const Error& error) {
  constexpr std::string_view kColon = "：";
  const std::string& m = error.message;
  std::size_t at = m.rfind(kColon);
  if (at == std::string::npos || at + kColon.size() >= m.size()) return m;
  return m.substr(at + kColon.size());
}

// A pipe, device or folder where a file was expected.
std::string failure_description(const FileError& failure) {
  if (failure.kind == FileErrorKind::NotRegular) return "不是一般檔案";
  return system_description(failure.error);
}

bool is_separator(char c) { return c == '/' || c == '\\'; }

}  // namespace

// ---- File names ----

std::string import_file_name(std::string_view path) {
  for (;;) {
    while (!path.empty() && is_separator(path.back())) path.remove_suffix(1);
    if (path.empty()) return {};
    std::size_t cut = path.size();
    while (cut > 0 && !is_separator(path[cut - 1])) --cut;
    std::string_view last = path.substr(cut);
    if (last == ".") {
      // "folder/." names the folder itself.
      if (cut == 0) return {};
      path = path.substr(0, cut);
      continue;
    }
    if (last == "..") return {};
    // A bare drive ("C:") names no file.
    if (cut == 0 && last.size() == 2 && last[1] == ':') return {};
    return sanitize_utf8(last);
  }
}

std::string import_file_extension(std::string_view file_name) {
  std::size_t dot = file_name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return {};
  // The extensions compared against are ASCII, and no other character lower-
  // cases to an ASCII letter of them, so ASCII lower-casing is enough.
  std::string ext(file_name.substr(dot + 1));
  for (char& c : ext)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return ext;
}

std::string read_error_message(std::string_view file_name, std::string_view description) {
  return quoted_name(file_name) + "讀不到：" + std::string(description);
}

// ---- Reading workbooks ----

Result<std::vector<Sheet>> read_workbook_bytes(std::string_view extension, std::string_view bytes,
                                               const WorkbookReaders& readers) {
  WorkbookReaders::Reader reader = nullptr;
  if (extension == "xls" || extension == "xla") {
    reader = readers.xls;
  } else if (extension == "xlsx" || extension == "xlsm" || extension == "xlam") {
    reader = readers.xlsx;
  } else if (extension == "xlsb") {
    reader = readers.xlsb;
  } else if (extension == "ods") {
    reader = readers.ods;
  } else {
    for (WorkbookReaders::Reader r : {readers.xlsx, readers.xlsb, readers.xls, readers.ods}) {
      if (r == nullptr) continue;
      Result<Workbook> book = r(bytes);
      if (book) return workbook_sheets(std::move(*book));
    }
    return Error{"無法判斷檔案格式", 0};
  }
  if (reader == nullptr) return Error{"不支援這種檔案格式", 0};
  Result<Workbook> book = reader(bytes);
  if (!book) return book.error();
  return workbook_sheets(std::move(*book));
}

Result<std::vector<Sheet>> read_spreadsheet_sheets(const std::string& path,
                                                   const WorkbookReaders& readers) {
  FileRead file = platform().read_file(path, kMaxWorkbookFileBytes);
  if (!file.ok) return file.failure.error;
  return read_workbook_bytes(import_file_extension(import_file_name(path)), file.bytes, readers);
}

// ---- The guarded open ----

SpreadsheetOpen open_spreadsheet_for_import(const std::string& path,
                                            const WorkbookReaders& readers) {
  const std::string name = import_file_name(path);
  SpreadsheetOpen out;
  FileRead file;
  try {
    file = platform().read_file(path, kMaxWorkbookFileBytes);
  } catch (const std::bad_alloc&) {
    out.notice = quoted_name(name) + "內容已損壞，讀不出來";
    return out;
  }
  if (!file.ok) {
    const Error& e = file.failure.error;
    // On Windows a workbook that Excel holds open fails with the sharing
    // violation. (A POSIX platform would map EWOULDBLOCK / EBUSY from a file
    // locked by another program to kSharingViolation.)
    if (file.failure.kind == FileErrorKind::TooLarge)
      out.notice = quoted_name(name) + "超過 30 MB，不像是名單";
    else if (e.code == kSharingViolation)
      out.notice = quoted_name(name) + "正被別的程式鎖住，請先關掉 Excel 再匯入";
    else
      out.notice = read_error_message(name, failure_description(file.failure));
    return out;
  }

  // The readers face hostile bytes; whatever escapes them (an exception, or
  // running out of memory) is a damaged file, and nothing of it is kept.
  std::optional<Result<std::vector<Sheet>>> result;
  try {
    result.emplace(read_workbook_bytes(import_file_extension(name), file.bytes, readers));
  } catch (...) {
    result.reset();
  }
  file.bytes = std::string();
  if (!result) {
    out.notice = quoted_name(name) + "內容已損壞，讀不出來";
  } else if (!*result) {
    const Error& e = result->error();
    if (e.code == kSharingViolation)
      out.notice = quoted_name(name) + "正被別的程式鎖住，請先關掉 Excel 再匯入";
    else if (is_over_limit(e))
      // Refused for its size, not its bytes: neither a password nor damage.
      out.notice = quoted_name(name) + "超出匯入的上限：" + e.message;
    else
      out.notice = quoted_name(name) + "讀不出來（可能有設密碼或已損壞）：" + e.message;
  } else if ((*result)->empty()) {
    out.notice = quoted_name(name) + "裡面沒有資料";
  } else {
    out.sheets = std::move(**result);
  }
  return out;
}

// ---- The import route for dropped and chosen files ----

ImportSourceResult read_import_source(const std::string& path, const WorkbookReaders& readers) {
  const std::string name = import_file_name(path);
  const std::string ext = import_file_extension(name);
  ImportSourceResult out;

  if (ext == "xls" || ext == "ods" || ext == "xlsx" || ext == "xlsm" || ext == "xlsb") {
    SpreadsheetOpen book = open_spreadsheet_for_import(path, readers);
    if (!book.ok()) {
      out.notice = std::move(book.notice);
      return out;
    }
    std::string first = book.sheets.front().text;
    out.source = ImportSource{name, std::move(first), std::move(book.sheets)};
    return out;
  }
  if (ext == "docx" || ext == "doc" || ext == "pdf") {
    out.notice = quoted_name(name) + "不是純文字檔：請複製裡面的名單，再按「貼上名單」";
    return out;
  }

  // Every other name is taken as a text file. Only regular files are read, so
  // a pipe or a device never blocks the frame.
  FileRead file = platform().read_file(path, kMaxTextFileBytes);
  if (!file.ok) {
    if (file.failure.kind == FileErrorKind::NotRegular && platform().is_directory(path))
      out.notice = "拖進來的是資料夾，請拖文字檔（.txt 或 .csv）";
    else if (file.failure.kind == FileErrorKind::TooLarge)
      out.notice = quoted_name(name) + "超過 8 MB，不像是名單";
    else
      out.notice = read_error_message(name, failure_description(file.failure));
    return out;
  }
  std::optional<std::string> text = decode_text_bytes(file.bytes);
  if (!text) {
    out.notice = quoted_name(name) + "不是文字檔，讀不出內容";
    return out;
  }
  out.source = ImportSource{name, std::move(*text), {}};
  return out;
}

// ---- The clipboard ----

ImportSourceResult clipboard_import_text() {
  ImportSourceResult out;
  Result<std::string> text = platform().clipboard_text(kMaxClipboardUnits);
  if (!text || is_blank(*text)) {
    out.notice = "剪貼簿裡沒有文字";
    return out;
  }
  out.source = ImportSource{std::string(kClipboardSourceName), std::move(*text), {}};
  return out;
}

}  // namespace kv
