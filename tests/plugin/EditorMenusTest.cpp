// The editor's menus: the shared module and its form file, the options button, and
// what each menu entry does to its instance and tells the host, through the
// instance's operation table as a host drives it.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "host/DevHost.h"
#include "plugin/SynthForm.h"
#include "plugin/SynthRes.h"
#include "plugin/TestPlug.h"
#include "tests/plugin/EditorTestKit.h"
#include "vcl/SysInit.h"

using namespace vantor;
using vantorhost::TDevHost;
using vantorhost::THostCall;
using vantorhost::TMenuItemAnswer;

namespace {

using editortest::Pump;
using editortest::THostWindow;

// What a popup does before its window shows: the control it opens for, then OnPopup.
void PopupFor(vcl::TPopupMenu* menu, vcl::TComponent* control) {
  menu->PopupComponent = control;
  menu->DoPopup(menu);
}

// The captions of the visible items.
std::vector<std::string> Shown(vcl::TPopupMenu* menu) {
  std::vector<std::string> v;
  vcl::TMenuItem* root = menu->Items();
  for (int i = 0; i < root->Count(); ++i)
    if (root->Items(i)->Visible()) v.push_back(vcl::ToUtf8(root->Items(i)->Caption()));
  return v;
}

// Counts the components it watches as they are freed.
class TFreedCounter : public vcl::TComponent {
 public:
  TFreedCounter() : vcl::TComponent(nullptr) {}
  int Freed = 0;

