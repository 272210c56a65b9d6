// What Windows' file properties, installers and hosts read from the products in
// build/bin: the version resource of each.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// Compares the version resource of each listed binary with one table row and with the build's
// version string. TVersionInfo copies a file's resource block into memory and answers from that
// copy, and the test checks both the text entries and the packed binary numbers. A file without a
// resource leaves the copy empty, which the test rules out before it queries anything.
struct TProduct {
  const wchar_t* File;
  const wchar_t* Description;
  DWORD FileType;
};

const TProduct kProducts[] = {
    {L"VantorPlug.dll", L"Vantor Compressor plugin", VFT_DLL},
    {L"dsp_ippv2.dll", L"Signal-processing routines and vector rasterizer", VFT_DLL},
    {L"ZavivUrezAvoro.dll", L"Font cache and shared animation timer", VFT_DLL},
    {L"vantorhost.exe", L"Vantor development host", VFT_APP},
};

std::wstring Widen(const char* s) { return std::wstring(s, s + std::char_traits<char>::length(s)); }

class TVersionInfo {
 public:
  explicit TVersionInfo(const std::wstring& path) {
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &ignored);
    if (size == 0) return;
    data_.resize(size);
    // A failed read drops the zero-filled buffer, so Present cannot report a block that was never
    // read.
    if (!GetFileVersionInfoW(path.c_str(), 0, size, data_.data())) data_.clear();
  }
  bool Present() const { return !data_.empty(); }
  // The result points into data_, so it is valid only as long as this object.
  const VS_FIXEDFILEINFO* Fixed() const {
    void* p = nullptr;
    UINT len = 0;
    if (!Present() || !VerQueryValueW(data_.data(), L"\\", &p, &len) || len < sizeof(VS_FIXEDFILEINFO)) return nullptr;
    return static_cast<const VS_FIXEDFILEINFO*>(p);
  }
  std::wstring Text(const wchar_t* name) const {
    void* p = nullptr;
    UINT len = 0;
    // The key names one language and code page block; a resource built under another one reads as
    // empty text, just like a missing entry.
    const std::wstring key = std::wstring(L"\\StringFileInfo\\040904B0\\") + name;
    if (!Present() || !VerQueryValueW(data_.data(), key.c_str(), &p, &len) || len == 0) return L"";
    return std::wstring(static_cast<const wchar_t*>(p));
  }

 private:
  std::vector<BYTE> data_;
};

TEST(VersionResource, EveryProductNamesItselfItsMakerAndTheBuildsVersion) {
  int major = 0, minor = 0, patch = 0;
  ASSERT_EQ(std::sscanf(VANTOR_VERSION, "%d.%d.%d", &major, &minor, &patch), 3);
  for (const TProduct& p : kProducts) {
    SCOPED_TRACE(testing::Message() << std::wstring(p.File));
    const TVersionInfo info(std::wstring(VANTOR_BIN_DIR_WIN L"\\") + p.File);
    // Fatal: the first product without a resource ends the test, and the later rows are not
    // checked.
    ASSERT_TRUE(info.Present());
    EXPECT_EQ(info.Text(L"ProductName"), L"Vantor Compressor");
    EXPECT_EQ(info.Text(L"CompanyName"), L"Corvane");
    EXPECT_EQ(info.Text(L"FileDescription"), p.Description);
    EXPECT_EQ(info.Text(L"OriginalFilename"), p.File);
    EXPECT_EQ(info.Text(L"FileVersion"), Widen(VANTOR_VERSION));
    EXPECT_EQ(info.Text(L"ProductVersion"), Widen(VANTOR_VERSION));
    EXPECT_NE(info.Text(L"LegalCopyright").find(L"Corvane"), std::wstring::npos);
    const VS_FIXEDFILEINFO* fixed = info.Fixed();
    ASSERT_NE(fixed, nullptr);
    EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
    // Two 16-bit halves per word: version 1.2.3 gives 0x00010002 here and 0x00030000 below, where
    // the low half must be 0.
    EXPECT_EQ(fixed->dwFileVersionMS, DWORD(major) << 16 | DWORD(minor));
    EXPECT_EQ(fixed->dwFileVersionLS, DWORD(patch) << 16);
    EXPECT_EQ(fixed->dwProductVersionMS, fixed->dwFileVersionMS);
    EXPECT_EQ(fixed->dwFileType, p.FileType);
  }
}

}  // namespace
