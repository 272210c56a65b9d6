// The control base on real windows under Wine: paint lists and occlusion, invalidation
// cut to what shows, one blit per paint, partial alpha, windowed children of a root,
// snapshots agreeing with the screen, the context-menu rule, capture, fades, controls
// freed inside their own handlers, extents, scaling, dropped files.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <tuple>

#include <shlobj.h>

#include "companions/rasterizer/RasterObject.h"
#include "tests/toolkit/QuickControlsTestKit.h"

namespace {

using namespace tktest;
using vcl::TComponent;
using vcl::TObject;
using vcl::TRect;
using vcltest::Pump;
using vcltest::THostWindow;

// Registered during static initialization, before any test runs. googletest takes ownership of the
// environment and deletes it, so the pointer kept here must never be freed.
const auto* const kUnits = ::testing::AddGlobalTestEnvironment(new TUnits);

// These are 0xAARRGGBB values, all with full alpha. A COLORREF read from a window has red in the
// low byte, which is why screen checks pass them through ScreenColor while bitmap pixels are
// compared directly.
constexpr TDIBColor kRed = 0xFFE02010, kBlue = 0xFF1030D0, kYellow = 0xFFF0E000;

// Each test gets its own host window, a 200 by 100 root panel inside it and an empty log. Unless a
// test says otherwise, coordinates are client coordinates of that root.
class ControlBase : public ::testing::Test {
 protected:
  // The closing Settle spends the first paint of the new window here, so no test finds it in its
  // own counts.
  void SetUp() override {
    owner = new TComponent(nullptr);
    root = new TRootPanel(owner);
    root->SetBounds(0, 0, 200, 100);
    root->SetParentWindow(host.hwnd);
    Settle();
  }
  // Freeing the owner frees the root and every control made by Box, in whatever state the test
  // left them. The pump then runs while the host window, a member of the fixture, still exists.
  void TearDown() override {
    TObject::Free(owner);
    Pump();
  }
  // The owner owns the box even when another parent is given. Later boxes lie in front of earlier
  // siblings, so the order of calls in a test is its stacking order.
  TBox* Box(int x, int y, int w, int h, TDIBColor fill, vcl::TWinControl* parent = nullptr, const char* id = "") {
    auto* b = new TBox(owner, fill, &log, id);
    b->SetBounds(x, y, w, h);
    b->SetParent(parent ? parent : root);
    return b;
  }
  // Paints what is pending and starts the counts afresh.
  void Settle() {
    // The first pump delivers queued messages that may invalidate more. UpdateWindow then paints
    // synchronously, and the counters are cleared last so that none of this work stays in them.
    Pump();
    UpdateWindow(root->Handle());
    Pump();
    QuickPaintStats() = {};
  }
  // Unlike Settle, this leaves the paint counters alone, so a test can read what the paint cost.
  void Repaint() {
    UpdateWindow(root->Handle());
    Pump();
  }
  TQuickPaintList* List() { return root->QuickCanvas()->PaintList(); }
  // Rebuilds the list as the next paint would.
  void FreshList() {
    // Invalidating only marks the list as stale; it takes a paint to build it again. The bitmap is
    // tiny because its picture is thrown away and only the rebuilt list matters.
    InvalidatePaintList(root);
    TDIB scratch(4, 4, 32);
    PaintWindowToDIB(root, scratch, 0, 0);
  }

