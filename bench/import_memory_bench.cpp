// Peak heap of one import read, from the file's bytes (already in memory, not
// counted) to the sheet text the import works on. Target: the bytes live at
// the peak, less those live before the call, under 4 x the sheet text's size.
// The text of a workbook is what its cells show, counted as shown: a shared
// string shown by 2,000 cells counts 2,000 times, as it does in the text.
// with_preview_MB is the whole road on the worker: the read, then the
// dialog's preview of the likeliest sheet and the characters for the font.
//
// The program's own operator new and delete count every C++ allocation; the
// buffers zlib and expat take with malloc (a few hundred KiB at most) are not
// in the figures.
//
// Measured (Release, GCC 12; 100,000 rows x 5 columns, xls 65,536 rows; the
// hostile shapes hold two million cells, the cell cap), peak over the sheet
// text, MB:
//   reader           text   peak  ratio  with preview  where the peak is
//   xlsx             4.31   11.4   2.6    16.9         cells 4.8, shared strings 2.3
//   xlsb             4.31   11.4   2.6    16.9         cells 4.8, shared strings 2.3
//   xls              3.05   12.0   3.9    12.0         the whole workbook stream, cells 4.2
//   ods              4.72   11.0   2.3    17.7         cells 6.3, the text
//   ods, hostile     4.00    4.0   1.0    14.3         the text (a 479-byte file of repeats)
//   xlsx, hostile    4.00   11.3   2.8    14.3         cells 7.3 (a 156 KB file of tiny cells)
//   csv              8.39   49.1   5.9                 the text, its table: 280,000 rows of strings
//   shared string  240.0  240.1   1.0   318.0         the texts (a 3 KB file, xlsx or xlsb)
//   far apart      255.6  255.7   1.0   323.2         the texts, nearly all TABs (46 KB file)
//   many strings    21.2   54.3   2.6    54.3         cells and 0.84 million shared strings
// "shared string" is one 30,000-byte string shown by 2,000 cells on each of
// four sheets; on sixty-four sheets (3.8 GB shown) it is refused at the text
// budget with 0.2 MB at the peak. "many strings" is a real list of 1.2
// million cells and 0.84 million strings (9.9 MB of xlsx), which the cell cap
// refused while strings took cells of it. Eight million tiny cells (a 619 KB
// xlsx) are refused at the cap, 7.4 MB at the peak. Before the cells went
// into one buffer per sheet (a 64-byte object a cell) the four readers took 8
// to 10.5 x, the hostile ods and xlsx 75 x (300 MB), and the 619 KB file was
// read whole: 768 MB and 6 s. Before shared strings were held once, the
// shared-string file on sixty-four sheets took 4.3 GB and 45 s.
// The table of a text still costs about 5 x.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>
#include <optional>
#include <string>
#include <string_view>

#include "../tests/workbook_shapes.h"
#include "import/import_preview.h"
#include "import/import_source.h"
#include "import/table.h"
#include "import/text_decode.h"
#include "import_bench_files.h"

// ---- Counting allocator ----

namespace {

std::atomic<std::size_t> g_live{0};
std::atomic<std::size_t> g_peak{0};

// Each block starts with a header as wide as its alignment; the requested size
// sits in the header's last word, just before the caller's bytes.
constexpr std::size_t kBaseAlign = alignof(std::max_align_t);

void* counted_new(std::size_t size, std::size_t align, bool nothrow) {
  align = std::max(align, kBaseAlign);
  const std::size_t total = (size + align + align - 1) / align * align;
  void* raw = align == kBaseAlign ? std::malloc(total) : std::aligned_alloc(align, total);
  if (raw == nullptr) {
    if (nothrow) return nullptr;
    throw std::bad_alloc();
  }
  auto* user = static_cast<unsigned char*>(raw) + align;
  reinterpret_cast<std::size_t*>(user)[-1] = size;
  const std::size_t live = g_live.fetch_add(size, std::memory_order_relaxed) + size;
  std::size_t peak = g_peak.load(std::memory_order_relaxed);
  while (live > peak && !g_peak.compare_exchange_weak(peak, live, std::memory_order_relaxed)) {
  }
  return user;
}

void counted_delete(void* p, std::size_t align) noexcept {
  if (p == nullptr) return;
  align = std::max(align, kBaseAlign);
  auto* user = static_cast<unsigned char*>(p);
  g_live.fetch_sub(reinterpret_cast<std::size_t*>(user)[-1], std::memory_order_relaxed);
  std::free(user - align);
}

}  // namespace

