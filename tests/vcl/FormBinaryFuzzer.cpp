// Binary data in form files: arbitrary bytes as the hexadecimal value of a binary
// property, through the text parser, the reader's stream and back out through the
// writer. Raw data must come back byte for byte; the same bytes read as the "DIB"
// property of a bitmap must give a picture or a clean error, and a picture written
// back must read as the same picture.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/graphics/fuzz/FuzzStreams.h"
#include "vcl/Filer.h"

namespace {

using namespace vcl;

class TBinaryNode : public TComponent {
  VCL_DECLARE_CLASS(TBinaryNode, TComponent)
 public:
  using TComponent::TComponent;
  std::vector<uint8_t> Data;
  bool HasPicture = false;
  vantor::fuzz::TDecodedDIB Picture;

  void DefineProperties(TFiler& f) override {
    f.DefineBinaryProperty("Data", MakeEvent<&TBinaryNode::ReadData>(this), MakeEvent<&TBinaryNode::WriteData>(this),
                           !Data.empty());
    f.DefineBinaryProperty("DIB", MakeEvent<&TBinaryNode::ReadDIB>(this), MakeEvent<&TBinaryNode::WriteDIB>(this),
                           HasPicture && !Picture.Empty());
  }

 private:
  void ReadData(TStream& s) { Data = s.ReadAll(); }
  void WriteData(TStream& s) { s.WriteBuffer(Data.data(), static_cast<int32_t>(Data.size())); }
  void ReadDIB(TStream& s) {
    if (!vantor::fuzz::ReadDIBData(s, Picture)) throw EInvalidGraphic(L"DIB is invalid");
    HasPicture = true;
  }
  void WriteDIB(TStream& s) { vantor::fuzz::WriteDIBData(s, Picture); }
};
VCL_DEFINE_CLASS(TBinaryNode)
void TBinaryNode::DeclareProperties(TClassDecl<TBinaryNode>&) {}

// A form with one binary property, laid out as form files are: a few bytes per line.
std::string FormWith(const char* Property, const uint8_t* Data, size_t Size) {
  static const char digits[] = "0123456789ABCDEF";
  std::string text = "object Root: TBinaryNode\n  ";
  text += Property;
  text += " = {";
  for (size_t i = 0; i < Size; ++i) {
    if (i % 32 == 0) text += "\n    ";
    text += digits[Data[i] >> 4];
    text += digits[Data[i] & 15];
  }
  text += "}\nend\n";
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using vantor::fuzz::Fail;
  {
    TBinaryNode root(nullptr);
    ReadComponentText(FormWith("Data", data, size), &root);
    if (root.Data != std::vector<uint8_t>(data, data + size)) Fail("binary data changed while reading");
    TBinaryNode again(nullptr);
    ReadComponentText(WriteComponentText(&root), &again);
    if (again.Data != root.Data) Fail("binary data changed through writing and reading");
  }
  TBinaryNode root(nullptr);
  try {
    ReadComponentText(FormWith("DIB", data, size), &root);
  } catch (const Exception&) {
    return 0;
  }
  if (!root.HasPicture) Fail("a DIB property was not read");
  TBinaryNode again(nullptr);
  ReadComponentText(WriteComponentText(&root), &again);
  // An empty picture, like an empty bitmap, is not stored.
  if (again.HasPicture == root.Picture.Empty()) Fail("a picture was lost or an empty one stored");
  if (again.HasPicture && !vantor::fuzz::SamePicture(root.Picture, again.Picture))
    Fail("a picture changed through writing and reading");
  return 0;
}
