// Preloaded into a screenshot run so that its draws come out the same every
// time: the system's random bytes are all one value. Two runs then spin to
// the same winner at the same landing point, frame for frame.
#include <sys/types.h>

#include <cstddef>
#include <cstring>

extern "C" ssize_t getrandom(void* buffer, std::size_t length, unsigned int) {
  std::memset(buffer, 0x5a, length);
  return static_cast<ssize_t>(length);
}
