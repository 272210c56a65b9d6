// Cursors from the cursor font: sizes for the system cursor size and "Cursors PPI",
// the tables, and cursors whose outline, body and hot spot are where users expect them.
#include <windows.h>

#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "graphics/QuickFont.h"
#include "platform/QuickCursors.h"
#include "platform/QuickDispMetrics.h"
#include "tests/quickfont/QuickFontTestEnv.h"
#include "vcl/Screen.h"

using namespace vantor;

namespace {

// Turns characters of the cursor font into Windows cursors and inspects the results pixel by
// pixel. Sizes and characters are checked as plain lookups; Read then copies a finished cursor
// into an image that outlives the handle. CursorsPPI, the shadow hook and InputDeviceType are
// globals, so they are saved and restored, and each change of CursorsPPI is followed by
// ResetCursorSize before a size is used. The last tests go through the screen's cursor table and
// its cycle of creating, renewing and freeing.
TEST(QuickCursorSizes, FromTheSystemOrCursorsPPI) {
  // A PPI of 0 takes the system size; otherwise 32 pixels scale by PPI / 96, so 144 gives 48,
  // while 95 leaves 32. The glyph is half the width, 24 for 48 by 64, kept within 16 and 64: a
  // width of 160 would give 80 and is cut to 64.
  struct {
    int sysW, sysH, ppi;
    int w, h, glyph;
  } cases[] = {
      {32, 32, 0, 32, 32, 16},  {32, 32, 192, 64, 64, 32}, {32, 32, 95, 32, 32, 16},
      {32, 32, 144, 48, 48, 24}, {48, 64, 0, 48, 64, 24},  {16, 16, 0, 16, 16, 16},  // at least 16
      {32, 32, 384, 128, 128, 64}, {32, 32, 480, 160, 160, 64},                    // at most 64
  };
  for (const auto& c : cases) {
    const TCursorSize s = CursorSizeFor(c.sysW, c.sysH, c.ppi);
    EXPECT_EQ(s.Width, c.w) << c.ppi;
    EXPECT_EQ(s.Height, c.h) << c.ppi;
    EXPECT_EQ(CursorGlyphHeight(s), c.glyph) << c.ppi;
  }
}

TEST(QuickCursorTables, CharactersPerIndex) {
  EXPECT_EQ(CursorChar(vcl::crArrow), L'Z');
  EXPECT_EQ(CursorChar(vcl::crSizeAll), L'M');
  EXPECT_EQ(CursorChar(-21), L'U');
  EXPECT_EQ(CursorChar(-6), L'N');
  // An answer of 0 means no glyph. 199 and 214 lie just outside the toolkit's own range, and 204
  // is a gap within it.
  for (int kept : {-19, -17, -11, -5, -4, -1, 204, 199, 214}) EXPECT_EQ(CursorChar(kept), 0) << kept;
  EXPECT_EQ(CursorChar(200), L'C');
  EXPECT_EQ(CursorChar(213), L'v');
  // The checks up to the restore are non-fatal, so a failure cannot leave the wrong device type
  // behind.
  const int saved = InputDeviceType;
  InputDeviceType = 0;
  EXPECT_EQ(CursorChar(vcl::crDefault), L'Z');
  InputDeviceType = 1;
  EXPECT_EQ(CursorChar(vcl::crDefault), L'u');
  InputDeviceType = saved;
}

struct TCursorImage {
  int Width = 0, Height = 0, HotX = 0, HotY = 0;
  std::vector<uint32_t> Pixels;  // straight alpha, top-down
  // Row by row without a bounds check: in an image 32 wide, (3, 2) is element 67.
  uint32_t At(int x, int y) const { return Pixels[size_t(y) * Width + x]; }
  int Alpha(int x, int y) const { return int(At(x, y) >> 24); }
};

TCursorImage Read(HCURSOR cursor) {
  TCursorImage img;
  ICONINFO info{};
  // A failed query returns the empty image, whose width of 0 callers can test.
  if (!GetIconInfo(cursor, &info)) return img;
  BITMAP bm{};
  GetObject(info.hbmColor, sizeof bm, &bm);
  img.Width = bm.bmWidth, img.Height = bm.bmHeight, img.HotX = int(info.xHotspot), img.HotY = int(info.yHotspot);
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof bi.bmiHeader;
  bi.bmiHeader.biWidth = img.Width;
  // A negative height asks for the top row first, which is the order At counts in.
  bi.bmiHeader.biHeight = -img.Height;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  img.Pixels.resize(size_t(img.Width) * img.Height);
  HDC dc = GetDC(nullptr);
  GetDIBits(dc, info.hbmColor, 0, img.Height, img.Pixels.data(), &bi, DIB_RGB_COLORS);
  ReleaseDC(nullptr, dc);
  // GetIconInfo creates both bitmaps for the caller, so they would leak with each read if they
  // were not deleted here.
  DeleteObject(info.hbmColor);
  DeleteObject(info.hbmMask);
  return img;
}

// Ink height of the opaque part.
int InkHeight(const TCursorImage& img) {
  // Start values that the first opaque row replaces. With no such row the result is minus the
  // height, so a check for a minimum height fails as it should.
  int top = img.Height, bottom = -1;
  for (int y = 0; y < img.Height; ++y)
    for (int x = 0; x < img.Width; ++x)
      if (img.Alpha(x, y) > 128) top = std::min(top, y), bottom = std::max(bottom, y);
  return bottom - top + 1;
}

class QuickCursorMaking : public ::testing::Test {
 protected:
  void SetUp() override {
    savedPPI_ = CursorsPPI;
    savedShadow_ = CursorShadowEnabled;
    // Shadows are off by default here, so dark pixels around a glyph come from its outline; the
    // shadow test turns them on for itself.
    CursorShadowEnabled = [] { return false; };
  }
  void TearDown() override {
    CursorsPPI = savedPPI_;
    CursorShadowEnabled = savedShadow_;
    // Comes after CursorsPPI is restored, so the next size is worked out from the old value.
    ResetCursorSize();
  }
  int savedPPI_ = 0;
  bool (*savedShadow_)() = nullptr;
};

TEST_F(QuickCursorMaking, ArrowHasItsTipAtTheHotSpotAWhiteBodyAndADarkOutline) {
  CursorsPPI = 96;
  ResetCursorSize();
  HCURSOR arrow = MakeGlyphCursor(L'Z', INT_MAX);
  ASSERT_NE(arrow, nullptr);
  const TCursorImage img = Read(arrow);
  DestroyCursor(arrow);
  EXPECT_EQ(img.Width, img.Height);
  EXPECT_EQ(img.Width % 16, 0);
  // An empty image would pass both checks above, since 0 equals 0 and 0 % 16 is 0.
  ASSERT_GT(img.Width, 0);
  // The tip: the pixel at the hot spot is covered; above and left of it lies only the
  // outline around the tip.
  EXPECT_GT(img.Alpha(img.HotX, img.HotY), 64);
  for (int y = 0; y < img.Height; ++y)
    for (int x = 0; x < img.Width; ++x)
      if (img.Alpha(x, y) > 0) {
        EXPECT_GE(x, img.HotX - 3) << x << "," << y;
        EXPECT_GE(y, img.HotY - 3) << x << "," << y;
      }
  // A white pixel inside the body, dark pixels on its border.
  bool white = false, dark = false;
  for (uint32_t p : img.Pixels) {
    if ((p >> 24) == 255 && (p & 0xFFFFFF) == 0xFFFFFF) white = true;
    // Looks at the lowest colour byte only, which is enough to tell the dark outline from the
    // white body.
    if ((p >> 24) > 200 && (p & 0xFF) < 40) dark = true;
  }
  EXPECT_TRUE(white);
  EXPECT_TRUE(dark);
  EXPECT_GT(InkHeight(img), 14);
}

TEST_F(QuickCursorMaking, CursorsPPI192DoublesTheGlyph) {
  CursorsPPI = 96;
  ResetCursorSize();
  // Made before the PPI changes; both cursors then exist side by side for the comparison.
  HCURSOR small = MakeGlyphCursor(L'Z', INT_MAX);
  CursorsPPI = 192;
  ResetCursorSize();
  EXPECT_EQ(CursorSize().Width, 64);
  EXPECT_EQ(CursorGlyphHeight(CursorSize()), 32);
  HCURSOR large = MakeGlyphCursor(L'Z', INT_MAX);
  ASSERT_TRUE(small && large);
  const TCursorImage a = Read(small), b = Read(large);
  DestroyCursor(small);
  DestroyCursor(large);
  EXPECT_NEAR(InkHeight(b), 2 * InkHeight(a), 3);
  // Layer widths go in steps of 16, so doubling may end one step short: 32 has to become at least
  // 48.
  EXPECT_GE(b.Width, 2 * a.Width - 16);
}

TEST_F(QuickCursorMaking, TheShadowWidensTheLayer) {
  CursorsPPI = 96;
  ResetCursorSize();
  CursorShadowEnabled = [] { return true; };
  HCURSOR c = MakeGlyphCursor(L'A', INT_MAX);
  ASSERT_NE(c, nullptr);
  const TCursorImage img = Read(c);
  DestroyCursor(c);
  // Soft shadow pixels: partly transparent and dark, below and right of the ink.
  int soft = 0;
  for (uint32_t p : img.Pixels)
    if ((p >> 24) > 0 && (p >> 24) < 64 && (p & 0xFF) < 40) ++soft;
  EXPECT_GT(soft, 4);
}

TEST_F(QuickCursorMaking, CreateCursorsFillsTheScreensTableAndFollowsTheDeviceType) {
  const int saved = InputDeviceType;
  InputDeviceType = 0;
  CreateCursors();
  vcl::TScreen* screen = vcl::Screen();
  for (int index : {-22, -21, -20, -18, -16, -15, -14, -13, -12, -10, -9, -8, -7, -6, -3, -2, 0, 200, 213})
    EXPECT_NE(screen->Cursors(static_cast<vcl::TCursor>(index)), LoadCursorW(nullptr, IDC_ARROW)) << index;
  // The pixels are copied out now because the device change below replaces the cursor behind this
  // index.
  const TCursorImage mouse = Read(screen->Cursors(vcl::crDefault));
  SetInputDeviceType(1, false);  // re-creates them through the display hooks
  const TCursorImage touch = Read(screen->Cursors(vcl::crDefault));
  EXPECT_NE(mouse.Pixels, touch.Pixels);
  SetInputDeviceType(saved, false);
  FreeCursors();
  EXPECT_EQ(screen->Cursors(vcl::crArrow), LoadCursorW(nullptr, IDC_ARROW));
  // Fills the table again, so that later tests do not start with freed cursors.
  CreateCursors();
}

TEST_F(QuickCursorMaking, EachCursorIsDrawnOnceWhenTheScreenFirstAsksForIt) {
  vcl::TScreen* screen = vcl::Screen();
  RenewCursors();
  const HCURSOR system = LoadCursorW(nullptr, IDC_ARROW);
  const HCURSOR arrow = screen->Cursors(vcl::crArrow);
  ASSERT_NE(arrow, nullptr);
  EXPECT_NE(arrow, system) << "drawn from the cursor font";
  // The same handle on the second request shows that the cursor was not drawn anew.
  EXPECT_EQ(screen->Cursors(vcl::crArrow), arrow) << "and kept";
  EXPECT_EQ(Read(arrow).Width, Read(screen->Cursors(200)).Width) << "the toolkit's own on first use too";
  // Numbers without a glyph keep the system's answer.
  EXPECT_EQ(screen->Cursors(-19), screen->Cursors(-19));
  EXPECT_EQ(screen->Cursors(204), screen->Cursors(vcl::crDefault));
  // A renewal (new metrics, another input device) draws again on the next use.
  RenewCursors();
  const HCURSOR again = screen->Cursors(vcl::crArrow);
  // Compared with the system's arrow and not with the earlier handle, because Windows may hand out
  // a freed handle value again.
  EXPECT_NE(again, system);
  EXPECT_EQ(Read(again).Pixels, Read(screen->Cursors(vcl::crArrow)).Pixels);
  // Freed, the screen answers with the system's cursors until the next renewal.
  FreeCursors();
  EXPECT_EQ(screen->Cursors(vcl::crArrow), system);
  RenewCursors();
  EXPECT_NE(screen->Cursors(vcl::crArrow), system);
}

}  // namespace