  // Declared first, so it is destroyed last. The controls inside it are already gone by then,
  // since TearDown frees their owner.
  THostWindow host{40, 560, 240, 120};
  TComponent* owner;
  TRootPanel* root;
  // Boxes keep a pointer to this vector and append to it from their handlers, so it has to outlive
  // them.
  std::vector<std::string> log;
};

TEST_F(ControlBase, AControlUnderAnOpaqueSiblingIsLeftOutOfTheListAndItsInvalidationPaintsNothing) {
  // This box spans 20..60 by 20..50 and the next one 10..90 by 10..70, so it is covered
  // completely. One visible pixel would be enough to keep it in the list.
  TBox* under = Box(20, 20, 40, 30, kRed);
  TBox* over = Box(10, 10, 80, 60, kBlue);
  Settle();
  FreshList();
  // Cleared after FreshList so that the counts below belong to the invalidation alone.
  QuickPaintStats() = {};
  EXPECT_EQ(List()->Find(under), nullptr);
  ASSERT_NE(List()->Find(over), nullptr);
  EXPECT_EQ(List()->Find(over)->Bounds, TRect(10, 10, 90, 70));
  under->Paints = 0;
  under->Invalidate();
  EXPECT_TRUE(PendingBox(root->Handle()).IsEmpty()) << "a hidden control invalidates nothing";
  // With an empty update region UpdateWindow sends no WM_PAINT, which is why even the number of
  // paints stays at zero.
  Repaint();
  EXPECT_EQ(QuickPaintStats().Paints, 0);
  EXPECT_EQ(under->Paints, 0);

  // Once the control in front lets light through, the one below is listed again; a
  // control in front that fills only a disc hides nothing either.
  SetPaintAlpha(over, 128);
  FreshList();
  EXPECT_NE(List()->Find(under), nullptr);
  // Full alpha again, so that the disc shape is the only thing left that can let the lower box
  // through.
  SetPaintAlpha(over, 256);
  over->Disc = true;
  FreshList();
  EXPECT_NE(List()->Find(under), nullptr);
}

TEST_F(ControlBase, InvalidatingOneControlRepaintsOnlyItsRectangleInOneBlit) {
  TBox* a = Box(10, 10, 30, 30, kRed);
  TBox* b = Box(60, 20, 40, 50, kBlue);
  TBox* c = Box(120, 10, 30, 30, kYellow);
  Settle();
  a->Paints = b->Paints = c->Paints = root->Paints = 0;
  b->Invalidate();
  // The pending box is left, top, right, bottom: 60 + 40 = 100 and 20 + 50 = 70.
  EXPECT_EQ(PendingBox(root->Handle()), TRect(60, 20, 100, 70));
  Repaint();
  EXPECT_EQ(b->Paints, 1);
  EXPECT_EQ(a->Paints + c->Paints, 0);
  EXPECT_EQ(root->Paints, 0) << "the panel is hidden behind the opaque control";
  // 2000 pixels, exactly the area of the invalidated box. A repaint of the whole root would count
  // at least 20000.
  EXPECT_EQ(QuickPaintStats().Pixels, 40 * 50);
  EXPECT_EQ(QuickPaintStats().Blits, 1);
  EXPECT_EQ(ScreenColor(kBlue), WindowPixel(root->Handle(), 80, 40));
}

// Damage in two places is painted as two places: the control between them, inside the
// box of the damage but outside the damage, is left alone.
TEST_F(ControlBase, TwoDamagedControlsApartRepaintOnlyThemselves) {
  TBox* a = Box(10, 10, 30, 30, kRed);
  TBox* b = Box(60, 20, 40, 50, kBlue);
  TBox* c = Box(120, 10, 30, 30, kYellow);
  Settle();
  a->Paints = b->Paints = c->Paints = root->Paints = 0;
  // The damage is 10..40 and 120..150 across, both in rows 10..40. Its bounding box (10, 10, 150,
  // 40) also takes in b's rows 20..40, so painting by the box instead of the region would raise
  // b's count.
  a->Invalidate();
  c->Invalidate();
  Repaint();
  EXPECT_EQ(a->Paints, 1);
  EXPECT_EQ(c->Paints, 1);
  EXPECT_EQ(b->Paints, 0);
  EXPECT_EQ(root->Paints, 0);
  // Two separate areas are still composed first and sent to the window together.
  EXPECT_EQ(QuickPaintStats().Blits, 1);
  EXPECT_EQ(ScreenColor(kRed), WindowPixel(root->Handle(), 25, 25));
  EXPECT_EQ(ScreenColor(kYellow), WindowPixel(root->Handle(), 135, 25));
  EXPECT_EQ(ScreenColor(kBlue), WindowPixel(root->Handle(), 80, 40));
}

TEST_F(ControlBase, AFullPaintTouchesEachPixelOncePerControlThatCoversIt) {
  TBox* a = Box(10, 10, 30, 30, kRed);
  TBox* b = Box(60, 20, 40, 50, kBlue);
  TBox* disc = Box(120, 10, 40, 40, kYellow);
  disc->Disc = true;
  // With clip rectangles the panel paints only what its children leave uncovered.
  SetControlQuickFlags(root, root->QuickFlags | qfClipRects);
  // Changing the flags may leave something to paint, so it is settled before the counts are
  // zeroed.
  Settle();
  a->Paints = b->Paints = disc->Paints = root->Paints = 0;
  a->PaintedPixels = b->PaintedPixels = disc->PaintedPixels = 0;
  // Invalidates through Windows directly, so the whole client area is pending whatever the paint
  // list says is visible.
  InvalidateRect(root->Handle(), nullptr, FALSE);
  Repaint();
  EXPECT_EQ(a->Paints, 1);
  EXPECT_EQ(b->Paints, 1);
  EXPECT_EQ(disc->Paints, 1);
  EXPECT_EQ(a->PaintedPixels, 30 * 30);
  EXPECT_EQ(b->PaintedPixels, 40 * 50);
  EXPECT_EQ(disc->PaintedPixels, 40 * 40);
  // The opaque boxes take 900 and 2000 of the 20000 pixels, which leaves 17100 for the panel. The
  // disc's square stays in that share because its corners show the panel.
  const int64_t panel = 200 * 100 - 30 * 30 - 40 * 50;  // the disc hides nothing
  EXPECT_GT(root->Paints, 1) << "once per rectangle of what the opaque boxes leave";
  // The sum is 17100 + 900 + 2000 + 1600 = 21600. The 1600 above the size of the window are the
  // disc's square, painted once by the panel and once by the disc.
  EXPECT_EQ(QuickPaintStats().Pixels, panel + 30 * 30 + 40 * 50 + 40 * 40);
  EXPECT_EQ(QuickPaintStats().Blits, 1);
}

// Alpha as a table: what the screen and a snapshot show at the box's centre.
TEST_F(ControlBase, ControlsThatDrawWithGDIAreClippedToTheirVisiblePart) {
  // These boxes take a COLORREF and draw with GDI, so their pixels are compared without
  // ScreenColor. The box covers 20..49 in both directions, which makes 19 and 50 the first pixels
  // that must still show the panel.
  auto* plain = new TGdiBox(owner, RGB(0x20, 0xA0, 0x60));
  plain->SetBounds(20, 20, 30, 30);
  plain->SetParent(root);
  auto* covered = new TGdiBox(owner, RGB(0xA0, 0x20, 0x60));
  covered->SetBounds(100, 20, 40, 40);
  covered->SetParent(root);
  // The second box spans 100..139 and this one starts at 120, so 110 must keep the GDI colour and
  // 130 must be blue. Without a clip, GDI output could run over the control in front.
  Box(120, 10, 40, 60, kBlue);  // hides the right half of the second
  Settle();
  InvalidateRect(root->Handle(), nullptr, FALSE);
  Repaint();
  HWND h = root->Handle();
  EXPECT_EQ(RGB(0x20, 0xA0, 0x60), WindowPixel(h, 20, 20));
  EXPECT_EQ(RGB(0x20, 0xA0, 0x60), WindowPixel(h, 49, 49));
  EXPECT_EQ(ScreenColor(kPanelColor), WindowPixel(h, 19, 35)) << "nothing beyond its bounds";
  EXPECT_EQ(ScreenColor(kPanelColor), WindowPixel(h, 50, 35));
  EXPECT_EQ(RGB(0xA0, 0x20, 0x60), WindowPixel(h, 110, 40));
  EXPECT_EQ(ScreenColor(kBlue), WindowPixel(h, 130, 40));
  EXPECT_EQ(ScreenColor(kPanelColor), WindowPixel(h, 99, 40));
  // Only one of them invalidated: the other keeps its pixels.
  plain->Invalidate();
  // Both boxes are checked after this partial paint: the invalidated one must be drawn again and
  // the other must not lose its picture.
  Repaint();
  EXPECT_EQ(RGB(0x20, 0xA0, 0x60), WindowPixel(h, 35, 35));
  EXPECT_EQ(RGB(0xA0, 0x20, 0x60), WindowPixel(h, 110, 40));
}

TEST_F(ControlBase, APaintThatFailsGivesBackItsBitmapsAndLeavesTheNextPaintWhole) {
  TBox* bad = Box(20, 20, 30, 30, kRed);
  TBox* ghost = Box(60, 20, 30, 30, kBlue);
  SetPaintAlpha(ghost, 128);  // a second scratch layer in the same paint
  Settle();
  // Read after a complete good paint, so the scratch bitmaps that this arrangement needs are
  // already in the number.
  const int pool = ScratchPoolSize();
  // Both boxes throw, so the failure is tried in a plain paint and in one that goes through the
  // extra alpha layer.
  bad->Throw = ghost->Throw = true;
  // The paint fails several times over, so a bitmap lost on each one would add up past the single
  // one of slack allowed below.
  for (int i = 0; i < 5; ++i) {
    InvalidateRect(root->Handle(), nullptr, FALSE);
    Repaint();
  }
  EXPECT_LE(ScratchPoolSize(), pool + 1) << "every scratch bitmap went back to the pool";
  bad->Throw = ghost->Throw = false;
  // The same tree is painted again with nothing throwing. A clip, origin or layer left over from
  // the failed paints would show in this picture.
  InvalidateRect(root->Handle(), nullptr, FALSE);
  Repaint();
  EXPECT_EQ(ScreenColor(kRed), WindowPixel(root->Handle(), 30, 30));
  EXPECT_EQ(bad->QuickCanvas()->DIB, nullptr) << "the canvas lets go of the bitmap";
}

TEST_F(ControlBase, PartialAlphaCrossFadesTheControlOverWhatLiesBelow) {
  TBox* box = Box(50, 20, 40, 40, kRed);
  // 256 is opaque and 0 is invisible. Alpha 1 is still listed although it hardly shows, while 0
  // and the negative value drop the control from the list.
  struct Case {
    int alpha;
    bool listed;
  } cases[] = {{256, true}, {128, true}, {1, true}, {0, false}, {-5, false}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.alpha);
    SetPaintAlpha(box, k.alpha);
    // Settle brings the new alpha to the screen, and FreshList then makes sure the list examined
    // below was built with it.
    Settle();
    FreshList();
    EXPECT_EQ(List()->Find(box) != nullptr, k.listed);
    // The expected value restates the blend for each channel: 256 gives the box's colour, 128 the
    // midpoint between box and panel, 0 the panel. The clamp makes -5 behave as 0. Results may
    // differ by 1 for rounding.
    const int w = std::clamp(k.alpha, 0, 256);
    auto mix = [&](int shift) {
      const int d = (kPanelColor >> shift) & 0xFF, s = (kRed >> shift) & 0xFF;
      return d + (s - d) * w / 256;
    };
    const COLORREF shown = WindowPixel(root->Handle(), 70, 40);
    EXPECT_NEAR(GetRValue(shown), mix(16), 1);
    EXPECT_NEAR(GetGValue(shown), mix(8), 1);
    EXPECT_NEAR(GetBValue(shown), mix(0), 1);
    EXPECT_TRUE(box->Visible()) << "alpha never touches Visible";
  }
}

TEST_F(ControlBase, ATranslucentWindowedChildBlendsItsWholeTreeOverTheRoot) {
  auto* inner = new TInnerPanel(owner);
  inner->SetBounds(100, 10, 80, 60);
  inner->SetParent(root);
  Box(10, 10, 20, 20, kRed, inner);
  SetPaintAlpha(inner, 128);
  Settle();
  InvalidateRect(root->Handle(), nullptr, FALSE);
  Repaint();
  // The backdrop is the panel's colour for both sample points. The red box must first cover the
  // inner panel completely and then be blended with it as one picture; blending each control
  // separately would let the inner fill shine through the red.
  auto mix = [](TDIBColor over, int shift) {
    const int d = (kPanelColor >> shift) & 0xFF, s = (over >> shift) & 0xFF;
    return d + (s - d) * 128 / 256;
  };
  // The first point lies on the bare inner panel. The second lies in the red box, which starts at
  // 100 + 10 = 110 across and 10 + 10 = 20 down in the root.
  for (auto [x, y, color] : {std::tuple{150, 50, inner->Fill}, std::tuple{115, 25, kRed}}) {
    SCOPED_TRACE(x);
    const COLORREF shown = WindowPixel(root->Handle(), x, y);
    EXPECT_NEAR(GetRValue(shown), mix(color, 16), 1);
    EXPECT_NEAR(GetGValue(shown), mix(color, 8), 1);
    EXPECT_NEAR(GetBValue(shown), mix(color, 0), 1);
  }
}

