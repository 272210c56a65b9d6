// Memory and file streams.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "vcl/Streams.h"
#include "vcl/SysUtils.h"

namespace {

using namespace vcl;

// Checks streams through the calls they share: writing, seeking, reading to the end and failing
// when too little is left. Memory streams come first, then TLentStream, which runs the same code
// over a caller's buffer, and last files on disk, whose content is read back through a memory
// stream. Reads and writes both start at the current position and move it, so most steps set it
// first.
TEST(Streams, MemoryStreamGrowsSeeksAndZeroFillsGaps) {
  TMemoryStream s;
  s.WriteBuffer("abc", 3);
  EXPECT_EQ(s.Size(), 3);
  s.SetPosition(6);
  s.WriteBuffer("Z", 1);
  EXPECT_EQ(s.Size(), 7);
  const char want[] = {'a', 'b', 'c', 0, 0, 0, 'Z'};
  EXPECT_EQ(std::memcmp(s.Memory(), want, 7), 0);
  // Two before the end of 7 is position 5, which leaves one filler zero and the Z for a read that
  // asks for 5.
  s.Seek(-2, soEnd);
  char two[16];
  EXPECT_EQ(s.Read(two, 5), 2) << "a read stops at the end";
  EXPECT_EQ(two[1], 'Z');
  EXPECT_EQ(s.Read(two, 1), 0);
  s.SetPosition(0);
  EXPECT_THROW(s.ReadBuffer(two, 8), EReadError);
  // A large write in many small pieces keeps the content.
  TMemoryStream big;
  for (int i = 0; i < 100000; ++i) big.WriteBuffer(&i, sizeof i);
  big.SetPosition(4 * 77777);
  int v;
  big.ReadBuffer(&v, sizeof v);
  EXPECT_EQ(v, 77777);
  // Shrinking pulls the position back from 311112, where the last read ended, to the new end.
  big.SetSize(8);
  EXPECT_EQ(big.Position(), 8);
  big.Clear();
  EXPECT_EQ(big.Size(), 0);
}

// A stream over memory it does not own, as a global-memory reader does it.
class TLentStream : public TMemoryStream {
 public:
  // The caller keeps ownership of the memory and must keep it alive as long as the stream uses it.
  TLentStream(void* p, int64_t n) { SetPointer(p, n); }
};

TEST(Streams, LentMemoryIsNeitherFreedNorResizedInPlace) {
  char buf[4] = {'w', 'x', 'y', 'z'};
  {
    // The inner scope destroys the stream before buf is checked, so its destructor is covered as
    // well.
    TLentStream s(buf, 4);
    char c;
    s.ReadBuffer(&c, 1);
    EXPECT_EQ(c, 'w');
    s.SetPosition(4);
    s.WriteBuffer("!", 1);  // needs more room: the stream copies into memory of its own
    EXPECT_NE(s.Memory(), static_cast<void*>(buf));
    EXPECT_EQ(std::memcmp(s.Memory(), "wxyz!", 5), 0);
  }
  EXPECT_EQ(std::memcmp(buf, "wxyz", 4), 0);
}

TEST(Streams, FileStreamWritesReadsAndReportsMissingFiles) {
  std::filesystem::path dir = std::filesystem::temp_directory_path() / "vcl-streams-test";
  std::filesystem::create_directories(dir);
  String name = (dir / "data.bin").wstring();
#ifdef _WIN32
  for (auto& c : name)
    if (c == L'/') c = L'\\';
#endif
  {
    TFileStream f(name, fmCreate);
    f.WriteBuffer("hello", 5);
  }
  EXPECT_TRUE(FileExists(name));
  TMemoryStream m;
  m.LoadFromFile(name);
  ASSERT_EQ(m.Size(), 5);
  EXPECT_EQ(std::memcmp(m.Memory(), "hello", 5), 0);
  {
    TFileStream f(name, fmOpenReadWrite);
    // Opening for reading and writing keeps the content; the new byte goes behind the 5 already
    // there and makes 6.
    f.Seek(0, soEnd);
    f.WriteBuffer("!", 1);
    EXPECT_EQ(f.Size(), 6);
  }
  String missing = name + L".none";
  EXPECT_FALSE(FileExists(missing));
  try {
    TFileStream f(missing, fmOpenRead);
    FAIL();
  } catch (const EFOpenError& e) {
    // Searching backwards from position 0 tests for a prefix only, so whatever text follows the
    // quoted name does not matter.
    EXPECT_EQ(e.Message().rfind(L"Cannot open file \"" + missing + L"\".", 0), 0u) << ToUtf8(e.Message());
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
