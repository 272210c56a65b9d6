// Forms, data modules, form files compiled into the program, the application object,
// the screen and menus.
#include <gtest/gtest.h>

#include <set>

#include "tests/vcl/WindowTestKit.h"
#include "vcl/DataModule.h"
#include "vcl/Filer.h"
#include "vcl/FormResources.h"
#include "vcl/Forms.h"
#include "vcl/Menus.h"

namespace {

using namespace vcl;
using namespace vcltest;

// One log shared by the handlers of the classes and tests below. Tests compare it as a whole list,
// so an extra, missing or misplaced event fails them.
std::vector<std::string> gEvents;

class TTestPanel : public TCustomControl {
  VCL_DECLARE_CLASS(TTestPanel, TCustomControl)
 public:
  explicit TTestPanel(TComponent* owner) : TCustomControl(owner) {
    ControlStyle.Include(csAcceptsControls);
    // Must agree with the false given as the default of ParentShowHint in DeclareProperties. If
    // the two differed, a value equal to the declared default could be left out of a written form
    // and come back changed.
    SetParentShowHint(false);
  }
};
VCL_DEFINE_CLASS(TTestPanel)
void TTestPanel::DeclareProperties(TClassDecl<TTestPanel>& d) {
  props::Align(d);
  props::Anchors(d);
  props::Color(d, clWindow);
  props::Padding(d);
  props::Touch(d);
  props::ParentShowHint(d, false);
  props::ShowHint(d);
  props::Visible(d);
  props::MouseEvents(d);
}

class TTestKnob : public TGraphicControl {
  VCL_DECLARE_CLASS(TTestKnob, TGraphicControl)
 public:
  explicit TTestKnob(TComponent* owner) : TGraphicControl(owner) {}
  TNotifyEvent OnChange;
  int LoadedCalls = 0;

