// The plugin editor's hidden form and its panel moving into a host's window and back:
// repeated many times without leaking windows or system objects, surviving the host's
// window being destroyed first, and keys reaching the host exactly once.
#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

#include "tests/toolkit/QuickControlsTestKit.h"
#include "toolkit/WPControl.h"

namespace {

using namespace tktest;
using vcl::TComponent;
using vcl::TObject;
using vcltest::Pump;

// The call runs during static initialisation, before the test runner starts. gtest takes ownership
// of the environment and deletes it, so nothing here may delete it.
const auto* const kUnits = ::testing::AddGlobalTestEnvironment(new TUnits);

// An editor as a plugin makes one: the hidden form and the panel that carries it all.
class TEditorForm : public TPluginSupportForm {
 public:
  // The form owns both controls, so freeing the form frees them wherever the panel's window
  // happens to sit. Knob has Panel as its parent, not the form, so it travels with the panel into
  // a host.
  explicit TEditorForm(TComponent* owner) : TPluginSupportForm(owner) {
    Panel = new TWPControlForm(this);
    Panel->SetBounds(0, 0, 500, 105);
    Panel->SetColor(0x00302820);
    Panel->SetParent(this);
    Knob = new TQuickGraphicControl(this);
    Knob->SetBounds(10, 10, 40, 40);
    Knob->SetParent(Panel);
  }
  TWPControlForm* Panel;
  TQuickGraphicControl* Knob;
};

// A host's window: a plain child of a plain top-level window, recording key messages.
struct THost {
  THost() {
    // The static initialiser registers the window class once for the process; a second
    // registration under the same name would fail, and several hosts are made in one run.
    static bool registered = [] {
      WNDCLASSW wc{};
      wc.lpfnWndProc = Proc;
      wc.hInstance = GetModuleHandleW(nullptr);
      wc.lpszClassName = L"PluginHost";
      return RegisterClassW(&wc) != 0;
    }();
    (void)registered;
    top = CreateWindowExW(0, L"PluginHost", L"host", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 20, 20, 560, 200,
                          nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    editor = CreateWindowExW(0, L"PluginHost", L"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 10, 30, 520, 120, top,
                             nullptr, GetModuleHandleW(nullptr), nullptr);
  }
  // Destroying the top window also destroys its child and whatever is embedded in that child. A
  // host local to a test goes before TearDown runs, so the form is then freed after its host's
  // window is gone.
  ~THost() {
    if (IsWindow(top)) DestroyWindow(top);
  }
  // One list serves every host, since the window procedure is static; the stored hwnd tells which
  // window got a message. The list outlives each test, hence the clear in SetUp.
  static std::vector<MSG>& Keys() {
    static std::vector<MSG> keys;
    return keys;
  }
  static LRESULT CALLBACK Proc(HWND h, UINT m, WPARAM w, LPARAM l) {
    // The range also covers character messages, so a key that arrived a second time as a character
    // would be counted. Returning 0 keeps the system's default handling, such as that of Alt
    // combinations, away from the test.
    if (m >= WM_KEYFIRST && m <= WM_KEYLAST) {
      Keys().push_back({h, m, w, l});
      return 0;
    }
    return DefWindowProcW(h, m, w, l);
  }
  HWND top, editor;
};

BOOL CALLBACK CountOne(HWND, LPARAM p) {
  ++*reinterpret_cast<int*>(p);
  return TRUE;
}
// EnumThreadWindows hands over top-level windows, and EnumChildWindows already walks down to
// grandchildren, so CountOne must not enumerate again or deeper windows would be counted twice.
// One THost adds 2: its top window and its child.
BOOL CALLBACK CountTree(HWND h, LPARAM p) {
  ++*reinterpret_cast<int*>(p);
  EnumChildWindows(h, CountOne, p);
  return TRUE;
}
// Every window of this thread, children included.
int CountThreadWindows() {
  int n = 0;
  EnumThreadWindows(GetCurrentThreadId(), CountTree, reinterpret_cast<LPARAM>(&n));
  return n;
}

class Embedding : public ::testing::Test {
 protected:
  void SetUp() override {
    THost::Keys().clear();
    form = new TEditorForm(nullptr);
    ReclaimControl(form->Panel, nullptr, form);  // where the plugin keeps it at start
    Pump();
  }
  void TearDown() override {
    TObject::Free(form);
    Pump();
  }
  TEditorForm* form;
};

TEST_F(Embedding, TheFormStaysAHiddenBorderlessContainer) {
  EXPECT_EQ(form->BorderStyle(), vcl::bsNone);
  EXPECT_FALSE(form->Scaled);
  EXPECT_FALSE(form->ScreenSnap);
  EXPECT_EQ(form->PixelsPerInch(), 96);
  EXPECT_EQ(form->MinMax(), TRect(0, 0, 8192, 8192));
  EXPECT_FALSE(IsWindowVisible(form->Handle()));
  EXPECT_EQ(GetParent(form->Panel->Handle()), form->Handle());
  int l = -5000, t = -5000;
  form->ConstrainPosition(l, t, 105, 500);
  EXPECT_EQ(l, -5000) << "an editor form is never pushed back on screen";
}

// Windows are counted for this thread, but GDI and user objects for the whole process, so anything
// another thread created meanwhile would upset the exact comparison at the end.
TEST_F(Embedding, AThousandMovesInAndOutLeakNothing) {
  THost host;
  // One round first, so that everything made once on first use exists.
  EmbedControl(form->Panel, host.editor);
  ReclaimControl(form->Panel, nullptr, form);
  Pump();
  const int windows = CountThreadWindows();
  const DWORD gdi = GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS);
  const DWORD user = GetGuiResources(GetCurrentProcess(), GR_USEROBJECTS);
  for (int i = 0; i < 1000; ++i) {
    EmbedControl(form->Panel, host.editor);
    HWND h = form->Panel->Handle();
    // IsWindowVisible needs the parents to be visible too, which is why the host windows are made
    // with WS_VISIBLE. The loop stops at the first bad round, so one defect does not report a
    // thousand failures.
    if (GetParent(h) != host.editor || !IsWindowVisible(h)) {
      ADD_FAILURE() << "round " << i << ": not shown inside the host";
      break;
    }
    if (i % 100 == 0) Pump();  // let it paint now and then
    ReclaimControl(form->Panel, nullptr, form);
    if (GetParent(form->Panel->Handle()) != form->Handle()) {
      ADD_FAILURE() << "round " << i << ": not back in the form";
      break;
    }
  }
  Pump();
  std::printf("after 1000 rounds: %d windows (%d before), %lu GDI and %lu user objects (%lu, %lu before)\n",
              CountThreadWindows(), windows, GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS),
              GetGuiResources(GetCurrentProcess(), GR_USEROBJECTS), gdi, user);
  EXPECT_EQ(CountThreadWindows(), windows);
  EXPECT_EQ(GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS), gdi);
  EXPECT_EQ(GetGuiResources(GetCurrentProcess(), GR_USEROBJECTS), user);
}

