// The services the OpenGL renderer lends the stage's painters: a texture for
// flat fills, draw callbacks around opaque fills and unfiltered text, and
// painters that draw outlined texts and the wheel's turning part from
// finished pictures. The runner gathers what each OpenGL module made and
// installs them here once, and installs an empty set before the context
// goes; the painters read them through renderer_services() alone. A field
// left nullptr (the default, and in tests) means no renderer: the painter
// draws directly.
#pragma once

#include <imgui.h>

namespace kv {

struct OutlinedText;      // paint.h
struct WheelTurningPart;  // wheel_view.h

// Each draws its subject from a finished picture and returns true; false:
// the caller paints it directly. Each must give the direct painting's pixels.
using OutlinedTextPainter = bool (*)(ImDrawList* dl, const OutlinedText& t);
using OutlinedTextScaler = bool (*)(ImDrawList* dl, const OutlinedText& t, ImVec2 centre,
                                    float scale);
using OutlinedTextPreparer = void (*)(ImDrawList* dl, const OutlinedText& t);
using WheelPicturePainter = bool (*)(ImDrawList* dl, const WheelTurningPart& part);

struct RendererServices {
  // FlatFill (paint.h): the 1 x 1 white texture; nullptr: the atlas's texel.
  ImTextureID flat_fill_texture = nullptr;
  // OpaqueFill: blending off and on again; nullptr: the fill blends.
  ImDrawCallback blending_off = nullptr, blending_on = nullptr;
  // FlatFill: a program of vertex colours alone, and back; nullptr: none.
  ImDrawCallback flat_begin = nullptr, flat_end = nullptr;
  // begin_picture_draw (picture.h): ImGui's program without perspective;
  // nullptr: ImGui's own.
  ImDrawCallback picture_begin = nullptr;
  // UnfilteredText: binding and unbinding the sampler; nullptr: none.
  ImDrawCallback unfiltered_bind = nullptr, unfiltered_unbind = nullptr;
  // paint_outlined_text, draw_outlined_text_scaled, prepare_outlined_text.
  OutlinedTextPainter outlined_text_painter = nullptr;
  OutlinedTextScaler outlined_text_scaler = nullptr;
  OutlinedTextPreparer outlined_text_preparer = nullptr;
  // paint_wheel (wheel_view.h).
  WheelPicturePainter wheel_picture_painter = nullptr;
};

// The GUI thread's alone.
void install_renderer_services(const RendererServices& services);
const RendererServices& renderer_services();

// Installs `services` for its lifetime and then puts back what was there.
class ScopedRendererServices {
 public:
  explicit ScopedRendererServices(const RendererServices& services)
      : previous_(renderer_services()) {
    install_renderer_services(services);
  }
  ~ScopedRendererServices() { install_renderer_services(previous_); }
  ScopedRendererServices(const ScopedRendererServices&) = delete;
  ScopedRendererServices& operator=(const ScopedRendererServices&) = delete;

 private:
  RendererServices previous_;
};

// ---- what the OpenGL modules make ----
// Each start needs the OpenGL context, adds its services to `services` where
// it could make them and returns whether it did; each stop frees what its
// start made, after the services are uninstalled and before the context goes.
// flat_fill_gl.cpp: the flat fill texture (nullptr on failure) and the
// blending hooks that go with it.
ImTextureID create_flat_fill_texture();
void destroy_flat_fill_texture(ImTextureID texture);
// With the GLSL version line of ImGui's shaders, fills and pictures are
// drawn by programs of their own (nullptr: ImGui's).
void add_flat_fill_services(RendererServices& services, ImTextureID texture,
                            const char* glsl_version);
void stop_blending(const ImDrawList*, const ImDrawCmd*);
void restart_blending(const ImDrawList*, const ImDrawCmd*);
// The sampler of text drawn texel for pixel (OpenGL 3.3).
bool start_unfiltered_text(RendererServices& services);
void stop_unfiltered_text();
// outline_gl.cpp: pictures kept per text, size, colours and place while they
// are drawn frame after frame, through the framebuffer of stage/picture.h.
// Stopped after the wheel's pictures, which share the framebuffer.
bool start_outlined_text_pictures(RendererServices& services);
void stop_outlined_text_pictures();
// wheel_picture_gl.cpp: through the framebuffer of
// start_outlined_text_pictures; false where there is none.
bool start_wheel_pictures(RendererServices& services);
void stop_wheel_pictures();

}  // namespace kv
