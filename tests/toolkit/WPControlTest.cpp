// The panel in real windows: wallpaper tiling against an independent mapping, the
// frame's lines, the plain fill, keys going on to a foreign parent window exactly
// once, the wheel reaching the control under the mouse, child forms glued to the
// edges, scaling and form files.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/toolkit/QuickControlsTestKit.h"
#include "toolkit/WPControl.h"
#include "vcl/Filer.h"

namespace {

using namespace tktest;
using vcl::TComponent;
using vcl::TObject;
using vcl::TRect;
using vcltest::Pump;
using vcltest::THostWindow;

// GoogleTest takes ownership of the environment, so nothing here deletes it. The constant exists
// only to make the registration run during static initialization, before the tests start.
const auto* const kUnits = ::testing::AddGlobalTestEnvironment(new TUnits);

// A wallpaper whose pixel tells where it came from: green = x, blue = y.
std::unique_ptr<TDIBmp> CoordinateWallPaper(int w, int h) {
  auto b = std::make_unique<TDIBmp>(w, h, 32);
  // Each coordinate has one byte of the pixel, so neither side may exceed 256, or x would spill
  // into red and y into green. Pixel (3, 2) is 0xFF000302.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) b->SetPixel(x, y, 0xFF000000u | uint32_t(x) << 8 | uint32_t(y));
  return b;
}

// Where a destination coordinate takes its source from, worked out from the nine-slice
// rule rather than by stepping: the first part starts at the offset, the last B.Right
// (B.Bottom) pixels are the far margin, and the middle repeats.
int SourceOf(int d, int size, int bmp, int offset, int nearB, int farB) {
  // With size 50, bitmap 20, offset 0 and both margins 8, first is 12: destinations 0 to 11 read
  // sources 0 to 11, 42 to 49 read 12 to 19, and those between repeat 8 to 11. With size 25,
  // bitmap 40 and margins 5, first is 20, which is also where the far margin begins, so there is
  // no middle.
  const int first = std::min(size, bmp + offset) - farB;
  // A negative offset hides the start of the bitmap: with -3, destination 0 reads source 3.
  if (d < first) return -offset + d;
  if (d >= size - farB) return bmp - farB + (d - (size - farB));
  // The margins must leave at least one middle pixel, or the modulus is zero or negative. The
  // tiling cases keep to that; margins that leave no middle are tested only by counting tiles,
  // without this function.
  return nearB + (d - first) % (bmp - nearB - farB);
}

struct TTilingCase {
  const char* what;
  int bw, bh;
  TRect border;
  vcl::TPoint offset;
  int w, h;
};

// Every pixel of the source bitmap is unique, so a tile taken from the wrong column or row shows
// up as a wrong colour. The expected place is computed per pixel and shares no code with the
// tiling loops.
TEST(WallPaperTiling, EveryPixelComesFromTheNineSlicePlace) {
  const TTilingCase cases[] = {
      {"corners once, middle repeated", 20, 20, {8, 8, 8, 8}, {0, 0}, 50, 47},
      {"no margins: plain repetition", 7, 5, {0, 0, 0, 0}, {0, 0}, 30, 23},
      {"uneven margins", 24, 16, {3, 2, 6, 5}, {0, 0}, 61, 40},
      {"offset of a 3-pixel frame", 20, 20, {4, 4, 4, 4}, {-3, -3}, 44, 39},
      {"area smaller than the bitmap", 40, 40, {5, 5, 5, 5}, {0, 0}, 25, 30},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto wp = CoordinateWallPaper(c.bw, c.bh);
    TWallPaperTiling t;
    t.Bitmap = wp.get();
    t.Border = c.border;
    t.Offset = c.offset;
    TDIB dest(c.w, c.h, 32);
    // The last argument is the opacity on a scale where 256 is full, so the destination needs no
    // known content beforehand.
    TileWallPaper(t, dest, c.w, c.h, 256);
    int wrong = 0;
    for (int y = 0; y < c.h; ++y)
      for (int x = 0; x < c.w; ++x) {
        const int sx = SourceOf(x, c.w, c.bw, c.offset.X, c.border.Left, c.border.Right);
        const int sy = SourceOf(y, c.h, c.bh, c.offset.Y, c.border.Top, c.border.Bottom);
        const TDIBColor want = 0xFF000000u | uint32_t(sx) << 8 | uint32_t(sy);
        // The count goes up only on a mismatch, and the short circuit order matters for that. The
        // first three are printed with their place, the rest are only counted, so a shifted tiling
        // does not flood the log.
        if (dest.GetPixel(x, y) != want && wrong++ < 3)
          ADD_FAILURE() << "at " << x << "," << y << " got " << std::hex << dest.GetPixel(x, y) << " want " << want;
      }
    EXPECT_EQ(wrong, 0);
  }
}

TEST(WallPaperTiling, ClipEndsTheLoopsAndDegenerateMarginsStillEnd) {
  auto wp = CoordinateWallPaper(10, 10);
  TWallPaperTiling t;
  t.Bitmap = wp.get();
  int copies = 0;
  // The area is 100 by 100 but the clip ends at 25 by 15. The callback gets the destination of
  // each piece, and none may start at or beyond the clip.
  ForEachWallPaperTile(t, 100, 100, 25, 15, true, [&](const TRect&, int x, int y) {
    EXPECT_LT(x, 25);
    EXPECT_LT(y, 15);
    ++copies;
  });
  EXPECT_EQ(copies, 3 * 2) << "columns 0, 10, 20 in rows 0 and 10";
  // Margins as wide as the bitmap leave no middle: painting must still end.
  for (const TRect b : {TRect{5, 0, 5, 0}, TRect{0, 6, 0, 6}, TRect{12, 12, 12, 12}}) {
    // The first two margins add up to the bitmap's full 10 or more pixels in one direction, the
    // last exceeds it in both. Only an upper bound is checked: plain 10-pixel steps over 300 by
    // 300 would make 900 pieces, so 1000 leaves room for that but not for creeping by single
    // pixels.
    t.Border = b;
    int n = 0;
    ForEachWallPaperTile(t, 300, 300, 300, 300, true, [&](const TRect&, int, int) { ++n; });
    EXPECT_LT(n, 1000);
  }
}

// The panel's colour has red in its low byte while a DIB pixel has blue there, so 0x00336699 must
// arrive as 0xFF996633. The destination is filled beforehand so that opacity 0 can be seen to
// leave it as it was.
TEST(WallPaperTiling, WithoutABitmapTheColourFillsAtItsOpacity) {
  TComponent owner(nullptr);
  auto* panel = new TWPControl(&owner);
  panel->SetColor(0x00336699);  // red 0x99, green 0x66, blue 0x33
  struct {
    int alpha;
    TDIBColor want;
  } const cases[] = {{0, 0xFF102030}, {256, 0xFF996633}};
  for (const auto& c : cases) {
    TDIB dest(8, 8, 32);
    dest.FillRect({0, 0, 8, 8}, 0xFF102030);
    TileWallPaper(panel->Tiling(), dest, 8, 8, c.alpha);
    EXPECT_EQ(dest.GetPixel(4, 4), c.want) << c.alpha;
  }
  TDIB half(8, 8, 32);
  half.FillRect({0, 0, 8, 8}, 0xFF000000);
  // 128 of 256 over black gives red 153 / 2, about 76; the tolerance of 1 leaves the rounding
  // open.
  TileWallPaper(panel->Tiling(), half, 8, 8, 128);
  EXPECT_NEAR(int(half.GetPixel(4, 4) >> 16 & 255), 0x99 / 2, 1) << "half way to the colour";
}

// The three weights add up to 65536, so white gives 86 * 255 / 256 = 85.7, rounded to 86. Colours
// are passed with red in the low byte, which is why 0x0000FF is tested as red.
TEST(FrameShade, DistanceFollowsLuma) {
  EXPECT_EQ(FrameShadeDistance(0x000000), 0);
  EXPECT_EQ(FrameShadeDistance(0xFFFFFF), 86);
  // 86 (19595 R + 38470 G + 7471 B) / 2^24, rounded: grey 0x80 gives 43.
  EXPECT_EQ(FrameShadeDistance(0x808080), 43);
  EXPECT_EQ(FrameShadeDistance(0x0000FF), 26) << "pure red: 86 * 19595 * 255 / 2^24 = 25.6";
}

// A plain Win32 window that stands for the host's: it records the key messages it gets.
class TKeyHost {
 public:
  // The fixture builds a new host for each test, but a window class can be registered only once
  // per process under one name, hence the static initializer.
  TKeyHost() {
    static bool registered = [] {
      WNDCLASSW wc{};
      wc.lpfnWndProc = Proc;
      wc.hInstance = GetModuleHandleW(nullptr);
      wc.lpszClassName = L"WPKeyHost";
      return RegisterClassW(&wc) != 0;
    }();
    (void)registered;
    // Topmost: the wheel goes by screen position, and tests of other processes put
    // their windows on the same screen.
    top = CreateWindowExW(WS_EX_TOPMOST, L"WPKeyHost", L"host", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 470, 250,
                          520, 300,
                          nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    // The panel is put into this inner window, not into the top one. Both share the window
    // procedure and the log keeps the handle, so a key sent to the top window instead of the
    // direct parent is noticed.
    child = CreateWindowExW(0, L"WPKeyHost", L"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 10, 10, 500, 280, top,
                            nullptr, GetModuleHandleW(nullptr), nullptr);
  }
  // Destroying the top window destroys the child with it. The check covers a top window that is
  // already gone.
  ~TKeyHost() {
    if (IsWindow(top)) DestroyWindow(top);
  }
  struct TKey {
    HWND hwnd;
    UINT msg;
    WPARAM w;
    LPARAM l;
  };
  // The window procedure is static and has no host object at hand, so the log is shared by all
  // hosts. It outlives each test and has to be cleared before use.
  static std::vector<TKey>& Log() {
    static std::vector<TKey> log;
    return log;
  }
  HWND top, child;

 private:
  // Keys are answered here and not passed to DefWindowProc, which would turn the Alt+F4 of the key
  // test into a request to close the host window.
  static LRESULT CALLBACK Proc(HWND h, UINT m, WPARAM w, LPARAM l) {
    if (m == WM_KEYDOWN || m == WM_KEYUP || m == WM_SYSKEYDOWN || m == WM_SYSKEYUP) {
      Log().push_back({h, m, w, l});
      return 0;
    }
    return DefWindowProcW(h, m, w, l);
  }
};

// A windowless control that records the wheel.
class TWheelBox : public TQuickGraphicControl {
 public:
  TWheelBox(TComponent* owner, std::vector<std::string>* log, const char* id)
      : TQuickGraphicControl(owner), log_(log), id_(id) {}
  // Answering true marks the turn as handled. The id and the signed delta go into one string, so a
  // test can compare receivers, amounts and order at once.
  bool DoMouseWheel(vcl::TShiftState, int delta, vcl::TPoint) override {
    log_->push_back(id_ + " " + std::to_string(delta));
    return true;
  }
  void Paint() override {
    if (TDIB* d = QuickCanvas()->DIB) d->FillRect({0, 0, Width(), Height()}, 0xFF808080);
  }

