// The LV2 plugin through its descriptor, as a host drives it: ports, the parameters in
// the readout's units, the latency port and the saved state.
#include <gtest/gtest.h>

#include <lv2/atom/atom.h>
#include <lv2/core/lv2.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "host/Signals.h"
#include "lv2/CompressorLV2.h"
#include "plugin/CompressorDSP.h"
#include "plugin/CompressorParams.h"
#include "tests/compressor/support/CompressorFixture.h"

using namespace vantor;
using namespace vantor::lv2;

namespace {

// A host's URID map and state store.
class THostSide {
 public:
  THostSide() {
    // The map callback gets this object's address back as its handle, and the feature list points
    // into the object as well. A THostSide must therefore stay where it was built, and outlive the
    // instances that use it.
    map_.handle = this;
    // The lambda captures nothing, which lets it convert to the plain C function pointer LV2
    // expects; the object comes in through h.
    map_.map = [](LV2_URID_Map_Handle h, const char* uri) -> LV2_URID {
      auto& ids = static_cast<THostSide*>(h)->ids_;
      const auto it = ids.find(uri);
      if (it != ids.end()) return it->second;
      // Numbering starts at 1 because LV2 reserves 0 for "no URID". Entries are never removed, so
      // size + 1 is always unused.
      const LV2_URID id = static_cast<LV2_URID>(ids.size() + 1);
      ids[uri] = id;
      return id;
    };
    feature_ = {LV2_URID__map, &map_};
  }
  const LV2_Feature* const* Features() const { return features_; }
  // Goes through the same callback as the plugin, so a test and the plugin get the same number for
  // a URI.
  LV2_URID Map(const char* uri) { return map_.map(this, uri); }

  struct TValue {
    std::vector<uint8_t> Bytes;
    uint32_t Type = 0, Flags = 0;
  };
  // Public so that a test can plant, clear or inspect records between a save and a restore.
  std::map<uint32_t, TValue> Store;

  // Copies the bytes, since the plugin's pointer need only be valid during the call. A second
  // store under the same key replaces the first.
  static LV2_State_Status StoreFn(LV2_State_Handle h, uint32_t key, const void* value, size_t size, uint32_t type,
                                  uint32_t flags) {
    const uint8_t* b = static_cast<const uint8_t*>(value);
    static_cast<THostSide*>(h)->Store[key] = {std::vector<uint8_t>(b, b + size), type, flags};
    return LV2_STATE_SUCCESS;
  }
  // Returns a pointer into Store, good until that entry is changed or cleared. For an unknown key
  // it returns null and leaves the three outputs unset.
  static const void* RetrieveFn(LV2_State_Handle h, uint32_t key, size_t* size, uint32_t* type, uint32_t* flags) {
    auto& store = static_cast<THostSide*>(h)->Store;
    const auto it = store.find(key);
    if (it == store.end()) return nullptr;
    *size = it->second.Bytes.size();
    *type = it->second.Type;
    *flags = it->second.Flags;
    return it->second.Bytes.data();
  }

 private:
  LV2_URID_Map map_{};
  LV2_Feature feature_{};
  // The null entry ends the list; LV2 passes no count.
  const LV2_Feature* features_[2] = {&feature_, nullptr};
  std::map<std::string, LV2_URID> ids_;
};

// One instance with every port connected to buffers of this fixture.
class Lv2Instance {
 public:
  // A null host stands for one that offers no features, and so no URID map. The controls hold the
  // knobs' defaults before they are connected, and are connected before activation. The audio
  // ports are left to Run, which owns the buffers.
  explicit Lv2Instance(THostSide* host, double rate = 44100) : host_(host) {
    desc_ = lv2_descriptor(0);
    handle_ = desc_->instantiate(desc_, rate, "/bundle/", host ? host->Features() : nullptr);
    for (int32_t i = 0; i < kParamCount; ++i) control[i] = RawToPort(i, KnobTable[i].Default);
    for (uint32_t i = 0; i < kParamCount; ++i) desc_->connect_port(handle_, kFirstControl + i, &control[i]);
    desc_->connect_port(handle_, ptLatency, &latency);
    desc_->activate(handle_);
  }
  // LV2 requires an active instance to be deactivated before cleanup.
  ~Lv2Instance() {
    desc_->deactivate(handle_);
    desc_->cleanup(handle_);
  }

