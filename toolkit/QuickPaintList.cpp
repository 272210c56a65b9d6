// Paint lists, the composite painter of windows and the paint of windowless controls.
//
// Hot path: a root paint. The update area comes from the window; one scratch bitmap
// of its size is taken from the pool; the list is replayed back to front, each record
// clipped to its visible part and skipped when that misses the update area; the bitmap
// reaches the screen in one blit. Translucent records paint into a second scratch
// bitmap holding a copy of what lies below and are cross-faded back.
#include "toolkit/QuickPaintList.h"

#include <algorithm>
#include <vector>

namespace vantor {

namespace {

// Regions and scratch bitmaps are released on every path, exceptions included.
class TRegion {
 public:
  explicit TRegion(HRGN h = nullptr) : h_(h) {}
  ~TRegion() {
    if (h_) DeleteObject(h_);
  }
  TRegion(const TRegion&) = delete;
  TRegion& operator=(const TRegion&) = delete;
  HRGN get() const { return h_; }
  HRGN release() {
    HRGN h = h_;
    h_ = nullptr;
    return h;
  }
  void reset(HRGN h = nullptr) {
    if (h_) DeleteObject(h_);
    h_ = h;
  }

 private:
  HRGN h_;
};

class TScratch {
 public:
  TScratch() = default;
  ~TScratch() {
    if (dib_) ReleaseScratchDIB(dib_);
  }
  TScratch(const TScratch&) = delete;
  TScratch& operator=(const TScratch&) = delete;
  TDIB* Acquire(int w, int h) { return dib_ = AcquireScratchDIB(w, h); }
  TDIB* get() const { return dib_; }

 private:
  TDIB* dib_ = nullptr;
};

// A context's clip region and window origin, put back at the end of a scope.
class TDCState {
 public:
  explicit TDCState(HDC dc) : dc_(dc), clip_(CreateRectRgn(0, 0, 0, 0)) {
    hasClip_ = GetClipRgn(dc, clip_.get()) == 1;
    GetWindowOrgEx(dc, &org_);
  }
  ~TDCState() { Restore(); }
  void Restore() {
    SelectClipRgn(dc_, hasClip_ ? clip_.get() : nullptr);
    SetWindowOrgEx(dc_, org_.x, org_.y, nullptr);
  }
  const POINT& Org() const { return org_; }
  HRGN Clip() const { return hasClip_ ? clip_.get() : nullptr; }

 private:
  HDC dc_;
  TRegion clip_;
  POINT org_{};
  bool hasClip_ = false;
};

// The context state a record's paint needs, prepared only when its canvas asks for the
// context (see TQuickControlCanvasEx::LendLazily).
struct TLazyDC {
  HDC DC;
  POINT Org;       // window origin for the record
  TRect Device;    // the record's bounds in device coordinates
  HRGN SavedClip;  // the paint's own clip (device coordinates), or 0
  static void Prepare(void* data) {
    const auto* s = static_cast<const TLazyDC*>(data);
    SetWindowOrgEx(s->DC, s->Org.x, s->Org.y, nullptr);
    HRGN clip = CreateRectRgnIndirect(vcl::AsRECT(&s->Device));
    if (s->SavedClip) CombineRgn(clip, clip, s->SavedClip, RGN_AND);
    SelectClipRgn(s->DC, clip);
    DeleteObject(clip);
  }
};

// Lends a canvas a bitmap and, unless it keeps its own, a context for one paint: at
// once, or (Lazy) set up only when the control asks for it.
class TCanvasLend {
 public:
  TCanvasLend(TQuickControlCanvasEx* cv, HDC dc, TDIB* dib, TLazyDC* lazy = nullptr) : cv_(cv), oldDIB_(cv->DIB) {
    cv->DIB = dib;
    if (!dc || (cv->QuickFlags & qfKeepCanvasHandle)) return;
    mode_ = lazy ? kLazy : kNow;
    if (lazy) {
      cv->LendLazily(dc, &TLazyDC::Prepare, lazy);
    } else {
      cv->Lock();
      cv->SetHandle(dc);
    }
  }
  ~TCanvasLend() {
    if (mode_ == kLazy) {
      cv_->EndLazyLend();
    } else if (mode_ == kNow) {
      cv_->SetHandle(nullptr);
      cv_->Unlock();
    }
    cv_->DIB = oldDIB_;
  }
  TCanvasLend(const TCanvasLend&) = delete;
  TCanvasLend& operator=(const TCanvasLend&) = delete;

