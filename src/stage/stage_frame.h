// The frame around the wheel or the ball machine: the stage's layout, the
// glowing background with its rays, the two lanterns, the title, the start and
// "全部揭曉" buttons, the status line, the card between two draws and the notice
// box. The App's stage (src/app) paints these in order; the timeline
// (src/core) acts on their clicks.
//
// Sections: layout (pure); texts (pure); the wrapped-text helper; painting.
#pragma once

#include <imgui.h>

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/draw_phase.h"
#include "model/model.h"
#include "stage/glyph_cache.h"
#include "stage/wheel_view.h"

namespace kv {

struct App;

// ---- layout ----
struct StageLayout {
  ViewRect stage;
  float cx = 0.0f;           // horizontal middle
  bool mobile = false;       // the touch-sized layout
  bool side_column = false;  // mobile landscape: title, buttons and status in a right column
  bool portrait = false;     // H > 1.1 × W
  float band = 64.0f;        // height kept for the buttons at the bottom
  float title_size = 26.0f;  // normal layout's largest title size
  ViewRect column;           // the side column (meaningful only with side_column)
  ImVec2 glow_centre;
  float glow_radius = 0.0f;  // 0.56 × the stage diagonal
  ViewRect start_button;
  ViewRect reveal_button;  // meaningful only while the button is offered
  ViewRect area;           // left free for the wheel or the machine

  StageViewFrame view_frame() const;
};

// The layout of one frame. `mobile` is the touch-sized layout; `reveal_offered`
// whether "全部揭曉" stands beside the start button (it may squeeze both).
StageLayout stage_layout(const ViewRect& stage, bool mobile, bool reveal_offered);

// "全部揭曉" is offered while two or more draws are left, the rest is not rushed
// yet and a press is running.
bool reveal_all_offered(const DrawPhase& phase, std::size_t remaining, bool rush);

// ---- texts ----
// "直接揭曉" during a show, "下一位…" in the pause, else the start label of the mode.
std::string start_button_label(const DrawPhase& phase, bool machine_mode);

// The list's name, followed by the current prize's name and text when the list
// has ranks, separated by ideographic spaces; each part cut to the length its
// editor lets a user type.
std::string stage_title_text(const SaveData& data);

// The parts of the status line; every part after the first begins with "　｜　".
std::vector<std::string> status_line_parts(const SaveData& data, std::size_t pot_size,
                                           bool desktop);

// The winner shown on the card between two draws: the last record of the
// running press, while the press pauses, unrushed, on a wheel list; cut to
// what the stage shows.
std::optional<std::string> between_draws_winner(const App& app);

// Every occurrence of `from` in `text` replaced by `to`.
std::string replace_all(std::string text, std::string_view from, std::string_view to);

// ---- wrapped text ----
// Lines of `text` laid out at `font` no wider than `width`: cut at line breaks,
// then before the character that would overflow (after the last space of the
// line when there is one, so Latin words stay whole). A single character wider
// than `width` stands on a line of its own. `measure` gives a text's one-line
// width; the width of a text must be the sum of its characters' (as the
// stage's is: glyph advances, no kerning).
struct WrappedText {
  std::vector<std::string> lines;
  std::vector<float> widths;
  float width = 0.0f;   // widest line
  float height = 0.0f;  // lines × line height
  float line_height = 0.0f;
};
template <class Measure>
WrappedText wrap_text_with(std::string_view text, float width, float line_height,
                           Measure&& measure);
WrappedText wrap_stage_text(std::string_view text, StageFont font, float width);

// Paints wrapped lines, each centred on `centre_x`, the block's top at `top`.
void paint_wrapped_centred(ImDrawList* dl, const WrappedText& text, float centre_x, float top,
                           StageFont font, Rgba colour);

// What a lantern hung at `f` of the stage's width may cover, its swing and
// tassel included (its soft glow left out). The right one hangs at
// kRightLantern; in the side-column layout there are none.
inline constexpr float kRightLantern = 0.925f;
ViewRect lantern_reach(const ViewRect& stage, float f);

// ---- painting ----
void paint_stage_background(ImDrawList* dl, const StageLayout& layout, double now);
void paint_lanterns(ImDrawList* dl, const StageLayout& layout, double now);
void paint_stage_title(ImDrawList* dl, const StageLayout& layout, const SaveData& data);

struct StageButtonClicks {
  bool start = false;
  bool reveal_all = false;
};
// The start button, "全部揭曉" while offered, and the status line.
StageButtonClicks paint_stage_buttons(ImDrawList* dl, const StageLayout& layout, const App& app,
                                      bool reveal_offered);

void paint_between_draws_card(ImDrawList* dl, const StageLayout& layout, const App& app);

// The notice box above the button band, when the App holds a notice.
void paint_notice(ImDrawList* dl, const StageLayout& layout, const App& app);

// ---- template definitions ----
template <class Measure>
WrappedText wrap_text_with(std::string_view text, float width, float line_height,
                           Measure&& measure) {
  WrappedText out;
  out.line_height = line_height;
  auto push = [&](std::string line) {
    float w = line.empty() ? 0.0f : measure(std::string_view(line));
    out.width = std::max(out.width, w);
    out.widths.push_back(w);
    out.lines.push_back(std::move(line));
  };
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view paragraph = text.substr(start, end - start);
    std::string line;
    // The line's width grows by each character's own: measuring the whole line
    // again for every character would make a long paragraph cost its square.
    float line_width = 0.0f;
    std::size_t last_space = std::string::npos;  // byte offset in `line` after a space
    for (std::string_view ch : utf8_chars(paragraph)) {
      const float ch_width = measure(ch);
      if (!line.empty() && line_width + ch_width > width) {
        if (ch == " ") {  // a space at the break is dropped
          push(std::move(line));
          line.clear();
          line_width = 0.0f;
          last_space = std::string::npos;
          continue;
        }
        if (last_space != std::string::npos && last_space < line.size()) {
          std::string rest = line.substr(last_space);
          line.resize(last_space);
          while (!line.empty() && line.back() == ' ') line.pop_back();
          push(std::move(line));
          line = std::move(rest);
          line_width = measure(std::string_view(line));
        } else {
          push(std::move(line));
          line.clear();
          line_width = 0.0f;
        }
        last_space = std::string::npos;
      }
      line += ch;
      line_width += ch_width;
      if (ch == " ") last_space = line.size();
    }
    push(std::move(line));
    start = end + 1;
  }
  out.height = static_cast<float>(out.lines.size()) * line_height;
  return out;
}

}  // namespace kv
