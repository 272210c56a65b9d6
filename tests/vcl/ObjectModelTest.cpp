// Components, ownership, notifications, events and class records.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vcl/Component.h"
#include "vcl/Consts.h"
#include "vcl/SysUtils.h"

namespace {

using namespace vcl;

// Checks who frees whom and in what order, then events, message formatting and conversions. Each
// TProbe appends a line here when it is constructed through Create, destroyed, or told that its
// reference is going away, and tests compare the whole list, so order counts as much as content.
// The log is shared by the process, and the ObjectModel fixture empties it before each of its
// tests. The later tests on events and text do not use it.
std::vector<std::string> gLog;

// A component that logs its destruction and its notifications.
class TProbe : public TComponent {
  VCL_DECLARE_CLASS(TProbe, TComponent)
 public:
  explicit TProbe(TComponent* owner, std::string id = "") : TComponent(owner), id_(std::move(id)) {}
  // The suffix tells two ways of dying apart: TObject::Free marks the object before any destructor
  // runs, while a plain delete reaches this line with the mark still unset.
  ~TProbe() override { gLog.push_back("free " + id_ + (IsDestroying() ? "" : " (not marked)")); }
  TComponent* Ref = nullptr;
  void SetRef(TComponent* c) {
    Ref = c;
    // Asks the target to report its end to this probe. The two may have different owners, and then
    // the owner's own bookkeeping would not carry the news across.
    if (c) c->FreeNotification(this);
  }
  void AfterConstruction() override { gLog.push_back("constructed " + id_); }

 protected:
  void Notification(TComponent* c, TOperation op) override {
    TComponent::Notification(c, op);
    // The component is only compared by address, since it is on its way out. Clearing Ref here is
    // what keeps the pointer from dangling.
    if (op == opRemove && c == Ref) {
      gLog.push_back(id_ + " lost its reference");
      Ref = nullptr;
    }
  }

