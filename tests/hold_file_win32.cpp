// What a virus scanner, a search indexer or a sync client does to a file that
// has just changed: opens it for reading without sharing its deletion, so that
// nothing can rename another file over it while it is held. For the held-save
// test under Wine (held_save_test.sh).
//   hold_file <file> <trigger> <seconds> <give-up seconds>
// Opens <file>, says "held" on standard output, waits until <trigger> exists
// (the program's temporary file: its save is being refused), holds the file
// <seconds> longer and lets go. Exit status 0 when it held the file while the
// trigger appeared, 2 when the trigger never came, 1 when <file> would not open.
#include <windows.h>

#include <cstdio>
#include <cwchar>

int main() {
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  if (argv == nullptr || argc != 5) {
    std::fprintf(stderr, "usage: hold_file <file> <trigger> <seconds> <give-up seconds>\n");
    return 1;
  }
  const DWORD hold_ms = static_cast<DWORD>(std::wcstod(argv[3], nullptr) * 1000);
  const ULONGLONG give_up_ms = static_cast<ULONGLONG>(std::wcstod(argv[4], nullptr) * 1000);
  HANDLE f = CreateFileW(argv[1], GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (f == INVALID_HANDLE_VALUE) {
    std::fprintf(stderr, "hold_file: cannot open the file (error %lu)\n", GetLastError());
    return 1;
  }
  std::printf("held\n");
  std::fflush(stdout);
  const ULONGLONG start = GetTickCount64();
  while (GetFileAttributesW(argv[2]) == INVALID_FILE_ATTRIBUTES) {
    if (GetTickCount64() - start > give_up_ms) {
      CloseHandle(f);
      std::fprintf(stderr, "hold_file: the trigger never appeared\n");
      return 2;
    }
    Sleep(20);
  }
  Sleep(hold_ms);
  CloseHandle(f);
  std::printf("let go\n");
  return 0;
}
