/*
 * Paints the test picture and turns mouse events into log lines. In a relative drag MouseDown
 * starts it, MouseMove adds up the distance, and MouseUp or CancelDrag ends it. BeginDrag and
 * EndDrag must stay paired, because the capture, clip rectangle and cursor count they change
 * outlast a single event.
 */
#include "tools/xprobe/ProbeControl.h"

#include <algorithm>
#include <string>

#include "tools/xprobe/ProbeLog.h"

namespace xprobe {

namespace {

std::string Pt(long X, long Y) { return std::to_string(X) + "," + std::to_string(Y); }

std::string CursorText() {
  POINT p{};
  GetCursorPos(&p);
  return "cursor=" + Pt(p.x, p.y);
}

bool CursorShowing() {
  CURSORINFO ci{};
  ci.cbSize = sizeof ci;
  return GetCursorInfo(&ci) && (ci.flags & CURSOR_SHOWING);
}

}  // namespace

TProbeControl::TProbeControl(vcl::TComponent* Owner) : TQuickGraphicControl(Owner) {}

void TProbeControl::Paint() {
  vantor::TDIB* d = QuickCanvas()->DIB;
  if (!d) return;
  const int w = Width(), h = Height();
  const vcl::TRect clip = d->GetClipRect();
  // A ramp whose every pixel differs from its neighbours: an offset or a scaled copy
  // on the screen cannot match it.
  for (int y = std::max(clip.Top, 0); y < std::min(clip.Bottom, h); ++y)
    for (int x = std::max(clip.Left, 0); x < std::min(clip.Right, w); ++x) {
      // The max guards against dividing by zero when a side is one pixel. With w = 288, x = 0
      // gives red 0, x = 143 gives 127 and x = 287 gives 255.
      const uint32_t r = x * 255 / std::max(w - 1, 1), g = y * 255 / std::max(h - 1, 1);
      d->SetPixel(x, y, 0xFF000000u | r << 16 | g << 8 | ((x ^ y) & 0x3F));
    }
  d->FrameRect({0, 0, w, h}, kProbeFrame);
  const float r = std::min(w, h) / 4.0f;
  d->FillDisc(kProbeDisc, w / 2.0f + 0.3f, h / 2.0f + 0.2f, r, r / 2, 1);
  // Only the drawn bar is limited, not the value. With h = 168 and a value of 50 it covers rows
  // 114 to 163; a negative value draws none. The clamp needs h to be at least 8.
  const int bar = std::clamp(value_, 0, h - 8);
  d->FillRect({4, h - 4 - bar, 12, h - 4}, kProbeBar);
}

POINT TProbeControl::Screen(int X, int Y) {
  const vcl::TPoint s = ClientToScreen({X, Y});
  return {s.X, s.Y};
}

void TProbeControl::LogMouse(const char* What, int Button, vcl::TShiftState Shift, int X, int Y) {
  std::string line = What;
  if (Button >= 0) line += " " + std::to_string(Button);
  line += " " + Pt(X + Left(), Y + Top()) + " " + CursorText();
  line += std::string(" alt=") + (Shift.Contains(vcl::ssAlt) ? "1" : "0");
  // The control has no window of its own, so a capture it holds appears as its parent's.
  line += std::string(" capture=") + (GetCapture() && GetCapture() == Parent()->Handle() ? "1" : "0");
  Log(line);
}

void TProbeControl::MouseDown(vcl::TMouseButton Button, vcl::TShiftState Shift, int X, int Y) {
  TQuickGraphicControl::MouseDown(Button, Shift, X, Y);
  LogMouse("down", Button + 1, Shift, X, Y);
  if (RelativeDrag && Button == vcl::mbLeft && !dragging_) BeginDrag(X, Y);
}

void TProbeControl::MouseMove(vcl::TShiftState Shift, int X, int Y) {
  TQuickGraphicControl::MouseMove(Shift, X, Y);
  LogMouse("move", -1, Shift, X, Y);
  if (!dragging_) return;
  const POINT p = Screen(X, Y);
  if (p.x == centre_.x && p.y == centre_.y) return;  // our own parking move
  // Up is positive: with the centre at y = 200, a pointer at 193 adds 7. A sideways move adds
  // nothing but is still parked again.
  value_ += centre_.y - p.y;
  SetCursorPos(centre_.x, centre_.y);
  Invalidate();
  Log("value " + std::to_string(value_));  // after the parking, which a reader may check at once
}

void TProbeControl::MouseUp(vcl::TMouseButton Button, vcl::TShiftState Shift, int X, int Y) {
  TQuickGraphicControl::MouseUp(Button, Shift, X, Y);
  LogMouse("up", Button + 1, Shift, X, Y);
  if (dragging_ && Button == vcl::mbLeft) EndDrag("release");
}

bool TProbeControl::DoMouseWheel(vcl::TShiftState Shift, int WheelDelta, vcl::TPoint MousePos) {
  const vcl::TPoint c = Parent()->ScreenToClient(MousePos);
  Log("wheel " + std::to_string(WheelDelta) + " " + Pt(c.X, c.Y) + " " + CursorText());
  return true;
}

void TProbeControl::BeginDrag(int X, int Y) {
  // Must be read before the pointer is parked, since EndDrag returns it here.
  press_ = Screen(X, Y);
  HMONITOR mon = MonitorFromPoint(press_, MONITOR_DEFAULTTONEAREST);
  MONITORINFO mi{};
  mi.cbSize = sizeof mi;
  GetMonitorInfoW(mon, &mi);
  // Halving the sum of the edges also works off the primary monitor: 1920 and 3840 give 2880.
  centre_ = {(mi.rcMonitor.left + mi.rcMonitor.right) / 2, (mi.rcMonitor.top + mi.rcMonitor.bottom) / 2};
  if (DragCentre == dcControl) centre_ = Screen(Width() / 2, Height() / 2);
  if (DragClip != clNone) {
    RECT r = mi.rcMonitor;
    if (DragClip == clInset) InflateRect(&r, -1, -1);
    ClipCursor(&r);
  }
  dragging_ = true;
  // ShowCursor keeps a counter and hides the pointer below zero, so each call here needs exactly
  // one ShowCursor(TRUE) in EndDrag.
  const int count = ShowCursor(FALSE);
  vantor::SetQuickCapture(this);
  SetCursorPos(centre_.x, centre_.y);
  Log("drag begin press=" + Pt(press_.x, press_.y) + " centre=" + Pt(centre_.x, centre_.y) +
      " count=" + std::to_string(count) + " showing=" + (CursorShowing() ? "1" : "0"));
}

void TProbeControl::EndDrag(const char* Why) {
  // Cleared first, so a later CancelDrag finds nothing to end and the jump back to the press point
  // is not added to the value. The value itself carries over to the next drag.
  dragging_ = false;
  vantor::ReleaseQuickCapture(this);
  SetCursorPos(press_.x, press_.y);
  if (DragClip != clNone) ClipCursor(nullptr);
  const int count = ShowCursor(TRUE);
  Log(std::string("drag end ") + Why + " value=" + std::to_string(value_) + " " + CursorText() +
      " count=" + std::to_string(count) + " showing=" + (CursorShowing() ? "1" : "0"));
}

void TProbeControl::CancelDrag() {
  if (dragging_) EndDrag("lost");
}

}  // namespace xprobe