 protected:
  void Notification(vcl::TComponent* AComponent, vcl::TOperation Operation) override {
    vcl::TComponent::Notification(AComponent, Operation);
    if (Operation == vcl::opRemove) ++Freed;
  }
};

// At the end of the run the library ends as when a host unloads it: the shared module
// goes, with the host's items of the knob menu's last popup (they have no owner: the
// menu frees them).
class LibraryEnd : public ::testing::Environment {
 public:
  void TearDown() override {
    if (!SynthResModule) return;  // a filtered run that made no editor
    TFreedCounter watch;
    vcl::TMenuItem* root = SynthResModule->WheelMenu->Items();
    const int hostItems = root->Count() - TSynthResModule::kFixedWheelItems;
    for (int i = TSynthResModule::kFixedWheelItems; i < root->Count(); ++i) root->Items(i)->FreeNotification(&watch);
    vcl::FinalizeUnits();
    EXPECT_EQ(SynthResModule, nullptr);
    EXPECT_EQ(watch.Freed, hostItems) << "each host item freed once";
  }
};
const auto* const gLibraryEnd = ::testing::AddGlobalTestEnvironment(new LibraryEnd);

class EditorMenus : public editortest::TEditorFixture {
 protected:
  static TSynthResModule& Menus() { return *SynthResModule; }
  std::vector<THostCall> CallsOf(THostCall::Kind kind, int32_t id = -1) const {
    std::vector<THostCall> v;
    for (const auto& c : host.Calls)
      if (c.What == kind && (id < 0 || c.Id == id)) v.push_back(c);
    return v;
  }
  // The host's calls other than the idle message.
  std::vector<THostCall> Calls() const {
    std::vector<THostCall> v;
    for (const auto& c : host.Calls)
      if (!(c.What == THostCall::Command && c.Id == hmIdle)) v.push_back(c);
    return v;
  }
};

// ---- The module and the button
// -----------------------------------------------------------

TEST_F(EditorMenus, OneModuleFromItsFormFileServesEveryEditor) {
  TTestPlug* a = Create(1);
  ASSERT_NE(SynthResModule, nullptr) << "the first editor makes it";
  TSynthResModule* module = SynthResModule;
  TTestPlug* b = Create(2);
  EXPECT_EQ(SynthResModule, module) << "later editors share it";
  EXPECT_EQ(vcl::ToAscii(module->Name()), "SynthResModule");
  EXPECT_TRUE(module->OldCreateOrder);

  ASSERT_NE(module->WheelMenu, nullptr);
  ASSERT_NE(module->OptionsMenu, nullptr);
  for (vcl::TPopupMenu* m : {module->WheelMenu, module->OptionsMenu}) {
    EXPECT_EQ(m->AutoHotkeys(), vcl::maManual);
    EXPECT_EQ(m->AutoLineReduction(), vcl::maManual);
    EXPECT_TRUE(m->OnPopup);
  }
  vcl::TMenuItem* wheel = module->WheelMenu->Items();
  ASSERT_EQ(wheel->Count(), 2);
  EXPECT_EQ(wheel->Items(0), module->ResetMenu);
  EXPECT_EQ(module->ResetMenu->Caption(), L"&Reset");
  EXPECT_EQ(module->ResetMenu->AcceleratorChar(), L'R');
  EXPECT_TRUE(module->ResetMenu->OnClick);
  EXPECT_EQ(wheel->Items(1), module->N19);
  EXPECT_TRUE(module->N19->IsLine());
  vcl::TMenuItem* options = module->OptionsMenu->Items();
  ASSERT_EQ(options->Count(), 1);
  EXPECT_EQ(options->Items(0), module->ReportLatencyMenu);
  EXPECT_EQ(module->ReportLatencyMenu->Caption(), L"Report latency");
  EXPECT_TRUE(module->ReportLatencyMenu->AutoCheck);
  EXPECT_TRUE(module->ReportLatencyMenu->OnClick);

  // Every knob of every editor opens the knob menu; each button the options menu.
  for (TTestPlug* p : {a, b}) {
    for (int i = 0; i < kParamCount; ++i) EXPECT_EQ(FormOf(p)->Knob(i)->PopupMenu(), module->WheelMenu) << i;
    ASSERT_NE(FormOf(p)->AttackOptionsBtn, nullptr);
    EXPECT_EQ(FormOf(p)->AttackOptionsBtn->PopupMenu(), module->OptionsMenu);
  }
  // The module outlives its editors.
  Destroy(a);
  Destroy(b);
  EXPECT_EQ(SynthResModule, module);
}

TEST_F(EditorMenus, TheOptionsButtonSitsOnThePanelWithItsLooks) {
  TTestPlug* p = Create();
  TQuickBtn* b = FormOf(p)->AttackOptionsBtn;
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->Parent(), FormOf(p)->SynthPanel);
  EXPECT_EQ(b->BoundsRect(), TRect(480, 55, 491, 71));
  EXPECT_EQ(b->Tag, -1);
  EXPECT_EQ(b->Cursor(), 205);
  EXPECT_EQ(b->Margins()->Left(), 0);
  EXPECT_EQ(b->Margins()->Top(), 1);
  EXPECT_EQ(b->Margins()->Right(), 0);
  EXPECT_EQ(b->Margins()->Bottom(), 1);
  EXPECT_EQ(b->Color(), 14473424);
  EXPECT_EQ(b->Options(), (TTransBtnOptions{tbDirectClick, tbHasDownGlyph, tbAutoSize, tbTransparent, tbDownArrow}));
  EXPECT_EQ(b->Style(), FS_VectorTransparent);
  EXPECT_EQ(b->Spacing(), 1);
  EXPECT_EQ(b->FXType(), FX_Blend);
  EXPECT_EQ(b->FXWhen(), FX_OnOver);
  EXPECT_EQ(b->QuickFont()->Name(), L"P_CVGlyphs");
  EXPECT_EQ(b->QuickFont()->Color(), 12038306);
  EXPECT_TRUE(b->HotMargins());
  EXPECT_EQ(b->PopupButton(), vcl::mbLeft);
  EXPECT_EQ(b->PopupAlign(), Popup_Bottom);
  // Not a parameter's control.
  for (vcl::TControl* c : FormOf(p)->Controls) EXPECT_NE(c, b);
}

// ---- The knob menu
// -----------------------------------------------------------------------

