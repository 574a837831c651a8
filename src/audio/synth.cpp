// Sections: shared rules (noise, component placement, sine), building blocks,
// melody note and applause, the recipes by kind, the final peak limit.
//
// All sample arithmetic is single precision. The sine and the exponential are
// evaluated in double and rounded once to float: that is the nearest float to
// the true value for every argument, so the clips do not depend on how a given
// C library implements sinf/expf.
#include "audio/synth.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace kv {

namespace {

constexpr float kRate = 44100.0f;
constexpr float kTwoPi = 6.28318530717958647692f;
constexpr float kRampSamples = 88.0f;  // 2 ms fade at both ends of a component

float fsin(float x) { return static_cast<float>(std::sin(static_cast<double>(x))); }
float fexp(float x) { return static_cast<float>(std::exp(static_cast<double>(x))); }

// 32-bit xorshift, advanced before each use; values in [-1, 1).
class Noise {
 public:
  explicit Noise(std::uint32_t seed) : x_(seed) {}
  float next() {
    x_ ^= x_ << 13;
    x_ ^= x_ >> 17;
    x_ ^= x_ << 5;
    return static_cast<float>(x_) * (2.0f / 4294967296.0f) - 1.0f;
  }

 private:
  std::uint32_t x_;
};

// Adds n samples of value(i, t, r) from `start` seconds on: t is the time
// inside the component and r its edge ramp. The clip grows with zeros and
// never shrinks, so overlapping components sum.
template <class Value>
void add_component(Clip& clip, float start, std::size_t n, Value&& value) {
  const float at = start * kRate;
  // `at > 0` is false for a negative product and for NaN: both start at 0.
  const std::size_t s = at > 0.0f ? static_cast<std::size_t>(at) : 0;
  if (clip.size() < s + n) clip.resize(s + n, 0.0f);
  for (std::size_t i = 0; i < n; ++i) {
    const float t = static_cast<float>(i) / kRate;
    const float r = std::min(static_cast<float>(std::min(i, n - i)) / kRampSamples, 1.0f);
    clip[s + i] += value(t, r);
  }
}

void add_note(Clip& clip, float start, float f, float d) {
  const float ring = d + 0.02f;  // each note rings 20 ms into the next
  const auto n = static_cast<std::size_t>(ring * kRate);
  float p = 0.0f;  // phase in cycles
  add_component(clip, start, n, [&](float t, float r) {
    const float vibrato = 1.0f + 0.011f * std::min(5.0f * t, 1.0f) * fsin(kTwoPi * 6.2f * t);
    const float scoop = 1.0f - 0.05f * fexp(-45.0f * t);
    const float fi = f * vibrato * scoop;
    p += fi / kRate;
    const float x = kTwoPi * p;
    const float tone = 0.55f * fsin(x) + 0.42f * fsin(2.0f * x) + 0.34f * fsin(3.0f * x) +
                       0.18f * fsin(4.0f * x) + 0.12f * fsin(5.0f * x);
    const float attack = std::min(60.0f * t, 1.0f);
    const float release = std::clamp((ring - t) * 22.0f, 0.0f, 1.0f);
    return tone * 0.62f * 0.3f * attack * release * r;
  });
}

void add_clap(Clip& clip, float start, float gain, std::uint32_t seed) {
  Noise noise(seed);
  float l = 0.0f;  // one-pole low-pass of the noise
  add_component(clip, start, 2646, [&](float t, float r) {
    l = l + (noise.next() - l) * 0.55f;
    return gain * l * 0.8f * fexp(-85.0f * t) * r;
  });
}

void add_applause(Clip& clip) {
  Noise outer(40961);
  float tau = 0.0f;
  while (tau < 4.2f) {
    const float ua = outer.next();
    const float amplitude = (0.35f + 0.65f * std::fabs(ua)) * 0.5f;
    const float gain = amplitude * (1.0f - 0.6f * tau / 4.2f);
    const auto seed = static_cast<std::uint32_t>(tau * 99991.0f) + 1u;
    add_clap(clip, tau + 0.3f, gain, seed);
    const float ub = outer.next();
    tau += 0.022f + 0.05f * std::fabs(ub);
  }
}

struct Note {
  float f;
  float d;
};

constexpr std::array<Note, 6> kWinNotes{{
    {783.99f, 0.15f},
    {880.0f, 0.15f},
    {1046.5f, 0.3f},
    {880.0f, 0.15f},
    {783.99f, 0.15f},
    {1046.5f, 0.65f},
}};

constexpr std::array<Note, 14> kJackpotNotes{{
    {523.25f, 0.15f},
    {587.33f, 0.15f},
    {659.25f, 0.15f},
    {783.99f, 0.15f},
    {880.0f, 0.3f},
    {783.99f, 0.15f},
    {880.0f, 0.15f},
    {1046.5f, 0.3f},
    {880.0f, 0.15f},
    {783.99f, 0.15f},
    {659.25f, 0.3f},
    {783.99f, 0.15f},
    {880.0f, 0.15f},
    {1046.5f, 0.9f},
}};

// The opening hit and the melody shared by Win and Jackpot; gives the time the
// melody ends.
template <std::size_t N>
float add_fanfare(Clip& clip, const std::array<Note, N>& notes) {
  synth_gong(clip, 0.0f, 0.8f);
  synth_noise_burst(clip, 0.0f, 0.8f);
  synth_kick(clip, 0.0f, 0.8f);
  float at = 0.12f;
  for (std::size_t k = 0; k < N; ++k) {
    add_note(clip, at, notes[k].f, notes[k].d);
    synth_kick(clip, at, k % 2 == 0 ? 0.4f : 0.22f);
    if (notes[k].d >= 0.3f) synth_noise_burst(clip, at, 0.42f);
    at += notes[k].d;
  }
  return at;
}

void render_tick(Clip& clip) {
  Noise noise(31337);
  add_component(clip, 0.0f, 2205, [&](float t, float r) {
    const float u = noise.next();
    return (0.5f * fsin(kTwoPi * 1450.0f * t) + 0.2f * fsin(kTwoPi * 2900.0f * t) + 0.25f * u) *
           0.6f * fexp(-120.0f * t) * r;
  });
}

void render_ball(Clip& clip) {
  Noise noise(777);
  add_component(clip, 0.0f, 2205, [&](float t, float r) {
    const float u = noise.next();
    return (0.45f * fsin(kTwoPi * 1900.0f * t) + 0.25f * fsin(kTwoPi * 3150.0f * t) + 0.15f * u) *
           0.6f * fexp(-150.0f * t) * r;
  });
}

void render_click(Clip& clip) {
  add_component(clip, 0.0f, 2646, [&](float t, float r) {
    return fsin(kTwoPi * 880.0f * t) * 0.3f * fexp(-70.0f * t) * r;
  });
}

void render_drum(Clip& clip) {
  synth_kick(clip, 0.0f, 0.8f);
  synth_kick(clip, 0.28f, 0.8f);
  synth_kick(clip, 0.56f, 0.6f);
  synth_kick(clip, 0.70f, 0.7f);
  synth_kick(clip, 0.84f, 0.95f);
  synth_noise_burst(clip, 0.84f, 0.5f);
}

void render_pop(Clip& clip) {
  add_component(clip, 0.0f, 5733, [&](float t, float r) {
    return fsin(kTwoPi * (260.0f * t + 1900.0f * t * t)) * 0.8f * fexp(-22.0f * t) * r;
  });
  struct Ding {
    float start, amplitude;
  };
  constexpr std::array<Ding, 3> dings{{{0.34f, 0.6f}, {0.50f, 0.35f}, {0.60f, 0.2f}}};
  for (const Ding& ding : dings) {
    const float amplitude = ding.amplitude;
    add_component(clip, ding.start, 2646, [&](float t, float r) {
      return (fsin(kTwoPi * 1250.0f * t) + 0.4f * fsin(kTwoPi * 2700.0f * t)) * amplitude *
             fexp(-85.0f * t) * r;
    });
  }
}

void render_win(Clip& clip) {
  add_fanfare(clip, kWinNotes);
  for (float at : {0.7f, 0.9f, 1.1f, 1.3f}) synth_bell(clip, at);
}

void render_jackpot(Clip& clip) {
  const float melody_end = add_fanfare(clip, kJackpotNotes);
  synth_gong(clip, melody_end - 0.85f, 0.7f);
  add_applause(clip);
  for (int k = 0; k < 14; ++k) synth_bell(clip, 0.5f + 0.23f * static_cast<float>(k));
}

// Loud kinds are scaled down to a peak of 0.9; quiet ones stay as rendered.
void limit_peak(Clip& clip) {
  float peak = 0.0f;
  for (float s : clip) {
    const float m = std::fabs(s);
    if (m > peak) peak = m;  // false for NaN: it is passed over
  }
  if (peak > 0.9f) {
    const float scale = 0.9f / peak;
    for (float& s : clip) s *= scale;
  }
}

}  // namespace

