// Binds the signal-processing routines once for the whole program, as the library start
// does: the painters' fills and gradients run on them.
#include <gtest/gtest.h>

#include "platform/DSP_IPP.h"

namespace {
class TBindRoutines : public ::testing::Environment {
 public:
  void SetUp() override {
    ASSERT_TRUE(vantor::LoadIPP()) << "dsp_ippv2.dll was not found or lacks routines; run tools/install-prefix.sh";
  }
};
}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::AddGlobalTestEnvironment(new TBindRoutines);
  return RUN_ALL_TESTS();
}
