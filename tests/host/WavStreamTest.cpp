// The WAV code the host streams with: headers parsed through a byte source without
// reading (or allocating for) the data, RF64 read and written, and files made piece
// by piece equal to files made whole.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "host/Signals.h"
#include "host/Wav.h"

using namespace vantorhost;

namespace {

// Bytes go low first, as WAV stores numbers, so 0x1234 becomes 34 12. The casts drop whatever lies
// above 16 bits.
void Put16(std::vector<uint8_t>& v, uint32_t x) {
  v.push_back(static_cast<uint8_t>(x));
  v.push_back(static_cast<uint8_t>(x >> 8));
}
void Put32(std::vector<uint8_t>& v, uint32_t x) {
  Put16(v, x & 0xFFFF);
  Put16(v, x >> 16);
}
void Put64(std::vector<uint8_t>& v, uint64_t x) {
  Put32(v, static_cast<uint32_t>(x));
  Put32(v, static_cast<uint32_t>(x >> 32));
}
// Copies exactly four characters and no terminator, so t must hold at least four.
void Tag(std::vector<uint8_t>& v, const char* t) { v.insert(v.end(), t, t + 4); }

// A file of Size() bytes of which only the first ones are given; the rest reads as
// zeros. Counts what the reader asked for.
class TSparseSource final : public TByteSource {
 public:
  TSparseSource(std::vector<uint8_t> head, uint64_t size) : head_(std::move(head)), size_(size) {}
  uint64_t Size() const override { return size_; }
  // Bounds are checked like a real file's: a read that passes the end fails whole, with nothing
  // written and nothing counted.
  bool ReadAt(uint64_t offset, void* out, size_t count) override {
    // The offset is tested first so that size_ - offset cannot wrap below zero, and comparing
    // count with that difference avoids an overflow in offset + count.
    if (offset > size_ || count > size_ - offset) return false;
    BytesRead += count;
    auto* p = static_cast<uint8_t*>(out);
    // Past the head, zeros are made up on the fly. A source of 6 GiB therefore costs only the
    // memory of its header.
    for (size_t i = 0; i < count; ++i) p[i] = offset + i < head_.size() ? head_[offset + i] : 0;
    return true;
  }
  uint64_t BytesRead = 0;

