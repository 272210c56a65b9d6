// Colours, drawing objects, canvases, bitmaps, pictures and the clipboard.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <filesystem>

#include "vcl/Bitmap.h"
#include "vcl/Canvas.h"
#include "vcl/Clipboard.h"
#include "vcl/Filer.h"
#include "vcl/Picture.h"
#include "vcl/Streams.h"

namespace {

using namespace vcl;

// Exercises the drawing classes against real GDI, from plain colour and font values up to pictures
// stored in form text. Change events are hooked to TChangeCounter, whose count shows which calls
// announce themselves, and drawing goes to TSurface or a TBitmap so that single pixels can be read
// back. TTestGraphic is a graphic class the library learns of only when the picture test registers
// it. That registration is static state of TPicture, so the same test withdraws it before it ends.
TEST(Colors, SystemColorsResolveAndOthersPassUnchanged) {
  EXPECT_EQ(ColorToRGB(clBtnFace), static_cast<TColor>(GetSysColor(COLOR_BTNFACE)));
  EXPECT_EQ(ColorToRGB(clWindowText), static_cast<TColor>(GetSysColor(COLOR_WINDOWTEXT)));
  EXPECT_EQ(ColorToRGB(0x3B3731), 0x3B3731);
  EXPECT_EQ(ColorToRGB(clNone), clNone);
  EXPECT_EQ(RedOf(0x3B3731), 0x31);
  EXPECT_EQ(BlueOf(0x3B3731), 0x3B);
  int32_t v;
  ASSERT_TRUE(ValueOfIdent(ColorIdents(), "clBtnFace", v));
  EXPECT_EQ(v, clBtnFace);
  EXPECT_STREQ(IdentOf(ColorIdents(), clNone), "clNone");
  EXPECT_EQ(IdentOf(ColorIdents(), 4473924), nullptr) << "plain values are written as numbers";
}

struct TChangeCounter : TObject {
  int n = 0;
  void Changed(TObject*) { ++n; }
};

TEST(Font, SizeAndHeightFollowEachOtherAndChangesAreAnnounced) {
  TFont f;
  TChangeCounter c;
  // Hooked before the first setter, so the count covers every change from here on: SetSize makes
  // it 1, SetColor 2 and SetStyle 3.
  f.OnChange = MakeEvent<&TChangeCounter::Changed>(&c);
  EXPECT_EQ(f.Name(), L"Tahoma");
  EXPECT_EQ(f.Height(), -11);
  EXPECT_EQ(f.Size(), 8);
  f.SetSize(12);
  // The figures fit 96 pixels per inch: 12 points * 96 / 72 = 16, and the minus sign means
  // character height without internal leading. The initial -11 gives 11 * 72 / 96 = 8.25, read as
  // size 8.
  EXPECT_EQ(f.Height(), -16);
  // Only the resolution changes. The height stays at -16 and the size is derived from it anew: 16
  // * 72 / 144 = 8. No event comes from this, as the count of 1 below shows.
  f.PixelsPerInch = 144;
  EXPECT_EQ(f.Size(), 8);
  f.SetHeight(-16);  // unchanged: no event
  EXPECT_EQ(c.n, 1);
  HFONT h1 = f.Handle();
  ASSERT_NE(h1, nullptr);
  f.SetColor(clRed);
  EXPECT_EQ(f.Handle(), h1) << "the colour is not part of the system font";
  f.SetStyle({fsBold});
  EXPECT_EQ(c.n, 3);
  LOGFONTW lf{};
  // Asks for the handle again, because the style change makes the earlier one out of date, and
  // reads back what GDI itself holds rather than the fields of the font.
  GetObjectW(f.Handle(), sizeof lf, &lf);
  EXPECT_EQ(lf.lfWeight, FW_BOLD);
  TFont g;
  g.Assign(&f);
  EXPECT_TRUE(g.SameAs(f));
  TBrush b;
  // Assigning between unrelated classes raises an exception instead of silently doing nothing.
  EXPECT_THROW(b.Assign(&f), EConvertError);
}

// A 32-bit top-down DIB section in a memory context, to read pixels back.
struct TSurface {
  HDC dc;
  HBITMAP bmp;
  HGDIOBJ old;
  uint32_t* px;
  TSurface(int w, int h) : w_(w) {
    BITMAPINFO bi{};
    // The negative height makes the section top-down, so row 0 comes first in memory. With 32 bits
    // a pixel the rows need no padding, which lets At find a pixel at y * w_ + x.
    bi.bmiHeader = {sizeof(BITMAPINFOHEADER), w, -h, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits;
    dc = CreateCompatibleDC(nullptr);
    bmp = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    old = SelectObject(dc, bmp);
    px = static_cast<uint32_t*>(bits);
    std::memset(px, 0, static_cast<size_t>(w) * h * 4);
  }
  ~TSurface() {
    // A bitmap cannot be deleted while it is selected into a context, so the original one goes
    // back first. A canvas that draws here must let go of the context before this runs.
    SelectObject(dc, old);
    DeleteObject(bmp);
    DeleteDC(dc);
  }
  uint32_t At(int x, int y) {
    // GDI may queue drawing calls. Without the flush, reading the section's memory directly could
    // show the pixels as they were before the last call.
    GdiFlush();
    // The top byte of a 32-bit pixel carries no colour and is masked off before comparing.
    return px[y * w_ + x] & 0xFFFFFF;
  }
  int w_;
};

TEST(Canvas, DrawsWithItsBrushPenAndFontAndAnnouncesChanges) {
  TSurface s(40, 20);
  TCanvas c;
  TChangeCounter changing, changed;
  c.OnChanging = MakeEvent<&TChangeCounter::Changed>(&changing);
  c.OnChange = MakeEvent<&TChangeCounter::Changed>(&changed);
  c.SetHandle(s.dc);
  c.Brush()->SetColor(0x0000FF);  // red in TColor, blue in the low byte of a pixel
  c.FillRect({0, 0, 10, 10});
  EXPECT_EQ(s.At(5, 5), 0xFF0000u);
  EXPECT_EQ(s.At(15, 5), 0u);
  c.Brush()->SetColor(0x00FF00);  // changed between two drawings: selected anew
  c.FillRect({10, 0, 20, 10});
  EXPECT_EQ(s.At(15, 5), 0x00FF00u);
  c.Pen()->SetColor(clWhite);
  c.MoveTo(0, 15);
  // LineTo leaves out its end point, so the last pixel drawn is at x = 39, while the pen position
  // still becomes 40.
  c.LineTo(40, 15);
  EXPECT_EQ(s.At(30, 15), 0xFFFFFFu);
  EXPECT_EQ(c.PenPos(), (TPoint{40, 15}));
  // Three matches the two fills and the line: setting colours and moving the pen announce nothing
  // on the canvas.
  EXPECT_EQ(changing.n, 3);
  EXPECT_EQ(changed.n, 3);
  EXPECT_GT(c.TextWidth(L"Wide text"), c.TextWidth(L"i"));
  EXPECT_EQ(c.ClipRect(), (TRect{0, 0, 40, 20}));
  c.SetHandle(nullptr);  // the context gets its own objects back
  // A new memory context starts with the stock white brush. Finding it again shows that the
  // canvas's own brush is no longer selected and can be deleted.
  EXPECT_EQ(GetCurrentObject(s.dc, OBJ_BRUSH), GetStockObject(WHITE_BRUSH));
}

TEST(Bitmap, KeepsPixelsOnGrowthAndRoundTripsThroughBmpFiles) {
  for (TPixelFormat f : {pf24bit, pf32bit, pf8bit}) {
    TBitmap b(3, 2, f);
    ASSERT_EQ(b.PixelFormat(), f);
    // An 8-bit bitmap stores palette indexes, so an arbitrary colour may come back as its nearest
    // entry. White is used there to get an exact match.
    b.Canvas()->SetPixel(2, 1, f == pf8bit ? clWhite : 0x123456);
    b.SetSize(5, 4);  // grows and keeps what was drawn
    EXPECT_EQ(b.Canvas()->Pixel(2, 1) & 0xFFFFFF, f == pf8bit ? 0xFFFFFF : 0x123456);
    TMemoryStream m;
    b.SaveToStream(m);
    // Saving leaves the position at the end, so loading without this step would find no data.
    m.SetPosition(0);
    TBitmap c;
    c.LoadFromStream(m);
    EXPECT_EQ(c.Width(), 5);
    EXPECT_EQ(c.Height(), 4);
    EXPECT_EQ(c.PixelFormat(), f);
    EXPECT_EQ(c.Canvas()->Pixel(2, 1) & 0xFFFFFF, f == pf8bit ? 0xFFFFFF : 0x123456);
  }
  // ScanLine(0) is the top row of the picture.
  TBitmap b(2, 2, pf32bit);
  // The same red is 0x0000FF as a TColor and 0xFF0000 in the row's memory, where blue is the low
  // byte.
  b.Canvas()->SetPixel(1, 0, 0x0000FF);
  EXPECT_EQ(static_cast<uint32_t*>(b.ScanLine(0))[1] & 0xFFFFFF, 0xFF0000u);
  EXPECT_THROW(b.ScanLine(2), EInvalidGraphic);
}

TEST(Bitmap, BadFilesAreRejectedAndLeaveTheBitmapAsItWas) {
  TBitmap good(4, 4, pf24bit);
  TMemoryStream m;
  good.SaveToStream(m);
  // Copies a valid file out of the stream, so that each case below damages one thing in otherwise
  // good data.
  std::vector<uint8_t> file(static_cast<uint8_t*>(m.Memory()), static_cast<uint8_t*>(m.Memory()) + m.Size());
  struct Case {
    const char* what;
    std::vector<uint8_t> data;
  };
  // Returns a changed copy and leaves the valid file alone. Offsets written as 14 + n lie n bytes
  // into the info header, which follows the 14-byte file header, and the values are little-endian:
  // FF FF FF 7F is a width of 2147483647. The copy has no bounds check, so offset plus length must
  // stay within the file.
  auto with = [&](size_t offset, std::vector<uint8_t> bytes) {
    std::vector<uint8_t> f = file;
    std::memcpy(f.data() + offset, bytes.data(), bytes.size());
    return f;
  };
  std::vector<Case> cases = {
      {"empty", {}},
      {"not BM", with(0, {'X', 'Y'})},
      {"truncated header", std::vector<uint8_t>(file.begin(), file.begin() + 20)},
      {"truncated pixels", std::vector<uint8_t>(file.begin(), file.end() - 4)},
      {"bit count 7", with(14 + 14, {7, 0})},
      {"run-length compressed", with(14 + 16, {1, 0, 0, 0})},
      {"huge width", with(14 + 4, {0xFF, 0xFF, 0xFF, 0x7F})},
      {"zero height", with(14 + 8, {0, 0, 0, 0})},
      {"pixel offset inside the header", with(10, {4, 0, 0, 0})},
      {"header size beyond the data", with(14, {0xFF, 0xFF, 0, 0})},
  };
  for (const auto& c : cases) {
    // Size and format differ from the 4 by 4, 24-bit source, so a load that took over even part of
    // the header before failing would show below.
    TBitmap b(2, 3, pf32bit);
    TMemoryStream s;
    // The data pointer of an empty vector may be null, so for that case nothing is written and the
    // stream stays empty.
    if (!c.data.empty()) s.WriteBuffer(c.data.data(), static_cast<int32_t>(c.data.size()));
    s.SetPosition(0);
    EXPECT_THROW(b.LoadFromStream(s), EInvalidGraphic) << c.what;
    EXPECT_EQ(b.Width(), 2) << c.what;
    EXPECT_EQ(b.Height(), 3) << c.what;
    EXPECT_EQ(b.PixelFormat(), pf32bit) << c.what;
  }
}

TEST(Clipboard, BitmapsTravelAsDeviceIndependentData) {
  TBitmap b(6, 5, pf24bit);
  // The point is off centre in both directions, so a picture that came back upside down or
  // mirrored would fail the comparison.
  b.Canvas()->SetPixel(4, 3, 0x00AA55);
  Clipboard()->Assign(&b);
  EXPECT_TRUE(Clipboard()->HasFormat(CF_DIB));
  TBitmap back;
  back.Assign(Clipboard());
  EXPECT_EQ(back.Width(), 6);
  EXPECT_EQ(back.Canvas()->Pixel(4, 3) & 0xFFFFFF, 0x00AA55);
  TPicture p;
  // The picture starts without a graphic and has to choose the class from the formats on the
  // clipboard. The cast checks that it chose TBitmap.
  Clipboard()->AssignTo(&p);
  ASSERT_NE(dynamic_cast<TBitmap*>(p.Graphic()), nullptr);
  EXPECT_EQ(p.Height(), 5);
  Clipboard()->SetAsText(L"t\u00e9xt");
  EXPECT_EQ(Clipboard()->AsText(), L"t\u00e9xt");
}

// A graphic class of the test's own, registered for an extension and a format.
class TTestGraphic : public TGraphic {
  VCL_DECLARE_CLASS(TTestGraphic, TGraphic)
 public:
  // The whole state of the graphic: its length serves as the width, and empty text means an empty
  // graphic.
  std::string payload;
  int drawn = 0;
  void Draw(TCanvas*, const TRect&) override { ++drawn; }
  bool GetEmpty() const override { return payload.empty(); }
  int GetHeight() const override { return 1; }
  int GetWidth() const override { return static_cast<int>(payload.size()); }
  void SetHeight(int) override {}
  void SetWidth(int) override {}
  void LoadFromStream(TStream& s) override {
    // Takes all that is left in the stream, so the payload needs no length of its own but must be
    // the last thing in there.
    auto all = s.ReadAll();
    payload.assign(all.begin(), all.end());
    Changed(this);
  }
  void SaveToStream(TStream& s) override { s.WriteBuffer(payload.data(), static_cast<int32_t>(payload.size())); }
  // Ignores the handle and sets a fixed text, which is why the test can pass null handles and
  // still see that this class was called.
  void LoadFromClipboardFormat(uint16_t, HANDLE, HPALETTE) override { payload = "clip"; }
  void SaveToClipboardFormat(uint16_t&, HANDLE&, HPALETTE&) override {}
  void Assign(TPersistent* s) override {
    if (auto* t = dynamic_cast<TTestGraphic*>(s)) {
      payload = t->payload;
      Changed(this);
      return;
    }
    // Any other source is left to the base class.
    TGraphic::Assign(s);
  }
};
VCL_DEFINE_CLASS(TTestGraphic)
VCL_NO_PROPERTIES(TTestGraphic)

class THolder : public TComponent {
  VCL_DECLARE_CLASS(THolder, TComponent)
 public:
  using TComponent::TComponent;
  TPicture* Picture() { return &picture_; }

