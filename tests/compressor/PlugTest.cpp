// The compressor plugin through its host-visible operations: creation, parameters and
// their flags, hints and names, the saved state, audio and the compressor's commands.
#include <gtest/gtest.h>

#include <objbase.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "host/DevHost.h"
#include "host/Signals.h"
#include "plugin/TestPlug.h"
#include "tests/compressor/support/CompressorFixture.h"
#include "vcl/SysInit.h"

using namespace vantor;
using vantorhost::TDevHost;
using vantorhost::THostCall;

namespace {

// ---- A stand-in for the editor: knobs and readouts that record what they are told ----

struct TFakeControl : TParamControl {
  // When false the control refuses to give a value, as one that is no selector does.
  bool Selector = true;
  int32_t Value = 0, Min = 0, Max = 0;
  std::vector<int32_t> Moves;
  std::vector<vcl::String> Readouts;
  // On refusal v is left as it was, so the caller keeps the value it already had.
  bool KnobValue(int32_t& v) const override {
    if (Selector) v = Value;
    return Selector;
  }
  // Moves keeps what the plugin sent, Value what a real knob would settle on: 1000 sent to the
  // gain is recorded as 1000 and held as 300. Min and Max are 0 until Create fills them in.
  void SetKnobValue(int32_t v) override {
    Moves.push_back(v);
    Value = std::clamp(v, Min, Max);
  }
  void SetReadout(const vcl::String& text) override { Readouts.push_back(text); }
};

// The factory is a plain function that gets only the plugin, so a test passes its wishes in
// through the static members and finds the finished editor through Last.
struct TFakeEditor : vcl::TObject {
  TFakeControl Controls[kParamCount];
  static inline TFakeEditor* Last = nullptr;
  static inline int32_t Initial[kParamCount] = {};
  static inline bool TypeIsSelector = true;
  // Only the newest editor clears Last; an older one destroyed later must not take away the
  // pointer to its successor.
  ~TFakeEditor() override {
    if (Last == this) Last = nullptr;
  }
  static vcl::TObject* Create(TTestPlug& plug) {
    auto* e = new TFakeEditor;
    for (int32_t i = 0; i < kParamCount; ++i) {
      // Value and range are in place before the plugin learns of the control.
      e->Controls[i].Value = Initial[i];
      e->Controls[i].Min = KnobTable[i].Min;
      e->Controls[i].Max = KnobTable[i].Max;
      plug.BindControl(i, &e->Controls[i]);
    }
    // Set after binding. The creation test, which expects the type knob's value to be ignored,
    // therefore relies on the plugin reading the knobs after Create has returned and not inside
    // BindControl.
    e->Controls[piType].Selector = TypeIsSelector;
    Last = e;
    return e;
  }
};

// ---- A hand-written stream: delivers at most `Limit` bytes and checks its callers ----

class TTestStream : public IStream {
 public:
  std::vector<uint8_t> Data;
  // A cap on the position in the whole stream, not on the size of one read.
  size_t Limit = SIZE_MAX;
  // Moves with reads only; writes go to the end of Data. A stream just saved to can thus be loaded
  // from at once, without seeking.
  size_t Pos = 0;
  int Reads = 0, Writes = 0;
  // Once set it stays set, so one check after a transfer covers all its calls.
  bool CountArgumentSeen = false;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** out) override {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  // The count is fixed because these objects live on the test's stack and must not be deleted by a
  // Release.
  ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  // A short read copies what there is, leaves the rest of the caller's buffer alone and returns
  // S_FALSE. With Limit 10 and Pos 8, a request for 4 bytes gets 2. The count is not filled in,
  // since the tests require the plugin to pass null for it.
  HRESULT STDMETHODCALLTYPE Read(void* pv, ULONG cb, ULONG* pcbRead) override {
    ++Reads;
    CountArgumentSeen |= pcbRead != nullptr;
    const size_t end = std::min(Data.size(), Limit);
    const size_t n = Pos < end ? std::min<size_t>(cb, end - Pos) : 0;
    std::memcpy(pv, Data.data() + Pos, n);
    Pos += n;
    return n == cb ? S_OK : S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE Write(const void* pv, ULONG cb, ULONG* pcbWritten) override {
    ++Writes;
    CountArgumentSeen |= pcbWritten != nullptr;
    const auto* p = static_cast<const uint8_t*>(pv);
    Data.insert(Data.end(), p, p + cb);
    return S_OK;
  }
  // From here on the calls just refuse: saving and loading have to manage with Read and Write
  // alone.
  HRESULT STDMETHODCALLTYPE Seek(LARGE_INTEGER, DWORD, ULARGE_INTEGER*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetSize(ULARGE_INTEGER) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE CopyTo(IStream*, ULARGE_INTEGER, ULARGE_INTEGER*, ULARGE_INTEGER*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE Commit(DWORD) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Revert() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Stat(STATSTG*, DWORD) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Clone(IStream**) override { return E_NOTIMPL; }
};

// The words are version, six parameters and flags. All 32 bytes are built first and then cut, so a
// size of 28 drops the flags word and 4 leaves only the version.
std::vector<uint8_t> StateBytes(const int32_t (&words)[8], size_t size = 32) {
  std::vector<uint8_t> v(32);
  for (int i = 0; i < 8; ++i) PutLE32(&v[4 * i], static_cast<uint32_t>(words[i]));
  v.resize(size);
  return v;
}

// Owns the plugin instances and the recording host they report to. Most tests act through the Ops
// table, as a host would, and then look at the compressor's values and at host.Calls.
class Plug : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { vcl::InitializeUnits(); }
  void SetUp() override {
    // The factory and the fake editor's settings are static and outlive a test, so each test
    // starts by putting them back.
    TTestPlug::EditorFactory = nullptr;
    std::copy(std::begin(kDefaults), std::end(kDefaults), TFakeEditor::Initial);
    TFakeEditor::TypeIsSelector = true;
  }
  void TearDown() override {
    // Instances go through the table's own destroy entry. This has to happen here and not in a
    // destructor of the fixture's members, while host is certain to be alive.
    for (TTestPlug* p : plugs_) p->Ops->DestroyInstance(p);
    TTestPlug::EditorFactory = nullptr;
  }
  // Creation itself already sends commands to the host, so a test that wants to see only later
  // calls clears host.Calls first. The fixture keeps the pointer and destroys the instance in
  // TearDown.
  TTestPlug* Create(int32_t tag = 1) {
    plugs_.push_back(new TTestPlug(host.Object(), tag));
    return plugs_.back();
  }
  // The factory must be in place before the constructor runs. It stays set until TearDown, so a
  // later plain Create in the same test gets an editor too.
  TTestPlug* CreateWithEditor(int32_t tag = 1) {
    TTestPlug::EditorFactory = &TFakeEditor::Create;
    return Create(tag);
  }
  std::vector<int32_t> Params(TTestPlug* p) {
    std::vector<int32_t> v;
    for (int32_t i = 0; i < kParamCount; ++i) v.push_back(p->Compressor.Param(i));
    return v;
  }
  static int32_t Call(TTestPlug* p, int32_t index, int32_t value, int32_t flags) {
    return p->Ops->HandleParam(p, index, value, flags);
  }
  // The pointers lead into host.Calls and are dead once that list is cleared, so use them before
  // the next clear.
  std::vector<const THostCall*> CallsOf(THostCall::Kind kind) const {
    std::vector<const THostCall*> v;
    for (const auto& c : host.Calls)
      if (c.What == kind) v.push_back(&c);
    return v;
  }
  // Raw knob units in parameter order: ratio 10 is 1.0 : 1, attack 150 is 15.0 ms, release 200 is
  // 200 ms.
  static constexpr int32_t kDefaults[kParamCount] = {0, 10, 0, 150, 200, 0};
  TDevHost host;

 private:
  std::vector<TTestPlug*> plugs_;
};

// ---- Creation --------------------------------------------------------------------------

TEST_F(Plug, ANewInstanceHasTheKnobTablesValuesAndReportsItsLatencyLast) {
  TTestPlug* p = Create(7);
  EXPECT_EQ(Params(p), std::vector<int32_t>(std::begin(kDefaults), std::end(kDefaults)));
  // Compared as a sequence, so the order is part of the check: command 30, which carries the
  // latency of 64, has to close the list.
  EXPECT_EQ(host.CommandIds(7), (std::vector<int32_t>{13, 46, 71, 29, 33, 30}));
  EXPECT_EQ(host.LastCommand(33)->Value, 1);
  EXPECT_EQ(host.LastCommand(30)->Value, 64);
  EXPECT_TRUE(p->LatencyReport);
  // Set from the start, so that the first block works out its coefficients.
  EXPECT_TRUE(p->Compressor.Dirty.load());
  EXPECT_TRUE(CallsOf(THostCall::ParamEdited).empty());
}

TEST_F(Plug, CreationTakesTheKnobsValuesAndPushesEachOnceThroughTheSetPath) {
  TFakeEditor::Initial[piRatio] = 40;
  TFakeEditor::Initial[piAttack] = 0;
  TFakeEditor::Initial[piType] = 3;  // ignored: that control is no selector
  TFakeEditor::TypeIsSelector = false;
  TTestPlug* p = CreateWithEditor();
  ASSERT_NE(TFakeEditor::Last, nullptr);
  // Ratio and attack come from the fake knobs. Type stays 0 although its knob stands at 3, because
  // KnobValue refused; the other three were given the defaults by SetUp.
  EXPECT_EQ(Params(p), (std::vector<int32_t>{0, 40, 0, 0, 200, 0}));
  for (int32_t i = 0; i < kParamCount; ++i) {
    const TFakeControl& c = TFakeEditor::Last->Controls[i];
    // Comparing with a list of one value checks the number of pushes as well. The type control
    // gets its push too, even though its own value was not taken.
    EXPECT_EQ(c.Moves, std::vector<int32_t>{p->Compressor.Param(i)}) << i;
    ASSERT_EQ(c.Readouts.size(), 1u) << i;
    EXPECT_EQ(c.Readouts[0], p->ValueText(i)) << i;
  }
  EXPECT_EQ(TFakeEditor::Last->Controls[piRatio].Readouts[0], L"4.0 : 1 ");
  EXPECT_EQ(TFakeEditor::Last->Controls[piAttack].Readouts[0], L"0.0 ms");
}

// ---- Parameters ------------------------------------------------------------------------

TEST_F(Plug, HandleParamFlagsInTheirOrder) {
  // Here result is what HandleParam returns. In the row "normalized then get", 65536 would scale
  // to 4000, but get without set replaces it with the stored 200. An index outside the table
  // returns the value unscaled, whatever the flags.
  struct Case {
    const char* what;
    int32_t index, value, flags, result;
    int32_t stored;  // in parameter `index` afterwards; -9999: unchanged
  } cases[] = {
      {"normalized half way", 1, 32768, PF_FromNormalized | PF_SetValue, 152, 152},
      {"normalized bottom", 0, 0, PF_FromNormalized | PF_SetValue, -600, -600},
      {"normalized top", 0, 65536, PF_FromNormalized | PF_SetValue, 0, 0},
      {"get", 3, 0, PF_GetValue, 150, -9999},
      {"set wins over get", 3, 77, PF_SetValue | PF_GetValue, 77, 77},
      {"normalized then get: the stored value", 4, 65536, PF_FromNormalized | PF_GetValue, 200, -9999},
      {"no clamping", 0, 500, PF_SetValue, 500, 500},
      {"bit 8 does nothing", 2, 5, 8, 5, -9999},
      {"index past the end", 6, 123, 0x3F, 123, -9999},
      {"negative index", -1, 9, PF_SetValue | PF_ShowHint, 9, -9999},
  };
  for (const auto& c : cases) {
    // A new instance for each row, so no row sees what an earlier one stored.
    TTestPlug* p = Create();
    const std::vector<int32_t> before = Params(p);
    // Drops the commands sent during creation, which would spoil the check for an empty list
    // below.
    host.Calls.clear();
    EXPECT_EQ(Call(p, c.index, c.value, c.flags), c.result) << c.what;
    std::vector<int32_t> expected = before;
    // The rows with an invalid index have -9999 here, so the index is never used to reach outside
    // the vector.
    if (c.stored != -9999) expected[c.index] = c.stored;
    EXPECT_EQ(Params(p), expected) << c.what;
    if (c.index < 0 || c.index >= kParamCount) {
      EXPECT_TRUE(host.Calls.empty()) << c.what;
    }
  }
}

// The text is the long hint, a colon and a blank, then the readout. In the first row the passed 0
// does not count: get fetches the stored ratio of 10, shown as 1.0 : 1.
TEST_F(Plug, ShowHintSendsTheLongHintAndTheValueText) {
  TTestPlug* p = Create();
  struct Case {
    int32_t index, value, flags;
    const char* hint;
  } cases[] = {
      {piRatio, 0, PF_GetValue | PF_ShowHint, "^b^aRatio: 1.0 : 1 "},
      {piType, 6, PF_SetValue | PF_ShowHint, "^b^aType: Vintage/R "},
      {piThreshold, -1, PF_SetValue | PF_ShowHint, "^b^aThreshold: -0.1 dB"},
      {piRelease, 1, PF_SetValue | PF_ShowHint, "^b^aRelease: 1 ms"},
  };
  for (const auto& c : cases) {
    host.Calls.clear();
    Call(p, c.index, c.value, c.flags);
    const auto hints = CallsOf(THostCall::HintText);
    ASSERT_EQ(hints.size(), 1u) << c.hint;
    EXPECT_EQ(hints[0]->Text, c.hint);
    EXPECT_EQ(hints[0]->Tag, 1);
  }
}

TEST_F(Plug, AHostChangeMovesTheKnobAndReadoutWithoutEchoingBack) {
  TTestPlug* p = CreateWithEditor();
  TFakeControl& gain = TFakeEditor::Last->Controls[piGain];
  host.Calls.clear();
  EXPECT_EQ(Call(p, piGain, -35, PF_SetValue | PF_UpdateControl), -35);
  EXPECT_EQ(gain.Moves.back(), -35);
  EXPECT_EQ(gain.Readouts.back(), L"-3.5 dB");
  EXPECT_TRUE(host.Calls.empty()) << "nothing goes back to the host";
  // A value beyond the range is stored as given; the knob clamps for itself.
  Call(p, piGain, 1000, PF_SetValue | PF_UpdateControl);
  EXPECT_EQ(p->Compressor.Param(piGain), 1000);
  EXPECT_EQ(gain.Value, 300);
  // The readout follows the stored 1000, which is 100.0 dB in tenths, and not the knob's clamped
  // 300.
  EXPECT_EQ(gain.Readouts.back(), L"100.0 dB");
}

TEST_F(Plug, QueryNameGivesTheLongHints) {
  TTestPlug* p = Create();
  const char* names[kParamCount] = {"^b^aThreshold", "^b^aRatio", "^b^aGain", "^b^aAttack", "^b^aRelease", "^b^aType"};
  for (int32_t i = 0; i < kParamCount; ++i) {
    char buf[32];
    // The filler makes stray writes visible: the byte behind the terminator must still be an x.
    std::memset(buf, 'x', sizeof buf);
    p->Ops->QueryName(p, 0, i, 0, buf);
    EXPECT_STREQ(buf, names[i]);
    EXPECT_EQ(buf[std::strlen(names[i]) + 1], 'x') << "nothing written past the terminator";
  }
  // For an index that is no parameter the name is an empty string, so only the terminator may be
  // written.
  for (int32_t i : {6, -1, 1000}) {
    char buf[4] = {'x', 'x', 'x', 'x'};
    p->Ops->QueryName(p, 0, i, 0, buf);
    EXPECT_EQ(buf[0], 0) << i;
    EXPECT_EQ(buf[1], 'x') << i;
  }
}

// ---- Saved state -----------------------------------------------------------------------

TEST_F(Plug, SavingANewInstanceWritesVersionParametersAndFlags) {
  TTestPlug* p = Create();
  IStream* stream = nullptr;
  // With a null handle the stream allocates its own memory, and TRUE has it freed on the last
  // Release. The bytes must therefore be read before that.
  ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &stream), S_OK);
  // The last argument gives the direction: 1 saves, 0 loads.
  p->Ops->TransferState(p, stream, 1);
  HGLOBAL mem = nullptr;
  ASSERT_EQ(GetHGlobalFromStream(stream, &mem), S_OK);
  // The size is taken from the stream, because the memory block behind it may be larger than what
  // was written.
  STATSTG st{};
  stream->Stat(&st, STATFLAG_NONAME);
  ASSERT_EQ(st.cbSize.QuadPart, 32u);
  const auto* bytes = static_cast<const uint8_t*>(GlobalLock(mem));
  EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + 32), StateBytes({2, 0, 10, 0, 150, 200, 0, 1}));
  GlobalUnlock(mem);
  stream->Release();

  TTestStream counted;
  p->TransferState(&counted, true);
  EXPECT_FALSE(counted.CountArgumentSeen) << "the count argument is always null";
}