TEST_F(ControlBase, TheScreenAndPaintWindowToDIBShowTheSamePixels) {
  // The scene mixes an opaque box, a disc, a translucent box that overlaps others and a windowed
  // child holding a translucent box, so each way of composing has a part in the comparison.
  Box(10, 10, 50, 40, kRed);
  TBox* disc = Box(40, 30, 44, 44, kYellow);
  disc->Disc = true;
  TBox* ghost = Box(70, 5, 60, 30, kBlue);
  SetPaintAlpha(ghost, 100);
  auto* inner = new TInnerPanel(owner);
  inner->SetBounds(120, 40, 70, 50);
  inner->SetParent(root);
  TBox* deep = Box(10, 10, 20, 20, kRed, inner);
  SetPaintAlpha(deep, 180);
  Settle();
  InvalidateRect(root->Handle(), nullptr, FALSE);
  Repaint();

  // The picture is copied from the window's own DC, so it holds what really arrived on the screen
  // and not what a second paint would give.
  TDIB screen(200, 100, 32);
  HDC wdc = GetDC(root->Handle());
  BitBlt(screen.DC(), 0, 0, 200, 100, wdc, 0, 0, SRCCOPY);
  ReleaseDC(root->Handle(), wdc);
  TDIB snap(200, 100, 32);
  PaintWindowToDIB(root, snap, 0, 0);
  // The top byte is masked off in these comparisons because a window's pixels carry no meaningful
  // alpha. No tolerance is given: both ways of painting must agree to the bit.
  int differ = 0;
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 200; ++x)
      if ((screen.GetPixel(x, y) & 0xFFFFFF) != (snap.GetPixel(x, y) & 0xFFFFFF)) ++differ;
  EXPECT_EQ(differ, 0);

  // A bitmap in plain memory gets the same picture and stays in memory.
  TDIB memory(200, 100, 32, true);
  PaintWindowToDIB(root, memory, 0, 0);
  // Painting must not turn the memory bitmap into one backed by a GDI handle as a side effect.
  EXPECT_TRUE(memory.IsMemoryImage());
  int differMemory = 0;
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 200; ++x)
      if ((memory.GetPixel(x, y) & 0xFFFFFF) != (snap.GetPixel(x, y) & 0xFFFFFF)) ++differMemory;
  EXPECT_EQ(differMemory, 0);

  // One control of the tree, with what lies under it, at a point of the bitmap.
  TDIB part(60, 60, 32);
  // Filled with black so that pixels the paint does not touch can be told apart from the panel and
  // its children.
  part.FillRect({0, 0, 60, 60}, 0xFF000000);
  PaintWindowToDIB(inner, part, 5, 5);
  EXPECT_EQ(part.GetPixel(4, 4) & 0xFFFFFF, 0u) << "outside the control nothing is drawn";
  EXPECT_EQ(part.GetPixel(5 + 60, 5 + 40) & 0xFFFFFF, 0u);
  // The control's top left corner, at (120, 40) in the root, has to land on the point (5, 5) that
  // was passed in.
  EXPECT_EQ(part.GetPixel(5, 5) & 0xFFFFFF, snap.GetPixel(120, 40) & 0xFFFFFF);
  // An offset of 15 inside the control is (20, 20) in the bitmap and (135, 55) in the root. It
  // falls in the translucent box, so the blend is compared as well as the position.
  EXPECT_EQ(part.GetPixel(5 + 15, 5 + 15) & 0xFFFFFF, snap.GetPixel(135, 55) & 0xFFFFFF);
}

TEST_F(ControlBase, AWindowedChildOfARootValidatesItsOwnPaintAndTheRootPaintsIt) {
  auto* inner = new TInnerPanel(owner);
  inner->SetBounds(100, 10, 80, 60);
  inner->SetParent(root);
  TBox* inside = Box(10, 10, 20, 20, kRed, inner);
  Settle();
  ASSERT_TRUE(inner->HandleAllocated());
  // With WS_CLIPCHILDREN Windows would cut the children's areas out of the root's DC, and the root
  // could not paint them.
  EXPECT_EQ(GetWindowLongW(root->Handle(), GWL_STYLE) & WS_CLIPCHILDREN, 0) << "a root paints over its children";
  EXPECT_NE(GetWindowLongW(inner->Handle(), GWL_STYLE) & WS_CLIPCHILDREN, 0);
  EXPECT_EQ(ScreenColor(inner->Fill), WindowPixel(root->Handle(), 150, 60));
  EXPECT_EQ(ScreenColor(kRed), WindowPixel(root->Handle(), 115, 25));

  // Three routes to a repaint follow: a system paint message for the child, an invalidation by a
  // control inside it, and one by the child itself. Each must end as pending area in the root.
  inner->Paints = 0;
  InvalidateRect(inner->Handle(), nullptr, FALSE);  // a real WM_PAINT for the child
  UpdateWindow(inner->Handle());
  EXPECT_EQ(inner->Paints, 0);
  EXPECT_TRUE(PendingBox(inner->Handle()).IsEmpty()) << "the child validated itself";
  EXPECT_EQ(PendingBox(root->Handle()), TRect(100, 10, 180, 70)) << "and handed the area to the root";
  // Uses up the area just handed to the root, so that the next pending box starts from nothing.
  Settle();
  inner->Paints = 0;

  // The box sits at (10, 10) in a child at (100, 10), so its area in the root starts at (110, 20)
  // and is 20 by 20.
  inside->Invalidate();
  EXPECT_EQ(PendingBox(root->Handle()), TRect(110, 20, 130, 40)) << "the child's children invalidate the root";
  inner->Invalidate();
  EXPECT_EQ(PendingBox(root->Handle()), TRect(100, 10, 180, 70));
  Repaint();
  // The two invalidations overlap and are served by one paint of the child.
  EXPECT_EQ(inner->Paints, 1);
  EXPECT_EQ(ScreenColor(kRed), WindowPixel(root->Handle(), 115, 25));
}

TEST_F(ControlBase, AToolkitWindowWithNoRootAbovePaintsItself) {
  // Two things are taken away here: the root's role as painter, and the direct parent link, since
  // a plain framework panel sits in between. The child then has nobody to hand its damage to.
  SetPaintRoot(root, false);
  auto* plain = new vcltest::TPanel(owner);  // no toolkit window above the child
  plain->SetBounds(0, 0, 200, 100);
  plain->SetParent(root);
  auto* inner = new TInnerPanel(owner);
  inner->SetQuickFlags(inner->QuickFlags | qfNoFlicker);
  inner->SetBounds(20, 10, 80, 60);
  inner->SetParent(plain);
  Settle();
  // Settle updates only the root's window, so the child's own pending paint is flushed here before
  // counting.
  UpdateWindow(inner->Handle());
  inner->Paints = 0;
  inner->Invalidate();
  // The pending box starts at 0, 0 because the damage now stays in the child's window and is
  // measured in its coordinates.
  EXPECT_EQ(PendingBox(inner->Handle()), TRect(0, 0, 80, 60));
  UpdateWindow(inner->Handle());
  EXPECT_EQ(inner->Paints, 1);
  EXPECT_EQ(ScreenColor(inner->Fill), WindowPixel(inner->Handle(), 40, 30));
}

TEST_F(ControlBase, AWindowedChildThatGrowsIsPaintedInFull) {
  auto* inner = new TInnerPanel(owner);
  inner->SetBounds(20, 10, 40, 40);
  inner->SetParent(root);
  Settle();
  // The child grows from 20..60 by 10..50 to 20..140 by 10..90. The point (130, 80) below lies
  // only in the new part and (30, 20) in the old one, so both have to be right after the move.
  inner->SetBounds(20, 10, 120, 80);
  Pump();
  Repaint();
  EXPECT_EQ(ScreenColor(inner->Fill), WindowPixel(root->Handle(), 130, 80));
  EXPECT_EQ(ScreenColor(inner->Fill), WindowPixel(root->Handle(), 30, 20));
}

