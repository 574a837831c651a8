// The stage's colours, in one place: the painters, the runner's clear colour
// and the central panel's fill all take them from here, so the one deep red
// behind everything is one value and a colour used in several places cannot
// drift apart. Every colour is premultiplied, as the painters take them (an
// opaque colour is the same either way).
//
// Sections: shared colours; background and lanterns; buttons and balls;
// wheel; ball machine; result overlay; celebration.
#pragma once

#include "kv_theme/theme.h"

namespace kv {

// ---- shared colours ----
// The stage's ground: the window's clear colour, the central panel's fill,
// the outline of titles and names, the text of the notice.
inline constexpr Rgba kDeepRed{72, 6, 14, 255};
inline constexpr Rgba kGold{246, 196, 69, 255};
inline constexpr Rgba kDarkGold{168, 106, 18, 255};
// Light gold: the stage's text, the notice box, a hovered button's face.
inline constexpr Rgba kPaleGold{255, 233, 168, 255};
// Warm white: the wheel's light cell text, a ball's face, the machine board's
// prize text.
inline constexpr Rgba kCream{255, 241, 214, 255};
inline constexpr Rgba kWhite{255, 255, 255, 255};
// The dark translucent card behind a name: between two draws, under the hub
// while the wheel turns.
inline constexpr Rgba kNameCard{66, 6, 13, 235};
// A lamp of the wheel's rim or the machine's stand: its halo and lit face.
inline constexpr Rgba kLampHalo{60, 52, 28, 60};
inline constexpr Rgba kLampLit{255, 246, 208, 255};

// ---- background and lanterns ----
inline constexpr Rgba kGlowCentre{216, 34, 44, 255};
inline constexpr Rgba kGlowRings[3] = {{180, 20, 32, 255}, {130, 12, 24, 255}, {74, 6, 14, 255}};
inline constexpr Rgba kStageRay{30, 24, 11, 30};
inline constexpr Rgba kLanternGlow{255, 170, 60, 255};
inline constexpr Rgba kLanternDark{156, 8, 22, 255};
inline constexpr Rgba kLanternLight{255, 74, 48, 255};
inline constexpr Rgba kLanternTopCap{238, 187, 64, 255};
inline constexpr Rgba kLanternBottomCap{219, 165, 51, 255};

// ---- buttons and balls ----
inline constexpr Rgba kButtonShadow{0, 0, 0, 80};
// The face pulses from kGold up to this.
inline constexpr Rgba kButtonFaceBright{255, 220, 124, 255};
inline constexpr Rgba kButtonLabel{154, 10, 24, 255};
inline constexpr Rgba kBallShine{150, 150, 150, 150};
inline constexpr Rgba kBallLabel{106, 8, 18, 255};
// A winner's name on a light ground: the grown machine ball, the overlay's plates.
inline constexpr Rgba kNameOnLight{160, 8, 24, 255};

// ---- wheel ----
inline constexpr Rgba kCellDarkText{92, 10, 16, 255};
inline constexpr Rgba kCellFills[6] = {{210, 26, 42, 255},  {248, 201, 78, 255},
                                       {232, 106, 34, 255}, {255, 238, 204, 255},
                                       {168, 18, 72, 255},  {255, 168, 60, 255}};
inline constexpr Rgba kWheelShadow{0, 0, 0, 70};
inline constexpr Rgba kWheelRimRed{154, 14, 28, 255};
inline constexpr Rgba kWheelEmpty{106, 12, 22, 255};
inline constexpr Rgba kWheelDivider{232, 176, 60, 255};
inline constexpr Rgba kWheelLampUnlit{192, 122, 28, 255};
inline constexpr Rgba kHubRed{196, 20, 36, 255};

// ---- ball machine ----
inline constexpr Rgba kBoardFill{42, 4, 9, 225};
inline constexpr Rgba kBoardRowCurrent{196, 24, 40, 255};
inline constexpr Rgba kBoardRowOther{90, 12, 22, 255};
inline constexpr Rgba kBoardNotYet{200, 144, 128, 255};
inline constexpr Rgba kStandShadow{0, 0, 0, 90};
inline constexpr Rgba kStandTop{208, 28, 42, 255};
inline constexpr Rgba kStandBottom{136, 10, 24, 255};
inline constexpr Rgba kStandLampUnlit{200, 132, 32, 255};
inline constexpr Rgba kChuteHole{44, 4, 10, 255};
inline constexpr Rgba kDrum{86, 16, 38, 255};
inline constexpr Rgba kGlassShine{60, 45, 45, 60};
inline constexpr Rgba kGlassGlint{75, 75, 75, 75};
inline constexpr Rgba kGlassGlintSmall{60, 60, 60, 60};
inline constexpr Rgba kWinnerBallGlow{255, 220, 120, 255};

// ---- result overlay ----
inline constexpr Rgba kOverlayRay{130, 112, 56, 130};
inline constexpr Rgba kCardBody{182, 16, 32, 255};
inline constexpr Rgba kCardCornerSquare{140, 12, 24, 255};
inline constexpr Rgba kWinnerOutline{122, 4, 16, 255};
inline constexpr Rgba kWinnerPlate{255, 230, 166, 255};

// ---- celebration ----
inline constexpr Rgba kCoinRim{200, 138, 20, 255};
inline constexpr Rgba kCoinFace{255, 210, 60, 255};
inline constexpr Rgba kCoinHole{140, 82, 8, 255};

}  // namespace kv
