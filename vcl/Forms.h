// Forms: top-level windows made of controls, read from form files.
//
// Life cycle: construct with vcl::Create<TMyForm>(owner) (or Application's
// CreateForm). After the constructors, AfterConstruction reads the form files
// compiled into the library for the form's class and its ancestors (vcl/FormResources.h),
// scales the form from its PixelsPerInch to the screen's when Scaled, runs
// FormFileRead (for descendants that set values after the file) and then OnCreate.
// Freeing runs OnDestroy first. A form enters the screen's form list and the global
// roots (so other form files can refer to its components by "Form.Component").
//
// A form without parent control is a top-level window: BorderStyle decides its frame,
// FormStyle fsStayOnTop makes it topmost, Position places it when first shown; its
// owner window is the application's main window. Show and Hide make it visible or
// not, ShowModal runs a message loop until ModalResult is set, Close asks
// OnCloseQuery and OnClose and then hides (or frees) it.
#pragma once

#include "vcl/Application.h"
#include "vcl/Controls.h"
#include "vcl/Screen.h"

namespace vcl {

enum TFormBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin };
enum TPosition {
  poDesigned, poDefault, poDefaultPosOnly, poDefaultSizeOnly, poScreenCenter, poDesktopCenter, poMainFormCenter,
  poOwnerFormCenter,
};
enum TWindowState { wsNormal, wsMinimized, wsMaximized };
enum TFormStyle { fsNormal, fsMDIChild, fsMDIForm, fsStayOnTop };
enum TBorderIcon { biSystemMenu, biMinimize, biMaximize, biHelp };
using TBorderIcons = TSet<TBorderIcon>;
enum TDefaultMonitor { dmDesktop, dmPrimary, dmMainForm, dmActiveForm };
enum TCloseAction { caNone, caHide, caFree, caMinimize };
extern const TEnumInfo FormBorderStyleInfo, PositionInfo, WindowStateInfo, FormStyleInfo, BorderIconInfo,
    DefaultMonitorInfo;

using TModalResult = int;
inline constexpr TModalResult mrNone = 0, mrOk = 1, mrCancel = 2, mrAbort = 3, mrRetry = 4, mrIgnore = 5, mrYes = 6,
                              mrNo = 7, mrClose = 8;

using TCloseEvent = TEvent<void(TObject* Sender, TCloseAction& Action)>;
using TCloseQueryEvent = TEvent<void(TObject* Sender, bool& CanClose)>;

class TCustomForm : public TWinControl {
  VCL_DECLARE_CLASS(TCustomForm, TWinControl)
 public:
  explicit TCustomForm(TComponent* AOwner);
  ~TCustomForm() override;
  void AfterConstruction() override;
  void BeforeDestruction() override;

  TFormBorderStyle BorderStyle() const { return borderStyle_; }
  void SetBorderStyle(TFormBorderStyle v);
  TBorderIcons BorderIcons() const { return borderIcons_; }
  void SetBorderIcons(TBorderIcons v);
  TPosition Position() const { return position_; }
  void SetPosition(TPosition v) { position_ = v; }
  TWindowState WindowState() const;
  void SetWindowState(TWindowState v);
  TFormStyle FormStyle() const { return formStyle_; }
  void SetFormStyle(TFormStyle v);
  TDefaultMonitor DefaultMonitor = dmActiveForm;
  bool Scaled = true;
  int PixelsPerInch() const { return pixelsPerInch_; }
  void SetPixelsPerInch(int v) { pixelsPerInch_ = v; }
  bool OldCreateOrder = false;
  bool KeyPreview = false;
  bool ScreenSnap = false;
  int SnapBuffer = 10;
  TModalResult ModalResult() const { return modalResult_; }
  void SetModalResult(TModalResult v) { modalResult_ = v; }
  bool Active() const { return active_; }

  TWinControl* ActiveControl() const { return activeControl_; }
  void SetActiveControl(TWinControl* c);
  void FocusControl(TWinControl* c) { SetActiveControl(c); }

  TNotifyEvent OnCreate, OnDestroy, OnShow, OnHide, OnActivate, OnDeactivate, OnPaint;
  TCloseEvent OnClose;
  TCloseQueryEvent OnCloseQuery;

  void Show();
  void Hide();
  virtual TModalResult ShowModal();
  virtual void Close();
  bool CloseQuery();
  void Release();  // frees the form once the messages pending now are processed

  void SetFocus() override;
  void SetVisible(bool v) override;
  bool IsForm() const override { return true; }
  bool KeyPreviewActive() const override { return KeyPreview; }
  void MouseWheelHandler(TMessage& Message) override;
  void GetChildren(TGetChildProc Proc, TComponent* Root) override;
  void SetZOrder(bool TopMost) override;
  TRect GetClientRect() const override;
  void Dispatch(TMessage& Message) override;
  void ChangeScale(int M, int D) override;
  void Paint() override;
  void PaintWindow(HDC DC) override;

  // A client size before the window exists: the frame of the current styles added.
  void SetClientSize(int w, int h);
  void SetClientWidthProp(int w) { SetClientSize(w, ClientHeight()); }
  void SetClientHeightProp(int h) { SetClientSize(ClientWidth(), h); }

 protected:
  virtual void DoCreate();
  virtual void DoDestroy();
  virtual void DoShow();
  virtual void DoHide();
  virtual void Activate();
  virtual void Deactivate();
  virtual void DoClose(TCloseAction& Action);
  // Runs after the form files were read, before OnCreate.
  virtual void FormFileRead() {}
  void CreateParams(TCreateParams& Params) override;
  void Notification(TComponent* AComponent, TOperation Operation) override;
  void ApplyPosition();

 private:
  void FrameSize(int& dx, int& dy) const;
  void SetActive(bool on);
  TFormBorderStyle borderStyle_ = bsSizeable;
  TBorderIcons borderIcons_{biSystemMenu, biMinimize, biMaximize};
  TPosition position_ = poDesigned;
  TWindowState windowState_ = wsNormal;
  TFormStyle formStyle_ = fsNormal;
  int pixelsPerInch_ = 96;
  TModalResult modalResult_ = mrNone;
  bool active_ = false;
  bool positioned_ = false;
  bool created_ = false;
  bool shown_ = false;    // DoShow ran and DoHide did not yet
  bool isModal_ = false;  // inside ShowModal
  TWinControl* activeControl_ = nullptr;
};

// A form that publishes the usual properties for form files.
class TForm : public TCustomForm {
  VCL_DECLARE_CLASS(TForm, TCustomForm)
 public:
  explicit TForm(TComponent* AOwner) : TCustomForm(AOwner) {}
};

// The form that a control is on, or nullptr.
TCustomForm* GetParentForm(TControl* c);

}  // namespace vcl
