// Multi-touch input of toolkit windows. One process-wide engine receives every WM_TOUCH
// that reaches a toolkit window, assigns each contact to the control under its first
// point, keeps it there while the finger stays down and hands each control its own
// contacts through DoTouch.
//
// Contacts live in one list in which the contacts of a control always lie next to each
// other; a control's DoTouch reads its group through Contact(0 .. GroupCount() - 1).
// Only controls with csTouch get contacts. A contact sees "down" exactly once: after
// each delivery its down flag turns into the move flag, and a contact that ended (up) or
// only hovered (in range, not touching) is removed.
//
// The engine holds a free notification on every control a contact refers to and on the
// window control that sent the last WM_TOUCH; a destroyed control leaves its contacts
// without control (removed at the next delivery), a destroyed sending window drops all
// contacts. A DoTouch may destroy its own control or run a modal loop that handles more
// touch messages: inputs that arrive for a control while it is inside its DoTouch are
// delivered to it once that call has returned.
//
// The window system's touch functions are looked up by name at unit start-up (many
// systems lack them); ProcessInputs takes decoded input records, so the engine does not
// depend on where they come from.
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

#include "platform/QuickLists.h"
#include "vcl/Controls.h"
#include "vcl/Messages.h"

namespace vantor {

// Bits of TTouchContact::Flags above the window system's touch event flags (bits 0..28:
// TOUCHEVENTF_MOVE 1, DOWN 2, UP 4, INRANGE 8, PRIMARY 16, NOCOALESCE 32, PEN 64, PALM 128).
inline constexpr uint32_t tcfEventMask = 0x1FFFFFFFu;
inline constexpr uint32_t tcfFirstOnControl = 1u << 29;  // went down on a control that had no contact
inline constexpr uint32_t tcfDelivered = 1u << 30;       // delivered at least once since its last input
inline constexpr uint32_t tcfUnchanged = 1u << 31;       // flags, position and size as at the input before

struct TTouchContact {
  vcl::TControl* Control;  // nullptr once that control is destroyed
  float StartX, StartY;    // where it went down, client coordinates of Control
  uint32_t StartTime;
  uint32_t DownTime;
  uint32_t ID;             // the window system's contact identifier
  uint32_t Time;           // of the latest input, in milliseconds
  uint32_t Flags;
  float X, Y;              // current position in client coordinates, with the sub-pixel fraction
  float Width, Height;     // contact size in pixels, -1 without a contact area
  int32_t User[4];         // free for the receiving control; -1 when the contact is made

  bool IsFirstOnControl() const { return (Flags & tcfFirstOnControl) != 0; }
  bool IsDown() const { return (Flags & TOUCHEVENTF_DOWN) != 0; }
  bool IsUp() const { return (Flags & TOUCHEVENTF_UP) != 0; }
  bool IsMove() const { return (Flags & TOUCHEVENTF_MOVE) != 0; }
  // In range of the digitizer without touching (a hovering pen).
  bool IsHovering() const {
    return (Flags & TOUCHEVENTF_INRANGE) && !(Flags & (TOUCHEVENTF_DOWN | TOUCHEVENTF_MOVE | TOUCHEVENTF_UP));
  }
  // Start position = current position, both start times = current time.
  void MarkStart();
  // When the contact moved, went down or went up: the travel since its start in
  // device-independent pixels of the main display's physical density (true); otherwise
  // (0, 0) and false.
  bool Displacement(float& DX, float& DY) const;
};
#if defined(_WIN32) && !defined(_WIN64)
static_assert(sizeof(TTouchContact) == 64, "contacts are 64-byte records");
#endif

// The window system's touch functions, each null when missing. Bound at unit start-up;
// tests replace them.
struct TTouchFunctions {
  BOOL(WINAPI* RegisterTouchWindow)(HWND, ULONG) = nullptr;
  BOOL(WINAPI* UnregisterTouchWindow)(HWND) = nullptr;
  BOOL(WINAPI* GetTouchInputInfo)(HTOUCHINPUT, UINT, PTOUCHINPUT, int) = nullptr;
  BOOL(WINAPI* CloseTouchInputHandle)(HTOUCHINPUT) = nullptr;
  // The per-monitor conversion where the system has it, else the older one.
  BOOL(WINAPI* PhysicalToLogicalPoint)(HWND, LPPOINT) = nullptr;
  BOOL(WINAPI* RegisterTouchHitTestingWindow)(HWND, ULONG) = nullptr;
  BOOL(WINAPI* EvaluateProximityToRect)(const RECT*, const TOUCH_HIT_TESTING_INPUT*,
                                        TOUCH_HIT_TESTING_PROXIMITY_EVALUATION*) = nullptr;
  LRESULT(WINAPI* PackTouchHitTestingProximityEvaluation)(const TOUCH_HIT_TESTING_INPUT*,
                                                          const TOUCH_HIT_TESTING_PROXIMITY_EVALUATION*) = nullptr;
};
extern TTouchFunctions TouchFunctions;
// Looks the functions up in the user library (unit start-up does it).
void BindTouchFunctions();

class TTouchEngine : public vcl::TComponent {
 public:
  TTouchEngine();
  ~TTouchEngine() override;

