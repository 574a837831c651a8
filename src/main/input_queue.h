// Mouse buttons and keys for ImGui 1.86, at most one change of each a frame.
//
// ImGui 1.86 looks at io.MouseDown and io.KeysDown once a frame, when the
// frame starts: a button pressed and released between two frames (a touch-pad
// tap, a touch screen, a quick click) or a key tapped as quickly is never seen
// down, and the click or the key is lost. The native windows put those events
// here in the order they came, with the typed characters and the wheel turns
// between them, and hand ImGui one frame's share before each frame: everything
// up to a second change of the same button or key, which waits for the next
// frame with all that came after it. Characters and wheel turns never wait
// for anything but what came before them. ImGui's later releases queue their
// input the same way.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

struct ImGuiIO;

namespace kv {

struct KeyModifiers {
  bool ctrl = false;
  bool shift = false;
  bool alt = false;
  bool super = false;
};

class InputQueue {
 public:
  static constexpr int kButtons = 5;  // io.MouseDown
  static constexpr int kKeys = 512;   // io.KeysDown

  // A mouse button (0 left, 1 right, 2 middle, 3 and 4 the side buttons) went
  // down or up with the pointer at (x, y), in ImGui's coordinates. A change to
  // the state the button already has (a release whose press was not seen) is
  // dropped.
  void mouse_button(int button, bool down, float x, float y);
  // A key (its index in io.KeysDown) went down or up, the modifiers as they
  // were with it. The repeats of a held key change nothing and are dropped.
  void key(int key, bool down, KeyModifiers modifiers);
  // Typed text: one UTF-16 unit (a surrogate pair comes as two), or UTF-8.
  void text_utf16(unsigned int unit);
  void text_utf8(std::string_view text);
  void wheel(float horizontal, float vertical);
  // The window lost the keyboard, so ImGui lets go of every key at its next
  // frame: keys still waiting are dropped, and every key counts as up.
  void keys_released();

  // Whether a button is down, counting the changes still waiting: the window
  // holds the mouse (capture) from the first press to the last release.
  bool any_button_down() const;
  // Whether something waits for a frame: the next frame must come without
  // waiting for more input.
  bool waiting() const { return !events_.empty(); }

  // Before ImGui's frame starts (after the platform backend's NewFrame): gives
  // io this frame's share. io.MouseDown is set for every button, over what
  // the backend read from the system; io.MousePos is the pointer of the last
  // button change given, when there was one.
  void feed(ImGuiIO& io);

 private:
  enum class Kind : std::uint8_t { Button, Key, Utf16, Utf8, Wheel };
  struct Event {
    Kind kind = Kind::Button;
    bool down = false;
    int index = 0;  // the button, the key or the UTF-16 unit
    float x = 0.0f, y = 0.0f;
    KeyModifiers modifiers;
    std::string text;
  };
  Event& add(Kind kind);
  std::deque<Event> events_;
  // The state each button and key has after every change waiting: a change
  // to it is a change.
  std::array<bool, kButtons> button_after_{};
  std::array<bool, kKeys> key_after_{};
  // The button states given to ImGui.
  std::array<bool, kButtons> button_given_{};
};

}  // namespace kv