TEST_F(Embedding, ThePanelMovesFromOneHostWindowToAnother) {
  THost a, b;
  EmbedControl(form->Panel, a.editor);
  const HWND first = form->Panel->Handle();
  EXPECT_EQ(GetParent(first), a.editor);
  EmbedControl(form->Panel, b.editor);
  EXPECT_EQ(GetParent(form->Panel->Handle()), b.editor);
  EXPECT_EQ(GetWindow(a.editor, GW_CHILD), nullptr) << "nothing of ours is left in the first host";
  // Hiding with no window takes it out of every window, hidden.
  EmbedControl(form->Panel, nullptr);
  EXPECT_FALSE(form->Panel->Visible());
  EXPECT_EQ(GetWindow(b.editor, GW_CHILD), nullptr);
  ReclaimControl(form->Panel, nullptr, form);
  EXPECT_EQ(GetParent(form->Panel->Handle()), form->Handle());
}

TEST_F(Embedding, TheHostWindowDestroyedFirstLeavesNothingBehind) {
  const int windows = CountThreadWindows();
  // Odd rounds put the panel back in the form, even rounds leave it without a window, so embedding
  // is tried from both states. Round 19 is odd, so the loop ends with the panel at home and the
  // final count can be compared with the one taken before.
  for (int round = 0; round < 20; ++round) {
    auto* host = new THost;
    EmbedControl(form->Panel, host->editor);
    Pump();
    ASSERT_TRUE(form->Panel->HandleAllocated());
    delete host;  // the host destroys its window with the panel still inside
    EXPECT_FALSE(form->Panel->HandleAllocated()) << "the panel's window went with the host's";
    form->Panel->Invalidate();  // must not make a window under a dead parent
    form->Knob->Invalidate();
    Pump();
    EXPECT_FALSE(form->Panel->HandleAllocated());
    if (round % 2) {
      ReclaimControl(form->Panel, nullptr, form);
      EXPECT_EQ(GetParent(form->Panel->Handle()), form->Handle());
    }
  }
  // And it still embeds afterwards.
  THost host;
  EmbedControl(form->Panel, host.editor);
  EXPECT_EQ(GetParent(form->Panel->Handle()), host.editor);
  ReclaimControl(form->Panel, nullptr, form);
  Pump();
  EXPECT_EQ(CountThreadWindows(), windows + 2) << "only the last host's two windows";
}