// A state applies when its version word is complete and not above 2, negative versions included;
// otherwise nothing changes and the host hears nothing. A missing flags word counts as 0, and only
// bit 0 matters, so flags of 6 switch the report off just as 0 does.
TEST_F(Plug, LoadingFollowsTheVersionAndTruncationRules) {
  const int32_t fresh[kParamCount] = {0, 10, 0, 150, 200, 0};
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    bool applies;  // message 30 sent and parameters taken
    std::vector<int32_t> params;
    int32_t latency;
  } cases[] = {
      {"flags 0 switch the latency report off", StateBytes({2, -200, 40, 30, 50, 150, 5, 0}), true,
       {-200, 40, 30, 50, 150, 5}, 0},
      {"flags 1", StateBytes({2, -100, 20, 0, 10, 50, 2, 1}), true, {-100, 20, 0, 10, 50, 2}, 64},
      {"other flag bits are ignored", StateBytes({2, 0, 10, 0, 150, 200, 0, 6}), true, {0, 10, 0, 150, 200, 0}, 0},
      {"version 1 reads the same layout", StateBytes({1, -50, 30, 0, 150, 200, 1, 1}), true,
       {-50, 30, 0, 150, 200, 1}, 64},
      {"a negative version is not newer", StateBytes({-1, -60, 30, 0, 150, 200, 1, 1}), true,
       {-60, 30, 0, 150, 200, 1}, 64},
      {"28 bytes: no flags word, report off", StateBytes({2, -300, 80, 0, 150, 200, 4, 1}, 28), true,
       {-300, 80, 0, 150, 200, 4}, 0},
      {"values beyond the knobs are kept", StateBytes({2, 500, 1, -9999, -5, 100000, 42, 1}), true,
       {500, 1, -9999, -5, 100000, 42}, 64},
      {"version 3 changes nothing", StateBytes({3, -200, 40, 30, 50, 150, 5, 0}), false, {}, 64},
      {"a huge version changes nothing", StateBytes({0x7FFFFFFF, 1, 2, 3, 4, 5, 6, 0}), false, {}, 64},
      {"an empty stream changes nothing", {}, false, {}, 64},
      {"three bytes of a version change nothing", {2, 0, 0}, false, {}, 64},
      {"a version alone keeps the parameters", StateBytes({2, 0, 0, 0, 0, 0, 0, 0}, 4), true,
       {0, 10, 0, 150, 200, 0}, 0},
  };
  for (const auto& c : cases) {
    // Each case needs a new instance, whose latency report starts switched on; Last then points at
    // the editor of this instance.
    TTestPlug* p = CreateWithEditor();
    host.Calls.clear();
    TTestStream s;
    s.Data = c.bytes;
    p->Ops->TransferState(p, &s, 0);
    EXPECT_FALSE(s.CountArgumentSeen) << c.what;
    // Rows that do not apply leave params empty and are held against the defaults instead.
    const std::vector<int32_t> expected =
        c.applies ? c.params : std::vector<int32_t>(std::begin(fresh), std::end(fresh));
    EXPECT_EQ(Params(p), expected) << c.what;
    // The calls were cleared after creation, so a command 30 found here can only come from the
    // load.
    EXPECT_EQ(host.LastCommand(30) != nullptr, c.applies) << c.what;
    if (c.applies) {
      EXPECT_EQ(host.LastCommand(30)->Value, c.latency) << c.what;
      EXPECT_EQ(p->LatencyReport, c.latency == 64) << c.what;
      // Checked for the version-only state as well, where the ratio is the old 10 and is still
      // pushed to the knob.
      EXPECT_EQ(TFakeEditor::Last->Controls[piRatio].Moves.back(), expected[piRatio]) << "knobs follow: " << c.what;
    } else {
      EXPECT_TRUE(host.Calls.empty()) << c.what;
      EXPECT_TRUE(p->LatencyReport) << c.what;
    }
  }
}

