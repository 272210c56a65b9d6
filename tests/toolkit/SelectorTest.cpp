// The value model of knobs and buttons: clamping, which changes fire events, reset, and
// form files that set the range and the value in any order.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <string>
#include <vector>

#include "toolkit/CommonQuickControls.h"
#include "vcl/Filer.h"

namespace {

using vantor::NoDefaultValue;
using vantor::TCustomSelector;

// The smallest descendant: shows nothing and publishes the value properties.
class TTestSelector : public TCustomSelector {
  VCL_DECLARE_CLASS(TTestSelector, TCustomSelector)
 public:
  explicit TTestSelector(vcl::TComponent* AOwner = nullptr) : TCustomSelector(AOwner) {
    OnChange = vcl::MakeEvent<&TTestSelector::Changed>(this);
    OnRelease = vcl::MakeEvent<&TTestSelector::Released>(this);
  }
  void SetValueEx(int32_t Value, bool Notify) override {
    if (StoreValue(ClampValue(Value)) && Notify) NotifyChange();
  }
  void Changed(vcl::TObject*) { events.push_back("change " + std::to_string(Value())); }
  void Released(vcl::TObject*) { events.push_back("release " + std::to_string(Value())); }
  std::vector<std::string> events;
};

VCL_DEFINE_CLASS(TTestSelector)
void TTestSelector::DeclareProperties(vcl::TClassDecl<TTestSelector>& d) {
  d.Int<&TCustomSelector::Min, &TCustomSelector::SetMin>("Min").Default(0);
  d.Int<&TCustomSelector::Max, &TCustomSelector::SetMax>("Max");
  d.Int<&TCustomSelector::Value, &TCustomSelector::SetValue>("Value").Default(0);
  d.Int<&TCustomSelector::DefaultValue, &TCustomSelector::SetDefaultValue>("DefaultValue").Default(NoDefaultValue);
}

using Events = std::vector<std::string>;

TEST(Selector, StartsEmptyWithoutDefault) {
  TTestSelector s;
  EXPECT_EQ(s.Min(), 0);
  EXPECT_EQ(s.Max(), 0);
  EXPECT_EQ(s.Value(), 0);
  EXPECT_EQ(s.DefaultValue(), NoDefaultValue);
  EXPECT_FALSE(s.HasDefaultValue());
  EXPECT_EQ(s.HighVisibility(), vantor::HV_OnDown);
  EXPECT_EQ(s.InvRange(), 0);
}

TEST(Selector, ValuesAreClampedAndOnlyUserChangesFireOnChange) {
  struct Case {
    int32_t min, max, value;
    bool user;
    int32_t expect;
    Events events;
  } cases[] = {
      {0, 100, 50, false, 50, {}},
      {0, 100, 50, true, 50, {"change 50"}},
      {0, 100, 250, false, 100, {}},  // beyond Max: Max, silently
      {20, 100, -5, true, 20, {"change 20"}},  // below Min: Min
      {0, 100, 0, true, 0, {}},       // no change, no event
      {-600, 0, 1, true, 0, {}},      // clamped to where it already is
      {10, 5, 7, true, 5, {"change 5"}},  // reversed range: Max wins
      {10, 5, -99, false, 5, {}},
      {INT_MIN, INT_MAX, INT_MIN, true, INT_MIN, {"change -2147483648"}},
  };
  for (const Case& c : cases) {
    TTestSelector s;
    s.SetMin(c.min);
    s.SetMax(c.max);
    if (c.user)
      s.SetValueEx(c.value, true);
    else
      s.SetValue(c.value);
    EXPECT_EQ(s.Value(), c.expect) << c.min << ".." << c.max << " <- " << c.value;
    EXPECT_EQ(s.events, c.events) << c.min << ".." << c.max << " <- " << c.value;
  }
}

TEST(Selector, ChangingTheRangeLeavesTheValueUntilItIsSetAgain) {
  TTestSelector s;
  s.SetMax(100);
  s.SetValue(20);
  s.SetMin(50);
  EXPECT_EQ(s.Value(), 20);
  EXPECT_DOUBLE_EQ(s.InvRange(), 1.0 / 50);
  s.SetValue(20);
  EXPECT_EQ(s.Value(), 50);
}

TEST(Selector, InvRangeIsZeroForAnEmptyOrReversedRangeAndNeverOverflows) {
  TTestSelector s;
  s.SetMax(-1);
  EXPECT_EQ(s.InvRange(), 0);
  s.SetRange(0, INT_MIN);
  s.SetRange(1, INT_MAX);
  EXPECT_DOUBLE_EQ(s.InvRange(), 1.0 / 4294967295.0);
}

TEST(Selector, ResetGoesToTheDefaultAsAUserActionThenReleases) {
  // The editor's Threshold knob: -600..0, default 0.
  TTestSelector s;
  s.SetMin(-600);
  s.SetMax(0);
  s.SetDefaultValue(0);
  s.SetValue(-240);
  s.Reset();
  EXPECT_EQ(s.Value(), 0);
  EXPECT_EQ(s.events, (Events{"change 0", "release 0"}));
  s.events.clear();
  s.Reset();  // already there: released, not changed
  EXPECT_EQ(s.events, (Events{"release 0"}));
}

TEST(Selector, WithoutDefaultResetDoesNothing) {
  TTestSelector s;
  s.SetMax(100);
  s.SetValue(30);
  s.Reset();
  EXPECT_EQ(s.Value(), 30);
  EXPECT_TRUE(s.events.empty());
}

TEST(Selector, AControlFreedByItsOwnChangeHandlerIsNotCalledAgain) {
  struct TFreeing {
    TTestSelector* s;
    int releases = 0;
    void Changed(vcl::TObject*) { vcl::TObject::Free(s); }
    void Released(vcl::TObject*) { ++releases; }
  } h;
  h.s = new TTestSelector;
  h.s->SetMax(10);
  h.s->SetDefaultValue(5);
  h.s->OnChange = vcl::MakeEvent<&TFreeing::Changed>(&h);
  h.s->OnRelease = vcl::MakeEvent<&TFreeing::Released>(&h);
  h.s->Reset();  // frees it inside OnChange; OnRelease must not run on the freed control
  EXPECT_EQ(h.releases, 0);
}

// The stored value survives whatever order a form file gives Min, Max and Value.
TEST(Selector, FormFilesSetRangeAndValueInAnyOrder) {
  const char* lines[] = {"  Min = -600\n", "  Max = 0\n", "  Value = -240\n"};
  int order[] = {0, 1, 2};
  do {
    std::string text = "object Knob: TTestSelector\n";
    for (int i : order) text += lines[i];
    text += "  DefaultValue = 0\nend\n";
    TTestSelector s;
    vcl::ReadComponentText(text, &s);
    EXPECT_EQ(s.Min(), -600) << text;
    EXPECT_EQ(s.Max(), 0) << text;
    EXPECT_EQ(s.Value(), -240) << text;
    EXPECT_EQ(s.DefaultValue(), 0) << text;
    EXPECT_TRUE(s.events.empty()) << "loading is not a user action\n" << text;
  } while (std::next_permutation(std::begin(order), std::end(order)));

  // Out of the final range: clamped against it, not against the range in force when the
  // line was read.
  TTestSelector s;
  vcl::ReadComponentText("object Knob: TTestSelector\n  Value = 900\n  Max = 500\nend\n", &s);
  EXPECT_EQ(s.Value(), 500);
}

TEST(Selector, OnlyWhatDiffersFromTheDefaultsIsWritten) {
  TTestSelector s;
  s.SetName(L"Knob");
  s.SetMax(100);
  const std::string text = vcl::WriteComponentText(&s);
  EXPECT_NE(text.find("Max = 100"), std::string::npos) << text;
  EXPECT_EQ(text.find("Value ="), std::string::npos) << text;
  EXPECT_EQ(text.find("DefaultValue"), std::string::npos) << text;
  EXPECT_EQ(text.find("HighVisibility"), std::string::npos) << text;
  s.SetHighVisibility(vantor::HV_Always);
  EXPECT_NE(vcl::WriteComponentText(&s).find("HighVisibility = HV_Always"), std::string::npos);
}

}  // namespace