TEST_F(EditorMenus, ResetOnTheAttackKnobSetsItsDefaultAndTellsTheHost) {
  TTestPlug* p = Create(5);
  p->Ops->HandleParam(p, 3, 400, PF_SetValue | PF_UpdateControl);
  ASSERT_EQ(FormOf(p)->Readout(3)->Caption(), L"40.0 ms");
  host.Calls.clear();
  PopupFor(Menus().WheelMenu, FormOf(p)->Knob(3));
  EXPECT_EQ(Menus().WheelMenu->Items()->Tag, 3) << "the root item carries the knob's parameter";
  host.Calls.clear();
  Menus().ResetMenu->Click();
  EXPECT_EQ(FormOf(p)->Knob(3)->Value(), 150);
  EXPECT_EQ(p->Ops->HandleParam(p, 3, 0, PF_GetValue), 150);
  EXPECT_EQ(FormOf(p)->Readout(3)->Caption(), L"15.0 ms");
  auto edits = CallsOf(THostCall::ParamEdited);
  ASSERT_EQ(edits.size(), 1u);
  EXPECT_EQ(edits[0].Tag, 5);
  EXPECT_EQ(edits[0].Index, 3);
  EXPECT_EQ(edits[0].Value, 150);
  auto hints = CallsOf(THostCall::HintText);
  ASSERT_EQ(hints.size(), 1u);
  EXPECT_EQ(hints[0].Text, "^b^aAttack: 15.0 ms");
}

TEST_F(EditorMenus, ResetOnAKnobAtItsDefaultSendsNothing) {
  TTestPlug* p = Create();
  for (int i = 0; i < kParamCount; ++i) {
    PopupFor(Menus().WheelMenu, FormOf(p)->Knob(i));
    host.Calls.clear();
    Menus().ResetMenu->Click();
    EXPECT_TRUE(Calls().empty()) << i << ": " << Calls().size() << " calls";
  }
}

TEST_F(EditorMenus, AKnobWithoutADefaultIgnoresReset) {
  TTestPlug* p = Create();
  TCustomSelector* knob = FormOf(p)->Knob(1);
  knob->SetDefaultValue(2147483647);
  p->Ops->HandleParam(p, 1, 40, PF_SetValue | PF_UpdateControl);
  PopupFor(Menus().WheelMenu, knob);
  host.Calls.clear();
  Menus().ResetMenu->Click();
  EXPECT_EQ(knob->Value(), 40);
  EXPECT_TRUE(Calls().empty());
}

TEST_F(EditorMenus, TheKnobMenuHoldsTheHostsItemsForItsParameterOnce) {
  TTestPlug* p = Create();
  host.MenuItems[2] = {{"Learn MIDI CC", 0}, {"Automation: read", 2}, {"Locked", 3}};
  for (int round = 0; round < 2; ++round) {
    PopupFor(Menus().WheelMenu, FormOf(p)->Knob(2));
    EXPECT_EQ(Shown(Menus().WheelMenu),
              (std::vector<std::string>{"&Reset", "Learn MIDI CC", "Automation: read", "Locked"}))
        << "round " << round;
    vcl::TMenuItem* root = Menus().WheelMenu->Items();
    ASSERT_EQ(root->Count(), 5);
    EXPECT_FALSE(root->Items(1)->Visible()) << "the separator is hidden";
    EXPECT_FALSE(root->Items(2)->Checked());
    EXPECT_TRUE(root->Items(3)->Checked());
    EXPECT_TRUE(root->Items(3)->Enabled());
    EXPECT_TRUE(root->Items(4)->Checked());
    EXPECT_FALSE(root->Items(4)->Enabled());
    for (int n = 0; n < 3; ++n) EXPECT_EQ(root->Items(2 + n)->Tag, n);
  }
  // Another knob gets its own parameter's items in place of these.
  host.MenuItems[4] = {{"Release only", 0}};
  PopupFor(Menus().WheelMenu, FormOf(p)->Knob(4));
  EXPECT_EQ(Shown(Menus().WheelMenu), (std::vector<std::string>{"&Reset", "Release only"}));
  // The host was asked for items of the knob's parameter until it answered 0.
  std::vector<intptr_t> asked;
  for (const THostCall& c : CallsOf(THostCall::Command, hmMenuItem))
    if (c.Index == 4) asked.push_back(c.Value);
  EXPECT_EQ(asked, (std::vector<intptr_t>{0, 1}));
}

TEST_F(EditorMenus, AHostWithoutItemsGivesAMenuOfResetAlone) {
  TTestPlug* p = Create();
  PopupFor(Menus().WheelMenu, FormOf(p)->Knob(0));
  ASSERT_GT(Menus().WheelMenu->Items()->Count(), 2) << "the development host has items";
  host.MenuItems.clear();
  PopupFor(Menus().WheelMenu, FormOf(p)->Knob(0));
  EXPECT_EQ(Shown(Menus().WheelMenu), std::vector<std::string>{"&Reset"});
  EXPECT_EQ(Menus().WheelMenu->Items()->Count(), 2);
}