TEST_F(Plug, BytesAStreamDoesNotDeliverKeepTheirOldValues) {
  TTestPlug* p = Create();
  // Four different bytes, so it shows which of them were replaced.
  p->SetParamValue(piRatio, 0x12345678);
  TTestStream s;
  s.Data = StateBytes({2, -200, static_cast<int32_t>(0x0000BBAA), 0, 0, 0, 0, 1});
  s.Limit = 10;  // the version, the threshold and two bytes of the ratio
  p->TransferState(&s, false);
  EXPECT_EQ(p->Compressor.Param(piThreshold), -200);
  // The two bytes that arrive are 0xAA and 0xBB, the low half in little-endian order; the upper
  // half 0x1234 survives from the old value.
  EXPECT_EQ(static_cast<uint32_t>(p->Compressor.Param(piRatio)), 0x1234BBAAu);
  EXPECT_EQ(p->Compressor.Param(piGain), 0);
  EXPECT_EQ(p->Compressor.Param(piAttack), 150);
  // Unlike the parameters, a flags word that does not arrive keeps nothing: it counts as 0, and
  // the report goes off.
  EXPECT_FALSE(p->LatencyReport);
}

TEST_F(Plug, AStateRoundTripsAndALoadLeavesTheRenderStateAlone) {
  TTestPlug* a = Create(1);
  const int32_t v[kParamCount] = {-321, 77, -45, 3999, 1, 7};
  for (int32_t i = 0; i < kParamCount; ++i) Call(a, i, v[i], PF_SetValue);
  TTestStream s;
  // Loading flags of 0 is how the report is switched off here. The same load sets the parameters
  // to 0, which is why they are all set again afterwards.
  s.Data = StateBytes({2, 0, 0, 0, 0, 0, 0, 0});
  a->TransferState(&s, false);  // switches the report off
  for (int32_t i = 0; i < kParamCount; ++i) Call(a, i, v[i], PF_SetValue);
  TTestStream saved;
  a->TransferState(&saved, true);

  TTestPlug* b = Create(2);
  const std::vector<float> in = vantorhost::GenerateGroove(44100, 0.2);
  std::vector<float> out(in.size());
  // Rendering first gives the envelope and the gain values that a load could disturb, and takes up
  // the pending change, so that Dirty below comes from the load.
  b->RenderEffect(in.data(), out.data(), static_cast<int32_t>(in.size() / 2));
  const float envelope = b->Compressor.State.Envelope;
  const float smooth = b->Compressor.State.SmoothGain;
  b->TransferState(&saved, false);
  EXPECT_EQ(Params(b), std::vector<int32_t>(std::begin(v), std::end(v)));
  EXPECT_FALSE(b->LatencyReport);
  // Exact comparison is right for these floats: they must be untouched, not recomputed to
  // something close.
  EXPECT_EQ(b->Compressor.State.Envelope, envelope);
  EXPECT_EQ(b->Compressor.State.SmoothGain, smooth);
  EXPECT_TRUE(b->Compressor.Dirty.load()) << "the new values apply from the next block";
  // A null stream must be tolerated in both directions; these two calls pass by returning.
  b->TransferState(nullptr, false);
  b->TransferState(nullptr, true);
}

