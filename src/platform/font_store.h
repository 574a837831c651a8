// The system's font files, read once and shared. The UI atlas and the stage
// glyph cache draw from the same CJK faces (a collection is 20 MB): whichever
// asks first reads (or maps) the file, the other gets the same bytes, and the
// file is dropped when neither holds it any more. Safe to use from any thread
// (the UI atlas is built on a worker).
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kv {

enum class FontRole {
  Regular,
  Bold,
  // The fallback for ideographs the CJK faces lack (CJK Extension B and
  // beyond): large, so read only when some text needs it.
  Rare,
  // The fallbacks for the letters of other scripts (Greek, Cyrillic,
  // Vietnamese, mathematical letters): small, read when some text needs them.
  Script,
};

// A font file's bytes and the face of it to use. The bytes of a system file
// are mapped where the system allows (Platform::view_file): only the pages
// of the glyphs drawn take memory.
struct FontFile {
  std::shared_ptr<const std::string_view> bytes;  // null: none could be read
  int face = 0;
};

// Bytes of a font that is no system file (handed in by a test), held the same way.
std::shared_ptr<const std::string_view> font_bytes(std::string bytes);

// The candidate files of `role`, best first.
std::vector<std::string> font_candidates(FontRole role);

// The face of the file at `path` that draws Traditional Chinese: the fourth
// of a Noto CJK collection, else the first.
int font_face_index(const std::string& path);

// The file at `path` with its face: the bytes already held when someone
// holds them, else read (or mapped) now (a second thread asking meanwhile waits for this
// read rather than reading again). Null bytes when it cannot be read.
FontFile shared_font_file(const std::string& path);

// The first readable candidate of `role`.
FontFile system_font(FontRole role);
// Every readable candidate of `role`, in order (the script fallbacks are a chain).
std::vector<FontFile> system_fonts(FontRole role);

// Whether `p` is the start of the bytes of a file the store holds (ImGui's
// atlas must never free them).
bool is_shared_font_bytes(const void* p);

}  // namespace kv
