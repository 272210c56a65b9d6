/*
 * Turns WAV bytes into interleaved floats and floats back into WAV bytes. Reading walks the chunk
 * list until it meets the data chunk, checks the format chunk on the way, and leaves a layout
 * whose encoding, channel count and offset then steer the decoding. Writing computes the header
 * from the shape alone, so the frame count has to be known before the first sample is encoded. The
 * decoding and encoding loops do not check their arguments, so the header step has to succeed
 * first. Failures travel as a false return with the reason in the caller's string.
 */
#include "host/Wav.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

// Float samples are copied as they lie in the file.
static_assert(std::endian::native == std::endian::little && sizeof(float) == 4);

namespace vantorhost {
namespace {

constexpr uint16_t kFormatPcm = 1;
constexpr uint16_t kFormatFloat = 3;
constexpr uint16_t kFormatExtensible = 0xFFFE;
// The twelve bytes every standard sub-format GUID ends with, after its 32-bit tag.
constexpr uint8_t kGuidTail[12] = {0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

uint16_t Get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t Get32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}
// Writes only the low 16 bits of x, low byte first; higher bits are dropped by the casts.
void Put16(std::vector<uint8_t>& v, uint32_t x) {
  v.push_back(static_cast<uint8_t>(x));
  v.push_back(static_cast<uint8_t>(x >> 8));
}
void Put32(std::vector<uint8_t>& v, uint32_t x) {
  Put16(v, x & 0xFFFF);
  Put16(v, x >> 16);
}
// The tag needs at least four characters; its terminator is not written.
void PutTag(std::vector<uint8_t>& v, const char* tag) {
  for (int i = 0; i < 4; ++i) v.push_back(static_cast<uint8_t>(tag[i]));
}

// The constant false result lets a caller set the reason and leave in one return statement.
bool Fail(std::string& error, const std::string& text) {
  error = text;
  return false;
}

struct TFormat {
  uint16_t Tag = 0;  // kFormatPcm or kFormatFloat once the extensible wrapper is undone
  bool Extensible = false;
  uint16_t Channels = 0;
  uint32_t SampleRate = 0;
  uint16_t BlockAlign = 0;
  uint16_t Bits = 0;
};

// `size` is the length the chunk declares, not the length of the buffer: for a longer chunk p
// still needs only 40 readable bytes, because nothing past byte 39 is looked at. The byte rate at
// offset 8 is skipped.
bool ParseFormat(const uint8_t* p, uint32_t size, TFormat& f, std::string& error) {
  if (size < 16) return Fail(error, "the format chunk is too short");
  f.Tag = Get16(p);
  f.Channels = Get16(p + 2);
  f.SampleRate = Get32(p + 4);
  f.BlockAlign = Get16(p + 12);
  f.Bits = Get16(p + 14);
  if (f.Tag == kFormatExtensible) {
    // 16 basic bytes, 2 for the extension's length and 22 of extension make the 40 that the
    // sub-format needs.
    if (size < 40 || Get16(p + 16) < 22) return Fail(error, "the extensible format chunk is too short");
    const uint32_t sub = Get32(p + 24);
    if (std::memcmp(p + 28, kGuidTail, sizeof kGuidTail) != 0 || (sub != kFormatPcm && sub != kFormatFloat))
      return Fail(error, "unsupported extensible sub-format (only PCM and IEEE float are read)");
    // From here on an extensible file is treated like a plain one, so the checks below apply to
    // both.
    f.Tag = static_cast<uint16_t>(sub);
    f.Extensible = true;
  }
  if (f.Tag != kFormatPcm && f.Tag != kFormatFloat)
    return Fail(error, "unsupported encoding " + std::to_string(f.Tag) + " (only PCM and IEEE float are read)");
  if (f.Channels != 1 && f.Channels != 2)
    return Fail(error, std::to_string(f.Channels) + " channels: only mono and stereo are read");
  const bool bitsOk = f.Tag == kFormatPcm ? (f.Bits == 8 || f.Bits == 16 || f.Bits == 24 || f.Bits == 32)
                                          : (f.Bits == 32 || f.Bits == 64);
  if (!bitsOk)
    return Fail(error, std::to_string(f.Bits) + "-bit " + (f.Tag == kFormatPcm ? "PCM" : "float") +
                           " samples are not supported");
  // Samples must be tightly packed: 24-bit stereo has to declare 2 * 3 = 6, and 24 bits in 4-byte
  // slots are refused. This also guarantees a nonzero BlockAlign, by which ParseWavHeader later
  // divides.
  if (f.BlockAlign != f.Channels * (f.Bits / 8))
    return Fail(error, "the block alignment " + std::to_string(f.BlockAlign) + " does not match the sample size");
  // The layout keeps the rate as a signed 32-bit number, so larger values are refused before the
  // cast.
  if (f.SampleRate == 0 || f.SampleRate > static_cast<uint32_t>(std::numeric_limits<int32_t>::max()))
    return Fail(error, "invalid sample rate " + std::to_string(f.SampleRate));
  return true;
}

// Decodes one sample at p. Tag and Bits must be a pair that ParseFormat accepts, since any other
// PCM width falls into the 32-bit case.
float Sample(const uint8_t* p, const TFormat& f) {
  if (f.Tag == kFormatFloat) {
    if (f.Bits == 32) {
      // Assembling the bits first and copying them over works at any alignment of p.
      const uint32_t b = Get32(p);
      float x;
      std::memcpy(&x, &b, sizeof x);
      return x;
    }
    const uint64_t b = Get32(p) | static_cast<uint64_t>(Get32(p + 4)) << 32;
    double x;
    std::memcpy(&x, &b, sizeof x);
    return static_cast<float>(x);
  }
  switch (f.Bits) {
    // 8-bit PCM is unsigned with silence at 128: byte 0 gives -1.0 and byte 255 gives 127/128.
    case 8: return (static_cast<int32_t>(p[0]) - 128) * (1.0f / 128);
    case 16: return static_cast<int16_t>(Get16(p)) * (1.0f / 32768);
    case 24: {
      int32_t v = p[0] | p[1] << 8 | p[2] << 16;
      // Extends the sign from bit 23: bytes 00 00 80 make 8388608, which becomes -8388608 and so
      // -1.0.
      if (v & 0x800000) v -= 0x1000000;
      return static_cast<float>(v * (1.0 / 8388608));
    }
    // Scaling in double rounds just once, at the cast to float. The largest value, 2147483647,
    // comes out as exactly 1.0.
    default: return static_cast<float>(static_cast<int32_t>(Get32(p)) * (1.0 / 2147483648.0));
  }
}

TWavEncoding EncodingOf(const TFormat& f) {
  if (f.Tag == kFormatFloat) return f.Bits == 32 ? TWavEncoding::Float32 : TWavEncoding::Float64;
  switch (f.Bits) {
    case 8: return TWavEncoding::Pcm8;
    case 16: return TWavEncoding::Pcm16;
    case 24: return TWavEncoding::Pcm24;
    default: return TWavEncoding::Pcm32;
  }
}

// Scales, rounds and clips to lo..hi. With scale 32768, 0.5 gives 16384, while 1.0 gives 32768 and
// is clipped to 32767.
int32_t Quantize(float x, double scale, int32_t lo, int32_t hi) {
  // Only a NaN differs from itself. It would pass both range tests below and reach the integer
  // cast, which is undefined for it.
  if (!(x == x)) return 0;
  // rint rounds as nearbyint does (to nearest, ties to even) without saving the
  // floating-point environment per sample.
  const double v = std::rint(static_cast<double>(x) * scale);
  // The limits are compared in double, before the cast, so infinities and huge samples never reach
  // the conversion.
  if (v <= lo) return lo;
  if (v >= hi) return hi;
  return static_cast<int32_t>(v);
}

constexpr uint32_t kNoSize = 0xFFFFFFFFu;  // a 32-bit size that RF64 gives in its ds64 chunk

}  // namespace

bool TMemorySource::ReadAt(uint64_t offset, void* out, size_t count) {
  // Compares by subtraction because offset + count could wrap around; the first test keeps the
  // subtraction from going below zero.
  if (offset > size_ || count > size_ - offset) return false;
  if (count) std::memcpy(out, data_ + offset, count);
  return true;
}

// Walks the chunks from byte 12 and returns at the first data chunk, so nothing after it is
// examined. `out` is written only on success.
bool ParseWavHeader(TByteSource& source, TWavLayout& out, std::string& error) {
  const uint64_t size = source.Size();
  uint8_t head[12];
  if (size < 12 || !source.ReadAt(0, head, 12) || std::memcmp(head + 8, "WAVE", 4) != 0)
    return Fail(error, "not a WAV file (no RIFF/WAVE header)");
  const bool rf64 = std::memcmp(head, "RF64", 4) == 0 || std::memcmp(head, "BW64", 4) == 0;
  if (!rf64 && std::memcmp(head, "RIFF", 4) != 0) return Fail(error, "not a WAV file (no RIFF/WAVE header)");
  // The RIFF size is often wrong in files from streaming writers; the chunks decide.
  uint64_t pos = 12;
  TFormat format;
  bool haveFormat = false;
  bool haveSizes = false;
  uint64_t rf64DataSize = 0;
  while (pos < size) {
    if (size - pos < 8) return Fail(error, "truncated chunk header at byte " + std::to_string(pos));
    uint8_t header[8];
    if (!source.ReadAt(pos, header, 8)) return Fail(error, "read error at byte " + std::to_string(pos));
    uint64_t chunkSize = Get32(header + 4);
    const uint64_t at = pos;
    pos += 8;
    const bool isFormat = std::memcmp(header, "fmt ", 4) == 0;
    const bool isData = std::memcmp(header, "data", 4) == 0;
    // Byte 12 is where the first chunk starts. Its 28 bytes hold the RIFF size, the data size at
    // offset 8, the sample count and a table length; only the data size is used.
    if (rf64 && at == 12) {
      // RF64 puts the sizes that pass 32 bits in its first chunk.
      if (std::memcmp(header, "ds64", 4) != 0 || chunkSize < 28 || chunkSize > size - pos)
        return Fail(error, "an RF64 file must start with a complete ds64 chunk");
      uint8_t sizes[28];
      if (!source.ReadAt(pos, sizes, sizeof sizes)) return Fail(error, "read error at byte " + std::to_string(pos));
      rf64DataSize = Get32(sizes + 8) | static_cast<uint64_t>(Get32(sizes + 12)) << 32;
      haveSizes = true;
    }
    // Only the all-ones marker is replaced; an RF64 data chunk with an ordinary 32-bit size keeps
    // it.
    if (isData && rf64 && chunkSize == kNoSize && haveSizes) chunkSize = rf64DataSize;
    // Tested after the RF64 size is filled in, so the real length is checked. It also means that
    // adding chunkSize to pos below cannot overflow or pass the end.
    if (chunkSize > size - pos) {
      return Fail(error, std::string("truncated ") + (isData ? "data" : isFormat ? "format" : "") +
                             " chunk: " + std::to_string(chunkSize) + " bytes declared, " +
                             std::to_string(size - pos) + " present");
    }
    if (isFormat) {
      if (haveFormat) return Fail(error, "more than one format chunk");
      // Only the first 40 bytes mean anything to the reader, however long the chunk.
      uint8_t body[40] = {};
      // A chunk shorter than 40 bytes leaves zeros in the rest of the body, and ParseFormat still
      // sees the declared length and can refuse it.
      const size_t want = static_cast<size_t>(std::min<uint64_t>(chunkSize, sizeof body));
      if (!source.ReadAt(pos, body, want)) return Fail(error, "read error at byte " + std::to_string(pos));
      if (!ParseFormat(body, static_cast<uint32_t>(std::min<uint64_t>(chunkSize, kNoSize)), format, error))
        return false;
      haveFormat = true;
    } else if (isData) {
      if (!haveFormat) return Fail(error, "the data chunk comes before the format chunk");
      if (chunkSize % format.BlockAlign != 0) return Fail(error, "the data chunk is not a whole number of frames");
      out.SampleRate = static_cast<int32_t>(format.SampleRate);
      out.Channels = format.Channels;
      out.BlockAlign = format.BlockAlign;
      out.DataOffset = pos;
      // Exact, because the remainder was tested above: 1000 bytes of 16-bit stereo are 250 frames.
      out.Frames = chunkSize / format.BlockAlign;
      out.Info.Encoding = EncodingOf(format);
      out.Info.Extensible = format.Extensible;
      out.Info.BitsPerSample = format.Bits;
      out.Info.Rf64 = rf64;
      return true;
    }
    pos += chunkSize;
    // A 5-byte chunk occupies 6 bytes. At the very end of the file the pad byte may be absent, and
    // then pos stays at size and the loop ends.
    if ((chunkSize & 1) && pos < size) ++pos;  // chunks are padded to even sizes
  }
  return Fail(error, haveFormat ? "no data chunk" : "no format chunk");
}

// The caller must supply frames * BlockAlign readable bytes and room for frames * Channels floats.
// The layout should come from ParseWavHeader, and blocks must start on a frame boundary.
void DecodeWavFrames(const TWavLayout& layout, const uint8_t* bytes, size_t frames, float* out) {
  TFormat f;
  const TWavEncoding enc = layout.Info.Encoding;
  f.Tag = enc == TWavEncoding::Float32 || enc == TWavEncoding::Float64 ? kFormatFloat : kFormatPcm;
  f.Bits = static_cast<uint16_t>(layout.Info.BitsPerSample);
  const size_t count = frames * static_cast<size_t>(layout.Channels);
  // One loop per encoding: the hot path of a long file.
  switch (enc) {
    case TWavEncoding::Pcm16:
      for (size_t i = 0; i < count; ++i) out[i] = static_cast<int16_t>(Get16(bytes + 2 * i)) * (1.0f / 32768);
      return;
    case TWavEncoding::Float32:
      // little-endian IEEE, as the file; an empty block may come with null pointers
      if (count) std::memcpy(out, bytes, count * sizeof(float));
      return;
    default: {
      const size_t step = f.Bits / 8;
      for (size_t i = 0; i < count; ++i) out[i] = Sample(bytes + i * step, f);
    }
  }
}

// When the header is refused, `out` and `info` keep their old contents.
bool ReadWav(const uint8_t* data, size_t size, TAudio& out, std::string& error, TWavInfo* info) {
  TMemorySource source(data, size);
  TWavLayout layout;
  if (!ParseWavHeader(source, layout, error)) return false;
  out.SampleRate = layout.SampleRate;
  out.Channels = layout.Channels;
  // The data chunk lies inside the buffer, so its frame count fits a size_t.
  const size_t frames = static_cast<size_t>(layout.Frames);
  // The frame count has been checked against the buffer, so the allocation is bounded by the
  // input: at worst, for 8-bit samples, four bytes per data byte.
  out.Samples.resize(frames * static_cast<size_t>(layout.Channels));
  DecodeWavFrames(layout, data + layout.DataOffset, frames, out.Samples.data());
  if (info) *info = layout.Info;
  return true;
}

uint32_t WavBytesPerSample(TWavOutput encoding) {
  return encoding == TWavOutput::Pcm16 ? 2 : encoding == TWavOutput::Pcm24 ? 3 : 4;
}

// Dividing the limit avoids overflow in frames * blockAlign. The 64 bytes set aside cover the at
// most 51 bytes that a plain file's RIFF size counts besides samples. For stereo float the last
// RIFF length is 4294966976 / 8 = 536870872 frames. A channel count below 1 counts as 1, to keep
// the divisor nonzero.
bool WavNeedsRf64(const TWavShape& shape) {
  const uint64_t blockAlign = static_cast<uint64_t>(shape.Channels > 0 ? shape.Channels : 1) *
                              WavBytesPerSample(shape.Encoding);
  return shape.Frames > (0xFFFFFF00u - 64) / blockAlign;
}

bool WavHeaderBytes(const TWavShape& shape, std::vector<uint8_t>& v, std::string& error) {
  if (shape.Channels != 1 && shape.Channels != 2) return Fail(error, "only mono and stereo are written");
  if (shape.SampleRate <= 0) return Fail(error, "invalid sample rate");
  const uint16_t bits = static_cast<uint16_t>(8 * WavBytesPerSample(shape.Encoding));
  const uint16_t tag = shape.Encoding == TWavOutput::Float32 ? kFormatFloat : kFormatPcm;
  const uint16_t channels = static_cast<uint16_t>(shape.Channels);
  const uint16_t blockAlign = static_cast<uint16_t>(channels * bits / 8);
  // Holds the data under 2^60 bytes, so the 64-bit sums below cannot wrap.
  if (shape.Frames > (uint64_t{1} << 60) / blockAlign) return Fail(error, "too long for a WAV file");
  const bool rf64 = WavNeedsRf64(shape);
  const uint64_t dataBytes = shape.Frames * blockAlign;
  const bool isFloat = tag == kFormatFloat;
  // Float files carry the extended format chunk and a fact chunk.
  const uint32_t fmtSize = isFloat ? 18 : 16;
  // Counts everything after the first eight bytes of the file, including the pad byte. 100 frames
  // of 16-bit stereo give 4 + 24 + 8 + 400 = 436. A chunk added below must be added here too.
  const uint64_t riffSize =
      4 + (rf64 ? 36 : 0) + (8 + fmtSize) + (isFloat ? 12 : 0) + 8 + dataBytes + (dataBytes & 1);

  // Replaces the old contents, and only after the shape has passed its checks.
  v.clear();
  PutTag(v, rf64 ? "RF64" : "RIFF");
  Put32(v, rf64 ? kNoSize : static_cast<uint32_t>(riffSize));
  PutTag(v, "WAVE");
  if (rf64) {
    PutTag(v, "ds64");
    Put32(v, 28);
    Put32(v, static_cast<uint32_t>(riffSize));
    Put32(v, static_cast<uint32_t>(riffSize >> 32));
    Put32(v, static_cast<uint32_t>(dataBytes));
    Put32(v, static_cast<uint32_t>(dataBytes >> 32));
    Put32(v, static_cast<uint32_t>(shape.Frames));
    Put32(v, static_cast<uint32_t>(shape.Frames >> 32));
    Put32(v, 0);  // no table of other long chunks
  }
  PutTag(v, "fmt ");
  Put32(v, fmtSize);
  Put16(v, tag);
  Put16(v, channels);
  Put32(v, static_cast<uint32_t>(shape.SampleRate));
  Put32(v, static_cast<uint32_t>(shape.SampleRate) * blockAlign);
  Put16(v, blockAlign);
  Put16(v, bits);
  if (isFloat) {
    // Length of the format extension: none follows, but this field is what makes the chunk 18
    // bytes.
    Put16(v, 0);
    PutTag(v, "fact");
    Put32(v, 4);
    Put32(v, rf64 ? kNoSize : static_cast<uint32_t>(shape.Frames));
  }
  PutTag(v, "data");
  // The pad byte is left out here, although riffSize includes it.
  Put32(v, rf64 ? kNoSize : static_cast<uint32_t>(dataBytes));
  return true;
}

void EncodeWavSamples(TWavOutput encoding, const float* samples, size_t count, std::vector<uint8_t>& v) {
  const size_t at = v.size();
  v.resize(at + count * WavBytesPerSample(encoding));
  // Taken after the resize, which may move the buffer.
  uint8_t* p = v.data() + at;
  switch (encoding) {
    case TWavOutput::Float32:
      std::memcpy(p, samples, count * sizeof(float));
      break;
    case TWavOutput::Pcm16:
      for (size_t i = 0; i < count; ++i, p += 2) {
        // Going through unsigned gives the two's complement bytes: -1 is stored as FF FF.
        const uint32_t q = static_cast<uint32_t>(Quantize(samples[i], 32768.0, -32768, 32767));
        p[0] = static_cast<uint8_t>(q);
        p[1] = static_cast<uint8_t>(q >> 8);
      }
      break;
    case TWavOutput::Pcm24:
      for (size_t i = 0; i < count; ++i, p += 3) {
        const uint32_t q = static_cast<uint32_t>(Quantize(samples[i], 8388608.0, -8388608, 8388607));
        p[0] = static_cast<uint8_t>(q);
        p[1] = static_cast<uint8_t>(q >> 8);
        p[2] = static_cast<uint8_t>(q >> 16);
      }
      break;
  }
}

bool WriteWav(const TAudio& audio, TWavOutput encoding, std::vector<uint8_t>& v, std::string& error) {
  // Frames() rounds down, so an incomplete last frame is dropped: 5 stereo samples are written as
  // 2 frames.
  const TWavShape shape{audio.SampleRate, audio.Channels, encoding, audio.Frames()};
  if (!WavHeaderBytes(shape, v, error)) return false;
  const size_t count = audio.Frames() * static_cast<size_t>(audio.Channels);
  const size_t dataBytes = count * WavBytesPerSample(encoding);
  v.reserve(v.size() + dataBytes + 1);
  EncodeWavSamples(encoding, audio.Samples.data(), count, v);
  // Happens only for mono 24-bit with an odd frame count, for instance 3 frames of 9 bytes.
  if (dataBytes & 1) v.push_back(0);
  return true;
}

// Matching is case-sensitive, and `out` is left alone when the name is unknown. The names must
// stay in step with WavOutputName.
bool ParseWavOutput(const std::string& name, TWavOutput& out) {
  if (name == "f32") out = TWavOutput::Float32;
  else if (name == "s16") out = TWavOutput::Pcm16;
  else if (name == "s24") out = TWavOutput::Pcm24;
  else return false;
  return true;
}

const char* WavOutputName(TWavOutput encoding) {
  switch (encoding) {
    case TWavOutput::Float32: return "f32";
    case TWavOutput::Pcm16: return "s16";
    case TWavOutput::Pcm24: return "s24";
  }
  return "?";
}

const char* WavEncodingName(TWavEncoding encoding) {
  switch (encoding) {
    case TWavEncoding::Pcm8: return "8-bit PCM";
    case TWavEncoding::Pcm16: return "16-bit PCM";
    case TWavEncoding::Pcm24: return "24-bit PCM";
    case TWavEncoding::Pcm32: return "32-bit PCM";
    case TWavEncoding::Float32: return "32-bit float";
    case TWavEncoding::Float64: return "64-bit float";
  }
  return "?";
}

}  // namespace vantorhost