// ---- Audio and commands ----------------------------------------------------------------

std::vector<float> RenderThroughTable(TTestPlug* p, const std::vector<float>& in, int32_t block) {
  // Samples are interleaved stereo while block and n count frames, so 600 floats are one block of
  // 300.
  return vantor::testing::RenderBlocks(
      in, block, [&](const float* s, float* d, int32_t n) { p->Ops->RenderEffect(p, s, d, n); });
}

// A bare TCompressor with the same parameters is the reference. Both sides are cut into blocks of
// 333 frames and must agree bit for bit.
TEST_F(Plug, RenderEffectIsTheCompressorsRender) {
  TTestPlug* p = Create();
  const int32_t v[kParamCount] = {-240, 60, 80, 20, 120, 5};
  for (int32_t i = 0; i < kParamCount; ++i) Call(p, i, v[i], PF_SetValue);
  TCompressor c;
  for (int32_t i = 0; i < kParamCount; ++i) c.SetParam(i, v[i]);
  const std::vector<float> in = vantorhost::GenerateGroove(44100, 1.0);
  EXPECT_EQ(RenderThroughTable(p, in, 333), vantor::testing::RenderAll(c, in, 333));
}

// CreateThread passes a single pointer, so input and results travel together in here. The struct
// lives on the test's stack, and the test must wait for the thread before reading it or leaving
// the loop body.
struct TThreadJob {
  TTestPlug* Plug;
  const std::vector<float>* In;
  std::vector<float> Out;
  uint16_t ControlWordBefore = 0, ControlWordAfter = 0;
  uint16_t SetWord = 0;  // 0: leave the thread's own
};

