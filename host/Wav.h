// WAV files for the development host: a reader for PCM 8/16/24/32-bit, IEEE float
// 32/64-bit and WAVE_FORMAT_EXTENSIBLE with either, mono or stereo; a writer of 32-bit
// float, 16-bit and 24-bit PCM.
//
// The reader treats the file as hostile: every read is checked against the end of the
// buffer before it happens, and anything it does not fully understand (another
// encoding, more channels, a chunk that runs past the end, a data chunk that is not a
// whole number of frames) is an error with a one-line reason, never a guess.
//
// Platform-independent: works on bytes in memory; the caller does the file input and
// output.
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
};

// Output encodings of the writer.
enum class TWavOutput { Float32, Pcm16, Pcm24 };

// Parses a whole WAV file. On failure returns false and says why in `error`.
bool ReadWav(const uint8_t* data, size_t size, TAudio& out, std::string& error, TWavInfo* info = nullptr);

// The bytes of a WAV file. Integer encodings round to the nearest step and clip at
// full scale; a NaN sample is written as 0. False (and why) when the audio does not
// fit a WAV file (4 GiB of data) or has no valid shape.
bool WriteWav(const TAudio& audio, TWavOutput encoding, std::vector<uint8_t>& out, std::string& error);

// "f32", "s16", "s24"; false for anything else.
bool ParseWavOutput(const std::string& name, TWavOutput& out);
const char* WavOutputName(TWavOutput encoding);
const char* WavEncodingName(TWavEncoding encoding);

}  // namespace vantorhost