 private:
  TPicture picture_;
};
VCL_DEFINE_CLASS(THolder)
void THolder::DeclareProperties(TClassDecl<THolder>& d) { d.Object<&THolder::Picture>("Picture"); }

TEST(Picture, RegisteredFormatsDecideTheGraphicClass) {
  std::filesystem::path dir = std::filesystem::temp_directory_path() / "vcl-picture-test";
  std::filesystem::create_directories(dir);
  // The upper-case extension is deliberate: the format is registered as ".tst" and must still be
  // found. The third file is never created.
  String tst = (dir / "a.TST").wstring(), bmp = (dir / "b.bmp").wstring(), other = (dir / "c.xyz").wstring();
  {
    TFileStream f(tst, fmCreate);
    f.WriteBuffer("hello", 5);
  }
  TBitmap(7, 3).SaveToFile(bmp);
  TPicture::RegisterFileFormat(L".tst", L"Test pictures", TTestGraphic::StaticClass());
  TPicture::RegisterClipboardFormat(0xC123, TTestGraphic::StaticClass());
  TPicture p;
  TChangeCounter c;
  p.OnChange = MakeEvent<&TChangeCounter::Changed>(&c);
  p.LoadFromFile(tst);
  auto* g = dynamic_cast<TTestGraphic*>(p.Graphic());
  ASSERT_NE(g, nullptr);
  // Checked before the next load, which puts another graphic in place of this one.
  EXPECT_EQ(g->payload, "hello");
  p.LoadFromFile(bmp);
  ASSERT_NE(dynamic_cast<TBitmap*>(p.Graphic()), nullptr);
  EXPECT_EQ(p.Width(), 7);
  EXPECT_THROW(p.LoadFromFile(other), EInvalidGraphic);
  EXPECT_EQ(p.Width(), 7) << "a failed load keeps the old graphic";
  EXPECT_TRUE(TPicture::SupportsClipboardFormat(0xC123));
  p.LoadFromClipboardFormat(0xC123, nullptr, nullptr);
  EXPECT_EQ(static_cast<TTestGraphic*>(p.Graphic())->payload, "clip");
  EXPECT_GE(c.n, 3);
  // The graphic's class and data travel inside a form file.
  THolder h(nullptr);
  h.SetName(L"Holder");
  h.Picture()->Assign(p.Graphic());
  std::string text = WriteComponentText(&h);
  EXPECT_NE(text.find("Picture.Data = {\n    0C5454657374477261706869636"), std::string::npos) << text;
  THolder back(nullptr);
  // The second holder starts with an empty picture, so its graphic can only come from the text,
  // which must name the class as well as carry the data.
  ReadComponentText(text, &back);
  auto* bg = dynamic_cast<TTestGraphic*>(back.Picture()->Graphic());
  ASSERT_NE(bg, nullptr);
  EXPECT_EQ(bg->payload, "clip");
  // Removes the class for both the extension and the clipboard format. The file still exists at
  // this point, so the load below fails for want of a registered class.
  TPicture::UnregisterGraphicClass(TTestGraphic::StaticClass());
  EXPECT_FALSE(TPicture::SupportsClipboardFormat(0xC123));
  EXPECT_THROW(p.LoadFromFile(tst), EInvalidGraphic);
  std::filesystem::remove_all(dir);
}

class TCountedImage : public TSharedImage {
 public:
  explicit TCountedImage(int* freed) : freed_(freed) {}

 protected:
  void FreeHandle() override { ++*freed_; }

 private:
  // Points to a counter outside the object, so the count can be read after the image is gone. The
  // counter must outlive the image.
  int* freed_;
};

TEST(SharedImage, TheLastReleaseFreesTheHandles) {
  int freed = 0;
  auto* img = new TCountedImage(&freed);
  // The count starts at zero: two references and one release leave 1. The creator therefore holds
  // nothing until it calls Reference, and img is not touched after the last release.
  img->Reference();
  img->Reference();
  img->Release();
  EXPECT_EQ(freed, 0);
  EXPECT_EQ(img->RefCount(), 1);
  img->Release();
  EXPECT_EQ(freed, 1);
}

}  // namespace
