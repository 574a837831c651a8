// Import sources: file names and extensions, the route of a dropped or chosen
// file with every notice it can end in, workbooks through stand-in readers,
// and the clipboard.
#include <gtest/gtest.h>

#include <filesystem>
#include <new>
#include <stdexcept>
#include <string>

#include "import/import_source.h"
#include "platform/fake/fake_platform.h"
#include "test_support.h"

namespace kv {
namespace {

namespace fs = std::filesystem;

// Paths are UTF-8, as the platform layer takes them (the names here are
// Chinese, which the narrow encoding of Windows cannot always spell).
class TempFolder {
 public:
  // Writes the bytes to a new file under that name and hands back its UTF-8 path, the form in
  // which every import call in these tests is given a file.
  std::string file(const std::string& name, const std::string& bytes) const {
    std::string p = dir_.u8file(name);
    test_support::write_bytes(path_from_utf8(p), bytes);
    return p;
  }
  // Makes an empty file and then grows it with std::filesystem::resize_file, which fills the new
  // length with zero bytes, so a size test needs no buffer of that size in memory.
  std::string sized_file(const std::string& name, std::uintmax_t size) const {
    std::string p = file(name, "");
    fs::resize_file(path_from_utf8(p), size);
    return p;
  }
  // Only names a place in the folder without creating anything, for paths that must be missing and
  // for folders made with create_directories.
  std::string path(const std::string& name) const { return dir_.u8file(name); }

