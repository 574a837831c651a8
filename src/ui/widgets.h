// Check boxes, radio buttons, sliders, combo boxes and window outlines as the
// themes and the two layouts want them, where ImGui's own widgets differ:
// ImGui fills check boxes, radio buttons and sliders with the colour of text
// fields, sizes their icons by the row height (36 on a phone), and outlines
// windows with the colour of idle widgets.
#pragma once

#include <imgui.h>

namespace kv {

// The square of a check box and the circle of a radio button are 20 points in
// the touch layout, centred in a row of the usual height; on the desktop they
// are ImGui's own.
bool check_box(const char* label, bool* value);
bool radio_button(const char* label, bool active);

// Around a slider: its idle background is that of the other idle widgets.
void push_slider_colours();
void pop_slider_colours();

// BeginCombo with the popup outlined like every other window; EndCombo when
// it returns true, as for ImGui's own.
bool combo_box(const char* label, const char* preview);

// Around the Begin of a window of our own (dialog, popup, confirm box): its
// outline in the window outline colour. Pop right after the Begin, so that
// the widgets inside keep their own outline colour.
void push_window_outline();
void pop_window_outline();

// A tooltip of `text` for this frame, outlined like every other window.
void tooltip(const char* text);

// ImGui keeps the cursor, selection and undo history of the last text field
// edited and gives them back when a field of the same ID takes the keyboard
// again. An editor opened anew (another field, or the same one opened again)
// calls this before it asks for the keyboard: it then starts fresh, its
// whole value selected when it is one line.
void forget_text_edit(ImGuiID field_id);

// An InputText callback (with ImGuiInputTextFlags_CallbackEdit) that keeps the
// edited text within the number of characters (not bytes) its user data
// points to, a std::size_t: typing or pasting past it keeps only what fits.
int cap_text_chars(ImGuiInputTextCallbackData* data);

}  // namespace kv
