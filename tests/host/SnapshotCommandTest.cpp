// vantorhost snapshot as a user runs it: the picture's size at each density, the settings
// visible where the knobs are, the user's saved settings untouched by --ppi, and failures
// that say why and leave no file.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/host/HostPicture.h"

using namespace vantorhost;
using vantorhost::testing::Slurp;
using vantorhost::testing::TRun;
using HostSnapshot = vantorhost::testing::HostRun;

namespace {

using vantorhost::testing::LoadPicture;
using vantorhost::testing::TPicture;

// The user's own "Main PPI", or -1 without one.
long SavedMainPpi() {
  DWORD value = 0, size = sizeof value;
  if (RegGetValueW(HKEY_CURRENT_USER, L"Software\\Corvane\\Shared\\General", L"Main PPI", RRF_RT_REG_DWORD, nullptr,
                   &value, &size) != ERROR_SUCCESS)
    return -1;
  return static_cast<long>(value);
}

TEST_F(HostSnapshot, ThePictureHasTheEditorsSizeAtEachDensity) {
  const long saved = SavedMainPpi();
  struct Case {
    const wchar_t* ppi;
    int w, h;
  } cases[] = {{nullptr, 500, 105}, {L"96", 500, 105}, {L"144", 750, 158}};
  for (const Case& c : cases) {
    std::vector<std::wstring> args = {L"snapshot", Path(L"e.png")};
    if (c.ppi) args.insert(args.end(), {L"--ppi", c.ppi});
    const TRun r = Run(args);
    ASSERT_EQ(r.Code, 0u) << r.Err;
    EXPECT_NE(r.Out.find(std::to_string(c.w) + " x " + std::to_string(c.h) + " editor snapshot"), std::string::npos)
        << r.Out;
    const TPicture pic = LoadPicture(Path(L"e.png"));
    EXPECT_EQ(pic.W, c.w);
    EXPECT_EQ(pic.H, c.h);
    // The panel's colour in the corner and between the rows of bevels.
    EXPECT_EQ(pic.At(1, 1), 0x31373Bu);
    EXPECT_EQ(pic.At(c.w / 2, c.h / 2), 0x31373Bu);
  }
  EXPECT_EQ(SavedMainPpi(), saved) << "--ppi leaves the user's settings as they were";
}

// The hover (--hover) moves the desktop's one pointer: it is checked on a private display
// by the real-input test of the editor.
TEST_F(HostSnapshot, SettingsShowOnTheirKnobsOnly) {
  ASSERT_EQ(Run({L"snapshot", Path(L"plain.png")}).Code, 0u);
  ASSERT_EQ(Run({L"snapshot", Path(L"set.png"), L"--set", L"Ratio=8"}).Code, 0u);
  const TPicture plain = LoadPicture(Path(L"plain.png")), set = LoadPicture(Path(L"set.png"));
  // Ratio's bevel (170..330 x 5..50) changes, the others do not.
  EXPECT_GT(set.Differing(plain, 170, 5, 330, 50), 50);
  EXPECT_EQ(set.Differing(plain, 0, 0, 165, 105), 0);
  EXPECT_EQ(set.Differing(plain, 335, 0, 500, 105), 0);
  EXPECT_EQ(set.Differing(plain, 170, 55, 330, 105), 0);
}

TEST_F(HostSnapshot, FailuresSayWhyAndLeaveNothing) {
  struct Case {
    const char* what;
    std::vector<std::wstring> args;
    DWORD code;
    const char* message;
  } cases[] = {
      {"no output", {L"snapshot"}, 2, "usage"},
      {"density too low", {L"snapshot", Path(L"a.png"), L"--ppi", L"72"}, 2, "--ppi takes 96 to 384"},
      {"density not a number", {L"snapshot", Path(L"a.png"), L"--ppi", L"high"}, 2, "--ppi takes"},
      {"unknown knob", {L"snapshot", Path(L"a.png"), L"--hover", L"Knee"}, 2, "no knob named Knee"},
      {"unknown parameter", {L"snapshot", Path(L"a.png"), L"--set", L"Knee=3"}, 2, "unknown parameter"},
      {"missing state", {L"snapshot", Path(L"a.png"), L"--state", Path(L"none.state")}, 1, "none.state"},
      {"missing folder", {L"snapshot", Path(L"nowhere\\a.png")}, 1, "a.png"},
  };
  for (const Case& c : cases) {
    const TRun r = Run(c.args);
    EXPECT_EQ(r.Code, c.code) << c.what << "\n" << r.Err;
    EXPECT_NE(r.Err.find(c.message), std::string::npos) << c.what << "\n" << r.Err;
    EXPECT_TRUE(Files().empty()) << c.what;
  }
}

}  // namespace