void* operator new(std::size_t n) { return counted_new(n, kBaseAlign, false); }
void* operator new[](std::size_t n) { return counted_new(n, kBaseAlign, false); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
  return counted_new(n, kBaseAlign, true);
}
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept {
  return counted_new(n, kBaseAlign, true);
}
void* operator new(std::size_t n, std::align_val_t a) {
  return counted_new(n, static_cast<std::size_t>(a), false);
}
void* operator new[](std::size_t n, std::align_val_t a) {
  return counted_new(n, static_cast<std::size_t>(a), false);
}
void* operator new(std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept {
  return counted_new(n, static_cast<std::size_t>(a), true);
}
void* operator new[](std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept {
  return counted_new(n, static_cast<std::size_t>(a), true);
}

void operator delete(void* p) noexcept { counted_delete(p, kBaseAlign); }
void operator delete[](void* p) noexcept { counted_delete(p, kBaseAlign); }
void operator delete(void* p, std::size_t) noexcept { counted_delete(p, kBaseAlign); }
void operator delete[](void* p, std::size_t) noexcept { counted_delete(p, kBaseAlign); }
void operator delete(void* p, const std::nothrow_t&) noexcept { counted_delete(p, kBaseAlign); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { counted_delete(p, kBaseAlign); }
void operator delete(void* p, std::align_val_t a) noexcept {
  counted_delete(p, static_cast<std::size_t>(a));
}
void operator delete[](void* p, std::align_val_t a) noexcept {
  counted_delete(p, static_cast<std::size_t>(a));
}
void operator delete(void* p, std::size_t, std::align_val_t a) noexcept {
  counted_delete(p, static_cast<std::size_t>(a));
}
void operator delete[](void* p, std::size_t, std::align_val_t a) noexcept {
  counted_delete(p, static_cast<std::size_t>(a));
}
void operator delete(void* p, std::align_val_t a, const std::nothrow_t&) noexcept {
  counted_delete(p, static_cast<std::size_t>(a));
}
void operator delete[](void* p, std::align_val_t a, const std::nothrow_t&) noexcept {
  counted_delete(p, static_cast<std::size_t>(a));
}

// ---- The reads ----

namespace {

// The bytes a call adds at its peak over what was live before it.
template <class F>
std::size_t peak_during(F&& f) {
  const std::size_t before = g_live.load(std::memory_order_relaxed);
  g_peak.store(before, std::memory_order_relaxed);
  f();
  return g_peak.load(std::memory_order_relaxed) - before;
}

void report(benchmark::State& state, std::size_t text_bytes, std::size_t peak_bytes) {
  state.counters["text_MB"] = static_cast<double>(text_bytes) / 1e6;
  state.counters["peak_MB"] = static_cast<double>(peak_bytes) / 1e6;
  state.counters["ratio"] =
      text_bytes == 0 ? 0.0 : static_cast<double>(peak_bytes) / static_cast<double>(text_bytes);
}

// One workbook, read through the same route as a dropped file: bytes to the
// text of each sheet. Beside the whole route's peak, where it comes from: the
// reader's own peak, the cells it hands over, and the peak of writing the text
// while those cells are live.
void read_workbook(benchmark::State& state, std::string_view extension,
                   kv::WorkbookReaders::Reader reader, const std::string& bytes) {
  std::size_t text_bytes = 0, peak_bytes = 0, reader_peak = 0, cells_bytes = 0, text_peak = 0;
  for (auto _ : state) {
    std::size_t text = 0;
    bool ok = false;
    const std::size_t peak = peak_during([&] {
      kv::Result<std::vector<kv::Sheet>> sheets =
          kv::read_workbook_bytes(extension, bytes, kv::workbook_readers());
      ok = sheets.ok() && !sheets->empty();
      if (ok)
        for (const kv::Sheet& s : *sheets) text += s.text.size();
      benchmark::DoNotOptimize(sheets);
    });
    if (!ok) {
      state.SkipWithError("the workbook did not read");
      return;
    }
    text_bytes = text;
    peak_bytes = std::max(peak_bytes, peak);
  }
  const std::size_t before = g_live.load(std::memory_order_relaxed);
  std::optional<kv::Result<kv::Workbook>> book;
  reader_peak = peak_during([&] { book.emplace(reader(bytes)); });
  cells_bytes = g_live.load(std::memory_order_relaxed) - before;
  if (book && book->ok())
    text_peak = peak_during([&] { benchmark::DoNotOptimize(kv::workbook_sheets(**book)); });
  // The whole road of a dropped workbook on the worker: its sheets, then the
  // dialog's preview of the likeliest one and the characters for the font.
  const std::size_t route_peak = peak_during([&] {
    kv::Result<std::vector<kv::Sheet>> sheets =
        kv::read_workbook_bytes(extension, bytes, kv::workbook_readers());
    if (!sheets || sheets->empty()) return;
    std::string first = sheets->front().text;
    const kv::ImportPreview preview =
        kv::make_import_preview("x", std::move(first), std::move(*sheets));
    benchmark::DoNotOptimize(kv::import_preview_chars(preview));
  });
  report(state, text_bytes, peak_bytes);
  state.counters["with_preview_MB"] = static_cast<double>(route_peak) / 1e6;
  state.counters["reader_MB"] = static_cast<double>(reader_peak) / 1e6;
  state.counters["cells_MB"] = static_cast<double>(cells_bytes) / 1e6;
  state.counters["to_text_MB"] = static_cast<double>(text_peak) / 1e6;
}

void BM_PeakXlsx(benchmark::State& state) {
  read_workbook(state, "xlsx", kv::read_xlsx_workbook, kv::bench::large_xlsx());
}
void BM_PeakXlsb(benchmark::State& state) {
  read_workbook(state, "xlsb", kv::read_xlsb_workbook, kv::bench::large_xlsb());
}
void BM_PeakXls(benchmark::State& state) {
  read_workbook(state, "xls", kv::read_xls_workbook, kv::bench::tall_xls());
}
void BM_PeakOds(benchmark::State& state) {
  read_workbook(state, "ods", kv::read_ods_workbook, kv::bench::large_ods());
}

// The text route: the file's bytes decoded, cut into a table and searched for
// the header cell, as the import dialog does with a CSV.
void BM_PeakCsv(benchmark::State& state) {
  // Whole lines only: the 8 MiB cut may fall inside a character, and the file
  // must decode as the UTF-8 it is.
  const std::string& csv = kv::bench::large_csv();
  const std::string_view bytes(csv.data(), csv.rfind('\n') + 1);
  std::size_t text_bytes = 0;
  std::size_t peak_bytes = 0;
  for (auto _ : state) {
    bool ok = false;
    const std::size_t peak = peak_during([&] {
      std::optional<std::string> text = kv::decode_text_bytes(bytes);
      if (!text) return;
      kv::TableRows rows = kv::parse_table_text(*text);
      std::optional<kv::HeaderCell> header = kv::find_header_cell(*text);
      ok = header.has_value() && !rows.empty();
      text_bytes = text->size();
      benchmark::DoNotOptimize(rows.data());
    });
    if (!ok) {
      state.SkipWithError("the text did not read");
      return;
    }
    peak_bytes = std::max(peak_bytes, peak);
  }
  report(state, text_bytes, peak_bytes);
}

// ---- Hostile shapes: tiny files that ask for the most cells they may ----

// An ods of about 500 bytes: one row of a number repeated across 16 columns,
// the row repeated down until the sheet holds `cells` cells.
std::string repeated_ods(std::uint64_t cells) {
  const std::string xml =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
      "<office:document-content"
      " xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\""
      " xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\">"
      "<office:body><office:spreadsheet><table:table table:name=\"S\">"
      "<table:table-row table:number-rows-repeated=\"" +
      std::to_string(cells / 16) +
      "\"><table:table-cell table:number-columns-repeated=\"16\" office:value-type=\"float\" "
      "office:value=\"1\"/></table:table-row>"
      "</table:table></office:spreadsheet></office:body></office:document-content>";
  return kv::testing::make_zip({
      {"mimetype", "application/vnd.oasis.opendocument.spreadsheet", false},
      {"content.xml", xml, true},
  });
}

// An xlsx of nothing but one-digit cells without references, 20 to a row:
// some 15 bytes of markup a cell, which deflate squeezes about a thousand-fold.
std::string tiny_cells_xlsx(std::uint64_t cells) {
  std::string row = "<row>";
  for (int c = 0; c < 20; ++c) row += "<c><v>1</v></c>";
  row += "</row>";
  std::string rows;
  rows.reserve(static_cast<std::size_t>(cells / 20) * row.size());
  for (std::uint64_t r = 0; r < cells / 20; ++r) rows += row;
  return kv::testing::make_xlsx(
      kv::testing::one_sheet_parts("<sheetData>" + rows + "</sheetData>"));
}

const std::string& hostile_ods() {
  static const std::string bytes = repeated_ods(kv::kMaxCellsPerWorkbook);
  return bytes;
}
const std::string& hostile_xlsx() {
  static const std::string bytes = tiny_cells_xlsx(kv::kMaxCellsPerWorkbook);
  return bytes;
}

void BM_PeakHostileOds(benchmark::State& state) {
  read_workbook(state, "ods", kv::read_ods_workbook, hostile_ods());
  state.counters["file_KB"] = static_cast<double>(hostile_ods().size()) / 1e3;
}
void BM_PeakHostileXlsx(benchmark::State& state) {
  read_workbook(state, "xlsx", kv::read_xlsx_workbook, hostile_xlsx());
  state.counters["file_KB"] = static_cast<double>(hostile_xlsx().size()) / 1e3;
}

// Eight million tiny cells (about 619 KB): far past the cell cap, so the read
// must fail, and fail before the cells take much memory.
// A workbook that must be refused: the peak until it is.
void refuse_workbook(benchmark::State& state, const std::string& bytes) {
  std::size_t peak_bytes = 0;
  for (auto _ : state) {
    bool refused = false;
    peak_bytes =
        std::max(peak_bytes, peak_during([&] {
                   refused = !kv::read_workbook_bytes("xlsx", bytes, kv::workbook_readers()).ok();
                 }));
    if (!refused) {
      state.SkipWithError("the workbook was read");
      return;
    }
  }
  state.counters["peak_MB"] = static_cast<double>(peak_bytes) / 1e6;
  state.counters["file_KB"] = static_cast<double>(bytes.size()) / 1e3;
}

void BM_PeakTinyCellsPastTheCap(benchmark::State& state) {
  static const std::string bytes = tiny_cells_xlsx(8'000'000);
  refuse_workbook(state, bytes);
}

// ---- Shapes: shared strings shown many times, and a real list of many strings ----

// One 30,000-byte shared string shown by 2,000 cells on each of four sheets: a
// file of 2 to 3 KB whose cells show 240 MB, the most the text budget lets
// through. The string is held once; the peak is the sheets' texts.
void BM_PeakSharedStringXlsx(benchmark::State& state) {
  static const std::string bytes = kv::testing::shared_string_xlsx(4);
  read_workbook(state, "xlsx", kv::read_xlsx_workbook, bytes);
  state.counters["file_KB"] = static_cast<double>(bytes.size()) / 1e3;
}
void BM_PeakSharedStringXlsb(benchmark::State& state) {
  static const std::string bytes = kv::testing::shared_string_xlsb(4);
  read_workbook(state, "xlsb", kv::read_xlsb_workbook, bytes);
  state.counters["file_KB"] = static_cast<double>(bytes.size()) / 1e3;
}

// The same string on sixty-four sheets would show 3.8 GB: refused once the
// cells have shown the budget's worth, before any text is written.
void BM_PeakSharedStringPastTheBudget(benchmark::State& state) {
  static const std::string bytes = kv::testing::shared_string_xlsx(64);
  refuse_workbook(state, bytes);
}

// Four sheets of a cell at A and one at XFD on each of 3,900 rows: 46 KB of
// file, 256 MB of import text that is nearly all TABs, the most the budget
// lets through, and 260 million empty cells were the preview to cut it whole.
void BM_PeakFarApartXlsx(benchmark::State& state) {
  static const std::string bytes = kv::testing::far_apart_cells_xlsx(4);
  read_workbook(state, "xlsx", kv::read_xlsx_workbook, bytes);
  state.counters["file_KB"] = static_cast<double>(bytes.size()) / 1e3;
}

// 120,000 rows of seven text columns, each cell its own shared string, and
// three of numbers: 1.2 million cells and 0.84 million strings.
void BM_PeakManyStringsXlsx(benchmark::State& state) {
  static const std::string bytes = kv::testing::many_strings_xlsx(120'000, 7, 3);
  read_workbook(state, "xlsx", kv::read_xlsx_workbook, bytes);
  state.counters["file_KB"] = static_cast<double>(bytes.size()) / 1e3;
}

BENCHMARK(BM_PeakXlsx)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PeakXlsb)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PeakXls)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PeakOds)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PeakCsv)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PeakHostileOds)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_PeakHostileXlsx)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_PeakTinyCellsPastTheCap)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_PeakSharedStringXlsx)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_PeakSharedStringXlsb)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_PeakSharedStringPastTheBudget)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_PeakFarApartXlsx)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_PeakManyStringsXlsx)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