 private:
  std::vector<std::string>* log_;
  std::string id_;
};

// The frame as the window shows it.
COLORREF FramePixel(HWND h, int x, int y) {
  HDC dc = GetWindowDC(h);
  const COLORREF c = GetPixel(dc, x, y);
  ReleaseDC(h, dc);
  return c;
}

// The host is a member, so its windows exist before SetUp and are destroyed after TearDown. The
// panel is therefore freed while its foreign parent window is still there.
class Panels : public ::testing::Test {
 protected:
  void SetUp() override {
    TKeyHost::Log().clear();
    owner = new TComponent(nullptr);
    panel = new TWPControlForm(owner);
    panel->SetBounds(0, 0, 400, 200);
    panel->SetParentWindow(host.child);
    Pump();
  }
  void TearDown() override {
    // Everything the tests create with this owner goes with it, the panel included.
    TObject::Free(owner);
    Pump();
  }
 public:
  // Public because the tests are derived classes, and C++ does not let them form &Panels::OnKey
  // for a protected member. The key comes by reference: setting it to 0 is how a handler consumes
  // it.
  void OnKey(TObject*, uint16_t& key, vcl::TShiftState) {
    if (key == 'C') key = 0;  // consumed by the editor
  }
  TKeyHost host;
  TComponent* owner;
  TWPControlForm* panel;
};

TEST_F(Panels, KeysTheEditorLeavesReachTheParentWindowExactlyOnce) {
  panel->OnKeyDown = vcl::MakeEvent<&Panels::OnKey>(this);
  panel->OnKeyUp = vcl::MakeEvent<&Panels::OnKey>(this);
  HWND h = panel->Handle();
  struct {
    UINT msg;
    WPARAM key;
    // These are real lParam layouts: repeat count 1, the scan code above it, bit 29 for Alt held,
    // bits 30 and 31 for a release. The casts keep the values with the top bit set from being a
    // narrowing error where LPARAM has 32 bits.
    LPARAM data;
    bool reaches;
  } const cases[] = {
      {WM_KEYDOWN, 'A', 0x001E0001, true},
      {WM_KEYUP, 'A', LPARAM(0xC01E0001), true},
      {WM_SYSKEYDOWN, VK_F4, 0x203E0001, true},
      {WM_SYSKEYUP, VK_F4, LPARAM(0xE03E0001), true},
      {WM_KEYDOWN, 'C', 0x002E0001, false},
      {WM_KEYUP, 'C', LPARAM(0xC02E0001), false},
  };
  // A sent message goes straight to the window procedure, a posted one passes through the message
  // loop first. Both ways must forward the key once, with its parameters unchanged.
  for (bool posted : {false, true}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(testing::Message() << (posted ? "posted " : "sent ") << c.msg << " " << c.key);
      TKeyHost::Log().clear();
      if (posted) {
        PostMessageW(h, c.msg, c.key, c.data);
        Pump();
      } else {
        SendMessageW(h, c.msg, c.key, c.data);
      }
      if (!c.reaches) {
        EXPECT_TRUE(TKeyHost::Log().empty());
        continue;
      }
      ASSERT_EQ(TKeyHost::Log().size(), 1u);
      const auto& k = TKeyHost::Log()[0];
      EXPECT_EQ(k.hwnd, host.child) << "the panel's own parent window";
      EXPECT_EQ(k.msg, c.msg);
      EXPECT_EQ(k.w, c.key);
      EXPECT_EQ(k.l, c.data);
    }
  }
}

// The panel has to remember that a notification already fired the event for a key, and forget it
// once the matching message has come. The count runs 1 for the consumed C, 2 for the A
// notification, still 2 after its message, and 3 for the next press.
TEST_F(Panels, KeyNotificationsOfferTheKeyToTheEventsOnce) {
  int downs = 0;
  struct TCounter {
    int* n;
    void Down(TObject*, uint16_t& key, vcl::TShiftState) {
      ++*n;
      if (key == 'C') key = 0;
    }
  } counter{&downs};
  panel->OnKeyDown = vcl::MakeEvent<&TCounter::Down>(&counter);
  HWND h = panel->Handle();
  // A consumed key: the notification answers 1 and the message never comes.
  EXPECT_EQ(panel->Perform(vcl::CN_KEYDOWN, 'C', 0x002E0001), 1);
  EXPECT_EQ(downs, 1);
  // A key left alone: the notification answers 0, the message that follows goes on to
  // the host without firing the event again.
  EXPECT_EQ(panel->Perform(vcl::CN_KEYDOWN, 'A', 0x001E0001), 0);
  SendMessageW(h, WM_KEYDOWN, 'A', 0x001E0001);
  EXPECT_EQ(downs, 2);
  // Only the A is logged: the consumed C was answered by the notification alone.
  ASSERT_EQ(TKeyHost::Log().size(), 1u);
  // A later press of the same key without a notification fires it as usual.
  SendMessageW(h, WM_KEYDOWN, 'A', 0x001E0001);
  EXPECT_EQ(downs, 3);
}

TEST_F(Panels, TheWheelGoesToTheControlUnderTheMouseNotTheFocusedOne) {
  std::vector<std::string> log;
  auto* a = new TWheelBox(owner, &log, "a");
  a->SetBounds(10, 10, 60, 60);
  a->SetParent(panel);
  auto* b = new TWheelBox(owner, &log, "b");
  b->SetBounds(200, 10, 60, 60);
  b->SetParent(panel);
  auto* field = new TInnerPanel(owner);  // a windowed control that has the focus
  field->SetBounds(100, 100, 80, 40);
  field->SetParent(panel);
  Pump();
  ::SetFocus(field->Handle());
  // WM_MOUSEWHEEL carries screen coordinates, unlike the other mouse messages, so the points are
  // converted first. (230, 40) is the middle of b and (40, 40) the middle of a.
  const vcl::TPoint overB = panel->ClientToScreen({230, 40});
  const vcl::TPoint overA = panel->ClientToScreen({40, 40});
  auto wheel = [&](HWND to, vcl::TPoint at, int delta) {
    // The delta travels in the high word as 16 bits, so -120 comes out right only if the receiver
    // reads it back as signed.
    SendMessageW(to, WM_MOUSEWHEEL, MAKEWPARAM(0, delta), vcl::PointToLParam(at));
  };
  wheel(field->Handle(), overB, 120);
  wheel(panel->Handle(), overA, -120);
  wheel(field->Handle(), overA, 240);
  EXPECT_EQ(log, (std::vector<std::string>{"b 120", "a -120", "a 240"}));
  // While another window holds the capture the wheel does nothing.
  log.clear();
  THostWindow other(600, 40, 50, 50);
  SetCapture(other.hwnd);
  wheel(panel->Handle(), overA, 120);
  wheel(field->Handle(), overB, 120);
  ReleaseCapture();
  EXPECT_TRUE(log.empty());
}

TEST_F(Panels, PaintingShowsTheWallPaperOrTheColour) {
  panel->SetColor(0x00204060);
  Pump();
  panel->Repaint();
  Pump();
  EXPECT_EQ(WindowPixel(panel->Handle(), 100, 100), RGB(0x60, 0x40, 0x20)) << "plain colour";
  auto wp = CoordinateWallPaper(30, 30);
  panel->SetBorder({8, 8, 8, 8});
  panel->SetWallPaper(wp.get());
  EXPECT_NE(panel->WallPaper(), wp.get()) << "the panel keeps its own bitmap";
  panel->Repaint();
  Pump();
  // The bottom-right corner of the bitmap lies once in the panel's corner.
  EXPECT_EQ(WindowPixel(panel->Handle(), 399, 199), RGB(0, 29, 29));
  EXPECT_EQ(WindowPixel(panel->Handle(), 0, 0), RGB(0, 0, 0));
  EXPECT_EQ(WindowPixel(panel->Handle(), 21, 0), RGB(0, 21, 0));
  // The first part covers 30 - 8 = 22 pixels, sources 0 to 21. At x = 22 the middle begins again
  // at source 8, just past the left margin.
  EXPECT_EQ(WindowPixel(panel->Handle(), 22, 0), RGB(0, 8, 0)) << "the first middle part starts again";
  // Changing the panel's bitmap repaints it.
  TDIBmp blue(30, 30, 32);
  blue.FillRect({0, 0, 30, 30}, 0xFF0000FF);
  // Neither SetWallPaper nor Repaint follows: the panel must notice the change to its own bitmap,
  // and pumping messages alone must bring the new picture up.
  panel->WallPaper()->Assign(&blue);
  Pump();
  EXPECT_EQ(WindowPixel(panel->Handle(), 200, 100), RGB(0, 0, 255));
}

TEST_F(Panels, AThreePixelFrameWithoutWallPaperShowsBlackLightDarkAndColour) {
  auto* framed = new TWPControl(owner);
  framed->SetColor(0x00808080);
  framed->SetWindowBorder({3, 3, 3, 3});
  framed->SetBounds(20, 20, 100, 60);
  framed->SetParent(panel);
  Pump();
  HWND h = framed->Handle();
  EXPECT_EQ(framed->Offset().X, -3);
  EXPECT_EQ(framed->ClientWidth(), 94) << "the frame is non-client area";
  // RDW_FRAME asks for the non-client area too and works only together with RDW_INVALIDATE;
  // RDW_UPDATENOW paints before the call returns, so the pixels can be read.
  RedrawWindow(h, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_UPDATENOW);
  Pump();
  // 43 is the shade distance of grey 0x80, so the light lines are 171 and the dark ones 85 in each
  // channel.
  const COLORREF light = RGB(0x80 + 43, 0x80 + 43, 0x80 + 43), dark = RGB(0x80 - 43, 0x80 - 43, 0x80 - 43);
  struct {
    int x, y;
    COLORREF want;
    const char* what;
  } const cases[] = {
      {50, 0, RGB(0, 0, 0), "outer line, top"},    {99, 30, RGB(0, 0, 0), "outer line, right"},
      {50, 1, light, "top bevel"},                 {1, 30, light, "left bevel"},
      {50, 58, dark, "bottom bevel"},              {98, 30, dark, "right bevel"},
      {97, 1, light, "top bevel to the last pixel but one"},
      {98, 1, dark, "the top line's last pixel is the right bevel's"},
      {50, 2, RGB(0x80, 0x80, 0x80), "one line of colour"},
  };
  for (const auto& c : cases) EXPECT_EQ(FramePixel(h, c.x, c.y), c.want) << c.what;
  // No frame at all: no non-client area.
  auto* bare = new TWPControl(owner);
  bare->SetBounds(200, 20, 50, 50);
  bare->SetParent(panel);
  Pump();
  EXPECT_EQ(bare->ClientWidth(), 50);
}

TEST_F(Panels, FrameAndClientShowOneContinuousWallPaper) {
  auto wp = CoordinateWallPaper(24, 20);
  // Painted by itself (its own root in a foreign window) and painted by the root it sits in.
  for (bool ownRoot : {true, false}) {
    SCOPED_TRACE(ownRoot ? "own root" : "inside a root");
    auto* framed = new TWPControl(owner);
    framed->SetWallPaper(wp.get());
    framed->SetBorder({5, 4, 6, 7});
    framed->SetWindowBorder({3, 2, 4, 5});
    framed->SetBounds(ownRoot ? 405 : 20, 20, 90, 70);  // beside the editor panel, or inside it
    if (ownRoot) {
      SetPaintRoot(framed, true);
      framed->SetParentWindow(host.child);
    } else {
      framed->SetParent(panel);
    }
    Pump();
    HWND h = framed->Handle();
    RedrawWindow(h, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_UPDATENOW);
    panel->Repaint();
    Pump();
    // The whole window as one tiling from (0, 0).
    TWallPaperTiling whole = framed->Tiling();
    // The panel's own offset is minus its left and top frame widths, here (-3, -2), because it
    // counts from the client corner. Counted from the window corner the same picture starts at 0,
    // so frame and client can be compared with one tiling.
    whole.Offset = {0, 0};
    TDIB want(90, 70, 32);
    TileWallPaper(whole, want, 90, 70, 256);
    int wrong = 0;
    for (int y = 0; y < 70; ++y)
      for (int x = 0; x < 90; ++x) {
        const COLORREF got = FramePixel(h, x, y);
        // ScreenColor brings the DIB pixel into the byte order that GetPixel answers. The message
        // below therefore takes the source y from bits 16 to 23 of the one and from the low byte
        // of the other.
        if (got != ScreenColor(want.GetPixel(x, y)) && wrong++ < 3)
          ADD_FAILURE() << "at " << x << "," << y << ": source " << (got >> 8 & 255) << "," << (got >> 16 & 255)
                        << " instead of " << (want.GetPixel(x, y) >> 8 & 255) << "," << (want.GetPixel(x, y) & 255);
      }
    EXPECT_EQ(wrong, 0);
    // Freed within the loop, so that the second round starts without the first window on screen.
    TObject::Free(framed);
    Pump();
  }
}

TEST_F(Panels, ChildFormsFollowTheRightEdgeOrStretch) {
  auto* host2 = new TWPControl(owner);
  host2->SetOptions({wpSnapChildren});
  host2->SetBounds(0, 0, 300, 200);
  host2->SetParent(panel);
  auto child = [&](int l, int t, int w, int h, TWPControlOptions o) {
    auto* f = new TCustomWPForm(owner);
    f->SetBorderStyle(vcl::bsNone);
    f->ScreenSnap = true;
    f->SetOptions(o);
    f->SetBounds(l, t, w, h);
    f->SetParent(host2);
    f->Show();
    return f;
  };
  // This form ends at 200 + 100 = 300, exactly the parent's right edge, which is what makes it
  // follow. Growing the parent by 50 moves it to 250 with its width unchanged.
  TCustomWPForm* right = child(200, 20, 100, 50, {});
  TCustomWPForm* grows = child(0, 100, 120, 40, {wpSnapHResize});
  grows->SetDirectMinMax({100, 0, 8192, 8192});
  grows->SetSizingSnap({15, 1});
  TCustomWPForm* free = child(50, 20, 40, 40, {});
  Pump();
  host2->SetBounds(0, 0, 350, 200);
  Pump();
  EXPECT_EQ(right->BoundsRect(), TRect(250, 20, 350, 70)) << "moved with the right edge";
  // 120 + 50 = 170, rounded down to the 15-pixel step above the minimum 100: 160.
  EXPECT_EQ(grows->BoundsRect(), TRect(0, 100, 160, 140));
  EXPECT_EQ(free->BoundsRect(), TRect(50, 20, 90, 60)) << "touches no edge";
  // Without the option nothing follows.
  host2->SetOptions({});
  host2->SetBounds(0, 0, 400, 200);
  Pump();
  EXPECT_EQ(right->Left(), 250);
}

TEST_F(Panels, ScalingScalesTheTilingButNotTheFrame) {
  auto wp = CoordinateWallPaper(16, 16);
  auto* p = new TWPControl(owner);
  p->SetWallPaper(wp.get());
  p->SetBorder({4, 5, 6, 7});
  p->SetWindowBorder({3, 3, 3, 3});
  p->ChangeScale(3, 2);
  // Each side is multiplied by 3 and divided by 2 with the fraction dropped: 5 gives 7.5 and
  // becomes 7, 7 gives 10.5 and becomes 10.
  EXPECT_EQ(p->Border(), TRect(6, 7, 9, 10));
  EXPECT_EQ(p->Offset().X, -4) << "3 * -3 div 2, truncated";
  EXPECT_EQ(p->WindowBorder(), TRect(3, 3, 3, 3));
}

TEST_F(Panels, FormFilesKeepEveryPropertyInAnyOrder) {
  auto* p = new TWPControl(owner);
  p->SetName(L"Back");
  auto wp = CoordinateWallPaper(6, 5);
  p->SetWallPaper(wp.get());
  p->SetOptions({wpSnapChildren, wpNoBlur});
  p->SetBorder({1, 2, 3, 4});
  p->SetWindowBorder({2, 2, 2, 2});
  p->SetFillAlpha(100);
  const std::string text = vcl::WriteComponentText(p);
  EXPECT_NE(text.find("Options = [wpSnapChildren, wpNoBlur]"), std::string::npos) << text;
  EXPECT_NE(text.find("FillAlpha = 100"), std::string::npos) << text;
  TWPControl again(nullptr);
  vcl::ReadComponentText(text, &again);
  EXPECT_EQ(again.Options(), (TWPControlOptions{wpSnapChildren, wpNoBlur}));
  EXPECT_EQ(again.Border(), TRect(1, 2, 3, 4));
  EXPECT_EQ(again.WindowBorder(), TRect(2, 2, 2, 2));
  // No offset was set by the test: it comes from the window border, whose top of 2 gives -2.
  EXPECT_EQ(again.Offset().Y, -2);
  EXPECT_EQ(again.GetFillAlpha(), 100);
  // An assertion rather than an expectation, so that the pixel at (5, 4) is read only from a
  // bitmap of the right width.
  ASSERT_EQ(again.WallPaper()->Width(), 6);
  EXPECT_EQ(again.WallPaper()->GetPixel(5, 4), wp->GetPixel(5, 4));
  // Defaults are not stored; another order gives the same panel.
  TWPControl plain(nullptr);
  EXPECT_EQ(vcl::WriteComponentText(&plain).find("FillAlpha"), std::string::npos);
  TWPControl reordered(nullptr);
  vcl::ReadComponentText(
      "object Back: TWPControl\n  WindowBorder = (2, 2, 2, 2)\n  FillAlpha = 100\n  Border = (1, 2, 3, 4)\n"
      "  Options = [wpNoBlur, wpSnapChildren]\nend\n",
      &reordered);
  EXPECT_EQ(reordered.Border(), again.Border());
  EXPECT_EQ(reordered.Offset().X, -2);
  EXPECT_EQ(reordered.Options(), again.Options());
}

}  // namespace
