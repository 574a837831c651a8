// The list tab of the side panel: managing the lists (new, rename, copy,
// delete), bringing names in (a file, the clipboard), shuffling, choosing
// between the list's text and a number range, the text editor and the counts.
//
// Edits write straight into the current list; each is made visible to the
// rest of the program by rebuilding the pot and scheduling the save.
//
// Sections: the tab; its rows; the operations behind the buttons; texts.
#pragma once

#include <imgui.h>

#include <string>
#include <vector>

#include "core/app.h"
#include "model/model.h"
#include "model/text_util.h"
#include "platform/platform.h"
#include "stage/paint.h"

namespace kv {

inline constexpr std::size_t kListNameMaxChars = kListNameChars;
inline constexpr float kRenameFieldWidth = 180.0f;
inline constexpr int kListEditorRows = 22;

// ---- the tab ----
void list_tab_ui(App& app);

// ---- rows ----
// "新名單", "改名", "複製", "刪除", or the rename editor while it is open.
void list_manager_ui(App& app);
// "匯入 Excel／文字…", "貼上名單", "打散順序".
void list_import_row(App& app);
// "抽的是 (名單) (號碼範圍)" over the list's `use_numbers`.
void list_source_switch(bool& use_numbers);
// The multi-line editor over the current list's text.
void list_text_editor(App& app);
// What ImGui's multi-line editor `label` of `size` draws while nobody edits
// it, without reading `text` from the top each frame: a list of half a
// million lines costs a frame no more than a short one. False, and nothing
// drawn, when `lines` was not noted for `text`.
bool show_list_text_at_rest(const char* label, const std::string& text, const LineStarts& lines,
                            const ImVec2& size);

// ---- operations behind the buttons ----
// Appends a new list after the others and makes it current: a ball-machine
// number list while the current list is one, else an empty wheel text list;
// the rename editor opens on it.
void add_new_list(App& app);
// Appends a full copy of the current list, named "{} 複本", and makes it current.
void copy_current_list(App& app);
// The rename editor's text applied: trimmed, and ignored when blank.
void apply_list_rename(App& app, const std::string& text);
// "轉成名單": at once for a blank text, else after the user's yes.
void convert_numbers_to_text(App& app);
// Shuffles the lines of the current text list.
void shuffle_current_list(App& app);
// The file-type choices of "匯入 Excel／文字…".
std::vector<FileFilter> list_import_filters();
// Asks for a file (in a dialog titled `title`; empty: the system's own) and
// hands it to the import as if it had been dropped. When no dialog can be
// shown, a notice says so and what to do instead.
void import_list_file(App& app, const std::string& title = "");

// ---- texts ----
// "共 {} 筆，籤筒裡 {} 筆", plus "（{} 筆有加倍）" when entries weigh 2 or more.
std::string list_count_text(std::size_t entries, std::size_t pot_size, std::size_t weighted);
std::string list_count_text(const std::vector<Entry>& entries, std::size_t pot_size);

}  // namespace kv