 private:
  enum { kNone, kNow, kLazy } mode_ = kNone;
  TQuickControlCanvasEx* cv_;
  TDIB* oldDIB_;
};

// Keeps a list from being rebuilt while its records are being replayed.
class TListLock {
 public:
  explicit TListLock(TQuickPaintList* l) : l_(l) { ++l_->LockCount; }
  ~TListLock() { --l_->LockCount; }
  TListLock(const TListLock&) = delete;
  TListLock& operator=(const TListLock&) = delete;

 private:
  TQuickPaintList* l_;
};

TRect ToRect(const RECT& r) { return {r.left, r.top, r.right, r.bottom}; }

bool IsQuickWindow(const TControl* c) { return dynamic_cast<const TQuickWinControl*>(c) != nullptr; }

bool IsRootControl(const TControl* c) {
  TQuickControlCanvasEx* cv = QuickCanvasOf(c);
  return cv && (cv->QuickFlags & qfPaintRoot);
}

TQuickPaintList* ListOf(const TControl* c) {
  TQuickControlCanvasEx* cv = QuickCanvasOf(c);
  return cv && cv->HasPaintList() ? cv->PaintList() : nullptr;
}

void SubtractRect(HRGN from, const TRect& r) {
  if (!from || r.IsEmpty()) return;
  TRegion h(CreateRectRgnIndirect(vcl::AsRECT(&r)));
  CombineRgn(from, from, h.get(), RGN_DIFF);
}

// The rectangles of a context's clip region in its logical coordinates; empty when it
// has none.
std::vector<TRect> ClipRects(HDC dc) {
  std::vector<TRect> out;
  TRegion rgn(CreateRectRgn(0, 0, 0, 0));
  if (GetClipRgn(dc, rgn.get()) != 1) return out;
  const DWORD size = GetRegionData(rgn.get(), 0, nullptr);
  if (!size) return out;
  std::vector<uint8_t> buf(size);
  auto* data = reinterpret_cast<RGNDATA*>(buf.data());
  if (!GetRegionData(rgn.get(), size, data)) return out;
  const RECT* rects = reinterpret_cast<const RECT*>(data->Buffer);
  for (DWORD i = 0; i < data->rdh.nCount; ++i) {
    POINT p[2] = {{rects[i].left, rects[i].top}, {rects[i].right, rects[i].bottom}};
    DPtoLP(dc, p, 2);
    out.push_back({p[0].x, p[0].y, p[1].x, p[1].y});
  }
  return out;
}

void CallPaint(TControl* c, uint32_t kind, TDIB* dib, TQuickControlCanvasEx* qc) {
  TQuickPaintStats& stats = QuickPaintStats();
  ++stats.Paints;
  if (dib) stats.Pixels += static_cast<int64_t>(dib->GetClipRect().Width()) * dib->GetClipRect().Height();
  if (kind & pkOverlay) {
    qc->InOverlayPass = true;
    try {
      c->Paint();
    } catch (...) {
      qc->InOverlayPass = false;
      throw;
    }
    qc->InOverlayPass = false;
  } else {
    c->Paint();
  }
}

// Lazy: the context is the record's, set up only if the control asks for it.
void PaintNow(TControl* c, uint32_t kind, HDC dc, TDIB* dib, TQuickControlCanvasEx* qc, TLazyDC* lazy = nullptr) {
  if (kind & pkWindowed) {
    PaintQuickWindow(static_cast<TWinControl*>(c), dc, dib);
    return;
  }
  TCanvasLend lend(qc, dc, dib, lazy && lazy->DC == dc ? lazy : nullptr);
  CallPaint(c, kind, dib, qc);
}

// One record at the control's paint alpha.
void PaintItem(TControl* c, uint32_t kind, HDC dc, TDIB* dib, TQuickControlCanvasEx* qc, TLazyDC* lazy = nullptr) {
  const int alpha = c->PaintAlpha;
  if (alpha >= 256 || (kind & pkFullAlpha) || !dib) return PaintNow(c, kind, dc, dib, qc, lazy);
  if (alpha <= 0) return;
  const TRect clip = dib->GetClipRect();
  if (clip.IsEmpty()) return;
  TScratch scratch;
  TDIB* s = scratch.Acquire(clip.Width(), clip.Height());
  dib->DrawOn(*s, 0, 0, clip);  // what lies below, to be painted over and cross-faded
  {
    TDIBOriginScope origin(*s, -clip.Left, -clip.Top);
    s->SetClipRect(clip, 1);
    PaintNow(c, kind, s->DC(), s, qc);
  }
  s->AlphaBlendOn(*dib, clip.Left, clip.Top, {0, 0, clip.Width(), clip.Height()}, -alpha);
}

// A record, once per rectangle of the context's clip region for qfClipRects canvases.
void PaintRecord(TControl* c, uint32_t kind, HDC dc, TDIB* dib) {
  TQuickControlCanvasEx* qc = QuickCanvasOf(c);
  if (!qc) {
    // A plain framework control paints itself with the context.
    if (!(kind & pkWindowed)) c->Perform(WM_PAINT, reinterpret_cast<WPARAM>(dc), 0);
    return;
  }
  if (!(qc->QuickFlags & qfClipRects) || (kind & pkWindowed) || !dib) return PaintItem(c, kind, dc, dib, qc);
  const std::vector<TRect> rects = ClipRects(dc);
  if (rects.empty()) return PaintItem(c, kind, dc, dib, qc);
  const TRect saved = dib->GetClipRect();
  for (const TRect& r : rects) {
    const TRect part = Intersect(r, saved);
    if (part.IsEmpty()) continue;
    dib->SetClipRect(part, 1);
    PaintItem(c, kind, dc, dib, qc);
  }
  dib->SetClipRect(saved, 1);
}

// A record whose visible part is one rectangle and whose control draws into the
// bitmap: no context work unless the control asks for the context.
bool PaintLazily(const TQuickPaintItem& item, HDC dc, TDIB* dib, const TRect& area, const TDCState& saved) {
  TQuickControlCanvasEx* qc = QuickCanvasOf(item.Control);
  if (item.ClipRgn || !dib || !qc || (item.Kind & pkWindowed) || (qc->QuickFlags & qfClipRects)) return false;
  const POINT org = saved.Org();
  TLazyDC lazy{dc, {org.x - item.OffsetX, org.y - item.OffsetY}, item.Bounds.Offset(-org.x, -org.y), saved.Clip()};
  const TRect box = Intersect(item.Bounds, area);
  if (box.IsEmpty() || (lazy.SavedClip && !RectInRegion(lazy.SavedClip, vcl::AsRECT(&lazy.Device)))) return true;
  dib->MoveOrigin(item.OffsetX, item.OffsetY, 1);
  const TRect dibClip = dib->GetClipRect();
  try {
    if (dib->IntersectClipRect(box.Offset(-item.OffsetX, -item.OffsetY), 1))
      PaintItem(item.Control, item.Kind, dc, dib, qc, &lazy);
  } catch (...) {
    dib->SetClipRect(dibClip, 1);
    dib->MoveOrigin(-item.OffsetX, -item.OffsetY, 1);
    throw;
  }
  dib->SetClipRect(dibClip, 1);
  dib->MoveOrigin(-item.OffsetX, -item.OffsetY, 1);
  return true;
}

void PaintRecords(TQuickPaintList* list, HDC dc, TDIB* dib, const TRect& area, const TDCState& saved) {
  TListLock lock(list);
  const POINT org = saved.Org();
  for (int i = list->Count - 1; i >= 0; --i) {
    const TQuickPaintItem item = list->Item(i);
    if (Intersect(item.Bounds, area).IsEmpty()) continue;
    if (PaintLazily(item, dc, dib, area, saved)) continue;
    SetWindowOrgEx(dc, org.x - item.OffsetX, org.y - item.OffsetY, nullptr);
    TRegion clip;
    if (item.ClipRgn) {
      clip.reset(CreateRectRgn(0, 0, 0, 0));
      CombineRgn(clip.get(), item.ClipRgn, nullptr, RGN_COPY);
      OffsetRgn(clip.get(), -org.x, -org.y);
    } else {
      const TRect b = item.Bounds.Offset(-org.x, -org.y);
      clip.reset(CreateRectRgnIndirect(vcl::AsRECT(&b)));
    }
    if (saved.Clip()) CombineRgn(clip.get(), clip.get(), saved.Clip(), RGN_AND);
    RECT box;
    if (SelectClipRgn(dc, clip.get()) == NULLREGION || GetClipBox(dc, &box) == NULLREGION) continue;
    if (dib) {
      dib->MoveOrigin(item.OffsetX, item.OffsetY, 1);
      const TRect dibClip = dib->GetClipRect();
      try {
        if (dib->IntersectClipRect(ToRect(box), 1)) PaintRecord(item.Control, item.Kind, dc, dib);
      } catch (...) {
        dib->SetClipRect(dibClip, 1);
        dib->MoveOrigin(-item.OffsetX, -item.OffsetY, 1);
        throw;
      }
      dib->SetClipRect(dibClip, 1);
      dib->MoveOrigin(-item.OffsetX, -item.OffsetY, 1);
    } else {
      PaintRecord(item.Control, item.Kind, dc, nullptr);
    }
  }
}

void PaintWithoutList(TWinControl* w, TQuickControlCanvasEx* cv, HDC dc, TDIB* dib, const TRect& area,
                      TDCState& saved) {
  std::vector<TControl*> kids;
  for (int i = 0; i < w->GraphicControlCount(); ++i) {
    TControl* c = w->Controls(i);
    if (c->Visible() && !Intersect(c->BoundsRect(), area).IsEmpty()) kids.push_back(c);
  }
  int kind = SIMPLEREGION;
  for (TControl* c : kids)
    if (c->ControlStyle.Contains(vcl::csOpaque) || (!dib && c->ControlStyle.Contains(vcl::csQuickTransparent))) {
      const TRect b = c->BoundsRect();
      kind = ExcludeClipRect(dc, b.Left, b.Top, b.Right, b.Bottom);
      if (kind == NULLREGION) break;
    }
  RECT box;
  if (kind != NULLREGION && GetClipBox(dc, &box) != NULLREGION) {
    TCanvasLend lend(cv, nullptr, dib);
    ++QuickPaintStats().Paints;
    w->PaintWindow(dc);
  }
  saved.Restore();
  const POINT org = saved.Org();
  for (TControl* c : kids) {
    SetWindowOrgEx(dc, org.x - c->Left(), org.y - c->Top(), nullptr);
    IntersectClipRect(dc, 0, 0, c->Width(), c->Height());
    if (dib) {
      dib->MoveOrigin(c->Left(), c->Top(), 1);
      const TRect dibClip = dib->GetClipRect();
      if (dib->IntersectClipRect({0, 0, c->Width(), c->Height()}, 1))
        c->Perform(WM_PAINT, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(dib));
      dib->SetClipRect(dibClip, 1);
      dib->MoveOrigin(-c->Left(), -c->Top(), 1);
    } else {
      c->Perform(WM_PAINT, reinterpret_cast<WPARAM>(dc), 0);
    }
    saved.Restore();
  }
}

// The parent's background under a transparent windowless control, into its scratch
// bitmap (which holds the control's work area).
void PaintParentBackground(TControl* c, TDIB& dib, const TRect& work) {
  TWinControl* p = c->Parent();
  const int sx = work.Left + c->Left(), sy = work.Top + c->Top();
  TDIBOriginScope origin(dib, -sx, -sy);
  if (TQuickControlCanvasEx* pcv = QuickCanvasOf(p)) {
    TCanvasLend lend(pcv, nullptr, &dib);
    p->PaintWindow(dib.DC());
  } else {
    p->PaintWindow(dib.DC());
  }
}

}  // namespace

// ---- TDIBOriginScope ----------------------------------------------------------------------

HDC OwnDC(TDIB& DIB) { return DIB.IsMemoryImage() || DIB.ExternalMemory() ? nullptr : DIB.DC(); }

TDIBOriginScope::TDIBOriginScope(TDIB& DIB, int DX, int DY) : dib_(DIB), dc_(OwnDC(DIB)), dx_(DX), dy_(DY) {
  dib_.MoveOrigin(DX, DY, 1);
  if (dc_) {
    GetWindowOrgEx(dc_, &org_);
    SetWindowOrgEx(dc_, org_.x - DX, org_.y - DY, nullptr);
  }
}

TDIBOriginScope::~TDIBOriginScope() {
  if (dc_) SetWindowOrgEx(dc_, org_.x, org_.y, nullptr);
  dib_.MoveOrigin(-dx_, -dy_, 1);
}

// ---- TQuickPaintList ----------------------------------------------------------------------

void TQuickPaintList::Clear() {
  for (int i = 0; i < Count; ++i)
    if (HRGN r = Item(i).ClipRgn) DeleteObject(r);
  if (BaseClipRgn) DeleteObject(BaseClipRgn);
  BaseClipRgn = nullptr;
  SetCount(0);
  Valid = false;
}

TQuickPaintItem* TQuickPaintList::Find(const TControl* Control) const {
  for (int i = 0; i < Count; ++i)
    if (Item(i).Control == Control && !(Item(i).Kind & pkOverlay)) return &Item(i);
  return nullptr;
}

// ---- TPaintListBuilder --------------------------------------------------------------------

void TPaintListBuilder::Build() {
  TWinControl* c = control_;
  if (!c->Visible()) {
    for (int i = c->GraphicControlCount(); i < c->ControlCount(); ++i)
      if (TQuickPaintList* l = ListOf(c->Controls(i))) l->Valid = false;
    return;
  }
  TQuickControlCanvasEx* cv = QuickCanvasOf(c);
  if (IsRootControl(c) && !base_) {
    // Without a base region of its own a root still gets one, so that the windows it
    // does not paint are cut out of its blit; one that covers everything is dropped.
    base_ = c->GetRgn_BaseClip();
    if (!base_) base_ = CreateRectRgnIndirect(vcl::AsRECT(&rect_));
    list_->BaseClipRgn = base_;
  }
  const TRect area = Intersect({0, 0, c->Width(), c->Height()}, rect_);
  const TRect own = Intersect(c->GetRect_Outside(), rect_);
  if (cv->QuickFlags & qfOverlay) Add(c, 0, 0, pkOwnerOverlay, own);
  for (int i = c->ControlCount() - 1; i >= c->GraphicControlCount(); --i) {
    auto* w = static_cast<TWinControl*>(c->Controls(i));
    // Whether the child shows inside this window, not whether the screen shows it: a
    // list made before the root's window first shows (a layered window's first
    // picture) stays true once it does.
    if (!w->Visible() || !w->HandleAllocated() || !(GetWindowLongW(w->Handle(), GWL_STYLE) & WS_VISIBLE)) continue;
    if (IsQuickWindow(w) && !IsRootControl(w) && QuickCanvasOf(w)) {
      AddWindowedChild(w, area);
    } else {
      // Any other window paints itself: nothing under it is painted by us.
      const TRect hole = Intersect(w->BoundsRect(), area);
      SubtractRect(visible_, hole);
      SubtractRect(base_, hole);
    }
  }
  for (int i = c->GraphicControlCount() - 1; i >= 0; --i) {
    TControl* k = c->Controls(i);
    if (!k->Visible() || (k->QuickFlags & qfNoPaint) || k->PaintAlpha <= 0) continue;
    Add(k, k->Left(), k->Top(), pkChild, Intersect(k->GetRect_Outside().Offset(k->Left(), k->Top()), area));
  }
  if (!(cv->QuickFlags & qfNoPaint)) Add(c, 0, 0, pkOwner, own);
  if (list_->BaseClipRgn) {
    TRegion whole(CreateRectRgnIndirect(vcl::AsRECT(&rect_)));
    if (EqualRgn(whole.get(), list_->BaseClipRgn)) {
      DeleteObject(list_->BaseClipRgn);
      list_->BaseClipRgn = nullptr;
    }
  }
}

void TPaintListBuilder::AddWindowedChild(TWinControl* w, const TRect& area) {
  const int x = w->Left(), y = w->Top();
  Add(w, x, y, pkWindowedChild, Intersect(w->GetRect_Outside().Offset(x, y), area));
  if (w->PaintAlpha <= 0) {
    if (TQuickPaintList* l = ListOf(w)) l->Clear();
    return;
  }
  // An opaque child's parts hide what lies below it; a translucent one hides nothing.
  const bool opaque = w->PaintAlpha >= 256;
  HRGN vis = visible_;
  TRegion copy;
  if (!opaque) {
    copy.reset(CreateRectRgn(0, 0, 0, 0));
    CombineRgn(copy.get(), visible_, nullptr, RGN_COPY);
    vis = copy.get();
  }
  OffsetRgn(vis, -x, -y);
  if (base_) OffsetRgn(base_, -x, -y);
  BuildPaintList(w, base_, vis, Intersect(w->GetRect_Outside(), area.Offset(-x, -y)));
  if (base_) OffsetRgn(base_, x, y);
  if (opaque) OffsetRgn(vis, x, y);
}

void TPaintListBuilder::Add(TControl* Control, int OffsetX, int OffsetY, uint32_t Kind, const TRect& Rect) {
  if (Rect.IsEmpty() || !RectInRegion(visible_, vcl::AsRECT(&Rect))) return;
  TRegion part(CreateRectRgnIndirect(vcl::AsRECT(&Rect)));
  const int kind = CombineRgn(part.get(), part.get(), visible_, RGN_AND);
  if (kind == NULLREGION || kind == ERROR) return;
  RECT box;
  GetRgnBox(part.get(), &box);
  auto* item = static_cast<TQuickPaintItem*>(list_->Add());
  item->Control = Control;
  item->OffsetX = OffsetX;
  item->OffsetY = OffsetY;
  item->Bounds = ToRect(box);
  item->Kind = Kind;
  item->ClipRgn = nullptr;
  if (kind != SIMPLEREGION) item->ClipRgn = part.release();
  if ((Kind & (pkWindowed | pkNoHide)) || !Control->ControlStyle.Contains(vcl::csOpaque)) return;
  if (!(Kind & pkFullAlpha) && Control->PaintAlpha < 256) return;
  SubtractRect(visible_, Intersect(Control->GetRect_Opacity().Offset(OffsetX, OffsetY), Rect));
}

// ---- Composite painter --------------------------------------------------------------------

void PaintQuickWindow(TWinControl* W, HDC DC, TDIB* DIB) {
  TQuickControlCanvasEx* cv = QuickCanvasOf(W);
  if (!cv) return;
  const bool real = DC == nullptr;
  HWND hwnd = W->HandleAllocated() ? W->Handle() : nullptr;
  if (real && !hwnd) return;
  vcl::TPoint off;
  if (real) {
    TWinControl* root = FindPaintRoot(W, off);
    if (root != W) {
      // The root paints this window's pixels: what the system asked of this window
      // (an area a resize exposed, say) is handed to the root, then validated here.
      TRegion pending(CreateRectRgn(0, 0, 0, 0));
      const int kind = GetUpdateRgn(hwnd, pending.get(), FALSE);
      if (kind != NULLREGION && kind != ERROR && root->HandleAllocated()) {
        OffsetRgn(pending.get(), off.X, off.Y);
        RedrawWindow(root->Handle(), nullptr, pending.get(), RDW_INVALIDATE | RDW_NOCHILDREN);
      }
      ValidateRgn(hwnd, nullptr);
      return;
    }
  }
  if (IsRootControl(W)) {
    TQuickPaintList* l = cv->PaintList();
    if (!l->Valid && l->LockCount == 0) {
      const TRect outside = W->GetRect_Outside();
      TRegion visible(CreateRectRgnIndirect(vcl::AsRECT(&outside)));
      BuildPaintList(W, nullptr, visible.get(), outside);
    }
  }
  TQuickPaintList* list = cv->HasPaintList() && cv->PaintList()->Valid ? cv->PaintList() : nullptr;
  const bool buffered = (cv->QuickFlags & qfNoFlicker) || list;

  TRegion update;
  PAINTSTRUCT ps{};
  HDC wdc = DC;
  TRect area;
  if (real) {
    wdc = BeginPaint(hwnd, &ps);
    // The damage, as the paint's context holds it (what is damaged and visible, in screen
    // coordinates): read from the context, where asking the window costs a round trip to
    // the window system. Without it the whole clip box is painted.
    if (buffered && wdc) {
      update.reset(CreateRectRgn(0, 0, 0, 0));
      POINT org;
      if (GetRandomRgn(wdc, update.get(), SYSRGN) == 1 && GetDCOrgEx(wdc, &org))
        OffsetRgn(update.get(), -org.x, -org.y);
      else
        update.reset();
    }
    RECT cb;
    if (GetClipBox(wdc, &cb) != NULLREGION) area = ToRect(cb);
  } else if (DIB) {
    area = DIB->GetClipRect();
  } else {
    RECT cb;
    if (GetClipBox(DC, &cb) != NULLREGION) area = ToRect(cb);
  }
  struct TEndPaint {
    HWND h;
    PAINTSTRUCT* ps;
    bool on;
    ~TEndPaint() {
      if (on) EndPaint(h, ps);
    }
  } endPaint{hwnd, &ps, real};

  if (area.IsEmpty() || W->IsDestroying()) return;
  TScratch scratch;
  TDIB* target = DIB;
  HDC tdc = DC;
  if (!DIB && buffered) {
    if (list && list->BaseClipRgn) {
      ExtSelectClipRgn(wdc, list->BaseClipRgn, RGN_AND);
      RECT cb;
      if (GetClipBox(wdc, &cb) == NULLREGION) return;
      area = ToRect(cb);
      if (update.get()) CombineRgn(update.get(), update.get(), list->BaseClipRgn, RGN_AND);
    }
    target = scratch.Acquire(area.Width(), area.Height());
    tdc = target->DC();
    if (!tdc) return;
    target->MoveOrigin(-area.Left, -area.Top, 1);
    SetWindowOrgEx(tdc, area.Left, area.Top, nullptr);
    if (update.get() && real) {
      OffsetRgn(update.get(), -area.Left, -area.Top);
      SelectClipRgn(tdc, update.get());
    } else {
      SelectClipRgn(tdc, nullptr);
    }
  } else if (!DIB) {
    tdc = wdc;
  }
  {
    TDCState saved(tdc);
    if (list && !W->ControlState.Contains(vcl::csPaintCopy))
      PaintRecords(list, tdc, target, area, saved);
    else
      PaintWithoutList(W, cv, tdc, target, area, saved);
  }
  if (scratch.get()) {
    SelectClipRgn(tdc, nullptr);
    SetWindowOrgEx(tdc, 0, 0, nullptr);
    target->MoveOrigin(area.Left, area.Top, 1);
    target->DrawToDC(wdc, area.Left, area.Top, {0, 0, area.Width(), area.Height()});
    ++QuickPaintStats().Blits;
  }
}

// ---- Paint of a windowless control --------------------------------------------------------

void TQuickGraphicControl::WMPaint(TMessage& m) {
  HDC dc = reinterpret_cast<HDC>(m.WParam);
  auto* dib = reinterpret_cast<TDIB*>(m.LParam);
  if (!dc || IsDestroying()) return;
  if (!(QuickFlags & qfNoFlicker)) {
    TCanvasLend lend(canvas_, dc, dib);
    ++QuickPaintStats().Paints;
    Paint();
    return;
  }
  TScratch scratch;
  TDIB* target = dib;
  TRect work{0, 0, Width(), Height()};
  if (!dib) {
    RECT cb;
    if (GetClipBox(dc, &cb) == NULLREGION) return;
    work = Intersect(ToRect(cb), work);
    if (work.IsEmpty()) return;
    target = scratch.Acquire(work.Width(), work.Height());
    if ((QuickFlags & qfTransparent) && Parent()) PaintParentBackground(this, *target, work);
  }
  const std::vector<TRect> rects = (QuickFlags & qfClipRects) ? ClipRects(dc) : std::vector<TRect>{};
  {
    TDIBOriginScope origin(*target, dib ? 0 : -work.Left, dib ? 0 : -work.Top);
    const TRect saved = target->GetClipRect();
    if (target->IntersectClipRect(work, 1)) {
      const TRect clip = target->GetClipRect();
      TCanvasLend lend(canvas_, dib ? dc : target->DC(), target);
      TQuickPaintStats& stats = QuickPaintStats();
      if (rects.empty()) {
        ++stats.Paints;
        stats.Pixels += static_cast<int64_t>(clip.Width()) * clip.Height();
        Paint();
      } else {
        for (const TRect& r : rects) {
          const TRect part = Intersect(r, clip);
          if (part.IsEmpty()) continue;
          target->SetClipRect(part, 1);
          ++stats.Paints;
          stats.Pixels += static_cast<int64_t>(part.Width()) * part.Height();
          Paint();
        }
      }
    }
    target->SetClipRect(saved, 1);
  }
  if (scratch.get()) {
    target->DrawToDC(dc, work.Left, work.Top, {0, 0, work.Width(), work.Height()});
    ++QuickPaintStats().Blits;
  }
}

// ---- Touch hit testing --------------------------------------------------------------------

namespace {
struct TTouchHitInput {
  UINT32 PointerId;
  POINT Point;
  RECT BoundingBox;
  RECT NonOccludedBoundingBox;
  UINT32 Orientation;
};
struct TTouchProximity {
  UINT16 Score;
  POINT AdjustedPoint;
};
using EvaluateFn = BOOL(WINAPI*)(const RECT*, const TTouchHitInput*, TTouchProximity*);
using PackFn = LRESULT(WINAPI*)(const TTouchHitInput*, const TTouchProximity*);

template <class F>
F User32(const char* name) {
  return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), name)));
}
}  // namespace

