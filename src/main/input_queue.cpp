/*
 * Collects window input as ordered events and hands them to ImGui once a frame through feed. The
 * press and release methods queue an event only when the state differs from what the queued events
 * already leave. feed applies events in order and stops at the second change to the same button or
 * key, so the rest waits for the next frame.
 */
#include "main/input_queue.h"

#include <imgui.h>

#include <algorithm>
#include <bitset>

namespace kv {

InputQueue::Event& InputQueue::add(Kind kind) {
  events_.emplace_back();
  events_.back().kind = kind;
  return events_.back();
}

void InputQueue::mouse_button(int button, bool down, float x, float y) {
  // button_after_ is the state after every queued event, so two downs in a row queue one event.
  if (button < 0 || button >= kButtons || button_after_[button] == down) return;
  button_after_[button] = down;
  Event& e = add(Kind::Button);
  e.down = down, e.index = button, e.x = x, e.y = y;
}

void InputQueue::key(int key, bool down, KeyModifiers modifiers) {
  if (key < 0 || key >= kKeys || key_after_[key] == down) return;
  key_after_[key] = down;
  Event& e = add(Kind::Key);
  e.down = down, e.index = key, e.modifiers = modifiers;
}

void InputQueue::text_utf16(unsigned int unit) {
  // Zero and values that do not fit in 16 bits are dropped.
  if (unit == 0 || unit > 0xFFFF) return;
  add(Kind::Utf16).index = static_cast<int>(unit);
}

void InputQueue::text_utf8(std::string_view text) {
  if (text.empty()) return;
  add(Kind::Utf8).text = std::string(text);
}

void InputQueue::wheel(float horizontal, float vertical) {
  if (horizontal == 0.0f && vertical == 0.0f) return;
  Event& e = add(Kind::Wheel);
  e.x = horizontal, e.y = vertical;
}

// Since key_after_ is cleared, a later key-down is queued even if an earlier down for that key was
// removed here.
void InputQueue::keys_released() {
  events_.erase(std::remove_if(events_.begin(), events_.end(),
                               [](const Event& e) { return e.kind == Kind::Key; }),
                events_.end());
  key_after_.fill(false);
}

bool InputQueue::any_button_down() const {
  return std::find(button_after_.begin(), button_after_.end(), true) != button_after_.end();
}

void InputQueue::feed(ImGuiIO& io) {
  std::bitset<kButtons> buttons_changed;
  std::bitset<kKeys> keys_changed;
  const Event* last_button = nullptr;
  auto it = events_.begin();
  for (; it != events_.end(); ++it) {
    const Event& e = *it;
    if (e.kind == Kind::Button) {
      // A press and release of one button within a frame thus reach ImGui in two frames instead of
      // cancelling out; the break leaves this event and everything after it queued.
      if (buttons_changed[e.index]) break;
      buttons_changed[e.index] = true;
      button_given_[e.index] = e.down;
      last_button = &e;
    } else if (e.kind == Kind::Key) {
      if (keys_changed[e.index]) break;
      keys_changed[e.index] = true;
      io.KeysDown[e.index] = e.down;
      io.KeyCtrl = e.modifiers.ctrl;
      io.KeyShift = e.modifiers.shift;
      io.KeyAlt = e.modifiers.alt;
      io.KeySuper = e.modifiers.super;
    } else if (e.kind == Kind::Utf16) {
      io.AddInputCharacterUTF16(static_cast<ImWchar16>(e.index));
    } else if (e.kind == Kind::Utf8) {
      io.AddInputCharactersUTF8(e.text.c_str());
    } else {
      io.MouseWheelH += e.x;
      io.MouseWheel += e.y;
    }
  }
  // Where the button changed, not where the pointer went after it: a tap
  // lands on what was under it.
  if (last_button) io.MousePos = ImVec2(last_button->x, last_button->y);
  // button_given_ keeps each button's state across feeds, including buttons with no event this
  // frame.
  for (int b = 0; b < kButtons; ++b) io.MouseDown[b] = button_given_[b];
  events_.erase(events_.begin(), it);
}

}  // namespace kv