  // Interleaved stereo in and out, in blocks of `block`, through separate channel
  // buffers (or one buffer for both when inPlace).
  std::vector<float> Run(const std::vector<float>& in, uint32_t block, bool inPlace = false) {
    const size_t frames = in.size() / 2;
    std::vector<float> out(in.size());
    std::vector<float> l(block), r(block), ol(block), orr(block);
    for (size_t pos = 0; pos < frames; pos += block) {
      // The last block is shorter when the block size does not divide the length: 48000 frames in
      // blocks of 257 end with one of 198.
      const uint32_t n = static_cast<uint32_t>(std::min<size_t>(block, frames - pos));
      for (uint32_t k = 0; k < n; ++k) {
        l[k] = in[2 * (pos + k)];
        r[k] = in[2 * (pos + k) + 1];
      }
      // In place, the input and output ports of a channel get the same address, so the plugin must
      // read a sample before it overwrites it.
      float* outL = inPlace ? l.data() : ol.data();
      float* outR = inPlace ? r.data() : orr.data();
      // The buffers live only as long as this call, so each call has to connect them anew.
      // Afterwards the ports still point at the old ones, and only a run of zero frames may follow
      // without reconnecting.
      desc_->connect_port(handle_, ptInLeft, l.data());
      desc_->connect_port(handle_, ptInRight, r.data());
      desc_->connect_port(handle_, ptOutLeft, outL);
      desc_->connect_port(handle_, ptOutRight, outR);
      desc_->run(handle_, n);
      for (uint32_t k = 0; k < n; ++k) {
        out[2 * (pos + k)] = outL[k];
        out[2 * (pos + k) + 1] = outR[k];
      }
    }
    return out;
  }

  // Lets the plugin read its controls and write its latency port without touching audio.
  void RunEmpty() { desc_->run(handle_, 0); }
  // Restarts the same instance, without a new instantiate or new port connections.
  void Reactivate() {
    desc_->deactivate(handle_);
    desc_->activate(handle_);
  }

  // host_ is handed to StoreFn as its handle, so without a host the plugin has to refuse before it
  // calls StoreFn.
  LV2_State_Status Save() {
    auto* iface = State();
    return iface->save(handle_, THostSide::StoreFn, host_, LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, nullptr);
  }
  LV2_State_Status Restore() { return State()->restore(handle_, THostSide::RetrieveFn, host_, 0, nullptr); }
  const LV2_State_Interface* State() const {
    return static_cast<const LV2_State_Interface*>(desc_->extension_data(LV2_STATE__interface));
  }

  // The saved record's words (the instance saves into the host's store).
  std::vector<int32_t> SavedWords() {
    // Saves afresh each time, so the words show the instance as it is now. Needs a host, since the
    // record is looked up in its store.
    EXPECT_EQ(Save(), LV2_STATE_SUCCESS);
    const auto& v = host_->Store[host_->Map(kStateKeyUri)];
    EXPECT_EQ(v.Type, host_->Map(LV2_ATOM__Chunk));
    // Masks out other flags: both of these must be set, and more would be accepted.
    EXPECT_EQ(v.Flags & (LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE), LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE);
    std::vector<int32_t> words;
    // Words are little-endian whatever the machine, and one to three bytes left at the end are
    // ignored.
    for (size_t i = 0; i + 4 <= v.Bytes.size(); i += 4) words.push_back(static_cast<int32_t>(GetLE32(&v.Bytes[i])));
    return words;
  }

  // Writing here moves a port, but the plugin sees it only at the next run.
  float control[kParamCount] = {};
  // Starts at a value the plugin does not report, so a port that was never written cannot pass for
  // 0 (reporting off) or 64.
  float latency = -1;