DWORD WINAPI RenderOnThread(void* arg) {
  auto* job = static_cast<TThreadJob*>(arg);
  // Read before SetWord is applied, so this is the word the thread was started with.
  job->ControlWordBefore = CurrentX87ControlWord();
  if (job->SetWord) SetX87ControlWord(job->SetWord);
  job->Out = RenderThroughTable(job->Plug, *job->In, 512);
  job->ControlWordAfter = CurrentX87ControlWord();
  return 0;
}

// The output may not depend on the calling thread's x87 settings: expected is rendered on the
// test's own thread, then again on threads with other control words.
TEST_F(Plug, AHostAudioThreadAtDoublePrecisionGetsTheSameOutput) {
  const std::vector<float> in = vantorhost::GenerateGroove(44100, 1.0);
  const int32_t v[kParamCount] = {0, 40, 200, 50, 150, 0};  // empty knee: divisions by zero inside
  TTestPlug* main = Create(1);
  for (int32_t i = 0; i < kParamCount; ++i) Call(main, i, v[i], PF_SetValue);
  const std::vector<float> expected = RenderThroughTable(main, in, 512);
  // In 0x027A the precision bits are 0x0200, which is 53 bits, and mask bits 0 and 2 are clear.
  // Invalid operations and divisions by zero would then trap, unless rendering masks them for its
  // own duration.
  for (uint16_t word : {uint16_t{0}, uint16_t{0x027A}}) {  // the thread's own; zero-divide and invalid unmasked
    TTestPlug* p = Create(2);
    for (int32_t i = 0; i < kParamCount; ++i) Call(p, i, v[i], PF_SetValue);
    TThreadJob job{p, &in, {}, 0, 0, word};
    HANDLE t = CreateThread(nullptr, 0, &RenderOnThread, &job, 0, nullptr);
    ASSERT_NE(t, nullptr);
    WaitForSingleObject(t, INFINITE);
    // Starts at 1, so a failed query can't look like the thread's 0.
    DWORD code = 1;
    GetExitCodeThread(t, &code);
    CloseHandle(t);
    EXPECT_EQ(code, 0u);
    if (word == 0) {
      EXPECT_EQ(job.ControlWordBefore & 0x0300, 0x0200) << "threads start at 53-bit precision";
    }
    // With a word of its own the thread must end on that one, since ControlWordBefore was taken
    // before it was set.
    EXPECT_EQ(job.ControlWordAfter, word ? word : job.ControlWordBefore) << "the thread's control word comes back";
    EXPECT_EQ(job.Out, expected);
  }
}

