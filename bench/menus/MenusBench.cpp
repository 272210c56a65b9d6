// Popup menus: laying out a window of the editor's size (12 items) and one of 400 items
// in columns, painting the small one at 96 and 192 pixels per inch, and a whole popup
// (windows made, laid out, shown through the layered update, the loop run, closed by a
// key). Prints the best time of several rounds; aims: layout and paint well under a
// millisecond, a popup in a few milliseconds. Never fails.
//   menus_bench [--quick]
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>

#include "bench/BenchTiming.h"
#include "tests/vcl/WindowTestKit.h"
#include "toolkit/QuickPopup.h"
#include "vcl/SysInit.h"

using namespace vantor;

namespace {

using benchtiming::BestMicroseconds;

void Fill(vcl::TMenuItem* Root, vcl::TComponent* Owner, int Count) {
  for (int i = 0; i < Count; ++i) {
    auto* item = new TQuickMenuItem(Owner);
    item->SetCaption(i == 1 ? std::wstring(L"-") : L"Menu entry " + std::to_wstring(i));
    if (i == 3) item->SetChecked(true);
    Root->Add(item);
  }
}

}  // namespace

int main(int argc, char** argv) {
  const bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
  const int rounds = quick ? 2 : 7, reps = quick ? 5 : 50;
  vcl::InitializeUnits();
  {
    auto* owner = new vcl::TComponent(nullptr);
    auto* small = new vcl::TMenuItem(owner);
    auto* large = new vcl::TMenuItem(owner);
    Fill(small, owner, 12);
    Fill(large, owner, 400);
    MenuWorkArea = [](TPoint) { return TRect{0, 0, 1024, 768}; };
    for (auto [root, name] : {std::pair{small, "12 items"}, std::pair{large, "400 items"}}) {
      auto* w = vcl::Create<TQuickPopupMenuWindow>(owner);
      w->RootItem = root;
      w->Prop->Assign(*DefaultMenuProp());
      const double us = BestMicroseconds(rounds, reps, [&] { w->Layout(100, 100, 0); });
      std::printf("layout, %-9s: %8.1f us (%d columns, %d x %d)\n", name, us, w->ColumnCount, w->Width(), w->Height());
      if (root == small)
        for (float scale : {1.0f, 2.0f}) {
          w->Prop->ApplyScale(scale);
          w->Layout(100, 100, 0);
          TDIB d(w->Width(), w->Height(), 32);
          const double paint = BestMicroseconds(rounds, reps, [&] { w->PaintContent(d); });
          std::printf("paint, 12 items at %3d ppi: %8.1f us (%d x %d)\n", int(96 * scale), paint, w->Width(), w->Height());
        }
    }
    auto* menu = new TQuickPopupMenu(owner);
    Fill(menu->Items(), owner, 12);
    const double popup = BestMicroseconds(rounds, std::max(2, reps / 5), [&] {
      PostThreadMessageW(GetCurrentThreadId(), WM_KEYDOWN, VK_ESCAPE, 0);
      menu->Popup(200, 200);
      vcltest::Pump();
    });
    std::printf("popup and close, 12 items: %8.1f us\n", popup);
    vcl::TObject::Free(owner);
  }
  vcl::FinalizeUnits();
  return 0;
}