 private:
  THostSide* host_;
  const LV2_Descriptor* desc_;
  LV2_Handle handle_;
};

// The inverse of SavedWords: four little-endian bytes for each word.
std::vector<uint8_t> Record(const std::vector<int32_t>& words) {
  std::vector<uint8_t> b(4 * words.size());
  for (size_t i = 0; i < words.size(); ++i) PutLE32(&b[4 * i], static_cast<uint32_t>(words[i]));
  return b;
}

// The core alone, on the same settings, for comparison.
std::vector<float> CoreRender(const std::vector<float>& in, const int32_t (&raw)[kParamCount], int32_t rate = 44100) {
  TCompressor c;
  c.SetSampleRate(rate);
  for (int32_t i = 0; i < kParamCount; ++i) c.SetParam(i, raw[i]);
  return vantor::testing::RenderAll(c, in, 512);
}

TEST(Lv2Plugin, OneDescriptorWithThePluginsUri) {
  ASSERT_NE(lv2_descriptor(0), nullptr);
  EXPECT_STREQ(lv2_descriptor(0)->URI, kPluginUri);
  // A null descriptor is how an LV2 host learns that the list has ended.
  EXPECT_EQ(lv2_descriptor(1), nullptr);
  EXPECT_EQ(lv2_descriptor(0)->extension_data("urn:nothing"), nullptr);
  EXPECT_NE(lv2_descriptor(0)->extension_data(LV2_STATE__interface), nullptr);
}

// Threshold, ratio, gain and attack count tenths, so -12.5 becomes -125; release and type count
// whole units. Rounding goes to the nearest: -0.04 gives -0.4 and then 0, and the tie 0.25 ms, or
// 2.5, gives 2. Values past a knob's end stop there, infinity included (release 4000), while NaN
// and an index past the last parameter are refused.
TEST(Lv2Plugin, PortValuesBecomeRawValuesRoundedAndClampedToTheKnobs) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    int32_t index;
    float value;
    bool taken;
    int32_t raw;
  } cases[] = {
      {piThreshold, -12.5f, true, -125}, {piThreshold, -0.04f, true, 0},   {piThreshold, 3, true, 0},
      {piThreshold, -100, true, -600},   {piRatio, 0.4f, true, 4},          {piRatio, 4, true, 40},
      {piRatio, 0.1f, true, 4},          {piRatio, 1000, true, 300},        {piGain, -3.0f, true, -30},
      {piGain, 45, true, 300},           {piAttack, 15, true, 150},         {piAttack, 0.04f, true, 0}, {piAttack, 0.25f, true, 2},
      {piAttack, -1, true, 0},           {piRelease, 199.6f, true, 200},    {piRelease, 0, true, 1},
      {piType, 5, true, 5},              {piType, 2.6f, true, 3},           {piType, 9, true, 7},
      {piType, -1, true, 0},             {piRelease, std::numeric_limits<float>::infinity(), true, 4000},
      {piGain, nan, false, 0},           {7, 1, false, 0},
  };
  for (const Case& k : cases) {
    // No case expects this number, so a call that reports success without writing raw fails.
    int32_t raw = 12345;
    EXPECT_EQ(PortToRaw(k.index, k.value, raw), k.taken) << k.index << " " << k.value;
    if (k.taken) EXPECT_EQ(raw, k.raw) << k.index << " " << k.value;
  }
  for (int32_t i = 0; i < kParamCount; ++i) {
    int32_t raw = 0;
    ASSERT_TRUE(PortToRaw(i, RawToPort(i, KnobTable[i].Default), raw));
    EXPECT_EQ(raw, KnobTable[i].Default) << "the port's default is the knob's, parameter " << i;
  }
}

TEST(Lv2Plugin, RendersWhatTheCoreRendersAtAnyBlockSizeAndInPlace) {
  const std::vector<float> in = vantorhost::GenerateGroove(48000, 1.0);
  // These are the raw forms of the port values set below: -24 is -240, 6 is 60, 8 is 80 and 2 is
  // 20, while release and type are the same in both.
  const int32_t raw[kParamCount] = {-240, 60, 80, 20, 120, 5};
  const std::vector<float> expected = CoreRender(in, raw, 48000);
  // The core renders in blocks of 512. Single frames and 257 or 1000 put the boundaries elsewhere,
  // and the samples must still match exactly.
  for (uint32_t block : {1u, 64u, 256u, 257u, 1000u, 4096u}) {
    for (bool inPlace : {false, true}) {
      // A new instance for each combination, because delay line and detector state left from one
      // run would change the next.
      Lv2Instance p(nullptr, 48000);
      p.control[0] = -24;
      p.control[1] = 6;
      p.control[2] = 8;
      p.control[3] = 2;
      p.control[4] = 120;
      p.control[5] = 5;
      EXPECT_EQ(p.Run(in, block, inPlace), expected) << "block " << block << (inPlace ? " in place" : "");
    }
  }
}

TEST(Lv2Plugin, AHostRateTheCoreCannotUseGivesTheDefaultRate) {
  const std::vector<float> in = vantorhost::GenerateGroove(44100, 0.3);
  const int32_t raw[kParamCount] = {-300, 80, 0, 10, 60, 4};
  const std::vector<float> at44100 = CoreRender(in, raw, 44100);
  // Zero, negative, NaN and huge rates fall back to 44100, and 44100.4 comes to the same whole
  // rate.
  for (double rate : {0.0, -48000.0, std::nan(""), 1e12, 44100.4}) {
    Lv2Instance p(nullptr, rate);
    p.control[0] = -30;
    p.control[1] = 8;
    p.control[3] = 1;
    p.control[4] = 60;
    p.control[5] = 4;
    EXPECT_EQ(p.Run(in, 512), at44100) << "rate " << rate;
  }
}