std::string_view sound_kind_name(SoundKind kind) {
  switch (kind) {
    case SoundKind::Tick:
      return "Tick";
    case SoundKind::Drum:
      return "Drum";
    case SoundKind::Win:
      return "Win";
    case SoundKind::Jackpot:
      return "Jackpot";
    case SoundKind::Click:
      return "Click";
    case SoundKind::Ball:
      return "Ball";
    case SoundKind::Pop:
      return "Pop";
  }
  return "";
}

void synth_kick(Clip& clip, float start, float gain) {
  // Body: the pitch falls from 216 Hz to 62 Hz.
  add_component(clip, start, 12348, [&](float t, float r) {
    return r * fsin(kTwoPi * (62.0f * t + 5.5f * (1.0f - fexp(-28.0f * t)))) * gain *
           fexp(-13.0f * t);
  });
  Noise noise(771);
  add_component(clip, start, 1323, [&](float t, float r) {
    return r * fexp(-140.0f * t) * noise.next() * gain * 0.25f;
  });
}

void synth_noise_burst(Clip& clip, float start, float gain) {
  Noise noise(9173);
  float previous = 0.0f;  // the first difference of white noise: a hiss
  add_component(clip, start, 30870, [&](float t, float r) {
    const float u = noise.next();
    const float v = r * fexp(-6.5f * t) * (u - previous) * gain * 0.28f;
    previous = u;
    return v;
  });
}