 protected:
  // The counter shows whether loading finished exactly once for this knob, and the log entry shows
  // when. FormCreate reads the first, and the form test compares the second with the create event.
  void Loaded() override {
    TGraphicControl::Loaded();
    ++LoadedCalls;
    gEvents.push_back("loaded " + ToAscii(Name()));
  }
};
VCL_DEFINE_CLASS(TTestKnob)
void TTestKnob::DeclareProperties(TClassDecl<TTestKnob>& d) {
  props::Enabled(d);
  props::Font(d);
  props::ParentFont(d);
  props::PopupMenu(d);
  props::Visible(d);
  d.Event<&TTestKnob::OnChange>("OnChange");
}

// Panel and Knob are published as fields, so reading a form fills them with the components of
// those names. The published methods are what the event names in a form text are bound to.
class TTestEditorForm : public TForm {
  VCL_DECLARE_CLASS(TTestEditorForm, TForm)
 public:
  explicit TTestEditorForm(TComponent* owner) : TForm(owner) {}
  TTestPanel* Panel = nullptr;
  TTestKnob* Knob = nullptr;
  bool knobSeenInCreate = false;
  int changes = 0;
  void FormCreate(TObject*) {
    // Both halves matter: the field must already be filled, and the knob's Loaded must have run
    // once, neither zero times nor twice. The result is kept in a flag because the handler runs
    // inside Create, before the test holds the form.
    knobSeenInCreate = Knob != nullptr && Knob->LoadedCalls == 1;
    gEvents.push_back("create " + ToAscii(Name()));
  }
  void PanelClick(TObject*) { gEvents.push_back("panel click"); }
  void KnobChange(TObject*) { ++changes; }
};
VCL_DEFINE_CLASS(TTestEditorForm)
void TTestEditorForm::DeclareProperties(TClassDecl<TTestEditorForm>& d) {
  d.Field<&TTestEditorForm::Panel>("Panel");
  d.Field<&TTestEditorForm::Knob>("Knob");
  d.Method<&TTestEditorForm::FormCreate>("FormCreate");
  d.Method<&TTestEditorForm::PanelClick>("PanelClick");
  d.Method<&TTestEditorForm::KnobChange>("KnobChange");
}

// A second root beside the form. It holds the menu that the form's knob refers to, so the tests
// can follow a reference from one root to another as the module comes and goes.
class TTestModule : public TDataModule {
  VCL_DECLARE_CLASS(TTestModule, TDataModule)
 public:
  explicit TTestModule(TComponent* owner) : TDataModule(owner) {}
  TPopupMenu* KnobMenu = nullptr;
  TMenuItem* ResetItem = nullptr;
  TMenuItem* Report = nullptr;
  int resets = 0, popups = 0;
  void ModuleCreate(TObject*) { gEvents.push_back("module create"); }
  void MenuPopup(TObject*) { ++popups; }
  void ResetClick(TObject*) { ++resets; }
};
VCL_DEFINE_CLASS(TTestModule)
void TTestModule::DeclareProperties(TClassDecl<TTestModule>& d) {
  d.Field<&TTestModule::KnobMenu>("KnobMenu");
  d.Field<&TTestModule::ResetItem>("ResetItem");
  d.Field<&TTestModule::Report>("Report");
  d.Method<&TTestModule::ModuleCreate>("ModuleCreate");
  d.Method<&TTestModule::MenuPopup>("MenuPopup");
  d.Method<&TTestModule::ResetClick>("ResetClick");
}

class TBrokenForm : public TForm {
  VCL_DECLARE_CLASS(TBrokenForm, TForm)
 public:
  explicit TBrokenForm(TComponent* owner) : TForm(owner) {}
};
VCL_DEFINE_CLASS(TBrokenForm)
VCL_NO_PROPERTIES(TBrokenForm)

class TScaledForm : public TForm {
  VCL_DECLARE_CLASS(TScaledForm, TForm)
 public:
  explicit TScaledForm(TComponent* owner) : TForm(owner) {}
};
VCL_DEFINE_CLASS(TScaledForm)
VCL_NO_PROPERTIES(TScaledForm)

class Forms : public ::testing::Test {
 protected:
  // The log is a global and would otherwise carry the events of one test into the next.
  void SetUp() override { gEvents.clear(); }
};

TEST_F(Forms, AFormIsBuiltFromItsCompiledFormFileWithEventsAndNestedProperties) {
  ASSERT_FALSE(FindFormResource("TTestEditorForm").empty());
  // Create reads the form file as well as constructing the object. No owner is given, so the test
  // has to free the form itself.
  auto* form = Create<TTestEditorForm>(nullptr);
  EXPECT_EQ(form->Name(), L"TestEditor");
  EXPECT_EQ(form->Caption(), L"SynthForm");
  EXPECT_EQ(form->BorderStyle(), bsNone);
  EXPECT_EQ(form->ClientWidth(), 500);
  EXPECT_EQ(form->ClientHeight(), 105);
  EXPECT_EQ(form->Color(), 4473924);
  EXPECT_EQ(form->Font()->Name(), L"MS Sans Serif");
  EXPECT_FALSE(form->Visible()) << "a form is created hidden";
  ASSERT_NE(form->Panel, nullptr);
  ASSERT_NE(form->Knob, nullptr);
  EXPECT_EQ(form->Panel->Parent(), form);
  EXPECT_EQ(form->Knob->Parent(), form->Panel);
  EXPECT_EQ(form->Knob->Owner(), form);
  EXPECT_EQ(form->Panel->Color(), 3880753);
  // The constructor of TTestPanel sets this to false, so true here can only come from reading the
  // form.
  EXPECT_TRUE(form->Panel->ParentShowHint());
  EXPECT_EQ(form->Knob->Tag, 1);
  EXPECT_EQ(GetLongHint(form->Knob->Hint()), L"^b^aRatio");
  EXPECT_EQ(form->Knob->Cursor(), crHandPoint);
  EXPECT_EQ(form->Knob->Font()->Height(), -20);
  EXPECT_EQ(form->Knob->Font()->Name(), L"MS Sans Serif") << "the rest of the font came from the form";
  EXPECT_FALSE(form->Knob->ParentFont());
  EXPECT_EQ(form->Knob->Margins()->AsRect(), (TRect{0, 1, 3, 3}));
  EXPECT_FALSE(static_cast<TTestKnob*>(form->FindComponent(L"Caption1"))->Enabled());
  // Events bound by name.
  ASSERT_TRUE(form->Knob->OnChange);
  // Calling the event directly takes changes from 0 to 1, which shows that the name was bound to
  // the method of this very form and not just to something callable.
  form->Knob->OnChange(form->Knob);
  EXPECT_EQ(form->changes, 1);
  form->Panel->Click();
  // OnCreate ran after everything was read and loaded.
  EXPECT_TRUE(form->knobSeenInCreate);
  // The log is compared only after the Click above, so it also proves that the panel's click
  // handler was bound. Both loaded entries must come before the create entry.
  EXPECT_EQ(gEvents, (std::vector<std::string>{"loaded Knob", "loaded Caption1", "create TestEditor", "panel click"}));
  // The menu of another root arrives when that root is made.
  EXPECT_EQ(form->Knob->PopupMenu(), nullptr);
  // Making the module has to complete a reference the form could not resolve when it was read. The
  // form is not touched between the two checks, so the change comes from the module alone.
  auto* module = Create<TTestModule>(nullptr);
  EXPECT_EQ(form->Knob->PopupMenu(), module->KnobMenu);
  ASSERT_NE(module->KnobMenu, nullptr);
  EXPECT_EQ(module->KnobMenu->AutoHotkeys(), maManual);
  ASSERT_EQ(module->KnobMenu->Items()->Count(), 3);
  EXPECT_TRUE(module->KnobMenu->Items()->Items(1)->IsLine());
  EXPECT_TRUE(module->Report->AutoCheck);
  EXPECT_TRUE(module->Report->Checked());
  EXPECT_EQ(module->ResetItem->AcceleratorChar(), L'R');
  module->ResetItem->Click();
  EXPECT_EQ(module->resets, 1);
  // The menu tree is written inside its menu, with the events by name.
  std::string text = WriteComponentText(module);
  EXPECT_NE(text.find("  object KnobMenu: TPopupMenu\n    AutoHotkeys = maManual\n"), std::string::npos) << text;
  EXPECT_NE(text.find("    OnPopup = MenuPopup\n    object ResetItem: TMenuItem\n      Caption = \"&Reset\"\n"
                      "      OnClick = ResetClick\n    end\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("      AutoCheck = True\n"), std::string::npos);
  // Freeing the module takes the menu away from the knob.
  TObject::Free(module);
  // The knob outlives the menu it refers to, so without this clearing it would keep a pointer to
  // freed memory.
  EXPECT_EQ(form->Knob->PopupMenu(), nullptr);
  // A second form of the same class gets a name of its own.
  auto* second = Create<TTestEditorForm>(nullptr);
  // The first form is still alive and holds the plain name, so the new one gets a suffix. Freeing
  // the first form earlier would make this check meaningless.
  EXPECT_EQ(second->Name(), L"TestEditor_1");
  TObject::Free(second);
  TObject::Free(form);
}

TEST_F(Forms, AFaultyFormFileIsRejectedWithAnErrorNamingTheFile) {
  try {
    // The error must leave Create itself. If it returns, FAIL reports that, and an exception of a
    // type other than EReadError is not caught here and fails the test too.
    Create<TBrokenForm>(nullptr);
    FAIL() << "the broken form was made";
  } catch (const EReadError& e) {
    EXPECT_EQ(e.Message(), L"Form file of TBrokenForm: Property Panel.Colr does not exist on line 4");
  }
  EXPECT_EQ(Screen()->FormCount(), 0) << "the half-made form is freed";
}

TEST_F(Forms, WritingAFormLeavesOutDefaultsAndReadsBackTheSame) {
  auto* form = Create<TTestEditorForm>(nullptr);
  std::string text = WriteComponentText(form);
  // A plain substring search over the whole text. The leading spaces in the patterns tell the
  // level: two for a property of the form, six for one of the knob, which sits in the panel inside
  // the form.
  auto has = [&](const char* s) { return text.find(s) != std::string::npos; };
  EXPECT_TRUE(has("object TestEditor: TTestEditorForm\n")) << text;
  EXPECT_TRUE(has("  BorderStyle = bsNone\n"));
  EXPECT_TRUE(has("  ClientHeight = 105\n  ClientWidth = 500\n"));
  EXPECT_TRUE(has("  OnCreate = FormCreate\n"));
  EXPECT_TRUE(has("      Font.Height = -20\n"));
  EXPECT_TRUE(has("      Font.Style = [fsBold]\n"));
  EXPECT_TRUE(has("      OnChange = KnobChange\n"));
  EXPECT_TRUE(has("  Font.Charset = 0\n")) << "differs from the default charset";
  EXPECT_FALSE(has("Font.Pitch")) << "defaults are left out";
  EXPECT_FALSE(has("Visible ="));
  // The text does contain "ClientWidth = 500", which ends in "Width = 500". The pattern therefore
  // goes on into a Height line, so that only a stored outer size would match.
  EXPECT_FALSE(has("Width = 500\n  Height")) << "a form stores its client size instead";
  EXPECT_FALSE(has("PopupMenu")) << "a reference that is not set is not written";
  // An instance that has not read its own file yet.
  auto* copy = new TTestEditorForm(nullptr);
  ReadComponentText(text, copy);
  EXPECT_EQ(copy->ClientWidth(), 500);
  EXPECT_EQ(copy->Knob->Font()->Height(), -20);
  std::string again = WriteComponentText(copy);
  // The comparison starts at the first line break and so skips the object line. The original is
  // still alive while the copy is read, so the two cannot share a name.
  EXPECT_EQ(again.substr(again.find('\n')), text.substr(text.find('\n'))) << "all but the unique name";
  TObject::Free(copy);
  TObject::Free(form);
}

TEST_F(Forms, AFormDesignedAtAnotherDensityIsScaledWhenRead) {
  auto* f = Create<TScaledForm>(nullptr);
  EXPECT_EQ(f->ClientWidth(), 200);
  EXPECT_EQ(f->ClientHeight(), 100);
  auto* panel = static_cast<TControl*>(f->FindComponent(L"Panel"));
  // The rectangle is left, top, right, bottom, so the scaled panel is 60 wide and 40 high.
  // Position and size are both checked because each has to be scaled along with the client area.
  EXPECT_EQ(panel->BoundsRect(), (TRect{20, 10, 80, 50}));
  EXPECT_EQ(f->PixelsPerInch(), 96);
  TObject::Free(f);
}

TEST_F(Forms, ShowHideCloseAndModalLoops) {
  // Each handler writes one word to the log, and the order of the words is what the test checks.
  // allowClose decides the answer to the query, and Closing asks for the form to be freed.
  struct TLog : TObject {
    bool allowClose = false;
    void Show(TObject*) { gEvents.push_back("show"); }
    void Hide(TObject*) { gEvents.push_back("hide"); }
    void Query(TObject*, bool& ok) {
      gEvents.push_back("query");
      ok = allowClose;
    }
    void Closing(TObject*, TCloseAction& a) {
      gEvents.push_back("close");
      a = caFree;
    }
  } log;
  auto* f = Create<TForm>(nullptr);
  f->OnShow = MakeEvent<&TLog::Show>(&log);
  f->OnHide = MakeEvent<&TLog::Hide>(&log);
  f->OnCloseQuery = MakeEvent<&TLog::Query>(&log);
  f->OnClose = MakeEvent<&TLog::Closing>(&log);
  f->SetBounds(100, 100, 300, 200);
  f->Show();
  ASSERT_TRUE(f->HandleAllocated());
  EXPECT_TRUE(IsWindowVisible(f->Handle()));
  f->Show();  // no second OnShow
  f->Close();  // refused by OnCloseQuery
  EXPECT_TRUE(f->Visible());
  f->Hide();
  EXPECT_FALSE(IsWindowVisible(f->Handle()));
  // The second Show adds nothing, and the refused Close leaves only its query, with no close entry
  // after it. The hide comes from the explicit Hide call.
  EXPECT_EQ(gEvents, (std::vector<std::string>{"show", "query", "hide"}));
  // A modal loop ends when something sets the modal result.
  gEvents.clear();
  // The expected log below shows that ending the modal loop asks the query as well, so the handler
  // has to agree from here on.
  log.allowClose = true;
  // ShowModal does not return until something ends it, so the trigger must come from inside its
  // message loop. This timer delivers a message after about 10 ms, and OnMessage sees it there.
  SetTimer(f->Handle(), 1, 10, nullptr);
  struct TEnd : TObject {
    TCustomForm* form;
    void Msg(MSG& m, bool& handled) {
      // Other messages, and timers of other windows, pass on unhandled. The timer is stopped first
      // so that it cannot fire again after the loop has ended.
      if (m.message == WM_TIMER && m.hwnd == form->Handle()) {
        KillTimer(m.hwnd, 1);
        form->SetModalResult(mrOk);
        handled = true;
      }
    }
  } end;
  end.form = f;
  Application()->OnMessage = MakeEvent<&TEnd::Msg>(&end);
  EXPECT_EQ(f->ShowModal(), mrOk);
  // The handler belongs to a local object while the application outlives this test. Left in place,
  // it would be called on a dead object by a later test that pumps messages.
  Application()->OnMessage = {};
  EXPECT_FALSE(f->Visible());
  EXPECT_EQ(Application()->ModalLevel(), 0);
  EXPECT_EQ(gEvents, (std::vector<std::string>{"show", "query", "hide"}));
  // Closing with caFree releases the form once its messages are handled.
  f->Show();
  gEvents.clear();
  f->Close();
  EXPECT_EQ(gEvents, (std::vector<std::string>{"query", "close"}));
  // Close only asks for the release, so the form is still counted here. After Pump the pointer f
  // is dead and must not be used.
  EXPECT_EQ(Screen()->FormCount(), 1);
  Pump();
  EXPECT_EQ(Screen()->FormCount(), 0) << "released";
}

// Children put on a form, or made visible, while its window exists but is hidden get
// their windows shown with it.
TEST_F(Forms, ChildrenOfAFormWhoseWindowWasHiddenShowWithIt) {
  auto* f = Create<TForm>(nullptr);
  f->SetBounds(100, 100, 300, 200);
  auto* early = new TPanel(f);  // its window made hidden with the form's
  early->SetBounds(10, 10, 50, 50);
  early->SetParent(f);
  // Makes the form's window without showing it. The panel parented before this call gets its
  // window now, while the two added afterwards still have none, which gives Show both cases to
  // handle.
  f->HandleNeeded();
  auto* late = new TPanel(f);  // no window until the form shows
  late->SetBounds(70, 10, 50, 50);
  late->SetParent(f);
  auto* inner = new TPanel(f);  // inside a child that had no window either
  inner->SetBounds(5, 5, 20, 20);
  inner->SetParent(late);
  EXPECT_FALSE(late->HandleAllocated());
  f->Show();
  for (TWinControl* c : {static_cast<TWinControl*>(early), static_cast<TWinControl*>(late),
                         static_cast<TWinControl*>(inner)}) {
    ASSERT_TRUE(c->HandleAllocated());
    EXPECT_TRUE(IsWindowVisible(c->Handle()));
  }
  TObject::Free(f);
}

TEST_F(Forms, ScreenKnowsCursorsMonitorsAndForms) {
  // The system's own cursors are shared, so loading the same one again gives the same handle and
  // the handles can be compared directly.
  HCURSOR arrow = LoadCursorW(nullptr, IDC_ARROW);
  EXPECT_EQ(Screen()->Cursors(crDefault), arrow);
  EXPECT_EQ(Screen()->Cursors(crHandPoint), LoadCursorW(nullptr, IDC_HAND));
  EXPECT_EQ(Screen()->Cursors(205), arrow) << "a toolkit number without a cursor answers the default";
  // A copy is needed because the screen frees what it is given. The shared system cursor must not
  // be destroyed by a program.
  HCURSOR mine = CopyCursor(LoadCursorW(nullptr, IDC_CROSS));
  Screen()->SetCursors(205, mine);
  EXPECT_EQ(Screen()->Cursors(205), mine);
  HCURSOR other = CopyCursor(LoadCursorW(nullptr, IDC_WAIT));
  Screen()->SetCursors(205, other);  // the screen owns assigned cursors and frees the one replaced
  EXPECT_EQ(Screen()->Cursors(205), other);
  // Null takes the assignment back, and the number answers the default arrow again as it did
  // before the first call.
  Screen()->SetCursors(205, nullptr);
  EXPECT_EQ(Screen()->Cursors(205), arrow);
  EXPECT_GE(Screen()->MonitorCount(), 1);
  TMonitor m = Screen()->Monitors(0);
  EXPECT_GT(m.Width(), 0);
  EXPECT_FALSE(m.WorkareaRect.IsEmpty());
  // The primary monitor has its top left corner at 0,0, so this point lies on it. The check also
  // expects that monitor to be the first in the list.
  EXPECT_EQ(Screen()->MonitorFromPoint({5, 5}).Handle, m.Handle);
  EXPECT_EQ(Screen()->PixelsPerInch(), 96);
  auto* f = Create<TForm>(nullptr);
  ASSERT_EQ(Screen()->FormCount(), 1);
  EXPECT_EQ(Screen()->Forms(0), f);
  TObject::Free(f);
  EXPECT_EQ(Screen()->FormCount(), 0);
}

TEST_F(Forms, TheApplicationKeepsTheHintControlAndRoutesExceptions) {
  struct THints : TObject {
    int fired = 0;
    void Hint(TObject*) { ++fired; }
  } h;
  auto* app = Application();
  app->OnHint = MakeEvent<&THints::Hint>(&h);
  auto* f = Create<TForm>(nullptr);
  auto* knob = new TTestKnob(f);
  knob->SetParent(f);
  app->SetHintControl(knob);
  app->SetHint(L"Ratio");
  app->SetHint(L"Ratio");
  EXPECT_EQ(h.fired, 1) << "only a change fires OnHint";
  EXPECT_EQ(app->HintControl(), knob);
  // The application holds only a pointer to the knob, so it must drop it when the control goes.
  // The form is told as well, or freeing it at the end would free the knob twice.
  TObject::Free(knob);
  EXPECT_EQ(app->HintControl(), nullptr) << "a freed control is forgotten";
  app->OnHint = {};

  // An exception inside a window procedure goes to the application, not to the system.
  struct TThrower : TCustomControl {
    using TCustomControl::TCustomControl;
    void Dispatch(TMessage& m) override {
      // Thrown from within the window procedure, where an exception must not unwind through the
      // system's code that called it.
      if (m.Msg == WM_USER + 7) throw EInvalidOperation(L"boom");
      TCustomControl::Dispatch(m);
    }
  };
  struct TCatch : TObject {
    std::string what;
    void Caught(TObject*, const std::exception& e) { what = e.what(); }
  } c;
  app->OnException = MakeEvent<&TCatch::Caught>(&c);
  auto* t = new TThrower(f);
  t->SetParent(f);
  // SendMessageW returns only after the window procedure has finished, so the text is already in
  // the catcher when the next line reads it.
  SendMessageW(t->Handle(), WM_USER + 7, 0, 0);
  EXPECT_EQ(c.what, "boom");
  app->OnException = {};
  // Keys in a loop of our own reach the control as notifications first.
  struct TKeyTaker : TCustomControl {
    using TCustomControl::TCustomControl;
    int seen = 0;
    void Dispatch(TMessage& m) override {
      if (m.Msg == CN_KEYDOWN) {
        ++seen;
        // A nonzero result together with the early return marks the key as taken, and the base
        // class never sees it.
        m.Result = 1;
        return;
      }
      TCustomControl::Dispatch(m);
    }
  };
  auto* k = new TKeyTaker(f);
  k->SetParent(f);
  // The key is posted, not sent, because only a message taken from the queue passes through the
  // application's loop, where it is turned into a notification.
  PostMessageW(k->Handle(), WM_KEYDOWN, 'A', 0);
  app->ProcessMessages();
  EXPECT_EQ(k->seen, 1);
  // Message boxes are replaceable.
  SetMessageBoxProc([](HWND, const String& text, const String&, UINT) { return text == L"?" ? IDYES : IDNO; });
  EXPECT_EQ(ShowMessageBox(nullptr, L"?", L"t", MB_YESNO), IDYES);
  SetMessageBoxProc(nullptr);
  TObject::Free(f);
}

TEST(Menus, RadioGroupsAutoCheckAndTheTreeOperations) {
  // Owns the menu and the items made below, so they need no freeing by hand. An item freed early
  // has to leave this owner too.
  TComponent owner(nullptr);
  auto* menu = new TPopupMenu(&owner);
  auto make = [&](const wchar_t* caption, bool radio = false, uint8_t group = 0) {
    auto* i = new TMenuItem(&owner);
    i->SetCaption(caption);
    i->SetRadioItem(radio);
    i->SetGroupIndex(group);
    menu->Items()->Add(i);
    return i;
  };
  TMenuItem* a = make(L"&Alpha", true, 1);
  TMenuItem* b = make(L"&Beta", true, 1);
  TMenuItem* c = make(L"&Gamma", true, 2);
  TMenuItem* sep = make(L"-");
  TMenuItem* check = make(L"Report &latency");
  check->AutoCheck = true;
  // The order matters. Alpha and Gamma are checked first, so checking Beta has one item to clear
  // in group 1 and one in group 2 that it must leave as it is.
  a->SetChecked(true);
  c->SetChecked(true);
  b->SetChecked(true);
  EXPECT_FALSE(a->Checked()) << "one of a radio group";
  EXPECT_TRUE(b->Checked());
  EXPECT_TRUE(c->Checked()) << "another group is left alone";
  EXPECT_TRUE(sep->IsLine());
  // With AutoCheck each click flips the mark: on after the first, off after the second. The third
  // click, on the disabled item, would turn it on again if it counted.
  check->Click();
  EXPECT_TRUE(check->Checked());
  check->Click();
  EXPECT_FALSE(check->Checked());
  check->SetEnabled(false);
  check->Click();
  EXPECT_FALSE(check->Checked()) << "a disabled item does nothing";
  // The caption is "&Beta", so the search has to ignore both the accelerator mark and the case.
  EXPECT_EQ(menu->Items()->Find(L"beta"), b);
  EXPECT_EQ(menu->FindItem(c->Command()), c);
  EXPECT_NE(a->Command(), b->Command());
  EXPECT_EQ(b->GetParentMenu(), menu);
  // Sub-items, removing, deleting and freeing.
  auto* sub = new TMenuItem(&owner);
  // The sub-item hangs two levels below the menu, so finding its menu means going up through b. It
  // must leave b before another item accepts it.
  b->Add(sub);
  EXPECT_EQ(sub->GetParentMenu(), menu);
  EXPECT_THROW(a->Add(sub), EMenuError) << "an item is in one place only";
  b->Remove(sub);
  a->Add(sub);
  EXPECT_EQ(sub->Parent(), a);
  TObject::Free(sub);
  EXPECT_EQ(a->Count(), 0);
  // Five items were added at the top level and the separator goes, leaving four. The sub-item was
  // never counted there, as it hung under other items.
  menu->Items()->Delete(menu->Items()->IndexOf(sep));
  EXPECT_EQ(menu->Items()->Count(), 4);
  c->SetMenuIndex(0);
  EXPECT_EQ(menu->Items()->Items(0), c);
  // Shortcuts.
  EXPECT_EQ(ShortCutToText(ShortCut('R', {ssCtrl, ssShift})), L"Ctrl+Shift+R");
  EXPECT_EQ(TextToShortCut(L"Ctrl+F5"), ShortCut(VK_F5, {ssCtrl}));
  EXPECT_EQ(ShortCutToText(0), L"");
}

// An item that keeps the set of items alive and notices one freed twice.
class TCountedItem : public TMenuItem {
 public:
  explicit TCountedItem(TComponent* owner) : TMenuItem(owner) { Alive.insert(this); }
  // erase returns how many entries it removed: 1 for a living item and 0 for one that has already
  // gone. The check sits in the destructor, so it covers every way an item can be freed.
  ~TCountedItem() override { EXPECT_EQ(Alive.erase(this), 1u) << "an item freed twice"; }
  static int Live() { return static_cast<int>(Alive.size()); }
  static inline std::set<const TMenuItem*> Alive;
};

// Items with and without owners, nested either way, are freed once whatever goes first:
// the menu, the owner, or the items themselves. A freed item leaves its parent's list
// and its owner's.
TEST(Menus, ItemsWithAndWithoutOwnersAreFreedOnceWhicheverGoesFirst) {
  enum TFirst { kMenu, kOwnerItemsLast, kOwnerMenuLast, kItemsByHand };
  for (TFirst first : {kMenu, kOwnerItemsLast, kOwnerMenuLast, kItemsByHand}) {
    SCOPED_TRACE(static_cast<int>(first));
    TCountedItem::Alive.clear();
    auto* owner = new TComponent(nullptr);
    // The menu is made either here or after the items, depending on the case. That alone changes
    // the order in which the owner frees things, since the tree built afterwards is the same.
    TPopupMenu* menu = first == kOwnerMenuLast ? nullptr : new TPopupMenu(owner);
    // The owner frees its components last made first: with the menu made last it goes
    // before its owned items.
    auto* a = new TCountedItem(owner);
    auto* a1 = new TCountedItem(nullptr);
    auto* a2 = new TCountedItem(owner);
    auto* a2a = new TCountedItem(nullptr);
    auto* b = new TCountedItem(nullptr);
    auto* b1 = new TCountedItem(owner);
    auto* c = new TCountedItem(nullptr);
    if (!menu) menu = new TPopupMenu(owner);
    menu->Items()->Add(a);
    a->Add(a1);
    a->Add(a2);
    a2->Add(a2a);
    menu->Items()->Add(b);
    b->Add(b1);
    menu->Items()->Add(c);
    // The seven are a, a1, a2, a2a, b, b1 and c. The owner's four are the menu, a, a2 and b1, so
    // owned and ownerless items are nested in each other both ways.
    ASSERT_EQ(TCountedItem::Live(), 7);
    ASSERT_EQ(owner->ComponentCount(), 4);
    switch (first) {
      case kMenu:
        TObject::Free(menu);
        EXPECT_EQ(TCountedItem::Live(), 0) << "the menu frees every item, owned or not";
        EXPECT_EQ(owner->ComponentCount(), 0) << "the owned ones left their owner";
        break;
      // Nothing is freed by hand in these two cases. Freeing the owner after the switch has to
      // clear the whole tree, including the items without an owner, which only their parents can
      // free.
      case kOwnerItemsLast:
      case kOwnerMenuLast: break;
      case kItemsByHand:
        TObject::Free(b1);
        EXPECT_EQ(b->Count(), 0) << "an owned item freed by hand leaves its parent";
        EXPECT_EQ(owner->ComponentCount(), 3) << "and its owner";
        // Takes a1, a2 and a2a with it. Of the six items left after b1, four go and b and c
        // remain, while a and a2 also leave the owner, whose count falls from 3 to 1.
        TObject::Free(a);
        EXPECT_EQ(TCountedItem::Live(), 2) << "an item frees its sub-items, owned or not, at every depth";
        EXPECT_EQ(owner->ComponentCount(), 1) << "only the menu is left to the owner";
        ASSERT_EQ(menu->Items()->Count(), 2);
        EXPECT_EQ(menu->Items()->Items(0), b);
        TObject::Free(c);
        EXPECT_EQ(menu->Items()->Count(), 1) << "an item without owner freed by hand leaves its parent";
        break;
    }
    TObject::Free(owner);
    EXPECT_EQ(TCountedItem::Live(), 0);
  }
}

TEST(Menus, PopupFiresOnPopupAndPostsTheChosenCommand) {
  // Static so that the lambda can read it without capturing anything. The popup handler sets it
  // before the menu is tracked, and the lambda returns it as the user's choice.
  static UINT chosen = 0;
  SetTrackPopupMenuProc([](HMENU m, UINT, int, int, HWND) -> UINT {
    EXPECT_EQ(GetMenuItemCount(m), 2) << "items made at popup time are in the menu";
    return chosen;
  });
  struct TLog : TObject {
    TPopupMenu* menu = nullptr;
    TComponent* owner = nullptr;
    int popups = 0, clicks = 0;
    void Popup(TObject*) {
      ++popups;
      // The handler fills the menu, as the editor's knob menu does.
      auto* extra = new TMenuItem(owner);
      extra->SetCaption(L"Host item");
      extra->OnClick = MakeEvent<&TLog::Click>(this);
      menu->Items()->Add(extra);
      // Chooses the item just made, so the posted command must find an item that did not exist
      // when Popup was called.
      chosen = extra->Command();
    }
    void Click(TObject*) { ++clicks; }
  } log;
  // Declared after the log and so destroyed before it. The menu and its items hold events bound to
  // the log and must not outlive it.
  TComponent owner(nullptr);
  auto* menu = new TPopupMenu(&owner);
  auto* reset = new TMenuItem(&owner);
  reset->SetCaption(L"&Reset");
  menu->Items()->Add(reset);
  log.menu = menu;
  log.owner = &owner;
  menu->OnPopup = MakeEvent<&TLog::Popup>(&log);
  menu->Popup(10, 10);
  EXPECT_EQ(log.popups, 1);
  EXPECT_EQ(log.clicks, 0) << "the command is posted, not run inside Popup";
  Pump();
  EXPECT_EQ(log.clicks, 1);
  SetTrackPopupMenuProc(nullptr);
}

}  // namespace

namespace {

// The editor's way into a host: its panel leaves the hidden form for the host's
// window and comes back.
TEST_F(Forms, APanelMovesBetweenForeignWindowsAndBackIntoItsHiddenForm) {
  THostWindow a(20, 20, 300, 200), b(40, 40, 300, 200);
  auto* form = Create<TTestEditorForm>(nullptr);
  TTestPanel* panel = form->Panel;
  ASSERT_NE(panel, nullptr);
  // The panel first leaves its parent control and only then takes the foreign window as its
  // parent. With no window given it is hidden before the move, and with one it is shown after it.
  auto embed = [](TWinControl* c, HWND parent) {
    if (!parent) c->Hide();
    c->SetParent(nullptr);
    c->SetParentWindow(parent);
    if (parent) c->Show();
  };
  // Puts the panel's window under the container's window without making the container its parent
  // control again. It calls no Show, and the form's own window is hidden, so nothing appears.
  auto reclaim = [](TWinControl* c, TWinControl* container) {
    c->SetParent(nullptr);
    c->SetParentWindow(container->Handle());
  };
  embed(panel, a.hwnd);
  HWND inA = panel->Handle();
  EXPECT_EQ(GetParent(inA), a.hwnd);
  EXPECT_TRUE(IsWindowVisible(inA));
  EXPECT_EQ(panel->Owner(), form) << "the form still owns it";
  embed(panel, b.hwnd);
  EXPECT_EQ(GetParent(panel->Handle()), b.hwnd) << "the same panel moved from A to B";
  EXPECT_EQ(panel->Handle(), inA) << "moving between foreign windows keeps the window";
  reclaim(panel, form);
  EXPECT_EQ(GetParent(panel->Handle()), form->Handle());
  EXPECT_FALSE(IsWindowVisible(form->Handle()));
  EXPECT_FALSE(IsWindowVisible(panel->Handle())) << "nothing of the editor shows while it is reclaimed";
  EXPECT_EQ(FindControl(panel->Handle()), panel);
  // The knob on the panel still takes clicks wherever the panel is.
  embed(panel, a.hwnd);
  SendMessageW(panel->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 10));
  SendMessageW(panel->Handle(), WM_LBUTTONUP, 0, MAKELPARAM(10, 10));
  // The panel sits in the host's window at this point, yet its owner is still the form and frees
  // it. The host's window belongs to someone else and must survive that.
  TObject::Free(form);
  EXPECT_TRUE(IsWindow(a.hwnd));
}

}  // namespace

namespace {

TEST_F(Forms, ChildrenReadFromAFileAreAlignedAndAnchoredOnceLoaded) {
  auto* form = new TForm(nullptr);  // no form file of its own: read one by hand
  // The children name no parent or position. Top1 takes the full width of 200 and its height of
  // 20, and Fill gets what is left of the 100, from 20 down.
  ReadComponentText(R"(object F: TForm
  BorderStyle = bsNone
  ClientHeight = 100
  ClientWidth = 200
  object Top1: TTestPanel
    Height = 20
    Align = alTop
  end
  object Fill: TTestPanel
    Align = alClient
  end
end
)",
                    form);
  auto* top = static_cast<TControl*>(form->FindComponent(L"Top1"));
  auto* fill = static_cast<TControl*>(form->FindComponent(L"Fill"));
  EXPECT_EQ(top->BoundsRect(), (TRect{0, 0, 200, 20}));
  EXPECT_EQ(fill->BoundsRect(), (TRect{0, 20, 200, 100}));
  // Growing the client area must align the children again: Fill keeps its top at 20 and follows
  // the new right and bottom edges to 300 and 150.
  form->SetClientSize(300, 150);
  EXPECT_EQ(fill->BoundsRect(), (TRect{0, 20, 300, 150}));
  TObject::Free(form);
}

}  // namespace
