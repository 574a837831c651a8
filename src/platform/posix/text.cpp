// Code page 950 (Big5) to UTF-8 through glibc's iconv, made to match what the
// Windows converter (MultiByteToWideChar, code page 950, no flags) gives: it
// never stops at a bad byte. A lead byte takes the byte after it as its trail
// byte, whatever that is; a pair with no character becomes the code page's
// default character "?", as does a lead byte at the very end. The user-defined
// (EUDC) rows, which glibc leaves out, map onto the private use area the way
// Windows maps them, and the single bytes 0x80 and 0xFF give U+0080 and U+F8F8.
#include <iconv.h>

#include <cerrno>

#include "platform/posix/posix_platform.h"
#include "platform/utf8.h"

namespace kv {

namespace {

bool is_trail_byte(unsigned char t) { return (t >= 0x40 && t <= 0x7E) || (t >= 0xA1 && t <= 0xFE); }

// The character Windows gives for a lead and trail byte that iconv refused.
char32_t windows_pair(unsigned char lead, unsigned char trail) {
  if (!is_trail_byte(trail)) return U'?';
  const char32_t cell = trail <= 0x7E ? trail - 0x40 : trail - 0x62;  // 0..156 within a row
  if (lead >= 0xFA) return 0xE000 + (lead - 0xFA) * 157 + cell;
  if (lead >= 0x8E && lead <= 0xA0) return 0xE311 + (lead - 0x8E) * 157 + cell;
  if (lead >= 0x81 && lead <= 0x8D) return 0xEEB8 + (lead - 0x81) * 157 + cell;
  if (lead == 0xA3 && trail == 0xE1) return 0x20AC;  // the euro sign
  return U'?';
}

}  // namespace

std::string PosixPlatform::cp950_to_utf8(std::string_view bytes) {
  std::string out;
  if (bytes.empty()) return out;
  iconv_t cd = ::iconv_open("UTF-8", "CP950");
  if (cd == reinterpret_cast<iconv_t>(-1)) return out;

  out.reserve(bytes.size() * 3 / 2 + 16);
  char buf[16384];
  char* in = const_cast<char*>(bytes.data());
  std::size_t in_left = bytes.size();
  while (in_left > 0) {
    char* o = buf;
    std::size_t o_left = sizeof buf;
    std::size_t r = ::iconv(cd, &in, &in_left, &o, &o_left);
    int err = errno;
    out.append(buf, static_cast<std::size_t>(o - buf));
    if (r != static_cast<std::size_t>(-1)) break;
    if (err == E2BIG) continue;
    if (err != EILSEQ && err != EINVAL) {
      out.clear();
      break;
    }
    // A byte (or pair) iconv has no character for.
    const auto b = static_cast<unsigned char>(*in);
    if (b >= 0x81 && b <= 0xFE && in_left >= 2 && in[1] != 0) {
      append_utf8(out, windows_pair(b, static_cast<unsigned char>(in[1])));
      in += 2;
      in_left -= 2;
    } else {
      append_utf8(out, b == 0xFF ? char32_t{0xF8F8} : b == 0x80 ? char32_t{0x80} : U'?');
      in += 1;
      in_left -= 1;
    }
    ::iconv(cd, nullptr, nullptr, nullptr, nullptr);
  }
  ::iconv_close(cd);
  return out;
}

}  // namespace kv