TEST_F(EditorMenus, ChoosingAHostItemSendsMessageZeroWithTheParameterAndTheItem) {
  TTestPlug* p = Create(9);
  PopupFor(Menus().WheelMenu, FormOf(p)->Knob(5));
  vcl::TMenuItem* root = Menus().WheelMenu->Items();
  ASSERT_EQ(root->Count(), 2 + static_cast<int>(TDevHost::DefaultMenuItems().size()));
  ASSERT_EQ(root->Items(3)->Caption(), L"Automation: read");
  EXPECT_TRUE(root->Items(3)->Checked());
  host.Calls.clear();
  root->Items(3)->Click();
  auto chosen = CallsOf(THostCall::Command, hmMenuItemChosen);
  ASSERT_EQ(chosen.size(), 1u);
  EXPECT_EQ(chosen[0].Tag, 9);
  EXPECT_EQ(chosen[0].Index, 5);
  EXPECT_EQ(chosen[0].Value, 1);
  EXPECT_EQ(chosen[0].Text, "Automation: read") << "the host logs what was chosen";
  EXPECT_EQ(Calls().size(), 1u) << "nothing else";
  EXPECT_EQ(p->Ops->HandleParam(p, 5, 0, PF_GetValue), 0) << "the parameter is the host's business here";
  // The host's own answer to the choice shows at the next popup.
  PopupFor(Menus().WheelMenu, FormOf(p)->Knob(5));
  EXPECT_FALSE(Menus().WheelMenu->Items()->Items(3)->Checked());
}

// ---- The options menu
// --------------------------------------------------------------------

TEST_F(EditorMenus, ReportLatencyShowsTheOptionAndTogglesTheReport) {
  TTestPlug* p = Create(4);
  ASSERT_TRUE(p->LatencyReport);
  vcl::TControl* button = FormOf(p)->AttackOptionsBtn;
  PopupFor(Menus().OptionsMenu, button);
  EXPECT_TRUE(Menus().ReportLatencyMenu->Checked()) << "a new instance reports its latency";
  host.Calls.clear();
  Menus().ReportLatencyMenu->Click();
  EXPECT_FALSE(p->LatencyReport);
  auto latency = CallsOf(THostCall::Command, hmLatency);
  ASSERT_EQ(latency.size(), 1u);
  EXPECT_EQ(latency[0].Tag, 4);
  EXPECT_EQ(latency[0].Value, 0);
  PopupFor(Menus().OptionsMenu, button);
  EXPECT_FALSE(Menus().ReportLatencyMenu->Checked());
  host.Calls.clear();
  Menus().ReportLatencyMenu->Click();
  EXPECT_TRUE(p->LatencyReport);
  latency = CallsOf(THostCall::Command, hmLatency);
  ASSERT_EQ(latency.size(), 1u);
  EXPECT_EQ(latency[0].Value, 64);
  EXPECT_EQ(host.Latency[4], 64);
}

TEST_F(EditorMenus, TheOptionsMenuFollowsAStateLoadedWhileItWasClosed) {
  TTestPlug* p = Create();
  PopupFor(Menus().OptionsMenu, FormOf(p)->AttackOptionsBtn);
  Menus().ReportLatencyMenu->Click();
  ASSERT_FALSE(p->LatencyReport);
  p->SetLatencyReport(true);  // as a loaded state does
  PopupFor(Menus().OptionsMenu, FormOf(p)->AttackOptionsBtn);
  EXPECT_TRUE(Menus().ReportLatencyMenu->Checked());
}

// ---- Several instances
// -------------------------------------------------------------------