  // One WM_TOUCH that Control received: reads its inputs, processes them and closes the
  // input handle in every case. Errors inside are swallowed.
  void HandleMessage(vcl::TWinControl* Control, vcl::TMessage& Message);
  // The inputs of one WM_TOUCH, as the window system reports them (positions in
  // hundredths of physical screen pixels), that Control received.
  void ProcessInputs(vcl::TWinControl* Control, const TOUCHINPUT* Inputs, int Count);

  // The Index-th contact of the group being delivered; only valid inside DoTouch
  // (nullptr out of range).
  TTouchContact* Contact(int Index) const;
  int GroupStart() const { return groupStart_; }
  int GroupCount() const { return groupCount_; }

  // Every contact, in list order.
  int ContactCount() const { return contacts_.Count; }
  TTouchContact* Contacts(int Index) const { return &Entry(Index)->Contact; }
  vcl::TWinControl* LastControl() const { return lastControl_; }

 protected:
  void Notification(vcl::TComponent* AComponent, vcl::TOperation Operation) override;

 private:
  // A list block: the contact and the sequence number of its latest input.
  struct TEntry {
    TTouchContact Contact;
    uint32_t Stamp;
  };
  TEntry* Entry(int Index) const { return static_cast<TEntry*>(contacts_.Items[Index]); }

  void SetLastControl(vcl::TWinControl* Control);
  void ProcessInput(vcl::TWinControl* Control, const TOUCHINPUT& Input);
  int FindID(uint32_t ID) const;
  // Index after the last contact of Control (0 when it has none).
  int InsertionPoint(const vcl::TControl* Control) const;
  bool FindGroup(const vcl::TControl* Control, int& Start, int& Count) const;
  bool Referenced(const vcl::TControl* Control, int Except = -1) const;
  bool Busy(const vcl::TControl* Control) const;
  // Moves the contact at Index into Control's group; returns its new index.
  int MoveToGroup(int Index, vcl::TControl* Control);
  void Hold(vcl::TControl* Control);
  // Drops the free notification on Control when nothing needs it any more.
  void Release(vcl::TControl* Control);
  void Deliver();
  void DeliverGroup(vcl::TControl* Control);
  void MarkDelivered(vcl::TControl* Control, uint32_t UpTo);
  void Sweep();
  void RemoveAt(int Index);

  TBufList contacts_;
  vcl::TWinControl* lastControl_ = nullptr;
  int groupStart_ = 0;
  int groupCount_ = 0;
  uint32_t sequence_ = 0;
  std::vector<vcl::TControl*> busy_;  // controls inside DoTouch, outermost first
};

// The process-wide engine (null before unit start-up and after finalization).
extern TTouchEngine* TouchEngine;

// Processes one WM_TOUCH that Control received. Toolkit windows call it from their
// WM_TOUCH handler and then run the default handling.
void HandleTouchMessage(vcl::TWinControl* Control, vcl::TMessage& Message);

}  // namespace vantor
