// Where the controls were drawn, by their ImGui label, through ImGui's item
// hooks: installed on the current context for its lifetime. Labels are as
// given to the widget ("##volume", "試聽：中選"); a label drawn more than once
// in a frame is found in drawing order.
#pragma once

#include <imgui.h>
#include <imgui_internal.h>

#include <array>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "kv_item_hooks.h"

namespace kv::testing_headless {

class ItemRecorder final : public KvItemHooks {
 public:
  using Rect = std::array<float, 4>;  // min x, min y, max x, max y

  ItemRecorder() : ctx_(ImGui::GetCurrentContext()) {
    ctx_->TestEngine = this;
    ctx_->TestEngineHookItems = true;
  }
  ~ItemRecorder() override {
    ctx_->TestEngine = nullptr;
    ctx_->TestEngineHookItems = false;
  }
  ItemRecorder(const ItemRecorder&) = delete;
  ItemRecorder& operator=(const ItemRecorder&) = delete;

  // Forgets what was recorded (before a frame).
  void clear() {
    added_.clear();
    items_.clear();
  }

  // The rectangle of the `nth` item labelled `label`, or null.
  const Rect* find(const std::string& label, std::size_t nth = 0) const {
    for (const Item& item : items_)
      if (item.label == label && nth-- == 0) return &item.rect;
    return nullptr;
  }
  // The status flags (ImGuiItemStatusFlags) of the first item labelled `label`.
  int status(const std::string& label) const {
    for (const Item& item : items_)
      if (item.label == label) return item.status;
    return 0;
  }

  void item_add(const ImRect& bb, ImGuiID id) override {
    added_[id] = Rect{bb.Min.x, bb.Min.y, bb.Max.x, bb.Max.y};
  }
  void item_info(ImGuiID id, const char* label, int status_flags) override {
    auto it = added_.find(id);
    if (it == added_.end() || label == nullptr) return;
    items_.push_back(Item{label, it->second, status_flags});
  }

 private:
  struct Item {
    std::string label;
    Rect rect;
    int status = 0;
  };
  ImGuiContext* ctx_;
  std::unordered_map<ImGuiID, Rect> added_;
  std::vector<Item> items_;
};

}  // namespace kv::testing_headless