void synth_gong(Clip& clip, float start, float gain) {
  struct Partial {
    float f, amplitude, decay;
  };
  static constexpr std::array<Partial, 8> partials{{
      {98.0f, 1.0f, 0.9f},
      {147.3f, 0.8f, 1.1f},
      {211.0f, 0.7f, 1.4f},
      {287.7f, 0.55f, 1.8f},
      {391.0f, 0.45f, 2.4f},
      {523.6f, 0.35f, 3.0f},
      {718.0f, 0.28f, 4.0f},
      {1003.0f, 0.18f, 6.0f},
  }};
  add_component(clip, start, 123480, [&](float t, float r) {
    const float sink = 1.0f - 0.015f * (1.0f - fexp(-3.0f * t));  // pitch sinks by 1.5 %
    const float attack = 1.0f - fexp(-60.0f * t);
    float sum = 0.0f;
    for (const Partial& p : partials)
      sum += r * fexp(-p.decay * t) * fsin(kTwoPi * p.f * t * sink) * p.amplitude * gain * 0.22f *
             attack;
    return sum;
  });
}

void synth_bell(Clip& clip, float start) {
  const auto strike = [&clip](float at, float f) {
    add_component(clip, at, 15435, [&](float t, float r) {
      return r * (fsin(kTwoPi * f * t) + 0.4f * fsin(kTwoPi * 2.01f * f * t)) * 0.6f * 0.16f *
             fexp(-11.0f * t);
    });
  };
  strike(start, 1975.5f);
  strike(start + 0.06f, 2637.0f);
}

Clip render_clip(SoundKind kind) {
  Clip clip;
  switch (kind) {
    case SoundKind::Tick:
      render_tick(clip);
      break;
    case SoundKind::Drum:
      render_drum(clip);
      break;
    case SoundKind::Win:
      render_win(clip);
      break;
    case SoundKind::Jackpot:
      render_jackpot(clip);
      break;
    case SoundKind::Click:
      render_click(clip);
      break;
    case SoundKind::Ball:
      render_ball(clip);
      break;
    case SoundKind::Pop:
      render_pop(clip);
      break;
  }
  limit_peak(clip);
  return clip;
}

}  // namespace kv
