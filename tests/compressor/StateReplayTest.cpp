// Every input of the saved-state fuzz target through the plugin's own TransferState, on
// a system memory stream as a host hands it over: the plugin must load exactly what the
// fuzz target's reading (StateLoad.h) loads, so that what the fuzzer explores natively
// is what the plugin does, and render finite audio afterwards.
#include <gtest/gtest.h>

#include <objbase.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "host/DevHost.h"
#include "plugin/TestPlug.h"
#include "tests/compressor/fuzz/StateLoad.h"
#include "vcl/SysInit.h"

using namespace vantor;

namespace {

std::vector<uint8_t> ReadFile(const std::filesystem::path& path) {
  std::ifstream f(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

IStream* StreamOf(const uint8_t* data, size_t size) {
  IStream* s = nullptr;
  if (CreateStreamOnHGlobal(nullptr, TRUE, &s) != S_OK) return nullptr;
  if (size) s->Write(data, static_cast<ULONG>(size), nullptr);
  LARGE_INTEGER zero{};
  s->Seek(zero, STREAM_SEEK_SET, nullptr);
  return s;
}

TEST(StateReplay, ThePluginLoadsEveryFuzzInputAsTheFuzzTargetDoes) {
  vcl::InitializeUnits();
  TTestPlug::EditorFactory = nullptr;
  const std::filesystem::path seeds = VANTOR_SOURCE_DIR "/tests/compressor/fuzz/state-seeds";
  int replayed = 0;
  for (const auto& entry : std::filesystem::directory_iterator(seeds)) {
    const std::vector<uint8_t> input = ReadFile(entry.path());
    if (input.empty()) continue;
    const std::string name = entry.path().filename().string();
    const uint8_t look = input[0];
    vantorhost::TDevHost host;
    auto* p = new TTestPlug(host.Object(), 1);
    p->Ops->HandleCommand(p, 4, 0, fuzz::StateRate(look));
    int32_t before[kParamCount];
    for (int32_t i = 0; i < kParamCount; ++i) before[i] = p->Compressor.Param(i);
    const fuzz::TLoadedState expected = fuzz::LoadState(before, input.data() + 1, input.size() - 1);

    IStream* stream = StreamOf(input.data() + 1, input.size() - 1);
    ASSERT_NE(stream, nullptr);
    p->Ops->TransferState(p, stream, 0);
    stream->Release();
    for (int32_t i = 0; i < kParamCount; ++i)
      EXPECT_EQ(p->Compressor.Param(i), expected.Params[i]) << name << ", parameter " << i;
    EXPECT_EQ(p->LatencyReport, expected.Applied ? expected.LatencyReport : true) << name;

    const std::vector<float> in = fuzz::StateMaterial(look, 700);
    std::vector<float> out(in.size());
    p->Ops->RenderEffect(p, in.data(), out.data(), 700);
    for (float v : out) ASSERT_TRUE(std::isfinite(v)) << name;
    p->Ops->DestroyInstance(p);
    ++replayed;
  }
  EXPECT_GT(replayed, 0) << "no inputs in " << seeds.string();
}

}  // namespace
