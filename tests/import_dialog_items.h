// The import dialog's controls by the names its tests use: the labels of its
// buttons and choices, "impsheet", "impcol", "impcol2" (the combo boxes),
// "impsheet/<i>", "impcol/<i>", "impcol2/<i>", "impcol2/none" (their items
// while open), "impskip" (the header rows) and "impframe" (the preview).
#pragma once

#include <imgui.h>
#include <imgui_internal.h>

#include <optional>
#include <string>

#include "item_recorder.h"

namespace kv::testing_headless {

inline std::optional<ItemRecorder::Rect> import_dialog_rect(const ItemRecorder& items,
                                                            const std::string& key) {
  if (key == "impframe") {
    const ImGuiWindow* w = ItemRecorder::child_window("##impframe");
    if (w == nullptr) return std::nullopt;
    return ItemRecorder::Rect{w->Pos.x, w->Pos.y, w->Pos.x + w->Size.x, w->Pos.y + w->Size.y};
  }
  const ItemRecorder::Item* item = nullptr;
  if (key == "impsheet" || key == "impcol" || key == "impcol2") {
    item = items.find_id("##" + key);
  } else if (key == "impskip") {
    item = items.item_labelled("##impskip");
  } else if (key == "impcol2/none") {
    item = items.item_labelled("不用##none");
  } else if (const std::size_t slash = key.find('/'); slash != std::string::npos) {
    if (const ItemRecorder::Item* combo = items.find_id("##" + key.substr(0, slash)))
      item = items.combo_item(*combo, std::stoi(key.substr(slash + 1)));
  } else {
    item = items.item_labelled(key);
  }
  if (item == nullptr) return std::nullopt;
  return item->rect;
}

}  // namespace kv::testing_headless