TEST_F(ControlBase, AContextMenuOpensOnlyOnTheControlWhereTheRightButtonWentDown) {
  TBox* a = Box(10, 10, 30, 30, kRed, nullptr, "a");
  TBox* b = Box(60, 10, 30, 30, kBlue, nullptr, "b");
  (void)a;
  (void)b;
  HWND h = root->Handle();
  // WM_CONTEXTMENU carries screen coordinates while the button messages carry client ones, hence
  // the conversion.
  auto contextAt = [&](int x, int y) {
    const vcl::TPoint s = root->ClientToScreen({x, y});
    SendMessageW(h, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(h), MAKELPARAM(s.X, s.Y));
  };
  // Reading also empties the log, so each check sees just the menus opened since the previous one.
  auto menus = [&] {
    std::vector<std::string> m;
    for (const std::string& e : log)
      if (e.find("menu") != std::string::npos) m.push_back(e);
    log.clear();
    return m;
  };
  SendMessageW(h, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(20, 20));
  SendMessageW(h, WM_RBUTTONUP, 0, MAKELPARAM(70, 20));
  contextAt(70, 20);
  EXPECT_TRUE(menus().empty()) << "pressed on a, released over b: no menu on b";
  // The press on a still counts here. The refused message over b opened nothing and did not use up
  // the press.
  contextAt(20, 20);
  EXPECT_EQ(menus(), std::vector<std::string>{"a menu"});
  // A press on the bare panel replaces the earlier one on a, so the same message at the same point
  // is now refused.
  SendMessageW(h, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(150, 60));  // on the panel itself
  contextAt(20, 20);
  EXPECT_TRUE(menus().empty());
}

// The release brings the context-menu message itself, once per press: a second one for
// the same press (a host making its own from the release) opens nothing.
TEST_F(ControlBase, ARightClickOpensOneMenuFromItsReleaseAndAnotherContextMessageNone) {
  Box(10, 10, 30, 30, kRed, nullptr, "a");
  HWND h = root->Handle();
  const vcl::TPoint s = root->ClientToScreen({20, 20});
  // The second round shows that a menu uses up only its own press and that the next press allows
  // one again.
  for (int press = 0; press < 2; ++press) {
    log.clear();
    SendMessageW(h, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(20, 20));
    SendMessageW(h, WM_RBUTTONUP, 0, MAKELPARAM(20, 20));
    // The handler gets coordinates relative to the box: 20 - 10 = 10 both ways. The order matters
    // too, with the release reported before the menu.
    EXPECT_EQ(log, (std::vector<std::string>{"a up 10,10", "a menu"})) << "press " << press;
    SendMessageW(h, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(h), MAKELPARAM(s.X, s.Y));
    EXPECT_EQ(log.size(), 2u) << "no second menu for press " << press;
  }
}