TEST_F(Plug, ResetAndSampleRateCommands) {
  TTestPlug* p = Create();
  Call(p, piThreshold, -200, PF_SetValue);
  const std::vector<float> in = vantorhost::GenerateGroove(44100, 0.3);
  RenderThroughTable(p, in, 512);
  EXPECT_EQ(p->Ops->HandleCommand(p, 2, 0, 0), 0);
  // 300 frames are well over the latency of 64, so audio left in the delay line would come out
  // within this block.
  const std::vector<float> silence(2 * 300, 0.0f);
  for (float x : RenderThroughTable(p, silence, 300)) ASSERT_EQ(x, 0.0f) << "the delay line was cleared";

  // Rendering took up the threshold change, so the flag is down before the rate command and its
  // effect can be seen.
  EXPECT_FALSE(p->Compressor.Dirty.load());
  EXPECT_EQ(p->Ops->HandleCommand(p, 4, 0, 96000), 0);
  EXPECT_EQ(p->Renderer->SampleRate, 96000);
  EXPECT_EQ(p->Compressor.SampleRate(), 96000);
  EXPECT_FALSE(p->Compressor.Dirty.load()) << "a new rate alone waits for a change or a reset";
  // The reset makes the new rate due, and the render after it works out the coefficients; without
  // both, the comparison below would see the old ones.
  p->Ops->HandleCommand(p, 2, 0, 0);
  RenderThroughTable(p, silence, 300);
  TCompressor at96;
  at96.SetSampleRate(96000);
  at96.UpdateCoefficients();
  // The reference keeps its default threshold while p is at -200, so this one coefficient is
  // compared and not the whole set.
  EXPECT_EQ(p->Compressor.Coefs.DCCoef, at96.Coefs.DCCoef);
}

TEST_F(Plug, TwoInstancesShareNothingOfTheCompressor) {
  TTestPlug* a = Create(1);
  TTestPlug* b = Create(2);
  Call(a, piThreshold, -300, PF_SetValue);
  EXPECT_EQ(b->Compressor.Param(piThreshold), 0);
  const std::vector<float> in = vantorhost::GenerateGroove(44100, 0.2);
  RenderThroughTable(a, in, 512);
  EXPECT_NE(a->Compressor.State.Envelope, 0.0f);
  EXPECT_EQ(b->Compressor.State.Envelope, 0.0f);
  // Still set because b has not rendered yet; the blocks rendered by a must not take up b's
  // pending update.
  EXPECT_TRUE(b->Compressor.Dirty.load());
}

}  // namespace