TEST(Lv2Plugin, ActivatingAgainStartsFromSilence) {
  Lv2Instance p(nullptr);
  p.control[0] = -20;
  p.Run(vantorhost::GenerateGroove(44100, 0.2), 256);
  const std::vector<float> silence(2 * 200, 0.0f);
  // The groove has left its last 64 frames in the delay line, and activation has to drop them.
  p.Reactivate();
  for (float x : p.Run(silence, 100)) ASSERT_EQ(x, 0.0f) << "the delay line was cleared";
  Lv2Instance kept(nullptr);
  kept.control[0] = -20;
  kept.Run(vantorhost::GenerateGroove(44100, 0.2), 256);
  // Index 2 * 10 is the left sample of frame 10, inside the 64 delayed frames. This control run
  // shows that the silence above comes from the activation and not from a quiet end of the groove.
  EXPECT_NE(kept.Run(silence, 100)[2 * 10], 0.0f) << "without it the delayed sound comes out";
}

TEST(Lv2Plugin, ReportsItsLatencyOnThePortEvenForAnEmptyRun) {
  Lv2Instance p(nullptr);
  p.RunEmpty();
  EXPECT_EQ(p.latency, 64.0f);
  // The output is that late: an impulse leaves 64 frames later.
  const std::vector<float> in = vantor::testing::Stereo(200, [](int32_t i) { return i == 10 ? 1.0f : 0.0f; });
  // The impulse at frame 10 must leave at 10 + 64 = 74. With blocks of 50 that falls in the second
  // block, so the delay has to cross a boundary.
  const std::vector<float> out = p.Run(in, 50);
  for (int32_t i = 0; i < 74; ++i) ASSERT_EQ(out[2 * i], 0.0f) << i;
  EXPECT_GT(out[2 * 74], 0.99f);
}

TEST(Lv2Plugin, SavesTheSameThirtyTwoBytesAsTheLibrary) {
  THostSide host;
  Lv2Instance p(&host);
  // The words are the version, then threshold, ratio, gain, attack, release and type as raw
  // values, then the flags, where 1 means latency is reported.
  EXPECT_EQ(p.SavedWords(), (std::vector<int32_t>{2, 0, 10, 0, 150, 200, 0, 1})) << "a new instance";
  p.control[0] = -18.5f;
  p.control[1] = 3;
  p.control[5] = 6;
  // Port changes reach the settings during a run; a save straight after the assignments would
  // still give the defaults.
  p.Run(std::vector<float>(2 * 16, 0.0f), 16);
  EXPECT_EQ(p.SavedWords(), (std::vector<int32_t>{2, -185, 30, 0, 150, 200, 6, 1})) << "after moving three ports";
}

TEST(Lv2Plugin, RestoresAsTheLibraryLoads) {
  const std::vector<int32_t> before = {2, -185, 30, 0, 150, 200, 6, 1};  // what the instance holds first
  // status is what restore returns, after is what a save then writes, and latency is what the port
  // shows. A save writes version 2 even when the record said 1.
  struct Case {
    const char* what;
    std::vector<uint8_t> record;
    bool chunk;  // stored as an atom:Chunk
    LV2_State_Status status;
    std::vector<int32_t> after;
    float latency;
  } cases[] = {
      {"a whole record", Record({2, -300, 80, 60, 50, 7, 3, 1}), true, LV2_STATE_SUCCESS,
       {2, -300, 80, 60, 50, 7, 3, 1}, 64},
      {"flags 0: latency reporting off", Record({2, -300, 80, 60, 50, 7, 3, 0}), true, LV2_STATE_SUCCESS,
       {2, -300, 80, 60, 50, 7, 3, 0}, 0},
      {"values outside the knobs are kept", Record({1, 100, 1000, -5, 0, 0, 11, 1}), true, LV2_STATE_SUCCESS,
       {2, 100, 1000, -5, 0, 0, 11, 1}, 64},
      {"a newer version changes nothing", Record({3, -300, 80, 60, 50, 7, 3, 0}), true, LV2_STATE_SUCCESS, before,
       64},
      {"28 bytes: no flags word, latency reporting off", Record({2, -300, 80, 60, 50, 7, 3}), true,
       LV2_STATE_SUCCESS, {2, -300, 80, 60, 50, 7, 3, 0}, 0},
      {"a record ending inside the second parameter", [] {
         auto r = Record({2, -300, 0x7FFF0050});
         // 4 bytes of version, 4 of threshold and 2 of ratio. The low half of 0x7FFF0050 is 0x50,
         // and the upper half of the ratio stays as it was, zero from the old 30. The parameters
         // after it keep what the instance held (type 6), but the missing flags word counts as 0.
         r.resize(10);  // the low two bytes of Ratio only
         return r;
       }(),
       true, LV2_STATE_SUCCESS, {2, -300, 0x50, 0, 150, 200, 6, 0}, 0},
      {"two bytes: not even a version", {2, 0}, true, LV2_STATE_SUCCESS, before, 64},
      {"another type", Record({2, -300, 80, 60, 50, 7, 3, 0}), false, LV2_STATE_ERR_BAD_TYPE, before, 64},
  };
  for (const Case& k : cases) {
    THostSide host;
    Lv2Instance p(&host);
    p.control[0] = -18.5f;
    p.control[1] = 3;
    p.control[5] = 6;
    // Moves the ports into the instance first, so that it holds the words in before and a refused
    // record can be seen to change nothing.
    p.Run(std::vector<float>(2 * 16, 0.0f), 16);
    host.Store.clear();
    host.Store[host.Map(kStateKeyUri)] = {k.record, k.chunk ? host.Map(LV2_ATOM__Chunk) : host.Map(LV2_ATOM__Int),
                                          LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE};
    EXPECT_EQ(p.Restore(), k.status) << k.what;
    // The latency port is written by a run, not by the restore. The controls have not moved since
    // the last run, so this one leaves the restored values alone.
    p.RunEmpty();
    EXPECT_EQ(p.latency, k.latency) << k.what;
    EXPECT_EQ(p.SavedWords(), k.after) << k.what;
  }
}

