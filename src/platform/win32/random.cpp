// Random bytes: RtlGenRandom (exported as SystemFunction036 by advapi32), and
// BCryptGenRandom as the independent second source. Both are looked up at run
// time so that a system without one still runs with the other.
#include <windows.h>

#include <climits>

#include "platform/win32/win32_platform.h"

namespace kv {

namespace {

using RtlGenRandomFn = BOOLEAN(WINAPI*)(PVOID, ULONG);
using BCryptGenRandomFn = LONG(WINAPI*)(PVOID, PUCHAR, ULONG, ULONG);
constexpr ULONG kUseSystemPreferredRng = 0x00000002;  // BCRYPT_USE_SYSTEM_PREFERRED_RNG

template <class Fn>
Fn system_function(const wchar_t* dll, const char* name) {
  HMODULE m = LoadLibraryExW(dll, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  if (!m) m = LoadLibraryW(dll);  // systems without the search flag
  if (!m) return nullptr;
  return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(m, name)));
}

}  // namespace

bool Win32Platform::system_random(void* out, std::size_t n) {
  static const auto gen = system_function<RtlGenRandomFn>(L"advapi32.dll", "SystemFunction036");
  if (!gen) return false;
  auto* p = static_cast<unsigned char*>(out);
  while (n > 0) {
    const ULONG chunk = n > ULONG_MAX ? ULONG_MAX : static_cast<ULONG>(n);
    if (!gen(p, chunk)) return false;
    p += chunk;
    n -= chunk;
  }
  return true;
}

bool Win32Platform::second_random(void* out, std::size_t n) {
  static const auto gen = system_function<BCryptGenRandomFn>(L"bcrypt.dll", "BCryptGenRandom");
  if (!gen) return false;
  auto* p = static_cast<unsigned char*>(out);
  while (n > 0) {
    const ULONG chunk = n > ULONG_MAX ? ULONG_MAX : static_cast<ULONG>(n);
    if (gen(nullptr, p, chunk, kUseSystemPreferredRng) < 0) return false;
    p += chunk;
    n -= chunk;
  }
  return true;
}

}  // namespace kv
