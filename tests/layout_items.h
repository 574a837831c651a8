// The bars' controls by the names the layout tests use: "list" (the list
// combo box), "list/item/<i>" (its items while open), "mode/wheel",
// "mode/machine", "tab/<i>", "settings", "fullscreen", "menu/fullscreen",
// "menu/colour", "menu/mute", "confirm/ok", "confirm/cancel".
#pragma once

#include <imgui.h>
#include <imgui_internal.h>

#include <string>

#include "app/confirm_box.h"
#include "core/confirm.h"
#include "item_recorder.h"

namespace kv::testing_headless {

inline const ItemRecorder::Item* layout_item(const ItemRecorder& items, const std::string& key) {
  using Item = ItemRecorder::Item;
  auto either = [](const Item* a, const Item* b) { return a ? a : b; };
  if (key == "list") return items.find_id("##list");
  if (key.rfind("list/item/", 0) == 0) {
    const Item* combo = items.find_id("##list");
    return combo ? items.combo_item(*combo, std::stoi(key.substr(10))) : nullptr;
  }
  // The desktop's list bar pads the mode labels, the narrow strip does not.
  if (key == "mode/wheel")
    return either(items.item_labelled("　轉盤　"), items.item_labelled("轉盤"));
  if (key == "mode/machine")
    return either(items.item_labelled("　抽獎機　"), items.item_labelled("抽獎機"));
  if (key.rfind("tab/", 0) == 0) {
    static const char* const kTabs[] = {"名單", "規則與獎項", "紀錄", "設定"};
    const int i = std::stoi(key.substr(4));
    return i >= 0 && i < 4 ? items.find_pushed(kTabs[i], i) : nullptr;
  }
  if (key == "settings") return items.find_top("設定");
  if (key == "fullscreen") return items.item_labelled("全螢幕");
  if (key == "menu/fullscreen") return items.item_labelled("全螢幕 F11");
  if (key == "menu/colour") return items.item_labelled("顏色");
  if (key == "menu/mute")
    return either(items.item_labelled("靜音##mute"), items.item_labelled("已靜音##mute"));
  if (key == "confirm/ok") return items.find_in_window("確定", kConfirmBoxId);
  if (key == "confirm/cancel") return items.find_in_window("取消", kConfirmBoxId);
  return nullptr;
}

}  // namespace kv::testing_headless
