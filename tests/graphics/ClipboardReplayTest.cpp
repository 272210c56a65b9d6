// Every input of the clipboard fuzz target through the bitmap's own paste, from a global
// memory handle as the clipboard hands it over: the bitmap must refuse what the fuzz
// target's reading refuses and hold exactly the picture it reads, so that what the
// fuzzer explores natively is what a paste does.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "graphics/DIBmp.h"
#include "tests/graphics/fuzz/FuzzStreams.h"
#include "vcl/SysInit.h"
#include "vcl/SysUtils.h"

namespace vantor {
namespace {

std::vector<uint8_t> ReadFile(const std::filesystem::path& path) {
  std::ifstream f(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

HGLOBAL HandleOf(const std::vector<uint8_t>& bytes) {
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
  if (void* p = h ? GlobalLock(h) : nullptr) {
    std::memcpy(p, bytes.data(), bytes.size());
    GlobalUnlock(h);
  }
  return h;
}

TEST(ClipboardReplay, APasteReadsEveryFuzzInputAsTheFuzzTargetDoes) {
  vcl::InitializeUnits();
  const std::filesystem::path seeds = VANTOR_TEST_DATA "/fuzz/dib-block";
  int replayed = 0;
  for (const auto& entry : std::filesystem::directory_iterator(seeds)) {
    const std::vector<uint8_t> input = ReadFile(entry.path());
    if (input.empty()) continue;
    const std::string name = entry.path().filename().string();
    std::vector<uint8_t> copy(input);
    vcl::TMemoryStream stream;
    stream.WriteBuffer(copy.data(), static_cast<int32_t>(copy.size()));
    stream.SetPosition(0);
    fuzz::TDecodedDIB expected;
    const bool reads = fuzz::ReadDIBData(stream, expected);

    HGLOBAL h = HandleOf(input);
    ASSERT_NE(h, nullptr);
    TDIB pasted;
    bool pastes = true;
    try {
      pasted.LoadFromClipboardFormat(CF_DIB, h, nullptr);
    } catch (const vcl::EInvalidGraphic&) {
      pastes = false;
    }
    GlobalFree(h);
    ++replayed;
    ASSERT_EQ(pastes, reads) << name;
    if (!reads) continue;
    const TDIBDescription& d = expected.Desc;
    ASSERT_EQ(pasted.Width(), d.Width) << name;
    ASSERT_EQ(pasted.Height(), d.Height) << name;
    if (expected.Empty()) continue;
    ASSERT_EQ(pasted.BitCount(), d.BitCount) << name;
    for (int i = 0; i < d.ColorCount(); ++i)
      EXPECT_EQ(pasted.ColorTable()[i], d.ColorTable[i]) << name << ", colour " << i;
    const size_t rowBytes = static_cast<size_t>(d.WidthBytes());
    for (int y = 0; y < d.Height; ++y)
      ASSERT_EQ(std::memcmp(pasted.ScanLine(y), expected.Pixels.data() + y * rowBytes, rowBytes), 0)
          << name << ", row " << y;
  }
  EXPECT_GT(replayed, 0) << "no inputs in " << seeds.string();
}

}  // namespace
}  // namespace vantor
