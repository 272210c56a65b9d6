/*
 * Walks a memory block front to back, and gives other readers a default Skip that reads and
 * discards until the count is met or a read returns nothing.
 */
#include "graphics/ByteIO.h"

#include <algorithm>

namespace vantor {

size_t TByteReader::Skip(size_t Count) {
  uint8_t scratch[4096];
  size_t done = 0;
  while (done < Count) {
    const size_t n = Read(scratch, std::min(sizeof scratch, Count - done));
    if (n == 0) break;
    done += n;
  }
  return done;
}

size_t TMemoryReader::Read(void* Buffer, size_t Count) {
  // Pos_ never passes Size_, so the subtraction cannot wrap.
  const size_t n = std::min(Count, Size_ - Pos_);
  if (n) std::memcpy(Buffer, Data_ + Pos_, n);
  Pos_ += n;
  return n;
}

size_t TMemoryReader::Skip(size_t Count) {
  const size_t n = std::min(Count, Size_ - Pos_);
  Pos_ += n;
  return n;
}

}  // namespace vantor