TEST(Lv2Plugin, AnEmptyStateIsTheDefaults) {
  THostSide host;
  Lv2Instance p(&host);
  p.control[0] = -30;
  p.Run(std::vector<float>(2 * 16, 0.0f), 16);
  // Makes sure the instance has really left the defaults; otherwise the return to them would prove
  // nothing.
  ASSERT_EQ(p.SavedWords()[1], -300);
  host.Store.clear();
  // With nothing stored, RetrieveFn returns null. That counts as success and resets the settings
  // instead of keeping -300.
  EXPECT_EQ(p.Restore(), LV2_STATE_SUCCESS);
  EXPECT_EQ(p.SavedWords(), (std::vector<int32_t>{2, 0, 10, 0, 150, 200, 0, 1}));
}

TEST(Lv2Plugin, ARestoredStateHoldsUntilAPortMoves) {
  THostSide host;
  Lv2Instance p(&host);
  p.control[0] = -10;
  p.Run(std::vector<float>(2 * 16, 0.0f), 16);
  host.Store[host.Map(kStateKeyUri)] = {Record({2, -420, 40, 50, 100, 1, 2, 1}), host.Map(LV2_ATOM__Chunk), 0};
  ASSERT_EQ(p.Restore(), LV2_STATE_SUCCESS);
  // The host set its ports before the restore (or not at all): they are not applied.
  p.control[2] = 12;
  p.Run(std::vector<float>(2 * 16, 0.0f), 16);
  EXPECT_EQ(p.SavedWords(), (std::vector<int32_t>{2, -420, 40, 50, 100, 1, 2, 1}));
  // A port that moves from then on is.
  p.control[2] = 3;
  p.Run(std::vector<float>(2 * 16, 0.0f), 16);
  EXPECT_EQ(p.SavedWords(), (std::vector<int32_t>{2, -420, 40, 30, 100, 1, 2, 1}));
}

TEST(Lv2Plugin, WithoutAUridMapItRendersButHasNoState) {
  // Without a map the plugin cannot turn its state key into a number, so save and restore both
  // report the missing feature while running still works.
  Lv2Instance p(nullptr);
  EXPECT_EQ(p.Save(), LV2_STATE_ERR_NO_FEATURE);
  EXPECT_EQ(p.Restore(), LV2_STATE_ERR_NO_FEATURE);
  p.RunEmpty();
  EXPECT_EQ(p.latency, 64.0f);
}

TEST(Lv2Plugin, ANanPortIsIgnored) {
  THostSide host;
  Lv2Instance p(&host);
  p.control[0] = -20;
  p.Run(std::vector<float>(2 * 16, 0.0f), 16);
  // The port has changed, but to no usable value, so the -200 of the run before must stay.
  p.control[0] = std::numeric_limits<float>::quiet_NaN();
  p.Run(std::vector<float>(2 * 16, 0.0f), 16);
  EXPECT_EQ(p.SavedWords()[1], -200);
}

}  // namespace