 private:
  std::string id_;
};
VCL_DEFINE_CLASS(TProbe)
VCL_NO_PROPERTIES(TProbe)

class ObjectModel : public ::testing::Test {
 protected:
  void SetUp() override { gLog.clear(); }
};

TEST_F(ObjectModel, OwnerFreesItsComponentsInReverseCreationOrder) {
  auto* owner = new TProbe(nullptr, "owner");
  new TProbe(owner, "a");
  auto* b = new TProbe(owner, "b");
  new TProbe(owner, "c");
  new TProbe(b, "b1");  // b owns one of its own
  EXPECT_EQ(owner->ComponentCount(), 3);
  TObject::Free(owner);
  // An owner's own destructor body logs first, then its components go from last to first: c, then
  // b, which takes b1 along before the turn of a.
  EXPECT_EQ(gLog, (std::vector<std::string>{"free owner", "free c", "free b", "free b1", "free a"}));
}

TEST_F(ObjectModel, AComponentFreedFirstLeavesItsOwner) {
  TProbe owner(nullptr, "owner");
  auto* a = new TProbe(&owner, "a");
  auto* b = new TProbe(&owner, "b");
  // The freed component takes itself off the owner's list, so b moves from index 1 to 0 and the
  // owner does not free a second time.
  TObject::Free(a);
  ASSERT_EQ(owner.ComponentCount(), 1);
  EXPECT_EQ(owner.Components(0), b);
  EXPECT_EQ(b->ComponentIndex(), 0);
  EXPECT_THROW(owner.Components(1), EListError);
}

TEST_F(ObjectModel, NamesAreIdentifiersAndUniqueWithinTheOwner) {
  TProbe owner(nullptr);
  auto* a = new TProbe(&owner);
  auto* b = new TProbe(&owner);
  a->SetName(L"Knob");
  EXPECT_EQ(owner.FindComponent(L"KNOB"), a) << "lookup ignores case";
  // Caught by hand because the message is checked too: it quotes the name as requested, knob, not
  // the existing spelling Knob.
  try {
    b->SetName(L"knob");
    FAIL() << "a duplicate name must be refused";
  } catch (const EComponentError& e) {
    EXPECT_EQ(e.Message(), L"A component named knob already exists");
  }
  EXPECT_THROW(b->SetName(L"2nd"), EComponentError);
  EXPECT_THROW(b->SetName(L"with space"), EComponentError);
  a->SetName(L"KNOB");  // renaming oneself with other case is fine
  b->SetName(L"Other");
  EXPECT_EQ(owner.FindComponent(L"other"), b);
  // A component without owner has no one to clash with.
  TProbe loose(nullptr);
  loose.SetName(L"Knob");
}

TEST_F(ObjectModel, FreeNotificationsReachHoldersInsideAndOutsideTheOwner) {
  TProbe formA(nullptr, "formA"), formB(nullptr, "formB");
  auto* menu = new TProbe(&formB, "menu");
  auto* knob = new TProbe(&formA, "knob");
  auto* sibling = new TProbe(&formB, "sibling");
  knob->SetRef(menu);
  sibling->SetRef(menu);
  gLog.clear();
  // One holder lives under another owner and one beside the target; both must have a null
  // reference afterwards.
  TObject::Free(menu);
  EXPECT_EQ(knob->Ref, nullptr);
  EXPECT_EQ(sibling->Ref, nullptr);
  // The holder freed first: the target must forget it (no call into a dead object).
  auto* menu2 = new TProbe(&formB, "menu2");
  knob->SetRef(menu2);
  TObject::Free(knob);
  // Drops the line that freeing knob wrote, so that only what freeing menu2 causes is compared.
  gLog.clear();
  TObject::Free(menu2);
  EXPECT_EQ(gLog, (std::vector<std::string>{"free menu2"}));
}

TEST_F(ObjectModel, DestroyingIsMarkedBeforeTheDestructorsRun) {
  auto* owner = new TProbe(nullptr, "owner");
  new TProbe(owner, "child");
  TObject::Free(owner);
  // A plain delete marks the state from the base destructor, after the derived one.
  auto* plain = new TProbe(nullptr, "plain");
  delete plain;
  // The child has no suffix either, so the mark reaches owned components before they are
  // destroyed.
  EXPECT_EQ(gLog, (std::vector<std::string>{"free owner", "free child", "free plain (not marked)"}));
}

TEST_F(ObjectModel, CreateRunsAfterConstructionAndInsertComponentMovesOwnership) {
  TProbe a(nullptr, "a"), b(nullptr, "b");
  // Create passes its arguments to the constructor and calls AfterConstruction once the object is
  // complete. The two probes above, built directly, log nothing.
  auto* c = Create<TProbe>(&a, "c");
  EXPECT_EQ(gLog, (std::vector<std::string>{"constructed c"}));
  c->SetName(L"C");
  // Takes the component out of its old owner's list first. If both kept it, it would be freed
  // twice.
  b.InsertComponent(c);
  EXPECT_EQ(c->Owner(), &b);
  EXPECT_EQ(a.ComponentCount(), 0);
  EXPECT_EQ(b.FindComponent(L"C"), c);
}

struct TReceiver : TObject {
  int calls = 0;
  TObject* last = nullptr;
  void Handle(TObject* s) {
    ++calls;
    last = s;
  }
  void Other(TObject*) {}
};

TEST(Events, MethodPointersCompareByCodeAndObject) {
  TReceiver r1, r2;
  TNotifyEvent a = MakeEvent<&TReceiver::Handle>(&r1);
  TNotifyEvent b = MakeEvent<&TReceiver::Handle>(&r1);
  TNotifyEvent c = MakeEvent<&TReceiver::Handle>(&r2);
  TNotifyEvent d = MakeEvent<&TReceiver::Other>(&r1);
  EXPECT_EQ(a, b);
  EXPECT_FALSE(a == c);
  EXPECT_FALSE(a == d);
  EXPECT_EQ(a.Data(), d.Data()) << "one object: registrations can be dropped by Data";
  TNotifyEvent none;
  // A default event is empty and tests false, which lets callers check before they call.
  EXPECT_FALSE(none);
  a(&r2);
  EXPECT_EQ(r1.calls, 1);
  EXPECT_EQ(r1.last, &r2);
  // Takes the event apart into its method record and rebuilds it. The call must still land on r2,
  // and a null sender is passed through as it is.
  TNotifyEvent back = TNotifyEvent::FromMethod(c.Method());
  back(nullptr);
  EXPECT_EQ(r2.calls, 1);
}

TEST(Exceptions, MessagesAreFormattedAndReadableAsUtf8) {
  EConvertError e(Format(msg::AssignError, L"TFont", L"TBrush"));
  EXPECT_EQ(e.Message(), L"Cannot assign a TFont to a TBrush");
  EXPECT_STREQ(e.what(), "Cannot assign a TFont to a TBrush");
  // Covers the edges of formatting: a narrow string argument is read as UTF-8, a doubled percent
  // sign gives one, and a placeholder without an argument becomes empty text.
  struct Case {
    String got, want;
  } cases[] = {
      {Format(L"%s cannot be made", L"DIB"), L"DIB cannot be made"},
      {Format(msg::ListIndexError, -3), L"List index out of bounds (-3)"},
      {Format(L"%d%% of %s", 50, std::string("\xc3\xa4")), L"50% of \u00e4"},
      {Format(L"%x/%X", 255, 255), L"ff/FF"},
      {Format(L"%.2f", 1.005), L"1.00"},  // 1.005 is slightly below in binary
      {Format(L"%s", 0.1), L"0.1"},
      {Format(L"%s and %s", L"only one"), L"only one and "},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.want);
  // The second character lies beyond U+FFFF, so it is a surrogate pair in UTF-16 and must become
  // one four-byte UTF-8 sequence and back.
  EXPECT_EQ(FromUtf8(Exception(L"\u00b5s \U0001F600").what()), L"\u00b5s \U0001F600");
}

TEST(Conversions, NumbersAndTextRoundTrip) {
  // Surrounding blanks are allowed, and both $ and 0x mean hexadecimal, with a sign in front: -$10
  // is -16. Empty text, fractions, letters and numbers beyond 64 bits are refused.
  struct Case {
    const wchar_t* text;
    bool ok;
    int64_t value;
  } ints[] = {{L"42", true, 42},     {L"-7", true, -7},          {L" 12 ", true, 12},       {L"$FF", true, 255},
              {L"0x10", true, 16},   {L"-$10", true, -16},       {L"", false, 0},           {L"1.5", false, 0},
              {L"abc", false, 0},    {L"99999999999999999999", false, 0}};
  for (const auto& c : ints) {
    int64_t v = 0;
    EXPECT_EQ(TryStrToInt(c.text, v), c.ok) << ToUtf8(c.text);
    if (c.ok) {
      EXPECT_EQ(v, c.value);
    }
  }
  EXPECT_THROW(StrToInt(L"x"), EConvertError);
  // Compares exactly, without a tolerance, so the text must carry enough digits to identify the
  // double: 0.1 + 0.2 must not come back as 0.3.
  for (double d : {0.0, -1.5, 4.263589859008789, 1e-30, 123456789.0, 0.1 + 0.2})
    EXPECT_EQ(StrToFloat(FloatToStr(d)), d) << d;
  EXPECT_EQ(FloatToStr(static_cast<float>(4.263589859008789)), L"4.263589859008789");
  // Only a dot after the last separator counts, so the one in the folder name a.b is not taken for
  // an extension.
  EXPECT_EQ(ExtractFileExt(L"C:\\a.b\\file.PNG"), L".PNG");
  EXPECT_EQ(ExtractFileExt(L"C:\\a.b\\file"), L"");
  EXPECT_EQ(ExtractFileName(L"C:\\x/y\\z.dib"), L"z.dib");
  EXPECT_EQ(ExtractFilePath(L"C:\\x\\z.dib"), L"C:\\x\\");
  // Invalid UTF-8 becomes replacement characters, never a crash or a dropped tail.
  EXPECT_EQ(FromUtf8(std::string_view("a\xff" "b\xe2\x82", 5)), L"a\uFFFDb\uFFFD");
  EXPECT_EQ(ToUtf8(L"\u20ac"), "\xe2\x82\xac");
}

}  // namespace
