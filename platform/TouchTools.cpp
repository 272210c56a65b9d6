/*
 * Turns the raw records of touch messages into contacts grouped by control, and calls DoTouch on
 * controls whose contacts changed. A message passes from HandleMessage through ProcessInput, which
 * creates or updates one list entry per contact identifier, to Deliver, which calls out group by
 * group and then sweeps away finished contacts. DoTouch can re-enter all of this or destroy
 * controls, so the code relies on shared state: busy_ stacks the running calls, sequence stamps
 * separate seen inputs from newer ones, and Notification clears pointers to destroyed controls.
 */
#include "platform/TouchTools.h"

#include <algorithm>
#include <cmath>

#include "platform/QuickDispMetrics.h"
#include "vcl/SysInit.h"

namespace vantor {

TTouchFunctions TouchFunctions;
TTouchEngine* TouchEngine = nullptr;

namespace {

constexpr uint32_t kDown = TOUCHEVENTF_DOWN, kMove = TOUCHEVENTF_MOVE, kUp = TOUCHEVENTF_UP,
                   kInRange = TOUCHEVENTF_INRANGE;
// The flags whose change makes a contact "changed" (move, down, up, in range, primary).
constexpr uint32_t kComparedFlags = 0x1F;

template <class F>
void Bind(HMODULE module, const char* name, F& fn) {
  fn = reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

void InitUnit() {
  BindTouchFunctions();
  // Read before the shared settings, whose "Input device type" falls back to it.
  InputDeviceType = 0;
  TouchEngine = new TTouchEngine();
}

void FinalizeUnit() {
  vcl::TObject::Free(TouchEngine);
  TouchEngine = nullptr;
}

vcl::TUnitRegistration registration("TouchTools", vcl::urTouch, &InitUnit, &FinalizeUnit);

}  // namespace

void BindTouchFunctions() {
  // Cleared first, so that a repeated binding leaves no old pointer behind when a lookup fails.
  TouchFunctions = {};
  HMODULE user = GetModuleHandleW(L"user32.dll");
  if (!user) return;
  Bind(user, "RegisterTouchWindow", TouchFunctions.RegisterTouchWindow);
  Bind(user, "UnregisterTouchWindow", TouchFunctions.UnregisterTouchWindow);
  Bind(user, "GetTouchInputInfo", TouchFunctions.GetTouchInputInfo);
  Bind(user, "CloseTouchInputHandle", TouchFunctions.CloseTouchInputHandle);
  Bind(user, "PhysicalToLogicalPointForPerMonitorDPI", TouchFunctions.PhysicalToLogicalPoint);
  if (!TouchFunctions.PhysicalToLogicalPoint) Bind(user, "PhysicalToLogicalPoint", TouchFunctions.PhysicalToLogicalPoint);
  Bind(user, "RegisterTouchHitTestingWindow", TouchFunctions.RegisterTouchHitTestingWindow);
  Bind(user, "EvaluateProximityToRect", TouchFunctions.EvaluateProximityToRect);
  Bind(user, "PackTouchHitTestingProximityEvaluation", TouchFunctions.PackTouchHitTestingProximityEvaluation);
}

// ---- TTouchContact ------------------------------------------------------------------

void TTouchContact::MarkStart() {
  // X, Y and Time must already hold the new input, which is why ProcessInput calls this after
  // storing them.
  StartX = X;
  StartY = Y;
  StartTime = Time;
  DownTime = Time;
}

bool TTouchContact::Displacement(float& DX, float& DY) const {
  DX = DY = 0;
  if (!(Flags & (kMove | kDown | kUp))) return false;
  // Without metrics the travel stays in physical pixels. At a TrueScale of 1.5, a move of 30
  // pixels gives 20.
  const float scale = MainMetrics && MainMetrics->TrueScale > 0 ? MainMetrics->TrueScale : 1.0f;
  DX = (X - StartX) / scale;
  DY = (Y - StartY) / scale;
  return true;
}

// ---- TTouchEngine -------------------------------------------------------------------

TTouchEngine::TTouchEngine() : vcl::TComponent(nullptr), contacts_(sizeof(TEntry), true) {}

TTouchEngine::~TTouchEngine() = default;

void TTouchEngine::HandleMessage(vcl::TWinControl* Control, vcl::TMessage& Message) {
  const UINT count = LOWORD(Message.WParam);
  HTOUCHINPUT handle = reinterpret_cast<HTOUCHINPUT>(Message.LParam);
  // An exception thrown by a control's DoTouch ends here too, so the handle below is still closed.
  try {
    std::vector<TOUCHINPUT> inputs;
    if (Control && count > 0 && TouchFunctions.GetTouchInputInfo) {
      inputs.resize(count);
      if (!TouchFunctions.GetTouchInputInfo(handle, count, inputs.data(), sizeof(TOUCHINPUT))) inputs.clear();
    }
    // Without inputs (the system lacks touch, or the handle is bad) nothing changed.
    if (!inputs.empty()) ProcessInputs(Control, inputs.data(), static_cast<int>(inputs.size()));
  } catch (...) {
  }
  if (TouchFunctions.CloseTouchInputHandle) TouchFunctions.CloseTouchInputHandle(handle);
}

void TTouchEngine::ProcessInputs(vcl::TWinControl* Control, const TOUCHINPUT* Inputs, int Count) {
  if (!Control || !Inputs || Count <= 0) return;
  SetLastControl(Control);
  for (int i = 0; i < Count; ++i) {
    ProcessInput(Control, Inputs[i]);
    // A DoTouch run for a repeated identifier may have destroyed the window.
    if (lastControl_ != Control) return;
  }
  Deliver();
}

// lastControl_ changes before the old window is released, because Release keeps the notification
// on whatever lastControl_ names.
void TTouchEngine::SetLastControl(vcl::TWinControl* Control) {
  if (Control == lastControl_) return;
  vcl::TWinControl* old = lastControl_;
  lastControl_ = Control;
  Hold(Control);
  Release(old);
}

void TTouchEngine::ProcessInput(vcl::TWinControl* Control, const TOUCHINPUT& Input) {
  // Hundredths of physical pixels: whole pixels for the conversions, the fraction kept.
  const double fx = Input.x * 0.01, fy = Input.y * 0.01;
  POINT p{static_cast<LONG>(std::lround(fx)), static_cast<LONG>(std::lround(fy))};
  const float fracX = static_cast<float>(fx - p.x), fracY = static_cast<float>(fy - p.y);
  if (TouchFunctions.PhysicalToLogicalPoint && Control->HandleAllocated())
    TouchFunctions.PhysicalToLogicalPoint(Control->Handle(), &p);
  const vcl::TPoint screen{static_cast<int>(p.x), static_cast<int>(p.y)};
  // The mask keeps bits 29 to 31 free for the engine's own marks.
  const uint32_t flags = Input.dwFlags & tcfEventMask;
  const bool down = (flags & kDown) != 0;
  const bool hovering = (flags & kInRange) && !(flags & (kDown | kMove | kUp));

  int index = FindID(Input.dwID);
  if (index >= 0 && !(Entry(index)->Contact.Flags & tcfDelivered)) {
    // An earlier input of this message is still pending: deliver it, so every input is seen.
    Deliver();
    if (lastControl_ != Control) return;
    // Delivery may have removed or moved entries, so the old index is stale. If the pending input
    // was an up, the identifier is now unknown and a new down starts a fresh contact.
    index = FindID(Input.dwID);
  }

  // Only a down or a hover chooses a control; moves and ups stay with the one already stored.
  // Where no touch control is found, the entry gets a null Control and the next Sweep removes it.
  if (down || hovering) {
    vcl::TControl* target = vcl::FindDragTarget(screen, false);
    if (target && !target->ControlStyle.Contains(vcl::csTouch)) target = nullptr;
    // The contact's own entry is left out, so a repeated down on the same control does not count
    // itself as an earlier finger.
    const bool first = down && target && !Referenced(target, index);
    if (index < 0) {
      index = InsertionPoint(target);
      // Insert may return a recycled block with old contents, hence the full reset that follows.
      auto* e = static_cast<TEntry*>(contacts_.Insert(index));
      *e = TEntry{};
      TTouchContact& c = e->Contact;
      std::fill(std::begin(c.User), std::end(c.User), -1);
      c.ID = Input.dwID;
      c.Control = target;
      c.Flags = first ? tcfFirstOnControl : 0;
      c.Width = c.Height = -1;
      Hold(target);
    } else {
      vcl::TControl* old = Entry(index)->Contact.Control;
      if (old != target) {
        // The old control is released only after the move, since Release does nothing while a
        // contact still refers to it.
        Hold(target);
        index = MoveToGroup(index, target);
        Release(old);
      }
      TTouchContact& c = Entry(index)->Contact;
      if (down) c.Flags = (c.Flags & ~tcfFirstOnControl) | (first ? tcfFirstOnControl : 0);
    }
  }
  if (index < 0) return;  // not down and not known: a finger that went down elsewhere

  TEntry* e = Entry(index);
  TTouchContact& c = e->Contact;
  const vcl::TPoint client = c.Control ? c.Control->ScreenToClient(screen) : screen;
  const float x = static_cast<float>(client.X) + fracX, y = static_cast<float>(client.Y) + fracY;
  float w = -1, h = -1;
  if (Input.dwMask & TOUCHINPUTMASKF_CONTACTAREA) {
    w = static_cast<float>(Input.cxContact * 0.01);
    h = static_cast<float>(Input.cyContact * 0.01);
  }
  // Compared before the fields are overwritten. A delivered down with flags 26 (2+8+16) is stored
  // as 25 (1+8+16), so a following move with flags 25 at the same spot and size counts as
  // unchanged.
  const bool same = ((c.Flags ^ flags) & kComparedFlags) == 0 && c.X == x && c.Y == y && c.Width == w &&
                    c.Height == h;
  c.Time = Input.dwTime;
  c.X = x;
  c.Y = y;
  c.Width = w;
  c.Height = h;
  // Rebuilding the flags also drops tcfDelivered, which makes this input pending.
  c.Flags = flags | (c.Flags & tcfFirstOnControl) | (same ? tcfUnchanged : 0);
  if (down) c.MarkStart();
  e->Stamp = ++sequence_;
}

int TTouchEngine::FindID(uint32_t ID) const {
  for (int i = 0; i < contacts_.Count; ++i)
    if (Entry(i)->Contact.ID == ID) return i;
  return -1;
}

int TTouchEngine::InsertionPoint(const vcl::TControl* Control) const {
  for (int i = contacts_.Count - 1; i >= 0; --i)
    if (Entry(i)->Contact.Control == Control) return i + 1;
  return 0;
}

// Stops at the end of the first run, which is the whole group only because insertions keep a
// control's contacts adjacent.
bool TTouchEngine::FindGroup(const vcl::TControl* Control, int& Start, int& Count) const {
  Start = Count = 0;
  for (int i = 0; i < contacts_.Count; ++i) {
    if (Entry(i)->Contact.Control != Control) continue;
    Start = i;
    while (i < contacts_.Count && Entry(i)->Contact.Control == Control) ++i;
    Count = i - Start;
    return true;
  }
  return false;
}

bool TTouchEngine::Referenced(const vcl::TControl* Control, int Except) const {
  for (int i = 0; i < contacts_.Count; ++i)
    if (i != Except && Entry(i)->Contact.Control == Control) return true;
  return false;
}

// Null is never busy, although busy_ can contain null entries for controls destroyed during their
// call.
bool TTouchEngine::Busy(const vcl::TControl* Control) const {
  return Control && std::find(busy_.begin(), busy_.end(), Control) != busy_.end();
}

int TTouchEngine::MoveToGroup(int Index, vcl::TControl* Control) {
  // Copied out first, because Delete turns the block into a spare that Insert may hand back. The
  // target place is looked up after the removal: moving the first of A, A, B to B's group leaves
  // A, B and returns 2.
  TEntry moved = *Entry(Index);
  contacts_.Delete(Index);
  moved.Contact.Control = Control;
  const int to = InsertionPoint(Control);
  *static_cast<TEntry*>(contacts_.Insert(to)) = moved;
  return to;
}

void TTouchEngine::Hold(vcl::TControl* Control) {
  if (Control) FreeNotification(Control);
}

void TTouchEngine::Release(vcl::TControl* Control) {
  // Callers must drop their own reference first; the sending window, a running DoTouch or a
  // remaining contact each keep the notification.
  if (!Control || Control == lastControl_ || Busy(Control) || Referenced(Control)) return;
  RemoveFreeNotification(Control);
}

void TTouchEngine::Deliver() {
  // Each round delivers the first group that has a changed input not yet delivered; a
  // control inside its DoTouch (a modal loop that handled more touch messages) waits
  // for its call to return.
  for (;;) {
    vcl::TControl* next = nullptr;
    // The search restarts at the front each round, since DoTouch may have changed the list. An
    // unchanged contact triggers no call, but its control still sees it when another contact of
    // the group changed.
    for (int i = 0; i < contacts_.Count && !next; ++i) {
      const TTouchContact& c = Entry(i)->Contact;
      if (c.Control && !(c.Flags & (tcfDelivered | tcfUnchanged)) && !Busy(c.Control)) next = c.Control;
    }
    if (!next) break;
    DeliverGroup(next);
  }
  Sweep();
}

void TTouchEngine::DeliverGroup(vcl::TControl* Control) {
  // Taken before the call: with a mark of 7, an input stamped 8 during DoTouch stays pending.
  const uint32_t mark = sequence_;
  busy_.push_back(Control);
  // Runs however DoTouch ends: the contacts it saw count as delivered (inputs that came
  // during the call stay pending), and the enclosing call gets its group back.
  struct TAfter {
    TTouchEngine* Engine;
    vcl::TControl* Control;
    uint32_t Mark;
    ~TAfter() {
      // Notification nulls the stack entry when the control is destroyed, and then Control must
      // not be used. The entry is popped before Release, which would otherwise find the control
      // busy.
      const bool alive = Engine->busy_.back() != nullptr;
      Engine->busy_.pop_back();
      if (alive) {
        Engine->MarkDelivered(Control, Mark);
        Engine->Release(Control);
      }
      // Nested calls may have shifted the list, so the outer group's bounds are searched again
      // rather than restored from saved values.
      vcl::TControl* outer = Engine->busy_.empty() ? nullptr : Engine->busy_.back();
      if (!outer || !Engine->FindGroup(outer, Engine->groupStart_, Engine->groupCount_))
        Engine->groupStart_ = Engine->groupCount_ = 0;
    }
  } after{this, Control, mark};
  FindGroup(Control, groupStart_, groupCount_);
  Control->DoTouch();
}

void TTouchEngine::MarkDelivered(vcl::TControl* Control, uint32_t UpTo) {
  for (int i = 0; i < contacts_.Count; ++i) {
    TEntry* e = Entry(i);
    if (e->Contact.Control != Control || e->Stamp > UpTo) continue;
    uint32_t& f = e->Contact.Flags;
    f |= tcfDelivered;
    if (f & kDown) f = (f & ~kDown) | kMove;
  }
}

void TTouchEngine::Sweep() {
  // Runs backwards so that a removal does not shift entries still to be visited.
  for (int i = contacts_.Count - 1; i >= 0; --i) {
    TTouchContact& c = Entry(i)->Contact;
    if (c.Control && Busy(c.Control)) continue;  // its DoTouch is still running
    if (!c.Control || c.IsUp() || c.IsHovering()) {
      vcl::TControl* control = c.Control;
      contacts_.Delete(i);
      Release(control);
      continue;
    }
    // Unchanged contacts are marked as well, so their next input does not force an early delivery.
    c.Flags |= tcfDelivered;
    if (c.Flags & kDown) c.Flags = (c.Flags & ~kDown) | kMove;
  }
}

TTouchContact* TTouchEngine::Contact(int Index) const {
  if (Index < 0 || Index >= groupCount_ || groupStart_ + Index >= contacts_.Count) return nullptr;
  return &Entry(groupStart_ + Index)->Contact;
}

void TTouchEngine::Notification(vcl::TComponent* AComponent, vcl::TOperation Operation) {
  vcl::TComponent::Notification(AComponent, Operation);
  if (Operation != vcl::opRemove || !AComponent) return;
  // Entries are nulled, not erased, because each running DeliverGroup pops its own one.
  for (auto& b : busy_)
    if (b == AComponent) b = nullptr;
  if (AComponent == lastControl_) {
    // The window that reported the contacts is gone: so are they.
    lastControl_ = nullptr;
    // The controls are collected once each before the list is emptied, and released afterwards,
    // when no contact refers to them.
    std::vector<vcl::TControl*> held;
    for (int i = 0; i < contacts_.Count; ++i) {
      vcl::TControl* c = Entry(i)->Contact.Control;
      if (c && c != AComponent && std::find(held.begin(), held.end(), c) == held.end()) held.push_back(c);
    }
    contacts_.SetCount(0);
    groupStart_ = groupCount_ = 0;
    for (vcl::TControl* c : held) Release(c);
    return;
  }
  for (int i = 0; i < contacts_.Count; ++i)
    if (Entry(i)->Contact.Control == AComponent) Entry(i)->Contact.Control = nullptr;
}

void HandleTouchMessage(vcl::TWinControl* Control, vcl::TMessage& Message) {
  if (TouchEngine) {
    TouchEngine->HandleMessage(Control, Message);
  } else if (TouchFunctions.CloseTouchInputHandle) {
    // Without an engine the inputs go unread, but the handle is still closed.
    TouchFunctions.CloseTouchInputHandle(reinterpret_cast<HTOUCHINPUT>(Message.LParam));
  }
}

}  // namespace vantor
