// The "紀錄" tab: the winner records of the current list (or of all lists),
// newest first, with voiding, putting back, CSV export, copying the winners and
// clearing. The mobile settings page shows the same panel; only the width at
// which a winner's name is cut differs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/app.h"
#include "model/model.h"

namespace kv {

inline constexpr std::size_t kRecordNameCharsDesktop = 13;
inline constexpr std::size_t kRecordNameCharsMobile = 11;
inline constexpr float kRecordRowHeight = 46.0f;

// What a row's button asks for.
enum class RecordAction : std::uint8_t {
  PutBack = 0,  // "放回": remove the record; the winner may be drawn again
  Void = 1,     // "作廢": keep the record, free its place
};

// The whole tab body. The one-argument form cuts names for the current layout
// (11 characters on mobile, 13 on the desktop).
void records_tab_ui(App& app);
void records_tab_ui(App& app, std::size_t name_chars);

// ---- the decisions behind the widgets ----
// Indexes of the records in scope, in stored order (oldest first).
std::vector<std::size_t> records_in_scope(const SaveData& data, bool all_lists);
// Carries out a row's action: the record changes, the press forgets its
// records, the data file is written at once and the pot is rebuilt.
void apply_record_action(App& app, std::size_t record_index, RecordAction action);
// The CSV file (BOM, header, one CR LF line per record in `indexes`).
std::string records_csv(const std::vector<DrawRecord>& records,
                        const std::vector<std::size_t>& indexes);
// "中獎紀錄_YYYYMMDD.csv" for the given local date.
std::string records_csv_file_name(const LocalTime& today);
// The clipboard text of the non-voided records among `indexes`, and its lines.
std::pair<std::string, std::size_t> records_copy_text(const std::vector<DrawRecord>& records,
                                                      const std::vector<std::size_t>& indexes);
// The grey line under a winner's name.
std::string record_detail_text(const DrawRecord& r, bool all_lists);
// The button actions: export (dialog, write, notice), copy, clear (asks).
void export_records_csv(App& app);
void copy_record_winners(App& app);
void ask_clear_records(App& app);

}  // namespace kv