TEST_F(EditorMenus, WithTwoEditorsOpenEachMenuActsOnItsOwnInstance) {
  TTestPlug* a = Create(1);
  TTestPlug* b = Create(2);
  THostWindow wa, wb;
  a->Ops->HandleCommand(a, 0, 0, reinterpret_cast<intptr_t>(wa.child));
  b->Ops->HandleCommand(b, 0, 0, reinterpret_cast<intptr_t>(wb.child));
  a->Ops->HandleParam(a, 2, 120, PF_SetValue | PF_UpdateControl);
  b->Ops->HandleParam(b, 2, -80, PF_SetValue | PF_UpdateControl);

  PopupFor(Menus().WheelMenu, FormOf(b)->Knob(2));
  host.Calls.clear();
  Menus().ResetMenu->Click();
  EXPECT_EQ(b->Ops->HandleParam(b, 2, 0, PF_GetValue), 0);
  EXPECT_EQ(a->Ops->HandleParam(a, 2, 0, PF_GetValue), 120);
  ASSERT_EQ(CallsOf(THostCall::ParamEdited).size(), 1u);
  EXPECT_EQ(CallsOf(THostCall::ParamEdited)[0].Tag, 2);
  EXPECT_EQ(FormOf(a)->Readout(2)->Caption(), L"12.0 dB");

  PopupFor(Menus().WheelMenu, FormOf(a)->Knob(2));
  host.Calls.clear();
  Menus().WheelMenu->Items()->Items(2)->Click();
  ASSERT_EQ(CallsOf(THostCall::Command, hmMenuItemChosen).size(), 1u);
  EXPECT_EQ(CallsOf(THostCall::Command, hmMenuItemChosen)[0].Tag, 1);

  PopupFor(Menus().OptionsMenu, FormOf(a)->AttackOptionsBtn);
  Menus().ReportLatencyMenu->Click();
  EXPECT_FALSE(a->LatencyReport);
  EXPECT_TRUE(b->LatencyReport);
  PopupFor(Menus().OptionsMenu, FormOf(b)->AttackOptionsBtn);
  EXPECT_TRUE(Menus().ReportLatencyMenu->Checked()) << "b's own option";
  host.Calls.clear();
  Menus().ReportLatencyMenu->Click();
  EXPECT_FALSE(b->LatencyReport);
  ASSERT_EQ(CallsOf(THostCall::Command, hmLatency).size(), 1u);
  EXPECT_EQ(CallsOf(THostCall::Command, hmLatency)[0].Tag, 2);
  a->Ops->HandleCommand(a, 0, 0, 0);
  b->Ops->HandleCommand(b, 0, 0, 0);
}

TEST_F(EditorMenus, AMenuCommandArrivingAfterItsInstanceWentDoesNothing) {
  TTestPlug* a = Create(1);
  PopupFor(Menus().WheelMenu, FormOf(a)->Knob(3));
  PopupFor(Menus().OptionsMenu, FormOf(a)->AttackOptionsBtn);
  Menus().OptionsMenu->PopupComponent = nullptr;  // the button handed the menu back
  Destroy(a);
  EXPECT_EQ(Menus().WheelMenu->PopupComponent, nullptr) << "the knob went with its editor";
  host.Calls.clear();
  Menus().ResetMenu->Click();
  Menus().ReportLatencyMenu->Click();
  EXPECT_TRUE(Calls().empty());
}

// ---- Opened by the mouse, driven by the host
// --------------------------------------------

// What the host saw of an open menu and did with it, all in one turn of the menu's loop.
struct TDrive {
  bool opened = false;
  TPoint at;  // where the menu was opened
  std::vector<std::string> shown;
  bool checked = false;  // of the menu's first item
  bool buttonDown = false;
  vcl::TMenuItem* first = nullptr;  // highlighted by the host's Down
  int32_t down = -1, enter = -1;    // the answers to the host's Down and Enter
};

// Menus open beside the host's window far off the screen, away from the pointers of the
// test programs running beside this one: their work area is the whole plane. (Where the
// menus are asked to open is what the editor decides; the windows' places are the
// toolkit's.)
TRect WholePlane(TPoint) { return {-40000, -40000, 40000, 40000}; }

