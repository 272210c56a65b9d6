// What the editor's tests share: a host's editor window and a fixture that makes
// instances with the compressor's editor against the development host and destroys
// what a test left.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <vector>

#include "host/DevHost.h"
#include "plugin/SynthForm.h"
#include "plugin/TestPlug.h"
#include "vcl/SysInit.h"

namespace editortest {

inline void Pump() { vantorhost::TDevHost::PumpMessages(0); }

// A host's editor window: a plain child of a plain top-level window, far off the
// screen where the pointers of tests running beside this one cannot come.
struct THostWindow {
  // On screen only where the window's pixels are read back.
  explicit THostWindow(bool onScreen = false) {
    const int at = onScreen ? 10 : -30000;
    static const bool registered = [] {
      WNDCLASSW wc{};
      wc.lpfnWndProc = DefWindowProcW;
      wc.hInstance = GetModuleHandleW(nullptr);
      wc.lpszClassName = L"EditorTestHost";
      return RegisterClassW(&wc) != 0;
    }();
    (void)registered;
    // Shown without taking the activation: the test programs share one desktop, and an
    // application that loses the activation closes its open menus.
    top = CreateWindowExW(WS_EX_NOACTIVATE, L"EditorTestHost", L"host", WS_POPUP | WS_CLIPCHILDREN, at, at, 540, 160,
                          nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    ShowWindow(top, SW_SHOWNOACTIVATE);
    child = CreateWindowExW(0, L"EditorTestHost", L"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 10, 20, 510, 115, top,
                            nullptr, GetModuleHandleW(nullptr), nullptr);
  }
  ~THostWindow() {
    if (IsWindow(top)) DestroyWindow(top);
  }
  THostWindow(const THostWindow&) = delete;
  THostWindow& operator=(const THostWindow&) = delete;
  HWND top, child;
};

class TEditorFixture : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { vcl::InitializeUnits(); }
  void SetUp() override { vantor::TTestPlug::EditorFactory = &vantor::TSynthEditorForm::CreateFor; }
  void TearDown() override {
    for (vantor::TTestPlug* p : plugs_)
      if (p) p->Ops->DestroyInstance(p);
    plugs_.clear();
    Pump();
  }
  vantor::TTestPlug* Create(int32_t tag = 1) {
    plugs_.push_back(new vantor::TTestPlug(host.Object(), tag));
    return plugs_.back();
  }
  void Destroy(vantor::TTestPlug* p) {
    for (vantor::TTestPlug*& q : plugs_)
      if (q == p) q = nullptr;
    p->Ops->DestroyInstance(p);
  }
  static vantor::TSynthEditorForm* FormOf(vantor::TTestPlug* p) {
    return dynamic_cast<vantor::TSynthEditorForm*>(p->Editor);
  }

  vantorhost::TDevHost host;

 private:
  std::vector<vantor::TTestPlug*> plugs_;
};

}  // namespace editortest
