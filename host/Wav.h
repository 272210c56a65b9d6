// WAV files for the development host: a reader for PCM 8/16/24/32-bit, IEEE float
// 32/64-bit and WAVE_FORMAT_EXTENSIBLE with either, mono or stereo, in RIFF files and
// in RF64 (BW64) files for data past 4 GiB; a writer of 32-bit float, 16-bit and
// 24-bit PCM that switches to RF64 only when the data would not fit a RIFF file.
//
// The reader treats the file as hostile: every read is checked against the end of the
// source before it happens, no size from the file decides an allocation, and anything
// it does not fully understand (another encoding, more channels, a chunk that runs
// past the end, a data chunk that is not a whole number of frames) is an error with a
// one-line reason, never a guess.
//
// Two ways in: ReadWav parses a whole file held in memory; ParseWavHeader finds the
// format and the data of a file through a TByteSource (a file read piece by piece),
// after which the caller decodes the data in blocks of any size with DecodeWavFrames.
// The writer likewise: WriteWav gives the bytes of a whole file, WavHeaderBytes and
// EncodeWavSamples give its header and its data block by block.
//
// Platform-independent: works on bytes; the caller does the file input and output.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vantorhost {

// Interleaved samples, full scale at +-1.
struct TAudio {
  int32_t SampleRate = 44100;
  int32_t Channels = 2;
  std::vector<float> Samples;
  size_t Frames() const { return Channels > 0 ? Samples.size() / static_cast<size_t>(Channels) : 0; }
};

// How the samples of a file were stored.
enum class TWavEncoding { Pcm8, Pcm16, Pcm24, Pcm32, Float32, Float64 };

struct TWavInfo {
  TWavEncoding Encoding = TWavEncoding::Pcm16;
  bool Extensible = false;
  int32_t BitsPerSample = 16;
  bool Rf64 = false;  // an RF64 or BW64 container
};

// Output encodings of the writer.
enum class TWavOutput { Float32, Pcm16, Pcm24 };

// ---- Reading ---------------------------------------------------------------------------

// Bytes the reader can ask for at any offset.
class TByteSource {
 public:
  virtual ~TByteSource() = default;
  virtual uint64_t Size() const = 0;
  // Reads exactly `count` bytes at `offset` (inside Size()); false when that fails.
  virtual bool ReadAt(uint64_t offset, void* out, size_t count) = 0;
};

class TMemorySource final : public TByteSource {
 public:
  TMemorySource(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  uint64_t Size() const override { return size_; }
  bool ReadAt(uint64_t offset, void* out, size_t count) override;

 private:
  const uint8_t* data_;
  size_t size_;
};

// Where a file's samples are and how they are stored.
struct TWavLayout {
  TWavInfo Info;
  int32_t SampleRate = 0;
  int32_t Channels = 0;
  uint32_t BlockAlign = 0;  // bytes per frame
  uint64_t DataOffset = 0;  // of the first sample in the source
  uint64_t Frames = 0;
};

// Finds the format and the data chunk. On failure returns false and says why.
bool ParseWavHeader(TByteSource& source, TWavLayout& out, std::string& error);

// `frames` frames of the layout's encoding at `bytes` to interleaved floats.
void DecodeWavFrames(const TWavLayout& layout, const uint8_t* bytes, size_t frames, float* out);

// Parses a whole WAV file. On failure returns false and says why in `error`.
bool ReadWav(const uint8_t* data, size_t size, TAudio& out, std::string& error, TWavInfo* info = nullptr);

// ---- Writing ---------------------------------------------------------------------------

// What a written file holds.
struct TWavShape {
  int32_t SampleRate = 44100;
  int32_t Channels = 2;
  TWavOutput Encoding = TWavOutput::Float32;
  uint64_t Frames = 0;
};

uint32_t WavBytesPerSample(TWavOutput encoding);

// True when a file of this shape needs RF64 (its RIFF size would pass 32 bits).
bool WavNeedsRf64(const TWavShape& shape);

// Everything before the first sample. False (and why) for a shape that has no valid
// file. The data that follows is Frames x Channels samples of EncodeWavSamples, then
// one zero byte when their byte count is odd.
bool WavHeaderBytes(const TWavShape& shape, std::vector<uint8_t>& out, std::string& error);

// Appends `count` samples in the encoding. Integer encodings round to the nearest step
// and clip at full scale; a NaN sample is written as 0.
void EncodeWavSamples(TWavOutput encoding, const float* samples, size_t count, std::vector<uint8_t>& out);

// The bytes of a whole WAV file (RF64 when it must be). False (and why) when the
// audio has no valid shape.
bool WriteWav(const TAudio& audio, TWavOutput encoding, std::vector<uint8_t>& out, std::string& error);

// "f32", "s16", "s24"; false for anything else.
bool ParseWavOutput(const std::string& name, TWavOutput& out);
const char* WavOutputName(TWavOutput encoding);
const char* WavEncodingName(TWavEncoding encoding);

}  // namespace vantorhost