class EditorMenusByMouse : public EditorMenus {
 protected:
  void SetUp() override {
    EditorMenus::SetUp();
    MenuWorkArea = &WholePlane;
  }
  void TearDown() override {
    host.OnCall = nullptr;
    MenuWorkArea = saved_;
    EditorMenus::TearDown();
  }
  TRect (*saved_)(TPoint) = MenuWorkArea;
  // A press and release at the control's centre, as the panel's window gets them.
  static void ClickOn(vcl::TControl* c, UINT down, UINT up, WPARAM keys) {
    const TRect r = c->BoundsRect();
    const LPARAM at = MAKELPARAM((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
    const HWND panel = c->Parent()->Handle();
    SendMessageW(panel, down, keys, at);
    SendMessageW(panel, up, 0, at);
  }
  // Opens a menu with Open; at the first idle message the host gets while the menu
  // shows (its loop sends one as soon as it waits), the host sends Down, then Enter
  // through the instance's navigation request, as a workstation drives an open menu.
  // The test programs share one desktop: when the foreground window of another one
  // goes, the system may activate the new menu window, and a menu whose application
  // is activated or deactivated closes before the host could choose. Such a try is made
  // again, after a pause.
  TDrive OpenAndChoose(TTestPlug* p, TQuickPopupMenu* menu, const std::function<void()>& Open,
                       TQuickBtn* button = nullptr) {
    TDrive d;
    for (int attempt = 0; attempt < 12 && d.enter != 1; ++attempt) {
      if (attempt > 0) TDevHost::PumpMessages(40);
      d = {};
      host.OnCall = [&](const THostCall& c) {
        if (c.What != THostCall::Command || c.Id != hmIdle || d.opened || !IsMenuActive() ||
            ActivePopupMenu() != menu || menu->OpenWindows.empty())
          return;
        TQuickPopupMenuWindow* w = menu->OpenWindows.front();
        d.opened = true;
        d.at = menu->PopupPoint;
        d.shown = Shown(menu);
        d.checked = menu->Items()->Items(0)->Checked();
        d.buttonDown = button && button->Down();
        d.down = p->Ops->HandleCommand(p, 23, 14, 1);
        d.first = w->Highlighted;
        d.enter = p->Ops->HandleCommand(p, 23, 10, 1);
      };
      Open();
      for (int i = 0; i < 50 && IsMenuActive(); ++i) TDevHost::PumpMessages(10);
      Pump();
      host.OnCall = nullptr;
    }
    return d;
  }
};

TEST_F(EditorMenusByMouse, ARightClickOnAKnobOpensTheKnobMenuAtThePointerAndTheHostDrivesIt) {
  TTestPlug* p = Create(3);
  THostWindow w;
  p->Ops->HandleCommand(p, 0, 0, reinterpret_cast<intptr_t>(w.child));
  p->Ops->HandleParam(p, 2, 50, PF_SetValue | PF_UpdateControl);
  EXPECT_EQ(p->Ops->HandleCommand(p, 23, 14, 1), 0) << "no menu is open";
  TCustomSelector* gain = FormOf(p)->Knob(2);
  const vcl::TPoint centre = gain->ClientToScreen({gain->Width() / 2, gain->Height() / 2});
  host.Calls.clear();
  const TDrive d = OpenAndChoose(p, Menus().WheelMenu, [&] { ClickOn(gain, WM_RBUTTONDOWN, WM_RBUTTONUP, MK_RBUTTON); });
  ASSERT_TRUE(d.opened) << "the knob menu opened";
  EXPECT_EQ(d.shown, (std::vector<std::string>{"&Reset", "Learn MIDI CC", "Automation: read", "Automation: write"}));
  EXPECT_EQ(d.at, centre) << "at the pointer";
  EXPECT_EQ(d.down, 1) << "the host's Down reaches the open menu";
  EXPECT_EQ(d.first, Menus().ResetMenu);
  EXPECT_EQ(d.enter, 1);
  EXPECT_FALSE(IsMenuActive());
  EXPECT_EQ(gain->Value(), 0);
  ASSERT_EQ(CallsOf(THostCall::ParamEdited).size(), 1u);
  EXPECT_EQ(CallsOf(THostCall::ParamEdited)[0].Index, 2);
  EXPECT_EQ(CallsOf(THostCall::ParamEdited)[0].Value, 0);
  p->Ops->HandleCommand(p, 0, 0, 0);
}

TEST_F(EditorMenusByMouse, AKnobMenuThatTheReleaseAlreadyOpenedIsNotOpenedAgain) {
  TTestPlug* p = Create();
  THostWindow w;
  p->Ops->HandleCommand(p, 0, 0, reinterpret_cast<intptr_t>(w.child));
  TCustomSelector* ratio = FormOf(p)->Knob(1);
  host.OnCall = [&](const THostCall& c) {
    if (c.What == THostCall::Command && c.Id == hmIdle && IsMenuActive()) p->Ops->HandleCommand(p, 23, 11, 1);
  };
  const int popups = Menus().WheelMenuPopups;
  ClickOn(ratio, WM_RBUTTONDOWN, WM_RBUTTONUP, MK_RBUTTON);
  // A window procedure that turns the release into the context-menu message itself.
  const vcl::TPoint at = ratio->ClientToScreen({ratio->Width() / 2, ratio->Height() / 2});
  const HWND panel = ratio->Parent()->Handle();
  SendMessageW(panel, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(panel), MAKELPARAM(at.X, at.Y));
  for (int i = 0; i < 20; ++i) TDevHost::PumpMessages(10);
  host.OnCall = nullptr;
  EXPECT_EQ(Menus().WheelMenuPopups, popups + 1);
  // A left click opens nothing.
  ClickOn(ratio, WM_LBUTTONDOWN, WM_LBUTTONUP, MK_LBUTTON);
  Pump();
  EXPECT_EQ(Menus().WheelMenuPopups, popups + 1);
  EXPECT_FALSE(IsMenuActive());
  p->Ops->HandleCommand(p, 0, 0, 0);
}

TEST_F(EditorMenusByMouse, TheOptionsButtonOpensItsMenuBelowItselfOnALeftPress) {
  TTestPlug* p = Create(6);
  THostWindow w;
  p->Ops->HandleCommand(p, 0, 0, reinterpret_cast<intptr_t>(w.child));
  TQuickBtn* button = FormOf(p)->AttackOptionsBtn;
  const vcl::TPoint below = button->ClientToScreen(button->PopupAnchor(Popup_Bottom, vcl::paLeft));
  EXPECT_EQ(below.Y, button->ClientToScreen({0, button->Height()}).Y) << "the anchor is the button's bottom edge";
  for (int32_t expected : {0, 64}) {
    host.Calls.clear();
    const TDrive d = OpenAndChoose(
        p, Menus().OptionsMenu, [&] { ClickOn(button, WM_LBUTTONDOWN, WM_LBUTTONUP, MK_LBUTTON); }, button);
    ASSERT_TRUE(d.opened) << expected;
    EXPECT_EQ(d.shown, std::vector<std::string>{"Report latency"});
    EXPECT_EQ(d.checked, expected == 0) << "the option as the instance has it";
    EXPECT_EQ(d.at, below);
    EXPECT_TRUE(d.buttonDown) << "the button shows down while its menu is open";
    EXPECT_FALSE(button->Down()) << "and up again afterwards";
    EXPECT_EQ(d.first, Menus().ReportLatencyMenu);
    ASSERT_EQ(d.enter, 1);
    EXPECT_EQ(Menus().OptionsMenu->PopupComponent, nullptr) << "the button handed its menu back";
    EXPECT_EQ(p->LatencyReport, expected != 0);
    auto latency = CallsOf(THostCall::Command, hmLatency);
    ASSERT_EQ(latency.size(), 1u);
    EXPECT_EQ(latency[0].Tag, 6);
    EXPECT_EQ(latency[0].Value, expected);
  }
  p->Ops->HandleCommand(p, 0, 0, 0);
}

TEST_F(EditorMenusByMouse, TheMenusTakeTheEditorsTint) {
  Create();
  TQuickMenuProp tinted;
  tinted.ResetToDefaults();
  const vcl::TColor plainBack = tinted.BackColor;
  tinted.TintMenu(TSynthResModule::kMenuTint);
  EXPECT_NE(tinted.BackColor, plainBack);
  EXPECT_EQ(DefaultMenuProp()->BackColor, tinted.BackColor);
  EXPECT_EQ(DefaultMenuProp()->SelectColor, tinted.SelectColor);
  EXPECT_EQ(DefaultMenuProp()->TextColor, tinted.TextColor);
}

}  // namespace
