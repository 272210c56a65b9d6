// The factory export as a host sees it: a DLL that links the rasterizer whole exports the
// undecorated AggCreateInstance, and the stdcall table works across the DLL boundary.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "companions/rasterizer/RasterObject.h"

namespace {

TEST(RasterExport, FactoryIsExportedUndecoratedAndDrawsThroughTheTable) {
  HMODULE lib = LoadLibraryW(L"raster_probe.dll");
  ASSERT_NE(lib, nullptr);
  FARPROC proc = GetProcAddress(lib, "AggCreateInstance");
  TAggCreateInstance create;
  static_assert(sizeof create == sizeof proc);
  memcpy(&create, &proc, sizeof create);
  ASSERT_NE(proc, nullptr);
  TRasterObject* o = create();
  ASSERT_NE(o, nullptr);
  std::vector<uint32_t> px(32 * 32, 0);
  o->ops->AttachBuffer(o, px.data(), 32, 32, 32 * 4);
  o->ops->SetFillColor(o, 0xFF0000FFu);
  o->ops->ResetPath(o);
  o->ops->AddEllipse(o, 16, 16, 10, 10, 1);
  o->ops->DrawPath(o, 0);
  EXPECT_EQ(px[16 * 32 + 16], 0xFFFF0000u);
  EXPECT_EQ(px[0], 0u);
  EXPECT_TRUE(o->ops->HitTest(o, 16, 16, 0));
  o->ops->Release(o);
  FreeLibrary(lib);
}

}  // namespace