 private:
  std::vector<uint8_t> head_;
  uint64_t size_;
};

// The standard 16-byte format chunk.
void Format(std::vector<uint8_t>& v, uint16_t tag, uint16_t channels, uint16_t bits, uint32_t chunkSize = 16) {
  Tag(v, "fmt ");
  // Only the declared size changes with chunkSize; the body written below is 16 bytes regardless.
  // A caller that declares more must add the remaining bytes itself, or leave them out to get a
  // truncated chunk.
  Put32(v, chunkSize);
  Put16(v, tag);
  Put16(v, channels);
  Put32(v, 44100);
  // Bytes per second: 16-bit stereo gives 44100 * 2 * 16 / 8 = 176400, and the block align after
  // it is 4.
  Put32(v, 44100u * channels * bits / 8);
  Put16(v, static_cast<uint16_t>(channels * bits / 8));
  Put16(v, bits);
}

// An RF64 file by hand: ds64 with the data size, then fmt and data (32-bit size 0xFFFFFFFF).
std::vector<uint8_t> Rf64(const char* magic, uint64_t dataSize, const std::vector<uint8_t>& data, bool ds64 = true) {
  std::vector<uint8_t> v;
  Tag(v, magic);
  Put32(v, 0xFFFFFFFF);
  Tag(v, "WAVE");
  // Without ds64 the 0xFFFFFFFF sizes have no 64-bit value to stand for them, which is the refusal
  // case below.
  if (ds64) {
    Tag(v, "ds64");
    // The body is three 64-bit numbers and one 32-bit number: 3 * 8 + 4 = 28 bytes.
    Put32(v, 28);
    Put64(v, 36 + 24 + 8 + dataSize);
    Put64(v, dataSize);
    // The frame count, at 4 bytes for each 16-bit stereo frame.
    Put64(v, dataSize / 4);
    Put32(v, 0);
  }
  Format(v, 1, 2, 16);
  Tag(v, "data");
  Put32(v, 0xFFFFFFFF);
  // The bytes given need not match dataSize: a sparse source can supply the rest as zeros, and a
  // source no longer than the head makes the data truncated.
  v.insert(v.end(), data.begin(), data.end());
  return v;
}

// Cutting at 30 leaves the 12-byte file header, the 8-byte ds64 chunk header and 10 of the 28
// bytes of its body.
std::vector<uint8_t> Cut(std::vector<uint8_t> v, size_t size) {
  v.resize(size);
  return v;
}

TEST(WavStream, ReadsRf64AndBw64) {
  // Little-endian 16-bit samples, scaled by 32768: 0x4000 is 16384 and gives 0.5, 0xC000 is -16384
  // and gives -0.5, and 0x2000 and 0xE000 give a quarter each way.
  const std::vector<uint8_t> data = {0x00, 0x40, 0x00, 0xC0, 0x00, 0x20, 0x00, 0xE0};
  for (const char* magic : {"RF64", "BW64"}) {
    const std::vector<uint8_t> file = Rf64(magic, data.size(), data);
    TAudio a;
    std::string error;
    TWavInfo info;
    ASSERT_TRUE(ReadWav(file.data(), file.size(), a, error, &info)) << magic << ": " << error;
    EXPECT_TRUE(info.Rf64);
    EXPECT_EQ(a.Samples, (std::vector<float>{0.5f, -0.5f, 0.25f, -0.25f})) << magic;
  }
}

TEST(WavStream, HeadersAreFoundWithoutReadingTheData) {
  // A 16-bit stereo file with a data chunk of almost 4 GiB, the largest RIFF allows,
  // and an RF64 file of 6 GiB, both behind a long chunk that is skipped, not read.
  const uint64_t riffData = 0xFFFFFF00u;
  const uint64_t rf64Data = 6ull << 30;
  std::vector<uint8_t> riff;
  Tag(riff, "RIFF");
  Put32(riff, 0xFFFFFFFF);
  Tag(riff, "WAVE");
  Tag(riff, "LIST");
  Put32(riff, 100000);
  // The chunk's body really is in the head, as zeros. Reading through it would break the limit of
  // 200 bytes checked below.
  riff.resize(riff.size() + 100000);
  Format(riff, 1, 2, 16);
  Tag(riff, "data");
  Put32(riff, static_cast<uint32_t>(riffData));
  const uint64_t riffOffset = riff.size();
  // No data bytes are given; the source's size alone makes the file look complete.
  const std::vector<uint8_t> rf64 = Rf64("RF64", rf64Data, {});

  struct Case {
    const char* what;
    TSparseSource source;
    uint64_t frames, offset;
    bool isRf64;
  } cases[] = {
      {"RIFF near 4 GiB", TSparseSource(riff, riffOffset + riffData), riffData / 4, riffOffset, false},
      {"RF64 of 6 GiB", TSparseSource(rf64, rf64.size() + rf64Data), rf64Data / 4, rf64.size(), true},
  };
  // The reference is not const because ReadAt adds to BytesRead, which is read after the parse.
  for (auto& c : cases) {
    TWavLayout layout;
    std::string error;
    ASSERT_TRUE(ParseWavHeader(c.source, layout, error)) << c.what << ": " << error;
    EXPECT_EQ(layout.Frames, c.frames) << c.what;
    EXPECT_EQ(layout.DataOffset, c.offset) << c.what;
    EXPECT_EQ(layout.Info.Rf64, c.isRf64) << c.what;
    EXPECT_EQ(layout.BlockAlign, 4u);
    EXPECT_LT(c.source.BytesRead, 200u) << c.what << ": only chunk headers and the format are read";
  }
}

TEST(WavStream, RefusesTruncatedAndOversizedHeaders) {
  // The RIFF size is left at 0. The long format chunk at the end of this test still parses with
  // it, so the refusals here come from the chunks and the source's size, not from this field.
  auto riffWith = [](auto&& body) {
    std::vector<uint8_t> v;
    Tag(v, "RIFF");
    Put32(v, 0);
    Tag(v, "WAVE");
    body(v);
    return v;
  };
  const std::vector<uint8_t> samples = {1, 0, 2, 0};
  struct Case {
    const char* what;
    std::vector<uint8_t> head;
    uint64_t size;  // 0: the head's own size
    const char* says;
  } cases[] = {
      {"format chunk of 2 GiB in a small file",
       riffWith([](auto& v) { Format(v, 1, 2, 16, 0x7FFFFFFF); }), 0, "truncated format chunk"},
      {"a chunk of 4 GiB before the data",
       riffWith([](auto& v) { Tag(v, "LIST"); Put32(v, 0xFFFFFFFF); }), 0, "truncated  chunk"},
      {"data of 4 GiB in a file of 1 MiB",
       riffWith([](auto& v) { Format(v, 1, 2, 16); Tag(v, "data"); Put32(v, 0xFFFFFFF0); }), 1 << 20,
       "truncated data chunk: 4294967280 bytes declared"},
      {"RF64 data larger than the file", Rf64("RF64", 1ull << 40, samples), 0, "truncated data chunk"},
      {"RF64 without its ds64 chunk", Rf64("RF64", 4, samples, false), 0, "ds64"},
      {"RF64 whose ds64 is cut", Cut(Rf64("RF64", 4, samples), 30), 0, "ds64"},
      {"RF64 data not a whole number of frames", Rf64("RF64", 3, samples), 0, "whole number of frames"},
      {"header cut inside a chunk header", riffWith([](auto& v) { Tag(v, "fmt "); }), 0, "truncated chunk header"},
  };
  for (auto& c : cases) {
    // Only the 1 MiB case sets a size of its own. Its declared 0xFFFFFFF0 bytes, 4294967280 in the
    // message, are far more than the source holds.
    TSparseSource source(c.head, c.size ? c.size : c.head.size());
    TWavLayout layout;
    std::string error;
    EXPECT_FALSE(ParseWavHeader(source, layout, error)) << c.what;
    EXPECT_NE(error.find(c.says), std::string::npos) << c.what << ": " << error;
    // A refusal must be cheap too: a declared length of gigabytes may not lead to a read of that
    // length.
    EXPECT_LT(source.BytesRead, 200u) << c.what;
  }
  // A format chunk longer than it needs to be is read by its first bytes only.
  const std::vector<uint8_t> longFormat = riffWith([&](auto& v) {
    // Declares 65552 bytes: the 16 that Format writes and the 65536 zeros appended next, so the
    // data chunk starts where the declared size says.
    Format(v, 1, 2, 16, 16 + 65536);
    v.resize(v.size() + 65536);
    Tag(v, "data");
    Put32(v, 4);
    v.insert(v.end(), samples.begin(), samples.end());
  });
  TSparseSource source(longFormat, longFormat.size());
  TWavLayout layout;
  std::string error;
  ASSERT_TRUE(ParseWavHeader(source, layout, error)) << error;
  // Four data bytes at a block align of 4.
  EXPECT_EQ(layout.Frames, 1u);
  EXPECT_LT(source.BytesRead, 200u);
}

TEST(WavStream, WrittenPieceByPieceEqualsWrittenWhole) {
  TAudio a;
  a.SampleRate = 48000;
  // 6002 samples, which is 3001 stereo frames. Neither the write step of 1000 samples nor the read
  // step of 777 frames divides the length, so both loops end on a short piece.
  for (size_t i = 0; i < 2 * 3001; ++i) a.Samples.push_back(static_cast<float>(std::sin(0.003 * i)));
  for (TWavOutput out : {TWavOutput::Float32, TWavOutput::Pcm16, TWavOutput::Pcm24}) {
    for (int32_t channels : {1, 2}) {
      a.Channels = channels;
      std::vector<uint8_t> whole, pieces;
      std::string error;
      ASSERT_TRUE(WriteWav(a, out, whole, error)) << error;
      const TWavShape shape{a.SampleRate, channels, out, a.Frames()};
      ASSERT_TRUE(WavHeaderBytes(shape, pieces, error)) << error;
      // The position counts samples, not frames, and the bound is rounded down to whole frames.
      // The last of the seven pieces has 2 samples.
      for (size_t at = 0; at < a.Samples.size() / channels * channels; at += 1000) {
        const size_t n = std::min<size_t>(1000, a.Frames() * channels - at);
        // Appends to pieces, which already holds the header, so the calls must come in order.
        EncodeWavSamples(out, a.Samples.data() + at, n, pieces);
      }
      // RIFF chunks are padded to an even length. The encoder sees only samples, so whoever
      // streams the file has to add this byte after the last piece.
      if ((a.Frames() * channels * WavBytesPerSample(out)) & 1) pieces.push_back(0);
      EXPECT_EQ(pieces, whole) << WavOutputName(out) << " " << channels;

      // And read back piece by piece as whole.
      TMemorySource source(whole.data(), whole.size());
      TWavLayout layout;
      ASSERT_TRUE(ParseWavHeader(source, layout, error)) << error;
      TAudio back;
      ASSERT_TRUE(ReadWav(whole.data(), whole.size(), back, error));
      std::vector<float> decoded(back.Samples.size());
      for (size_t f = 0; f < layout.Frames; f += 777) {
        const size_t n = std::min<size_t>(777, layout.Frames - f);
        // The source advances in bytes, by BlockAlign for each frame, and the target in floats, by
        // channels for each frame.
        DecodeWavFrames(layout, whole.data() + layout.DataOffset + f * layout.BlockAlign, n,
                        decoded.data() + f * channels);
      }
      EXPECT_EQ(decoded, back.Samples);
    }
  }
}

TEST(WavStream, Rf64OnlyWhereRiffCannotHoldTheData) {
  struct Case {
    TWavOutput out;
    int32_t channels;
  } cases[] = {{TWavOutput::Float32, 2}, {TWavOutput::Pcm16, 2}, {TWavOutput::Pcm24, 1}, {TWavOutput::Pcm24, 2}};
  for (const auto& c : cases) {
    // Widened to 64 bits so that the products with frame counts below do not wrap at 4 GiB.
    const uint64_t blockAlign = WavBytesPerSample(c.out) * static_cast<uint64_t>(c.channels);
    // The last frame count a RIFF file takes, and one more.
    const uint64_t last = (0xFFFFFF00u - 64) / blockAlign;
    for (uint64_t frames : {last, last + 1, uint64_t{3} * last}) {
      const TWavShape shape{44100, c.channels, c.out, frames};
      const bool rf64 = frames > last;
      EXPECT_EQ(WavNeedsRf64(shape), rf64);
      std::vector<uint8_t> header;
      std::string error;
      ASSERT_TRUE(WavHeaderBytes(shape, header, error)) << error;
      const uint64_t dataBytes = frames * blockAlign;
      // A pad byte counts towards the file but not the data. Mono 24-bit with last + 1 =
      // 1431655659 frames has 4294966977 data bytes, an odd number, so one more is added.
      const uint64_t size = header.size() + dataBytes + (dataBytes & 1);
      EXPECT_EQ(std::memcmp(header.data(), rf64 ? "RF64" : "RIFF", 4), 0) << frames;
      if (!rf64) {
        uint32_t riff;
        std::memcpy(&riff, &header[4], 4);
        // The RIFF size leaves out the tag and the size field itself, 8 bytes.
        EXPECT_EQ(riff, size - 8) << "the RIFF size of " << frames << " frames";
      }
      // What the reader makes of the header of the complete file.
      TSparseSource source(header, size);
      TWavLayout layout;
      ASSERT_TRUE(ParseWavHeader(source, layout, error)) << error;
      EXPECT_EQ(layout.Frames, frames);
      EXPECT_EQ(layout.DataOffset, header.size());
      EXPECT_EQ(layout.Info.Rf64, rf64);
      EXPECT_EQ(layout.Channels, c.channels);
    }
  }
}

TEST(WavStream, GrooveInPiecesIsTheWholeGroove) {
  const std::vector<float> whole = GenerateGroove(22050, 2.3, 7);
  TGrooveGenerator groove(22050, 2.3, 7);
  EXPECT_EQ(static_cast<size_t>(groove.Frames()), whole.size() / 2);
  // Samples that no piece writes stay at 99 and show up in the comparison at the end.
  std::vector<float> pieces(whole.size() + 2, 99.0f);
  size_t at = 0;
  // The sizes are uneven on purpose of coverage: a single frame, two middling pieces, then more
  // than the roughly 50,700 frames of the sound, so that the last call has to stop short and
  // return what it wrote.
  for (size_t n : {1, 1000, 4095, 100000})
    at += groove.Next(pieces.data() + 2 * at, n);
  EXPECT_EQ(at, whole.size() / 2);
  // At the end nothing more may come. The call points at the start of pieces, so a stray write
  // would spoil the comparison below.
  EXPECT_EQ(groove.Next(pieces.data(), 10), 0u);
  pieces.resize(whole.size());
  EXPECT_EQ(pieces, whole);
}

}  // namespace
