// The gallery's pages of real controls need the library's units (fonts, metrics,
// bitmaps), started once for the whole program as the plugin starts them.
#include <gtest/gtest.h>

#include "vcl/SysInit.h"

namespace {
class TUnits : public ::testing::Environment {
 public:
  void SetUp() override { vcl::InitializeUnits(); }
  void TearDown() override { vcl::FinalizeUnits(); }
};
}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::AddGlobalTestEnvironment(new TUnits);
  return RUN_ALL_TESTS();
}