bool TouchHitTest(TQuickCustomControl* Control, TMessage& Message) {
  static const auto evaluate = User32<EvaluateFn>("EvaluateProximityToRect");
  static const auto pack = User32<PackFn>("PackTouchHitTestingProximityEvaluation");
  if (!evaluate || !pack || !Message.LParam) return false;
  const auto* input = reinterpret_cast<const TTouchHitInput*>(Message.LParam);
  TTouchProximity best{4095, input->Point};
  const auto consider = [&](TControl* c, const TRect& clientRect) {
    const vcl::TPoint o = c->ClientToScreen({0, 0});
    const RECT r{clientRect.Left + o.X, clientRect.Top + o.Y, clientRect.Right + o.X, clientRect.Bottom + o.Y};
    TTouchProximity p{};
    if (evaluate(&r, input, &p) && p.Score < best.Score) best = p;
  };
  constexpr TQuickFlags both = qfSolid | qfTouchTarget;
  if ((Control->QuickFlags & both) == both) consider(Control, Control->ClientRect());
  for (int i = 0; i < Control->GraphicControlCount(); ++i) {
    TControl* c = Control->Controls(i);
    if ((c->QuickFlags & both) == both && c->Visible() && c->Enabled()) consider(c, c->ClientRect());
  }
  Message.Result = pack(input, &best);
  return true;
}

}  // namespace vantor