TEST_F(Embedding, KeysTheEditorDoesNotUseReachTheHostOnce) {
  THost host;
  EmbedControl(form->Panel, host.editor);
  Pump();
  HWND h = form->Panel->Handle();
  SetFocus(h);
  ASSERT_EQ(GetFocus(), h);
  // In a key's lParam the low word is the repeat count, here 1, and the two top bits are set for a
  // release. Where LPARAM is 32 bits wide, 0xC0390001 does not fit it, and without the cast the
  // braces would reject the narrowing.
  const MSG keys[] = {{h, WM_KEYDOWN, VK_SPACE, 0x00390001},
                      {h, WM_KEYUP, VK_SPACE, LPARAM(0xC0390001)},
                      {h, WM_SYSKEYDOWN, 'S', 0x201F0001},
                      {h, WM_SYSKEYUP, 'S', LPARAM(0xE01F0001)}};
  for (const MSG& k : keys) PostMessageW(k.hwnd, k.message, k.wParam, k.lParam);
  Pump();
  ASSERT_EQ(THost::Keys().size(), 4u);
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(THost::Keys()[i].hwnd, host.editor);
    EXPECT_EQ(THost::Keys()[i].message, keys[i].message);
    EXPECT_EQ(THost::Keys()[i].wParam, keys[i].wParam);
    EXPECT_EQ(THost::Keys()[i].lParam, keys[i].lParam);
  }
  // Hidden again, keys go to the hidden form, never to the host.
  THost::Keys().clear();
  ReclaimControl(form->Panel, nullptr, form);
  SendMessageW(form->Panel->Handle(), WM_KEYDOWN, VK_SPACE, 0x00390001);
  EXPECT_TRUE(THost::Keys().empty());
}

TEST_F(Embedding, WithNoActiveControlTheFocusGoesToTheHostWindow) {
  THost host;
  // This form goes into the host itself, instead of its panel, and no active control was set. It
  // is freed while the host still exists.
  auto* other = new TEditorForm(nullptr);
  other->SetParentWindow(host.editor);
  other->SetFocus();
  EXPECT_EQ(GetFocus(), host.editor);
  TObject::Free(other);
}

TEST_F(Embedding, KeyNotificationsGoToTheFocusedControlFirst) {
  THost host;
  EmbedControl(form->Panel, host.editor);
  Pump();
  int downs = 0;
  struct TCounter {
    int* n;
    // Setting key to 0 marks it as consumed, which the form reports as 1 from Perform. The
    // notification is sent to the form, so a count of 1 shows that it was passed on to the focused
    // panel and handled there once.
    void Down(TObject*, uint16_t& key, vcl::TShiftState) {
      ++*n;
      key = 0;
    }
  } counter{&downs};
  form->Panel->OnKeyDown = vcl::MakeEvent<&TCounter::Down>(&counter);
  SetFocus(form->Panel->Handle());
  EXPECT_EQ(form->Perform(vcl::CN_KEYDOWN, 'K', 0x00250001), 1) << "the panel consumed it";
  EXPECT_EQ(downs, 1);
}

}  // namespace