TEST_F(ControlBase, GetControlExtentsCoversTheChildrenAndTheOrigin) {
  struct Child {
    TRect bounds;
    bool visible = true;
    bool noScroll = false;
  };
  // For the second case left is min(10, 50) = 10, top min(20, 5) = 5, right max(40, 60) = 60 and
  // bottom max(60, 15) = 60. With no children, left and top stay at INT_MAX and right and bottom
  // at 0, so a caller must not take a width from that result without checking.
  struct Case {
    const char* name;
    std::vector<Child> children;
    TRect expected;
  } cases[] = {
      {"none", {}, {INT_MAX, INT_MAX, 0, 0}},
      {"positive", {{{10, 20, 40, 60}}, {{50, 5, 60, 15}}}, {10, 5, 60, 60}},
      {"beyond the origin", {{{-5, -7, 5, 3}}}, {-5, -7, 5, 3}},
      {"hidden and fixed ones left out", {{{10, 10, 20, 20}}, {{-50, -50, 500, 500}, false}, {{-9, -9, 300, 300}, true, true}},
       {10, 10, 20, 20}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    // The panel has no owner, so each case frees it at its end, and the boxes it owns go with it.
    auto* panel = new TRootPanel(nullptr, false);
    for (const Child& c : k.children) {
      auto* b = new TBox(panel, kRed);
      b->SetBoundsRect(c.bounds);
      b->SetVisible(c.visible);
      b->SetNoScroll(c.noScroll);
      b->SetParent(panel);
    }
    EXPECT_EQ(panel->GetControlExtents(), k.expected);
    TObject::Free(panel);
  }
}

// The handlers destroy the control that is calling them, so when they return, the caller's object
// is gone and it may touch none of its fields.
void FreeSender(void*, TObject* sender) { TObject::Free(sender); }
void FreeOnDown(void*, TObject* sender, vcl::TMouseButton, vcl::TShiftState, int, int) { TObject::Free(sender); }

TEST_F(ControlBase, AControlFreedInsideItsOwnHandlersCrashesNothing) {
  HWND h = root->Handle();
  TBox* clicked = Box(10, 10, 30, 30, kRed);
  // The click is raised while the button release is being handled, so the box disappears in the
  // middle of its own message.
  clicked->OnClick = vcl::TNotifyEvent(&FreeSender, nullptr);
  TBox* pressed = Box(60, 10, 30, 30, kBlue);
  // This one dies on the press, before any release. The release sent afterwards has to find its
  // way without it, and the capture taken for the press must not remain.
  pressed->OnMouseDown = vcl::TMouseEvent(&FreeOnDown, nullptr);
  const int before = root->ControlCount();
  SendMessageW(h, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(20, 20));
  SendMessageW(h, WM_LBUTTONUP, 0, MAKELPARAM(20, 20));
  EXPECT_EQ(root->ControlCount(), before - 1);
  SendMessageW(h, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(70, 20));
  SendMessageW(h, WM_LBUTTONUP, 0, MAKELPARAM(70, 20));
  EXPECT_EQ(root->ControlCount(), before - 2);
  EXPECT_EQ(GetCapture(), nullptr) << "the capture went with the control";
  auto* window = new TInnerPanel(owner);
  window->SetBounds(150, 50, 40, 40);
  window->SetParent(root);
  window->OnClick = vcl::TNotifyEvent(&FreeSender, nullptr);
  // The handle is kept apart because the window object no longer exists after the click, and
  // IsWindow needs only the handle.
  HWND wh = window->Handle();
  SendMessageW(wh, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
  SendMessageW(wh, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
  EXPECT_FALSE(IsWindow(wh)) << "a windowed control freed in its own click";
  // The window was added after the count was taken, so adding and freeing it cancel out and only
  // the two boxes are missing.
  EXPECT_EQ(root->ControlCount(), before - 2);
  Repaint();
  EXPECT_EQ(ScreenColor(kPanelColor), WindowPixel(h, 20, 20));

  // Freed while its fade is pending: the timer never calls it again.
  TBox* fading = Box(100, 10, 30, 30, kYellow);
  fading->SetShowDisabled(true);
  TObject::Free(fading);
  // Messages keep running after the free, so a timer still holding the control would call into
  // freed memory here.
  Pump(120);
  EXPECT_EQ(root->ControlCount(), before - 2);
}

TEST_F(ControlBase, TheDisabledFadeReachesAlpha100OverAboutSixHundredMilliseconds) {
  TBox* box = Box(10, 10, 30, 30, kRed);
  Settle();
  // Taken before the fade starts, so the measured time includes all of it. Differences of these
  // unsigned tick counts stay correct even when the counter wraps.
  const DWORD start = GetTickCount();
  box->SetShowDisabled(true);
  if (!SharedAnimTimer()) GTEST_SKIP() << "no shared animation timer";
  while (box->PaintAlpha == 256 && GetTickCount() - start < 2000) Pump(5);
  // The first step, unless the machine stalled for most of the fade before it came.
  if (GetTickCount() - start < 400) {
    EXPECT_GT(box->PaintAlpha, 100) << "a fade, not a jump";
  }
  EXPECT_LT(box->PaintAlpha, 256);
  // The loop below demands that alpha never rises on its way from 256 to 100. Its limit of five
  // seconds is far beyond the fade and only keeps a stuck timer from hanging the test.
  int last = box->PaintAlpha;
  while (box->PaintAlpha != 100 && GetTickCount() - start < 5000) {
    Pump(10);
    EXPECT_LE(box->PaintAlpha, last);
    last = box->PaintAlpha;
  }
  EXPECT_EQ(box->PaintAlpha, 100);
  EXPECT_FLOAT_EQ(box->FadeState, 1.0f);
  // The bound lies below the nominal 600 milliseconds to leave room for coarse ticks. A fade that
  // moved a fixed step per timer call could end much sooner.
  EXPECT_GE(GetTickCount() - start, 500u) << "counted from elapsed time, never faster";
  box->SetShowDisabled(false);
  // The way back gets its own starting time and must end at exactly 256, with FadeState at 0
  // again.
  for (DWORD t = GetTickCount(); box->PaintAlpha != 256 && GetTickCount() - t < 5000;) Pump(10);
  EXPECT_EQ(box->PaintAlpha, 256);
  EXPECT_FLOAT_EQ(box->FadeState, 0.0f);
}

TEST_F(ControlBase, ShowingAControlAsItAlreadyIsStartsNoFade) {
  TBox* box = Box(10, 10, 30, 30, kRed);
  Settle();
  box->SetShowDisabled(false);
  // Gives a fade started by mistake time to move the alpha before it is checked.
  Pump(80);
  EXPECT_EQ(box->PaintAlpha, 256);
  EXPECT_FLOAT_EQ(box->FadeState, 0.0f);
}

TEST_F(ControlBase, TheDisabledStateAppliesAtOnceWhereNobodyCanSeeAFade) {
  auto* panel = new TRootPanel(owner);  // never shown
  panel->SetBounds(0, 0, 50, 50);
  auto* box = new TBox(owner, kRed);
  box->SetParent(panel);
  box->SetShowDisabled(true);
  // No messages are pumped between the call and the check, so the value must be set directly and
  // not by the first timer step.
  EXPECT_EQ(box->PaintAlpha, 100);
  box->SetShowDisabled(false);
  EXPECT_EQ(box->PaintAlpha, 256);
  // The other way of being unseen: the root is on the screen, but the box itself is hidden.
  TBox* hidden = Box(10, 10, 20, 20, kRed);
  hidden->Hide();
  hidden->SetShowDisabled(true);
  EXPECT_EQ(hidden->PaintAlpha, 100);
}

TEST_F(ControlBase, TheToolkitCaptureIsReleasedOnEveryPath) {
  THostWindow other(300, 560, 40, 40);
  enum Path { kHidden, kFreed, kLost, kReleased };
  // Each path starts with a new box and a new capture. A graphic control has no window, so Windows
  // sees the root as the holder while the toolkit remembers the box.
  for (Path path : {kHidden, kFreed, kLost, kReleased}) {
    SCOPED_TRACE(path);
    log.clear();
    TBox* box = Box(10, 10, 30, 30, kRed, nullptr, "box");
    SetQuickCapture(box);
    ASSERT_EQ(QuickCaptureControl(), box);
    ASSERT_EQ(GetCapture(), root->Handle());
    switch (path) {
      case kHidden: box->Hide(); break;
      case kFreed: TObject::Free(box); break;
      case kLost: SetCapture(other.hwnd); break;
      case kReleased: ReleaseQuickCapture(box); break;
    }
    EXPECT_EQ(QuickCaptureControl(), nullptr);
    EXPECT_NE(GetCapture(), root->Handle());
    if (path == kLost) {
      // Only a capture taken by somebody else produces this release at (-1, -1), a point outside
      // the control, so that code in the middle of a drag learns that it is over.
      EXPECT_EQ(log, std::vector<std::string>{"box up -1,-1"}) << "its drag ends";
    }
    // On the lost path the other window still holds the capture, which would disturb the next
    // round.
    ReleaseCapture();
    // On the freed path the box is already gone, and freeing it again would be a double free.
    if (path != kFreed) TObject::Free(box);
  }
}

TEST_F(ControlBase, FlagsKeepStylesCanvasAndHitTestsInStep) {
  TBox* box = Box(10, 10, 30, 30, kRed);
  EXPECT_EQ(box->QuickFlags, qfSolid | qfTouchTarget);
  EXPECT_TRUE(box->ControlStyle.Contains(vcl::csOpaque));
  // One flag has to change three places together: csOpaque goes, csQuickTransparent comes, and the
  // canvas gets the same flags. If they drifted apart, painting and occlusion would follow
  // different rules.
  box->SetQuickFlags(box->QuickFlags | qfTransparent);
  EXPECT_FALSE(box->ControlStyle.Contains(vcl::csOpaque));
  EXPECT_TRUE(box->ControlStyle.Contains(vcl::csQuickTransparent));
  EXPECT_EQ(box->QuickCanvas()->QuickFlags, box->QuickFlags);
  EXPECT_EQ(box->Perform(vcl::CM_HITTEST, 0, 0), 1);
  box->SetSolid(false);
  // A control that is not solid answers the hit test with 0, so the mouse reaches what lies behind
  // it.
  EXPECT_EQ(box->Perform(vcl::CM_HITTEST, 0, 0), 0);
  EXPECT_TRUE(box->ControlStyle.Contains(vcl::csNoStdEvents));

  auto* inner = new TInnerPanel(owner);
  inner->SetBounds(100, 10, 50, 50);
  inner->SetParent(root);
  EXPECT_EQ(inner->QuickFlags, qfSolid);
  EXPECT_EQ(SendMessageW(inner->Handle(), WM_NCHITTEST, 0, 0), HTCLIENT);
  inner->SetSolid(false);
  // HTTRANSPARENT makes Windows offer the mouse to the windows of the same thread underneath, the
  // windowed counterpart of the failed hit test above.
  EXPECT_EQ(SendMessageW(inner->Handle(), WM_NCHITTEST, 0, 0), HTTRANSPARENT);
  // A nonzero answer tells Windows that the background is done, which prevents a flash of the
  // class brush before the paint.
  EXPECT_EQ(SendMessageW(inner->Handle(), WM_ERASEBKGND, 0, 0), 1) << "erasing suppressed";
  SetPaintRoot(inner, true);
  // Becoming a root switches on qfNoFlicker as well, and the clip style must go so that the root
  // can draw over its children. Switching it off restores the style but leaves qfNoFlicker set.
  EXPECT_EQ(inner->QuickFlags & (qfPaintRoot | qfNoFlicker), qfPaintRoot | qfNoFlicker);
  EXPECT_EQ(GetWindowLongW(inner->Handle(), GWL_STYLE) & WS_CLIPCHILDREN, 0);
  SetPaintRoot(inner, false);
  EXPECT_EQ(inner->QuickFlags & (qfPaintRoot | qfNoFlicker), qfNoFlicker) << "off removes the root bit only";
  EXPECT_NE(GetWindowLongW(inner->Handle(), GWL_STYLE) & WS_CLIPCHILDREN, 0);
}

TEST_F(ControlBase, TheToolkitSetsTheCursorOverItsWindows) {
  HWND h = root->Handle();
  // With no cursor to begin with, any cursor found afterwards must have been set by the message.
  SetCursor(nullptr);
  EXPECT_EQ(SendMessageW(h, WM_SETCURSOR, reinterpret_cast<WPARAM>(h), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE)), 1);
  EXPECT_NE(GetCursor(), nullptr) << "no class cursor, yet a cursor is set";
}

TEST_F(ControlBase, PaintControlToDIBDrawsTheControlAtThePointGiven) {
  TBox* box = Box(70, 30, 20, 10, kRed);
  TDIB dib(40, 40, 32);
  dib.FillRect({0, 0, 40, 40}, 0xFF000000);
  // The box's own position (70, 30) plays no part. Its 20 by 10 pixels land on 10..29 by 5..14,
  // and the checks take both corners and the pixels just outside them.
  PaintControlToDIB(box, dib, 10, 5);
  EXPECT_EQ(dib.GetPixel(10, 5), kRed);
  EXPECT_EQ(dib.GetPixel(29, 14), kRed);
  EXPECT_EQ(dib.GetPixel(9, 5), 0xFF000000u);
  EXPECT_EQ(dib.GetPixel(30, 15), 0xFF000000u);
  EXPECT_EQ(dib.OriginX(), 0);
  EXPECT_EQ(dib.GetClipRect(), TRect(0, 0, 40, 40)) << "origin and clip restored";
  // The paint-copy state may be set only while the copy is drawn; left on, it would mislead later
  // paints.
  EXPECT_FALSE(box->ControlState.Contains(vcl::csPaintCopy));
}

TEST_F(ControlBase, ATransparentControlOutsideARootShowsItsParentUnderIt) {
  auto* plain = new TRootPanel(owner, false);
  plain->SetQuickFlags(qfSolid | qfNoFlicker);
  plain->SetBounds(0, 0, 200, 100);
  plain->SetParent(root);
  // With the root's role switched off, the panel in between has to paint itself, and the disc must
  // obtain its background from that panel.
  SetPaintRoot(root, false);
  TBox* disc = Box(20, 20, 40, 40, kYellow, plain);
  disc->Disc = true;
  disc->SetQuickFlags(disc->QuickFlags | qfTransparent | qfNoFlicker);
  InvalidateRect(plain->Handle(), nullptr, FALSE);
  UpdateWindow(plain->Handle());
  Pump();
  EXPECT_EQ(ScreenColor(kYellow), WindowPixel(plain->Handle(), 40, 40));
  // The point (21, 21) is 19 pixels from the centre (40, 40) on both axes, about 27 in all. That
  // is outside a circle of radius 20 but inside the control's square.
  EXPECT_EQ(ScreenColor(kPanelColor), WindowPixel(plain->Handle(), 21, 21)) << "the disc's corner shows the parent";
}

TEST_F(ControlBase, ScrollChildrenMovesAllButFixedAndAlignedOnes) {
  TBox* free1 = Box(10, 10, 20, 20, kRed);
  TBox* fixed = Box(40, 10, 20, 20, kRed);
  fixed->SetNoScroll(true);
  TBox* aligned = Box(0, 0, 20, 20, kRed);
  aligned->SetAlign(vcl::alLeft);
  auto* inner = new TInnerPanel(owner);
  inner->SetBounds(100, 10, 50, 50);
  inner->SetParent(root);
  // Read after alignment, which has already changed the bounds given above.
  const TRect alignedBefore = aligned->BoundsRect();
  ScrollChildren(root, 5, -3, 0);
  EXPECT_EQ(free1->BoundsRect(), TRect(15, 7, 35, 27));
  EXPECT_EQ(fixed->BoundsRect(), TRect(40, 10, 60, 30));
  EXPECT_EQ(aligned->BoundsRect(), alignedBefore);
  // For the windowed child the real window is asked, not the control's stored bounds, so a move
  // that never reached Windows would show. Mapped to the root it must stand at 100 + 5 and 10 - 3.
  RECT r;
  GetWindowRect(inner->Handle(), &r);
  MapWindowPoints(HWND_DESKTOP, root->Handle(), reinterpret_cast<POINT*>(&r), 2);
  EXPECT_EQ(r.left, 105);
  EXPECT_EQ(r.top, 7);
}

TEST_F(ControlBase, MainDisplayMetricsScaleTheTreeOnceAndReachEveryCanvas) {
  ASSERT_NE(MainMetrics, nullptr);
  TBox* box = Box(10, 20, 30, 40, kRed);
  box->QuickFont()->SetHeight(12);
  // 144 against 96 is a factor of 1.5. The width 200 becomes 300, the box (10, 20) with size 30 by
  // 40 becomes (15, 30) with size 45 by 60, and the font height 12 becomes 18.
  MainMetrics->SetPPI(144, 144);
  ApplyMainDispMetrics(root);
  EXPECT_EQ(root->QuickCanvas()->DispMetrics, MainMetrics);
  EXPECT_EQ(box->QuickCanvas()->DispMetrics, MainMetrics);
  EXPECT_EQ(root->Width(), 300);
  EXPECT_EQ(box->BoundsRect(), TRect(15, 30, 60, 90));
  EXPECT_DOUBLE_EQ(box->QuickFont()->Height(), 18);
  ApplyMainDispMetrics(root);
  EXPECT_EQ(root->Width(), 300) << "the second call finds the metrics in place";
  // The metrics object is shared by the whole test program, so the usual value must be put back
  // for the tests that follow.
  MainMetrics->SetPPI(96, 96);

  // A control inserted later takes its parent's metrics; AssignMetrics reaches the tree.
  TBox* late = Box(0, 0, 5, 5, kRed);
  EXPECT_EQ(late->QuickCanvas()->DispMetrics, MainMetrics);
  AssignMetrics(root, PopupMetrics);
  EXPECT_EQ(late->QuickCanvas()->DispMetrics, PopupMetrics);
  EXPECT_EQ(root->QuickCanvas()->DispMetrics, PopupMetrics);
}

TEST_F(ControlBase, ScalingKeepsHotMarginsProportional) {
  TBox* box = Box(10, 10, 40, 20, kRed);
  box->Margins()->SetBounds(2, 3, 4, 5);
  box->SetHotMargins(true);
  // With hot margins the client area reaches beyond the bounds: left and top become -2 and -3,
  // right 40 + 4 = 44 and bottom 20 + 5 = 25.
  EXPECT_EQ(box->ClientRect(), TRect(-2, -3, 44, 25));
  box->ChangeScale(2, 1);
  EXPECT_EQ(box->BoundsRect(), TRect(20, 20, 100, 60));
  // Doubling gives a size of 80 by 40 and margins 4, 6, 8 and 10, hence 80 + 8 = 88 and 40 + 10 =
  // 50. Scaling only the bounds would leave the old margins around a larger control.
  EXPECT_EQ(box->ClientRect(), TRect(-4, -6, 88, 50));
}

TEST_F(ControlBase, AControlMovedOutFromUnderAnOpaqueSiblingIsPaintedWhereItLands) {
  TBox* under = Box(20, 20, 30, 30, kRed);
  Box(10, 10, 60, 60, kBlue);
  Settle();
  EXPECT_EQ(ScreenColor(kBlue), WindowPixel(root->Handle(), 30, 30));
  // The box is missing from the list when it moves. If that old list decided about the new
  // position, the box would still count as hidden and nothing would be painted there.
  under->SetBounds(120, 20, 30, 30);
  Repaint();
  EXPECT_EQ(ScreenColor(kRed), WindowPixel(root->Handle(), 130, 30));
  EXPECT_EQ(ScreenColor(kBlue), WindowPixel(root->Handle(), 30, 30));
  under->SetBounds(20, 20, 30, 30);  // back under: gone again
  Repaint();
  // Moving back under the cover must also clear the place it left, although the box itself is no
  // longer visible anywhere.
  EXPECT_EQ(ScreenColor(kPanelColor), WindowPixel(root->Handle(), 130, 30));
  FreshList();
  EXPECT_EQ(List()->Find(under), nullptr);
}

TEST_F(ControlBase, AnOverlayRootPaintsASecondTimeAboveItsChildren) {
  Box(0, 0, 50, 50, kRed);
  SetControlQuickFlags(root, root->QuickFlags | qfOverlay);
  InvalidateRect(root->Handle(), nullptr, FALSE);
  Repaint();
  // Exactly one overlay pass belongs to the paint, and it comes after the children. The stripe
  // therefore covers the red box at row 2, while row 10 lies below the stripe and keeps the
  // child's colour.
  EXPECT_EQ(root->OverlayPaints, 1);
  EXPECT_EQ(ScreenColor(root->OverlayFill), WindowPixel(root->Handle(), 10, 2)) << "the stripe covers the child";
  EXPECT_EQ(ScreenColor(kRed), WindowPixel(root->Handle(), 10, 10));
}

TEST_F(ControlBase, AWindowedControlThatLosesTheCaptureToAnotherWindowEndsItsDrag) {
  THostWindow other(300, 560, 40, 40);
  auto* inner = new TInnerPanel(owner);
  inner->SetBounds(100, 10, 80, 60);
  inner->SetParent(root);
  // Both kinds of capture, the framework's and the toolkit's, are tried with both endings. Being
  // robbed of the capture reports one release at (-1, -1); giving it up reports none, so an
  // ordinary end of a drag is not announced twice.
  struct Case {
    const char* name;
    bool quick;
    bool toOther;
    std::vector<std::string> ups;
  } cases[] = {
      {"taken by another window", false, true, {"-1,-1"}},
      {"toolkit capture taken", true, true, {"-1,-1"}},
      {"released by ourselves", false, false, {}},
      {"toolkit capture released", true, false, {}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    inner->Ups.clear();
    if (k.quick)
      SetQuickCapture(inner);
    else
      inner->SetMouseCapture(true);
    ASSERT_EQ(GetCapture(), inner->Handle());
    if (k.toOther)
      SetCapture(other.hwnd);
    else if (k.quick)
      ReleaseQuickCapture(inner);
    else
      inner->SetMouseCapture(false);
    EXPECT_EQ(inner->Ups, k.ups);
    EXPECT_EQ(QuickCaptureControl(), nullptr);
    // Takes the capture back from the other window, so each case starts without one.
    ReleaseCapture();
  }
}

TEST_F(ControlBase, ScrollAreaMovesOrInvalidatesTheRectangleInTheRoot) {
  auto* inner = new TInnerPanel(owner);
  inner->SetBounds(50, 20, 100, 60);
  inner->SetParent(root);
  Settle();
  // The child covers (50, 20, 150, 80) in the root. Moving its content down by 10 uncovers rows
  // 20..30, so only that strip needs painting, while flag 2 moves nothing and marks the whole
  // area.
  struct Case {
    int flags;
    TRect pending;  // in the root, after the call
  } cases[] = {
      {2, {50, 20, 150, 80}},  // invalidated only
      {0, {50, 20, 150, 30}},  // scrolled down by 10: the uncovered strip
      {1, {50, 20, 150, 30}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.flags);
    Settle();
    ScrollArea(inner, {0, 0, 100, 60}, 0, 10, k.flags);
    EXPECT_EQ(PendingBox(root->Handle()), k.pending);
  }
  // Flag 1: damage waiting inside the area moves with the pixels, never out of it.
  Settle();
  // Moved down by 10 this damage would cover rows 70..88, but the area ends at 80, so only 70..80
  // may remain pending.
  const TRect damage(60, 60, 80, 78);  // near the bottom of the area (50, 20, 150, 80)
  RedrawWindow(root->Handle(), vcl::AsRECT(&damage), nullptr, RDW_INVALIDATE | RDW_NOCHILDREN);
  ScrollArea(inner, {0, 0, 100, 60}, 0, 10, 1);
  // The region is examined instead of its bounding box. The box would span the strip at the top
  // and the moved damage together and could not show where the damage ended up. GetUpdateRgn needs
  // an existing region to fill.
  HRGN pending = CreateRectRgn(0, 0, 0, 0);
  GetUpdateRgn(root->Handle(), pending, FALSE);
  EXPECT_TRUE(PtInRegion(pending, 65, 75)) << "moved down by 10, cut at the area's bottom";
  EXPECT_FALSE(PtInRegion(pending, 65, 82));
  EXPECT_TRUE(PtInRegion(pending, 55, 25)) << "the uncovered strip";
  DeleteObject(pending);
  // Flag 1 with the whole area already pending scrolls nothing.
  Settle();
  // With everything already due for repainting there are no good pixels to save, so the pending
  // area stays as it is.
  inner->Invalidate();
  ScrollArea(inner, {0, 0, 100, 60}, 0, 10, 1);
  EXPECT_EQ(PendingBox(root->Handle()), TRect(50, 20, 150, 80));
  Settle();
  // Flag 2 would normally invalidate, but a distance of zero in both directions ends the call
  // before that.
  ScrollArea(inner, {0, 0, 100, 60}, 0, 0, 2);
  EXPECT_TRUE(PendingBox(root->Handle()).IsEmpty()) << "nothing to move";
}

TEST_F(ControlBase, ALockedPaintListIsBypassedAndRebuiltAfterwards) {
  TBox* under = Box(20, 20, 30, 30, kRed);
  Box(10, 10, 60, 60, kBlue);
  Settle();
  FreshList();
  LockPaintList(root);
  under->Invalidate();
  // The box is hidden, yet its full rectangle becomes pending. While the list is locked, painting
  // too much is accepted in place of trusting an entry that may be out of date.
  EXPECT_EQ(PendingBox(root->Handle()), TRect(20, 20, 50, 50)) << "locked: the list is not consulted";
  UnlockPaintList(root);
  // Unlocking leaves the list invalid. The paint in the following Settle builds it again, after
  // which the hidden box once more invalidates nothing.
  EXPECT_FALSE(List()->Valid);
  Settle();
  under->Invalidate();
  EXPECT_TRUE(PendingBox(root->Handle()).IsEmpty());
}

TEST_F(ControlBase, ChildrenTakeTheirParentsQuickFontUntilTheyGetTheirOwn) {
  auto* inner = new TInnerPanel(owner);
  inner->SetBounds(100, 10, 80, 60);
  inner->SetParent(root);
  inner->QuickFont()->SetHeight(20);
  TBox* child = Box(5, 5, 20, 20, kRed, inner);
  // Changing the control's font directly counts as having its own: it stops following the parent
  // and the font becomes worth storing.
  child->QuickFont()->SetHeight(11);  // its own: ParentFont goes off
  EXPECT_FALSE(child->ParentFont());
  EXPECT_TRUE(child->IsQuickFontStored());
  // Here the same font object changes because the parent's values are copied in. If that passed
  // for a change of its own, ParentFont would switch itself off at once.
  child->SetParentFont(true);
  EXPECT_DOUBLE_EQ(child->QuickFont()->Height(), 20);
  EXPECT_TRUE(child->ParentFont()) << "taking the parent's font is no change of its own";
  EXPECT_FALSE(child->IsQuickFontStored());
  // A later change in the parent must still come through, which proves that the link was restored
  // and not just the value copied once.
  inner->QuickFont()->SetHeight(24);
  EXPECT_DOUBLE_EQ(child->QuickFont()->Height(), 24);
}

TEST_F(ControlBase, TheRootNeverPaintsOverAWindowThatPaintsItself) {
  auto* foreign = new vcltest::TPanel(owner);  // a plain framework window
  foreign->SetColor(RGB(0x11, 0x99, 0x22));
  foreign->SetBounds(120, 20, 50, 50);
  foreign->SetParent(root);
  // Although created later, this box has no window of its own and so lies beneath the foreign one.
  // It surrounds that window, and the visible rim at (105, 15) shows that the root did paint.
  Box(100, 10, 90, 80, kRed);  // under the window, partly visible
  Settle();
  UpdateWindow(foreign->Handle());
  EXPECT_EQ(RGB(0x11, 0x99, 0x22), WindowPixel(foreign->Handle(), 25, 25));
  // As the toolkit invalidates: the root only, so nothing repaints the window after it.
  RedrawWindow(root->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_NOCHILDREN | RDW_UPDATENOW);
  EXPECT_EQ(RGB(0x11, 0x99, 0x22), WindowPixel(foreign->Handle(), 25, 25)) << "the root's blit left it alone";
  EXPECT_EQ(ScreenColor(kRed), WindowPixel(root->Handle(), 105, 15));
}

TEST_F(ControlBase, AWindowThatComesOrGoesOnTheShownRootChangesWhatTheRootPaints) {
  constexpr COLORREF kGreen = RGB(0x11, 0x99, 0x22);
  auto* foreign = new vcltest::TPanel(owner);  // a plain framework window
  foreign->SetColor(kGreen);
  foreign->SetBounds(120, 20, 50, 50);
  foreign->SetParent(root);
  Box(100, 10, 90, 80, kRed);
  Settle();
  // RDW_NOCHILDREN keeps the foreign window out of the repaint. If the root painted over it,
  // nothing would put the colour back before the check.
  const auto rootPaint = [&] {
    RedrawWindow(root->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_NOCHILDREN | RDW_UPDATENOW);
  };
  // Gone: the root paints what lay under it.
  foreign->DestroyHandle();
  // The control object is still a child of the root, only its window is gone. What to leave out
  // must therefore depend on the existing window and not on the list of children.
  rootPaint();
  EXPECT_EQ(ScreenColor(kRed), WindowPixel(root->Handle(), 145, 45)) << "the window's place painted by the root";
  // Back: the root leaves its place to it again.
  foreign->HandleNeeded();
  // The new window paints itself first, so the root's paint has something to spoil if it fails to
  // leave the place alone.
  UpdateWindow(foreign->Handle());
  rootPaint();
  EXPECT_EQ(kGreen, WindowPixel(root->Handle(), 145, 45)) << "the root's blit left the new window alone";
}

TEST(ControlBaseInput, MouseMessagesMadeFromTouchAreRecognised) {
  struct Case {
    bool touchStyle;
    vcl::TShiftState shift;
    bool synthesized;
  } cases[] = {
      {true, {vcl::ssLeft, vcl::ssTouch}, true},
      {true, {vcl::ssLeft, vcl::ssTouch, vcl::ssCommand}, false},  // our own click from touch
      {true, {vcl::ssLeft}, false},
      {false, {vcl::ssLeft, vcl::ssTouch}, false},  // the control does not take touch itself
  };
  TBox box(nullptr, kRed);
  // A message counts as made from touch only when the control takes touch itself, ssTouch is set
  // and ssCommand is not. ssCommand marks the toolkit's own click, which must not be discarded
  // along with the duplicates from the system.
  for (const Case& k : cases) {
    box.ControlStyle.Set(vcl::csTouch, k.touchStyle);
    EXPECT_EQ(IsTouchMouseMessage(&box, k.shift), k.synthesized);
  }
  EXPECT_TRUE(IsTouchMouseMessage(&box, TouchShiftState()) == false);
  EXPECT_TRUE(TouchShiftState().Contains(vcl::ssTouch) && TouchShiftState().Contains(vcl::ssCommand) &&
              TouchShiftState().Contains(vcl::ssLeft));
}

// The handler is a plain function that gets no data pointer here, so it reports through globals.
bool gWheelTaken = false;
int gWheelDelta = 0;
void TakeWheel(void*, TObject*, vcl::TShiftState, int delta, vcl::TPoint, bool& handled) {
  gWheelTaken = true;
  gWheelDelta = delta;
  handled = true;
}

TEST(ControlBaseInput, TheWheelGoesToTheControlUnderThePointer) {
  // A place of its own on the desktop, above every other window of the test run.
  THostWindow host(880, 690, 120, 60);
  // The target is found by a point on the screen, so any other window above this place would
  // receive the wheel instead.
  SetWindowPos(host.hwnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  auto* owner = new TComponent(nullptr);
  auto* panel = new TRootPanel(owner);
  panel->SetBounds(0, 0, 120, 60);
  panel->SetParentWindow(host.hwnd);
  auto* knob = new TBox(owner, kRed);
  knob->SetBounds(60, 10, 40, 40);
  knob->SetParent(panel);
  knob->OnMouseWheel = vcl::TMouseWheelEvent(&TakeWheel, nullptr);
  Pump();
  const vcl::TPoint over = panel->ClientToScreen({80, 30});
  // The high word of WParam holds the signed wheel distance, and -120 is one notch towards the
  // user. It is cast to WORD so that the sign bits do not spill over, and the handler must see
  // -120 again. LParam is a screen point.
  TMessage m{vcl::CM_MOUSEWHEEL, static_cast<WPARAM>(MAKEWPARAM(0, static_cast<WORD>(-120))),
             MAKELPARAM(over.X, over.Y), 0};
  EXPECT_TRUE(ForwardMouseWheel(panel, m, false));
  EXPECT_TRUE(gWheelTaken);
  EXPECT_EQ(gWheelDelta, -120);
  EXPECT_EQ(m.Result, 1);
  gWheelTaken = false;
  TMessage asCommand = m;
  // The copy carries the result of the first call, so it is cleared to show that the second call
  // sets it itself.
  asCommand.Result = 0;
  EXPECT_TRUE(ForwardMouseWheel(panel, asCommand, true));
  EXPECT_TRUE(gWheelTaken);
  EXPECT_EQ(asCommand.Result, 1);
  // The point (20, 30) is left of the knob, which begins at 60. Nobody there handles the wheel, so
  // the call must return false and leave the result at 0 for the sender to carry on.
  const vcl::TPoint bare = panel->ClientToScreen({20, 30});  // the panel itself
  TMessage none{vcl::CM_MOUSEWHEEL, m.WParam, MAKELPARAM(bare.X, bare.Y), 0};
  EXPECT_FALSE(ForwardMouseWheel(panel, none, false));
  EXPECT_EQ(none.Result, 0);
  TObject::Free(owner);
}

TEST(ControlBaseGeometry, AnAutomaticResizeKeepsTheAnchorRules) {
  struct Case {
    bool keep;
    int widthAfterParentGrows;
  } cases[] = {{true, 150}, {false, 180}};
  // The label first ends at 60, which leaves 140 to the parent's right edge. Keeping that distance
  // gives 300 - 140 - 10 = 150 after the parent grows. A plain SetBounds takes the new edge 90 as
  // the basis, leaving 110, and gives 300 - 110 - 10 = 180.
  for (const Case& k : cases) {
    SCOPED_TRACE(k.keep);
    auto* panel = new TRootPanel(nullptr, false);
    panel->SetBounds(0, 0, 200, 100);
    auto* label = new TBox(panel, kRed);
    label->SetParent(panel);
    label->SetBounds(10, 10, 50, 20);
    label->SetAnchors({vcl::akLeft, vcl::akTop, vcl::akRight});
    // While alignment is off, the anchors are not applied, so the two ways of resizing differ only
    // in the distances they leave behind.
    panel->DisableAlign();  // as while a form is read or scaled
    if (k.keep)
      SetBoundsKeepAnchors(label, 10, 10, 80, 20);  // the label sizes itself to a new text
    else
      label->SetBounds(10, 10, 80, 20);
    // The marks that may be used during the resize have to be gone afterwards, or the next real
    // resize would be mistaken for an automatic one.
    EXPECT_FALSE(label->AnchorMove);
    EXPECT_FALSE(label->ControlState.Contains(vcl::csAligning));
    panel->EnableAlign();
    panel->SetBounds(0, 0, 300, 100);
    EXPECT_EQ(label->Width(), k.widthAfterParentGrows);
    TObject::Free(panel);
  }
}

// The file names come first and the drop point last as "x,y", so one comparison covers the names,
// their order and the position.
void RecordDrop(void* data, TObject*, vcl::TStringList* files, vcl::TPoint pos) {
  auto* out = static_cast<std::vector<std::wstring>*>(data);
  for (int i = 0; i < files->Count(); ++i) out->push_back(files->Get(i));
  out->push_back(std::to_wstring(pos.X) + L"," + std::to_wstring(pos.Y));
}

TEST_F(ControlBase, DroppedFilesReachTheHandlerWithTheDropPoint) {
  auto* target = new TExtraQuickCustomControl(owner);
  target->SetBounds(10, 10, 100, 50);
  target->SetParent(root);
  std::vector<std::wstring> got;
  target->SetOnDropFiles(TOnDropFilesEvent(&RecordDrop, &got));
  // The names are separated by a zero byte, and the list ends with an empty name. The written zero
  // after the last name and the one the compiler adds to the literal form that end.
  const char names[] = "C:\\takes\\kick.wav\0C:\\takes\\snare.wav\0";
  HGLOBAL mem = GlobalAlloc(GHND, sizeof(DROPFILES) + sizeof names + 1);
  auto* drop = static_cast<DROPFILES*>(GlobalLock(mem));
  // The names start directly behind the header, and this offset is counted from the start of the
  // block. With fWide off they are single-byte text, which the control must convert before the
  // handler gets wide strings.
  drop->pFiles = sizeof(DROPFILES);
  drop->pt = {7, 9};
  drop->fWide = FALSE;
  std::memcpy(reinterpret_cast<char*>(drop) + sizeof(DROPFILES), names, sizeof names);
  GlobalUnlock(mem);
  EXPECT_EQ(SendMessageW(target->Handle(), WM_DROPFILES, reinterpret_cast<WPARAM>(mem), 0), 0);
  EXPECT_EQ(got, (std::vector<std::wstring>{L"C:\\takes\\kick.wav", L"C:\\takes\\snare.wav", L"7,9"}));
}

// A control that draws with the bitmap's rasterizer: a disc in its middle.
class TRasterDisc : public TQuickGraphicControl {
 public:
  using TQuickGraphicControl::TQuickGraphicControl;
  // The canvas has a bitmap only while it is being painted, hence the check. Position and radius
  // are given relative to the control, so the disc lands correctly only if the rasterizer knows
  // the bitmap's current origin and clip.
  void Paint() override {
    TDIB* d = QuickCanvas()->DIB;
    if (!d) return;
    if (::TRasterObject* r = d->Rasterizer()) {
      r->ops->SetFillColor(r, 0xFF00FFFF);  // yellow, red-low
      r->ops->FillEllipse(r, Width() / 2.0, Height() / 2.0, 8, 8);
    }
  }
};

// The painter moves the bitmap's origin and clip for every control; the rasterizer must
// follow, or every vector control after the first draws where the first one was.
TEST_F(ControlBase, VectorDrawingOfEachControlLandsInItsOwnPlace) {
  TRasterDisc* discs[3];
  for (int i = 0; i < 3; ++i) {
    discs[i] = new TRasterDisc(owner);
    // The controls start at 10, 70 and 130 and do not overlap, so a disc drawn with another
    // control's origin would miss its place or be clipped away.
    discs[i]->SetBounds(10 + 60 * i, 30, 40, 40);
    discs[i]->SetParent(root);
  }
  TDIB dib(root->Width(), root->Height(), 32);
  PaintWindowToDIB(root, dib, 0, 0);
  for (int i = 0; i < 3; ++i) {
    // The centres are at 30, 90 and 150. The colour with red in its low byte reads as 0xFFFF00
    // from the bitmap. The point 15 pixels to the left is still inside the control but beyond the
    // radius of 8, so the panel must show there.
    const int cx = 10 + 60 * i + 20, cy = 50;
    EXPECT_EQ(dib.GetPixel(cx, cy) & 0xFFFFFF, 0xFFFF00u) << "the centre of disc " << i;
    EXPECT_EQ(dib.GetPixel(cx - 15, cy), kPanelColor) << "beside disc " << i;
  }
}

}  // namespace