 private:
  test_support::TempDir dir_{"kv_imptext_"};
};

// The text route never reaches a workbook reader.
ImportSourceResult read_text_source(const std::string& path) {
  // Passes a default-constructed set of readers; every file handed to this helper is expected to
  // be settled without any reader being called.
  return read_import_source(path, WorkbookReaders{});
}

// ---- File names and extensions ----

TEST(ImportFileName, LastComponentOfThePath) {
  // A trailing separator or a final "." falls back to the folder's name, while ".." and bare roots
  // give an empty name; both slash styles separate, and each byte that is not valid UTF-8 comes
  // back as one U+FFFD replacement character.
  struct Case {
    const char* path;
    const char* name;
  } cases[] = {
      {"/home/a/名單.csv", "名單.csv"},
      {"C:\\Users\\a\\report.XLSX", "report.XLSX"},
      {"names.txt", "names.txt"},
      {"/home/a/folder/", "folder"},
      {"/home/a/folder/.", "folder"},
      {"/home/a/..", ""},
      {"..", ""},
      {"/", ""},
      {"", ""},
      {"C:\\", ""},
      {"/x/\xFF\xFE.csv", "\xEF\xBF\xBD\xEF\xBF\xBD.csv"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(import_file_name(c.path), c.name);
  }
}

// Only the text after the last dot counts, lower-cased; a dot in first place starts no extension,
// so ".xlsx" has none while "..csv" has "csv", and a name ending in a dot has an empty one.
TEST(ImportFileExtension, AfterTheLastDotNotFirstLowerCased) {
  struct Case {
    const char* name;
    const char* ext;
  } cases[] = {
      {"report.XLSX", "xlsx"}, {".xlsx", ""},    {"a.tar.gz", "gz"},  {"README", ""},
      {"name.", ""},           {"..csv", "csv"}, {"名單.Csv", "csv"}, {"", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(import_file_extension(c.name), c.ext);
  }
}

// ---- Text files ----

TEST(ImportTextFile, EveryNoticeOfTheTextRoute) {
  // Only the folder and the three files below are created: the docx, DOC and pdf paths do not
  // exist, so their notices must come from the extension alone, before any read.
  TempFolder tmp;
  fs::create_directories(path_from_utf8(tmp.path("資料夾")));
  tmp.file("zero.csv", std::string("a\0b", 3));
  // The UTF-16 file with a byte order mark must decode; the same units without the mark contain a
  // zero byte and are refused like zero.csv.
  tmp.file("utf16.txt", std::string("\xFF\xFE\x8B\x73\x0A\x00", 6));
  tmp.file("utf16_nobom.txt", std::string("\x8B\x73\x0A\x00", 4));
  struct Case {
    std::string path;
    const char* notice;
  } cases[] = {
      {tmp.path("資料夾"), "拖進來的是資料夾，請拖文字檔（.txt 或 .csv）"},
      {tmp.path("memo.docx"), "「memo.docx」不是純文字檔：請複製裡面的名單，再按「貼上名單」"},
      {tmp.path("memo.DOC"), "「memo.DOC」不是純文字檔：請複製裡面的名單，再按「貼上名單」"},
      {tmp.path("scan.pdf"), "「scan.pdf」不是純文字檔：請複製裡面的名單，再按「貼上名單」"},
      {tmp.path("zero.csv"), "「zero.csv」不是文字檔，讀不出內容"},
      {tmp.path("utf16_nobom.txt"), "「utf16_nobom.txt」不是文字檔，讀不出內容"},
  };
  // Each case must fail with exactly its notice; .docx, .DOC and .pdf share one notice, so the
  // extension check ignores case.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    auto r = read_text_source(c.path);
    EXPECT_FALSE(r.ok());
    EXPECT_EQ(r.notice, c.notice);
  }

  // The reason after the colon comes from the system and varies, so only the prefix is checked
  // (rfind at position 0 is a starts-with test), together with some reason following it.
  auto missing = read_text_source(tmp.path("不見了.csv"));
  EXPECT_EQ(missing.notice.rfind("「不見了.csv」讀不到：", 0), 0u) << missing.notice;
  EXPECT_GT(missing.notice.size(), std::string("「不見了.csv」讀不到：").size());

  // A text source carries its decoded text under the file's name and has no sheets.
  auto utf16 = read_text_source(tmp.path("utf16.txt"));
  ASSERT_TRUE(utf16.ok()) << utf16.notice;
  EXPECT_EQ(utf16.source->name, "utf16.txt");
  EXPECT_EQ(utf16.source->text, "王\n");
  EXPECT_TRUE(utf16.source->sheets.empty());
}

TEST(ImportTextFile, EightMebibytesExactlyIsReadOneByteMoreIsNot) {
  TempFolder tmp;
  // 8u << 20 is 8,388,608 bytes; a newline every tenth byte makes the content look like short
  // lines, so only its size could refuse it, and the text must come back at full length.
  std::string exact(8u << 20, 'a');
  for (std::size_t i = 9; i < exact.size(); i += 10) exact[i] = '\n';
  auto ok = read_text_source(tmp.file("names.csv", exact));
  ASSERT_TRUE(ok.ok()) << ok.notice;
  EXPECT_EQ(ok.source->text.size(), exact.size());

  // One byte more, 8,388,609, crosses the limit, and the notice names the file.
  auto big = read_text_source(tmp.file("names.csv", exact + "a"));
  EXPECT_FALSE(big.ok());
  EXPECT_EQ(big.notice, "「names.csv」超過 8 MB，不像是名單");
}

TEST(ImportTextFile, Big5AndDotFirstNamesAreText) {
  TempFolder tmp;
  // 王小明 and 李四 in Big5, one per line.
  auto big5 =
      read_text_source(tmp.file("big5.txt", "\xA4\xFD\xA4\x70\xA9\xFA\r\n\xA7\xF5\xA5\x7C\r\n"));
  // These bytes are not UTF-8, so they go through code page 950; the CR LF line ends come through
  // untouched.
  ASSERT_TRUE(big5.ok()) << big5.notice;
  EXPECT_EQ(big5.source->text, "王小明\r\n李四\r\n");

  // ".xlsx" has no extension: it is read as text, never handed to a reader.
  auto dotfile = read_text_source(tmp.file(".xlsx", "王小明\n"));
  ASSERT_TRUE(dotfile.ok()) << dotfile.notice;
  EXPECT_EQ(dotfile.source->text, "王小明\n");
}

TEST(ImportTextFile, AFailedReadNamesTheSystemError) {
  TempFolder tmp;
  const std::string p = tmp.file("a.csv", "x\n");
  // The fake is installed after the file is already on disk, so only the read itself fails; the
  // fake reports a failed call under its name, which the notice carries after the colon.
  ScopedFakePlatform fake;
  fake->failing.insert("read_file");
  auto r = read_text_source(p);
  EXPECT_EQ(r.notice, "「a.csv」讀不到：read_file");
}

// ---- Workbooks through stand-in readers ----

std::string g_called;

// An empty sheet ahead of a data sheet lets each test check that sheets without data are dropped
// and that a cell holding a comma is quoted in the source text.
Workbook two_sheet_book() {
  Workbook b;
  WorkbookSheet empty;
  empty.name = "Summary";
  WorkbookSheet data;
  data.name = "名單";
  EXPECT_TRUE(data.add(0, 0, CellKind::Text, "王小明"));
  EXPECT_TRUE(data.add(1, 0, CellKind::Text, "陳大文, 主任"));
  b.sheets = {empty, data};
  return b;
}

// Each stub appends its name to g_called, so a test can tell which reader ran and in which order;
// all four return the same two-sheet book.
Result<Workbook> xlsx_stub(std::string_view) {
  g_called += "xlsx ";
  return two_sheet_book();
}
Result<Workbook> xlsb_stub(std::string_view) {
  g_called += "xlsb ";
  return two_sheet_book();
}
Result<Workbook> xls_stub(std::string_view) {
  g_called += "xls ";
  return two_sheet_book();
}
Result<Workbook> ods_stub(std::string_view) {
  g_called += "ods ";
  return two_sheet_book();
}
// Fails with a plain error of code 0, letting a test see the route move on to another reader or
// give up.
Result<Workbook> refuse(std::string_view) {
  g_called += "refuse ";
  return Error{"看不懂", 0};
}
// The route tells these three failures apart: code 0 is reported as possibly passworded or
// damaged, kSharingViolation as a file locked by another program, and an over_limit error as a
// limit met.
Result<Workbook> password(std::string_view) { return Error{"檔案有設密碼", 0}; }
Result<Workbook> locked(std::string_view) { return Error{"sharing violation", kSharingViolation}; }
Result<Workbook> too_many(std::string_view) { return over_limit("儲存格太多"); }
Result<Workbook> empty_book(std::string_view) {
  WorkbookSheet empty;
  empty.name = "空白";
  return Workbook{{empty}};
}
// A reader that throws, whether std::runtime_error or std::bad_alloc, must be caught by the route
// and end in the damaged-file notice.
Result<Workbook> throws(std::string_view) { throw std::runtime_error("bad offset"); }
Result<Workbook> out_of_memory(std::string_view) { throw std::bad_alloc(); }

// Readers in field order xlsx, xlsb, xls, ods; cases below copy this set and swap out one member.
const WorkbookReaders kStubs{xlsx_stub, xlsb_stub, xls_stub, ods_stub};

TEST(ImportWorkbook, RoutedByExtensionInAnyCase) {
  TempFolder tmp;
  struct Case {
    const char* name;
    const char* reader;
  } cases[] = {
      {"report.XLSX", "xlsx "}, {"macro.xlsm", "xlsx "}, {"bin.Xlsb", "xlsb "},
      {"old.xls", "xls "},      {"calc.ods", "ods "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    g_called.clear();
    // The file holds only "PK" and the stubs ignore their bytes, so the reader is chosen from the
    // extension alone, in any case, with .xlsm sharing the xlsx reader.
    auto r = read_import_source(tmp.file(c.name, "PK"), kStubs);
    ASSERT_TRUE(r.ok()) << r.notice;
    EXPECT_EQ(g_called, c.reader);
    EXPECT_EQ(r.source->name, c.name);
    ASSERT_EQ(r.source->sheets.size(), 1u);  // the empty sheet is left out
    EXPECT_EQ(r.source->sheets[0].name, "名單");
    // The source's text is that of the one kept sheet, with the comma cell quoted.
    EXPECT_EQ(r.source->text, "王小明\n\"陳大文, 主任\"\n");
  }
  // Other workbook-like names are not workbooks on the drop route.
  g_called.clear();
  // On the drop route .xla is read as text: "a,b\n" decodes and no reader runs.
  auto xla = read_import_source(tmp.file("addin.xla", "a,b\n"), kStubs);
  ASSERT_TRUE(xla.ok());
  EXPECT_TRUE(xla.source->sheets.empty());
  EXPECT_EQ(g_called, "");
}

TEST(ImportWorkbook, UnknownExtensionTriesEveryFormat) {
  g_called.clear();
  // An extension that names no format makes every reader be tried in turn until one succeeds:
  // three refusals, then the ods reader, which comes last.
  const WorkbookReaders last_fits{refuse, refuse, refuse, ods_stub};
  auto sheets = read_workbook_bytes("dat", "x", last_fits);
  ASSERT_TRUE(sheets);
  EXPECT_EQ(g_called, "refuse refuse refuse ods ");
  EXPECT_EQ(sheets->size(), 1u);
  const WorkbookReaders none_fits{refuse, refuse, refuse, refuse};
  // An empty extension is unknown as well, and when every reader refuses, the result is an error.
  EXPECT_FALSE(read_workbook_bytes("", "x", none_fits));
  // xla and xlam go to the xls and xlsx readers.
  g_called.clear();
  // Through read_workbook_bytes, unlike the drop route, xla reaches the xls reader and xlam the
  // xlsx reader.
  EXPECT_TRUE(read_workbook_bytes("xla", "x", kStubs));
  EXPECT_TRUE(read_workbook_bytes("xlam", "x", kStubs));
  EXPECT_EQ(g_called, "xls xlsx ");
}

TEST(ImportWorkbook, EveryNoticeOfTheWorkbookRoute) {
  TempFolder tmp;
  const std::string book = tmp.file("名單.xlsx", "PK");
  struct Case {
    const char* what;
    WorkbookReaders::Reader reader;
    const char* notice;
  } cases[] = {
      {"reader error", password, "「名單.xlsx」讀不出來（可能有設密碼或已損壞）：檔案有設密碼"},
      {"sharing violation", locked, "「名單.xlsx」正被別的程式鎖住，請先關掉 Excel 再匯入"},
      // Not a password, not damage: the notice says which limit was met.
      {"a limit met", too_many, "「名單.xlsx」超出匯入的上限：儲存格太多"},
      {"no sheet with data", empty_book, "「名單.xlsx」裡面沒有資料"},
      {"reader throws", throws, "「名單.xlsx」內容已損壞，讀不出來"},
      {"reader runs out of memory", out_of_memory, "「名單.xlsx」內容已損壞，讀不出來"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Only the xlsx reader is swapped, since the file is named .xlsx; read_import_source and
    // open_spreadsheet_for_import must give the same notice for each failure.
    WorkbookReaders readers = kStubs;
    readers.xlsx = c.reader;
    auto r = read_import_source(book, readers);
    EXPECT_FALSE(r.ok());
    EXPECT_EQ(r.notice, c.notice);
    EXPECT_EQ(open_spreadsheet_for_import(book, readers).notice, c.notice);
  }

  // A folder whose name ends in .xlsx passes the extension check but is refused as not a regular
  // file.
  fs::create_directories(path_from_utf8(tmp.path("夾.xlsx")));
  EXPECT_EQ(read_import_source(tmp.path("夾.xlsx"), kStubs).notice,
            "「夾.xlsx」讀不到：不是一般檔案");

  auto missing = open_spreadsheet_for_import(tmp.path("沒有.xls"), kStubs);
  EXPECT_EQ(missing.notice.rfind("「沒有.xls」讀不到：", 0), 0u) << missing.notice;

  // A sheet whose text passes the cap is refused for that, not a crash.
  auto wide = [](std::string_view) -> Result<Workbook> {
    WorkbookSheet s;
    s.name = "寬";
    for (std::uint32_t r = 0; r < 5000; ++r) {
      EXPECT_TRUE(s.add_boolean(r, 0, true));
      EXPECT_TRUE(s.add_boolean(r, 16383, true));
    }
    return Workbook{{s}};
  };
  WorkbookReaders readers = kStubs;
  readers.xlsx = wide;
  auto capped = open_spreadsheet_for_import(book, readers);
  EXPECT_EQ(capped.notice, "「名單.xlsx」超出匯入的上限：工作表「寬」的內容超過 64 MB");
}

TEST(ImportWorkbook, ThirtyMebibytesExactlyIsReadOneByteMoreIsNot) {
  TempFolder tmp;
  g_called.clear();
  // 30u << 20 is 31,457,280 zero bytes; at exactly that size the ods reader still runs.
  auto ok = read_import_source(tmp.sized_file("big.ods", 30u << 20), kStubs);
  EXPECT_TRUE(ok.ok()) << ok.notice;
  EXPECT_EQ(g_called, "ods ");
  // One byte more is refused by size with the 30 MB notice.
  auto big = read_import_source(tmp.sized_file("big.ods", (30u << 20) + 1), kStubs);
  EXPECT_EQ(big.notice, "「big.ods」超過 30 MB，不像是名單");
}

TEST(ImportWorkbook, ReadSpreadsheetSheetsKeepsTheSystemErrorCode) {
  TempFolder tmp;
  // Unlike the notice-based routes, read_spreadsheet_sheets returns a Result whose error keeps the
  // system's nonzero code for a missing file.
  auto missing = read_spreadsheet_sheets(tmp.path("no.xlsx"), kStubs);
  ASSERT_FALSE(missing);
  EXPECT_NE(missing.error().code, 0);
  auto ok = read_spreadsheet_sheets(tmp.file("yes.xlsx", "PK"), kStubs);
  ASSERT_TRUE(ok);
  // The stub book's empty sheet is dropped here as well, leaving one.
  EXPECT_EQ(ok->size(), 1u);
}

// ---- The clipboard ----

TEST(ClipboardImport, BlankOrUnusableClipboardGivesTheNotice) {
  ScopedFakePlatform fake;
  // Blank text counts as none: CR, LF, TAB, space and the ideographic space U+3000 are all blank,
  // and an empty clipboard or a failed clipboard_text call gives the same notice.
  fake->clipboard = " \r\n\u3000\n\t";
  EXPECT_EQ(clipboard_import_text().notice, "剪貼簿裡沒有文字");
  fake->clipboard = "";
  EXPECT_EQ(clipboard_import_text().notice, "剪貼簿裡沒有文字");
  fake->failing.insert("clipboard_text");
  EXPECT_EQ(clipboard_import_text().notice, "剪貼簿裡沒有文字");
  fake->failing.clear();
  // Usable text is passed on unchanged under the fixed name 剪貼簿, with no sheets.
  fake->clipboard = "王小明\n李四\n";
  auto r = clipboard_import_text();
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r.source->name, "剪貼簿");
  EXPECT_EQ(r.source->text, "王小明\n李四\n");
  EXPECT_TRUE(r.source->sheets.empty());
}

}  // namespace
}  // namespace kv

namespace kv {
namespace {

// ---- Real workbooks, whole route ----

TEST(ImportWorkbookFiles, SampleWorkbooksGiveTheirExpectedSheetTexts) {
  for (const char* name : {"source.xlsx", "source.xlsm", "source.xls", "source.ods"}) {
    SCOPED_TRACE(name);
    // KV_TEST_DATA names the folder of sample workbooks; each has a matching .expected.txt holding
    // every kept sheet as a "== name" line followed by its text.
    const std::string path = std::string(KV_TEST_DATA) + "/" + name;
    // Called without a readers argument, unlike the stub tests above.
    auto r = read_import_source(path);
    ASSERT_TRUE(r.ok()) << r.notice;
    std::string got;
    for (const Sheet& s : r.source->sheets) got += "== " + s.name + "\n" + s.text;
    EXPECT_EQ(got, test_support::read_bytes(path + ".expected.txt"));
    EXPECT_EQ(r.source->name, name);
    // The source's own text is that of its first kept sheet.
    EXPECT_EQ(r.source->text, r.source->sheets.at(0).text);
  }
}

}  // namespace
}  // namespace kv
