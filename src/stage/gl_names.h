// OpenGL names the small loader of ImGui's OpenGL3 backend leaves out, for the
// stage's own GL code (glyph pages, flat fills, outlined-text pictures). One
// list, so each value is spelled once.
#pragma once

#include <imgui_impl_opengl3_loader.h>

namespace kv::gl {

inline constexpr GLint kNearest = 0x2600;
inline constexpr GLenum kTextureWrapS = 0x2802;
inline constexpr GLenum kTextureWrapT = 0x2803;
inline constexpr GLint kClampToEdge = 0x812F;
inline constexpr GLenum kMaxTextureSize = 0x0D33;
inline constexpr GLenum kUnpackAlignment = 0x0CF5;
inline constexpr GLenum kMajorVersion = 0x821B;
inline constexpr GLenum kMinorVersion = 0x821C;
// Texture formats.
inline constexpr GLenum kRed = 0x1903;
inline constexpr GLenum kGreen = 0x1904;
inline constexpr GLenum kRg = 0x8227;
inline constexpr GLint kR8 = 0x8229;
inline constexpr GLint kRg8 = 0x822B;
inline constexpr GLint kRgba8 = 0x8058;
inline constexpr GLenum kSwizzle[] = {0x8E42, 0x8E43, 0x8E44, 0x8E45};  // R, G, B, A
// Framebuffers.
inline constexpr GLenum kFramebuffer = 0x8D40;
inline constexpr GLenum kFramebufferBinding = 0x8CA6;
inline constexpr GLenum kColourAttachment0 = 0x8CE0;
inline constexpr GLenum kFramebufferComplete = 0x8CD5;

}  // namespace kv::gl
