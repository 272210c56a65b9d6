// What the development host's audio commands share: files read whole or piece by
// piece, files written through temporary files that are renamed at the end (so that a
// failure never leaves a partial or stale output behind, also when an exception
// unwinds), parameter settings in the readout's units, saved states through COM
// memory streams, rendering a sound through an instance in host-sized blocks, and
// the process's peak memory.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/DevHost.h"
#include "host/Wav.h"

namespace vantorhost {

// ---- Files ---------------------------------------------------------------------------

bool ReadFileBytes(const std::wstring& path, std::vector<uint8_t>& out, std::string& error);

// A file open for reading at any offset, of any size.
class TFileSource final : public TByteSource {
 public:
  TFileSource() = default;
  ~TFileSource() override;
  TFileSource(const TFileSource&) = delete;
  TFileSource& operator=(const TFileSource&) = delete;
  // False with "PATH: why" on failure.
  bool Open(const std::wstring& path, std::string& error);
  // Lets go of the file (a rename may then replace it).
  void Close();
  uint64_t Size() const override { return size_; }
  bool ReadAt(uint64_t offset, void* out, size_t count) override;

 private:
  HANDLE file_ = INVALID_HANDLE_VALUE;
  uint64_t size_ = 0;
};

// Opens a WAV file and reads its header; kExitOk, or kExitFailure once the error (which
// names the file) was reported.
int OpenWavInput(const std::wstring& path, TFileSource& source, TWavLayout& layout);

// A WAV file's frames piece by piece: decoded in the file's channels, and as stereo
// for the plugin (a mono file feeds both channels).
class TPieceReader {
 public:
  static constexpr size_t kPiece = 32768;
  TPieceReader(TFileSource& source, const TWavLayout& layout);
  // The next piece, `frames` 0 at the end; false (and where) when the file cannot be read.
  bool Next(size_t& frames, std::string& error);
  const float* Samples() const { return samples_.data(); }
  const float* Stereo() const { return stereo_.data(); }
  uint64_t Done() const { return done_; }

 private:
  TFileSource& source_;
  const TWavLayout& layout_;
  std::vector<uint8_t> raw_;
  std::vector<float> samples_, stereo_;
  uint64_t done_ = 0;
};

// Files that each get their complete new contents or keep what they had. Every file
// is written to a fresh temporary file beside its target (same volume: the rename is
// one step); Commit renames them all over their targets. Temporary files that were
// not renamed are deleted when the set is destroyed, however it ends.
class TAtomicFiles {
 public:
  TAtomicFiles() = default;
  ~TAtomicFiles();
  TAtomicFiles(const TAtomicFiles&) = delete;
  TAtomicFiles& operator=(const TAtomicFiles&) = delete;
  // Starts the next file; its index is the number of files before it. False with
  // "PATH: why" on failure.
  bool Add(const std::wstring& path, std::string& error);
  bool Write(size_t index, const void* data, size_t size, std::string& error);
  // Closes and renames every file, in order.
  bool Commit(std::string& error);

 private:
  struct TEntry {
    std::wstring Path, Temp;
    HANDLE File = INVALID_HANDLE_VALUE;
    bool Renamed = false;
  };
  std::vector<TEntry> entries_;
};

// Writes several files so that each either gets its complete new contents or keeps
// what it had: everything goes to temporary files beside the targets first, which are
// renamed over them only when all were written. On failure no temporary file is left.
struct TPendingFile {
  std::wstring Path;
  std::vector<uint8_t> Bytes;
};
bool WriteFilesAtomically(const std::vector<TPendingFile>& files, std::string& error);

// ---- Parameters ----------------------------------------------------------------------

// A parameter's name as the host shows it: the plugin's name without caret codes.
std::string StripCaretCodes(const std::string& name);

// One --set or --raw setting, resolved against the instance's parameter names.
struct TSetting {
  int32_t Index = 0;
  int32_t Raw = 0;
};

// "Threshold=-20" (case-insensitive name; value in the readout's unit: dB, ratio, dB,
// ms, ms, type name or number; an optional unit text after the number). Values
// outside the knob's range are refused.
bool ParseSet(const TPlugCalls& plug, const std::string& text, TSetting& out, std::string& error);
// "3=150": a parameter index and a raw value, stored as given.
bool ParseRaw(const std::string& text, TSetting& out, std::string& error);
// The same as a host stores a value: PF_SetValue + PF_UpdateControl.
void Apply(const TPlugCalls& plug, const TSetting& setting);

// --set and --raw texts in command-line order: (raw?, text).
using TSettingTexts = std::vector<std::pair<bool, std::string>>;
// A saved state first (when `state` is given), then each setting in order, as the
// audio commands take them. kExitOk, or the exit code once the error was reported.
int LoadSettings(const TPlugCalls& plug, const std::vector<uint8_t>* state, const TSettingTexts& settings);

// The readout text of a parameter, as the plugin sends it to the hint bar.
std::string ValueTextOf(TDevHost& host, const TPlugCalls& plug, int32_t index);

// ---- Saved state ---------------------------------------------------------------------

bool SaveState(const TPlugCalls& plug, std::vector<uint8_t>& out, std::string& error);
bool LoadState(const TPlugCalls& plug, const std::vector<uint8_t>& bytes, std::string& error);

// ---- Rendering -----------------------------------------------------------------------

// Renders interleaved stereo frames through the instance in blocks of `block` frames.
// With `compensate`, `latency` frames of silence are appended and the first `latency`
// output frames dropped, so that the output lines up with the input and has its
// length, as hosts do. Returns the seconds spent inside RenderEffect.
double RenderStereo(const TPlugCalls& plug, const std::vector<float>& input, int32_t block, int32_t latency,
                    bool compensate, std::vector<float>& output);

// dBFS of a linear peak; "-inf" for 0.
std::string DbText(double linear);

// ---- Memory --------------------------------------------------------------------------

// The most memory the process has held so far, as the system counts it: the peak
// working set and the peak of committed private memory, in bytes.
struct TPeakMemory {
  uint64_t WorkingSet = 0;
  uint64_t Committed = 0;
};
bool MeasurePeakMemory(TPeakMemory& out);

}  // namespace vantorhost
