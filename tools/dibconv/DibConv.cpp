// dibconv: reads an image the toolkit reads (BMP, PNG, TGA, or any registered picture
// format) into a TDIB and writes it as BMP or PNG, chosen by the output's extension.
//
//   dibconv IN OUT [--bits N]     N: 1, 4, 8, 16, 24 or 32 (BMP output only)
//
// A bad input, option or output prints one line on standard error and exits non-zero;
// the output file is created only once the whole image has been encoded in memory.
#include <windows.h>

#include <cstdio>
#include <string>

#include "graphics/DIBmp.h"
#include "vcl/SysInit.h"
#include "vcl/SysUtils.h"

namespace {

int Fail(const std::string& Message) {
  std::fprintf(stderr, "dibconv: %s\n", Message.c_str());
  return 1;
}

int Usage() {
  std::fprintf(stderr, "usage: dibconv IN OUT [--bits N]\n"
                       "  reads BMP, PNG or TGA; writes BMP, or PNG when OUT ends in .png\n");
  return 2;
}

int Run(int argc, wchar_t** argv) {
  std::wstring in, out;
  int bits = 0;
  for (int i = 1; i < argc; ++i) {
    const std::wstring a = argv[i];
    if (a == L"--bits") {
      if (++i >= argc) return Usage();
      int64_t n = 0;
      if (!vcl::TryStrToInt(argv[i], n) || !vantor::IsValidBitCount(static_cast<int>(n)))
        return Fail("--bits takes 1, 4, 8, 16, 24 or 32");
      bits = static_cast<int>(n);
    } else if (a == L"--help" || a == L"-h") {
      Usage();
      return 0;
    } else if (in.empty()) {
      in = a;
    } else if (out.empty()) {
      out = a;
    } else {
      return Usage();
    }
  }
  if (in.empty() || out.empty()) return Usage();
  const bool png = vcl::UpperCase(vcl::ExtractFileExt(out)) == L".PNG";
  if (png && bits) return Fail("--bits applies to BMP output only");

  vantor::TDIB dib;
  try {
    dib.LoadFromFile(in);
    if (dib.Empty()) return Fail(vcl::ToUtf8(in) + ": the image is empty");
    if (bits) dib.ConvertBitCount(bits);
    vcl::TMemoryStream data;
    if (png)
      dib.SavePNGToStream(data);
    else
      dib.SaveToStream(data);
    vcl::TFileStream file(out, vcl::fmCreate);
    file.WriteBuffer(data.Memory(), static_cast<int32_t>(data.Size()));
  } catch (const vcl::Exception& e) {
    return Fail(vcl::ToUtf8(in) + ": " + vcl::ToUtf8(e.Message()));
  } catch (const std::exception& e) {
    return Fail(vcl::ToUtf8(in) + ": " + e.what());
  }
  std::printf("%s: %d x %d, %d bits -> %s\n", vcl::ToUtf8(in).c_str(), dib.Width(), dib.Height(), dib.BitCount(),
              vcl::ToUtf8(out).c_str());
  return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  vcl::InitializeUnits();
  const int rc = Run(argc, argv);
  vcl::FinalizeUnits();
  return rc;
}
