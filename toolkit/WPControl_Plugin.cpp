// The hidden form of a plugin editor and the two moves of its panel between the host's
// window and the form.
#include "toolkit/WPControl.h"
#include "toolkit/WPControl_p.h"
#include "vcl/Colors.h"

namespace vantor {

VCL_DEFINE_CLASS(TPluginSupportForm)

void TPluginSupportForm::DeclareProperties(vcl::TClassDecl<TPluginSupportForm>&) {}

TPluginSupportForm::TPluginSupportForm(vcl::TComponent* AOwner) : TCustomWPForm(AOwner) {
  ResetMinMax();
  SetBorderStyle(vcl::bsNone);
  OldCreateOrder = false;
  Scaled = false;
  ScreenSnap = false;
  SetPixelsPerInch(96);
}

void TPluginSupportForm::SetFocus() {
  if (ParentWindow() && !ActiveControl()) {
    ::SetFocus(ParentWindow());
    return;
  }
  TCustomWPForm::SetFocus();
}

void TPluginSupportForm::Paint() {
  if (TQuickControlCanvasEx* cv = QuickCanvasOf(this); cv && cv->DIB) {
    const auto c = static_cast<uint32_t>(vcl::ColorToRGB(Color()));
    cv->DIB->FillRect({0, 0, Width(), Height()}, 0xFF000000u | (c & 0xFF) << 16 | (c & 0xFF00) | (c >> 16 & 0xFF));
  }
}

// Key notifications reach the hidden form when the focus is on one of our controls
// inside the host: that control gets them first.
void TPluginSupportForm::WndProc(TMessage& m) {
  if (m.Msg >= vcl::CN_KEYDOWN && m.Msg <= vcl::CN_KEYDOWN + 9) {
    HWND focus = GetFocus();
    if (focus && (!HandleAllocated() || focus != Handle()) && vcl::FindControl(focus)) {
      const LRESULT r = SendMessageW(focus, m.Msg, m.WParam, m.LParam);
      if (r != 0) {
        m.Result = r;
        return;
      }
    }
  }
  TCustomWPForm::WndProc(m);
}

void TPluginSupportForm::Dispatch(TMessage& m) {
  switch (m.Msg) {
    case vcl::CM_DIALOGKEY:
      // No focus navigation of its own inside a host: the children may use the key.
      Broadcast(m);
      return;
    case vcl::CN_KEYDOWN:
    case vcl::CN_KEYUP: {
      TCustomWPForm::Dispatch(m);
      if (m.Result != 0) return;
      TMessage k{m.Msg - vcl::CN_BASE, m.WParam, m.LParam, 0};
      if (m.Msg == vcl::CN_KEYDOWN ? DoKeyDown(k) : DoKeyUp(k)) m.Result = 1;
      return;
    }
    case vcl::CM_MOUSEWHEEL: return wpdetail::RouteWheelCommand(this, m);
  }
  TCustomWPForm::Dispatch(m);
}

void TPluginSupportForm::MouseWheelHandler(TMessage& m) {
  if (wpdetail::WheelToControlUnderMouse(this, m)) {
    TCustomWPForm::MouseWheelHandler(m);
    m.Result = 1;
  }
}

// ---- Embedding ----------------------------------------------------------------------------------

void EmbedControl(TWinControl* Control, HWND ParentWnd) {
  if (!Control) return;
  if (!ParentWnd) Control->Hide();
  Control->SetParent(nullptr);
  Control->SetParentWindow(ParentWnd);
  if (ParentWnd) Control->Show();
}

void ReclaimControl(TWinControl* Control, HWND Wnd, TWinControl* Container) {
  if (!Control) return;
  Control->SetParent(nullptr);
  if (Container) Wnd = Container->Handle();
  Control->SetParentWindow(Wnd);
}

}  // namespace vantor
