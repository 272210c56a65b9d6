/*
 * Gives the host's commands their file access, parameter parsing, state transfer, rendering and
 * memory figures. Input runs from TFileSource through OpenWavInput, which fills the layout that
 * TPieceReader needs to turn the file into float frames. Output goes the other way through
 * TAtomicFiles: Add, then Write, then Commit, with the destructor clearing up whatever was not
 * renamed. Settings pass as text through ParseSet or ParseRaw into a TSetting, which Apply hands
 * to the instance. Helpers mostly return false and fill `error`, while OpenWavInput and
 * LoadSettings report the error themselves and return an exit code.
 */
#include "host/HostAudio.h"

#include <objbase.h>
#include <psapi.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/Commands.h"
#include "plugin/CompressorParams.h"

namespace vantorhost {

// ---- Files ---------------------------------------------------------------------------

namespace {

// The system allocates the text, so it must go back through LocalFree. Its trailing line break and
// full stop are cut so that the message can sit inside a longer line; a code without a text yields
// "error N".
std::string WinError(DWORD code) {
  wchar_t* text = nullptr;
  FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                 nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::string s = text ? Narrow(text) : "error " + std::to_string(code);
  if (text) LocalFree(text);
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' ' || s.back() == '.')) s.pop_back();
  return s;
}

}  // namespace

bool ReadFileBytes(const std::wstring& path, std::vector<uint8_t>& out, std::string& error) {
  HANDLE f = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (f == INVALID_HANDLE_VALUE) {
    error = Narrow(path) + ": " + WinError(GetLastError());
    return false;
  }
  LARGE_INTEGER size{};
  // Files above 2 GiB less one byte are refused before the buffer is sized, since the whole
  // content is held in memory.
  if (!GetFileSizeEx(f, &size) || size.QuadPart > 0x7FFFFFFF) {
    error = Narrow(path) + ": too large or unreadable";
    CloseHandle(f);
    return false;
  }
  out.resize(static_cast<size_t>(size.QuadPart));
  size_t done = 0;
  while (done < out.size()) {
    DWORD got = 0;
    const DWORD want = static_cast<DWORD>(std::min<size_t>(out.size() - done, 1 << 24));
    // A successful read of 0 bytes means the file ended before the size measured above. It counts
    // as a failure; otherwise the loop would never end.
    if (!ReadFile(f, out.data() + done, want, &got, nullptr) || got == 0) {
      error = Narrow(path) + ": read failed";
      CloseHandle(f);
      return false;
    }
    done += got;
  }
  CloseHandle(f);
  return true;
}

TFileSource::~TFileSource() { Close(); }

void TFileSource::Close() {
  if (file_ != INVALID_HANDLE_VALUE) CloseHandle(file_);
  file_ = INVALID_HANDLE_VALUE;
}

// Call this on a source that holds no file, because the handle is overwritten and not closed
// first. If only the size query fails, the handle stays open until Close or the destructor.
bool TFileSource::Open(const std::wstring& path, std::string& error) {
  file_ = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                      FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (file_ == INVALID_HANDLE_VALUE) {
    error = Narrow(path) + ": " + WinError(GetLastError());
    return false;
  }
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(file_, &size)) {
    error = Narrow(path) + ": " + WinError(GetLastError());
    return false;
  }
  size_ = static_cast<uint64_t>(size.QuadPart);
  return true;
}

// On success the source stays open, since TPieceReader goes on reading the frames through it. Open
// already puts the path in its error; the header parser's error gets it here.
int OpenWavInput(const std::wstring& path, TFileSource& source, TWavLayout& layout) {
  std::string error;
  if (!source.Open(path, error)) return Fail(error);
  if (!ParseWavHeader(source, layout, error)) return Fail(Narrow(path) + ": " + error);
  return kExitOk;
}

bool TFileSource::ReadAt(uint64_t offset, void* out, size_t count) {
  // Comparing with size_ - offset avoids the sum offset + count, which could wrap around. With a
  // size of 100 and an offset of 90, a count of 20 is refused because only 10 bytes remain.
  if (offset > size_ || count > size_ - offset) return false;
  LARGE_INTEGER at;
  at.QuadPart = static_cast<LONGLONG>(offset);
  if (!SetFilePointerEx(file_, at, nullptr, FILE_BEGIN)) return false;
  auto* p = static_cast<uint8_t*>(out);
  while (count > 0) {
    DWORD got = 0;
    const DWORD want = static_cast<DWORD>(std::min<size_t>(count, 1 << 24));
    if (!ReadFile(file_, p, want, &got, nullptr) || got == 0) return false;
    p += got;
    count -= got;
  }
  return true;
}

// Source and layout are kept as references, so both must outlive the reader. The buffers are sized
// once for a full piece and reused, so Samples() and Stereo() show only the latest piece.
TPieceReader::TPieceReader(TFileSource& source, const TWavLayout& layout)
    : source_(source),
      layout_(layout),
      raw_(kPiece * layout.BlockAlign),
      samples_(kPiece * static_cast<size_t>(layout.Channels)),
      stereo_(2 * kPiece) {}

bool TPieceReader::Next(size_t& frames, std::string& error) {
  // A file of 70000 frames comes as pieces of 32768, 32768 and 4464 frames, then 0 with a true
  // result, which tells the caller to stop.
  frames = static_cast<size_t>(std::min<uint64_t>(kPiece, layout_.Frames - done_));
  if (frames == 0) return true;
  if (!source_.ReadAt(layout_.DataOffset + done_ * layout_.BlockAlign, raw_.data(), frames * layout_.BlockAlign)) {
    error = "read failed at frame " + std::to_string(done_);
    return false;
  }
  DecodeWavFrames(layout_, raw_.data(), frames, samples_.data());
  const size_t channels = static_cast<size_t>(layout_.Channels);
  // A mono file has its one channel read twice. With more than two channels, the stereo copy takes
  // the first two and the others remain only in samples_.
  const size_t right = channels > 1 ? 1 : 0;
  for (size_t f = 0; f < frames; ++f) {
    stereo_[2 * f] = samples_[f * channels];
    stereo_[2 * f + 1] = samples_[f * channels + right];
  }
  done_ += frames;
  return true;
}

TAtomicFiles::~TAtomicFiles() {
  for (TEntry& e : entries_) {
    // The handle must be closed before the delete: Add opens the file without sharing, so Windows
    // would refuse to delete it while it is open.
    if (e.File != INVALID_HANDLE_VALUE) CloseHandle(e.File);
    if (!e.Renamed) DeleteFileW(e.Temp.c_str());
  }
}

bool TAtomicFiles::Add(const std::wstring& path, std::string& error) {
  TEntry e;
  e.Path = path;
  // Only a name that is already taken leads to another attempt; other errors end the loop at once.
  // The first file tries the numbers 0 to 99 and the second 100 to 199, so two entries of one set
  // never compete for a temporary name, even with the same target.
  for (int attempt = 0; attempt < 100; ++attempt) {
    wchar_t suffix[48];
    swprintf(suffix, 48, L".%lu-%d.tmp", static_cast<unsigned long>(GetCurrentProcessId()),
             attempt + 100 * static_cast<int>(entries_.size()));
    e.Temp = path + suffix;
    e.File = CreateFileW(e.Temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (e.File != INVALID_HANDLE_VALUE || GetLastError() != ERROR_FILE_EXISTS) break;
  }
  if (e.File == INVALID_HANDLE_VALUE) {
    error = Narrow(path) + ": " + WinError(GetLastError());
    return false;
  }
  entries_.push_back(std::move(e));
  return true;
}

// The index must come from an earlier Add, and Commit must not have run, as it closes the handles.
// Repeated calls append, and a size of 0 writes nothing and succeeds.
bool TAtomicFiles::Write(size_t index, const void* data, size_t size, std::string& error) {
  TEntry& e = entries_[index];
  const auto* p = static_cast<const uint8_t*>(data);
  while (size > 0) {
    const DWORD chunk = static_cast<DWORD>(std::min<size_t>(size, 1 << 24));
    DWORD written = 0;
    if (!WriteFile(e.File, p, chunk, &written, nullptr) || written != chunk) {
      error = Narrow(e.Path) + ": " + WinError(GetLastError());
      return false;
    }
    p += chunk;
    size -= chunk;
  }
  return true;
}

bool TAtomicFiles::Commit(std::string& error) {
  // All files are closed before the first rename. A failed close therefore leaves all targets as
  // they were, and no handle of ours blocks a move.
  for (TEntry& e : entries_) {
    const BOOL closed = CloseHandle(e.File);
    e.File = INVALID_HANDLE_VALUE;
    if (!closed) {
      error = Narrow(e.Path) + ": " + WinError(GetLastError());
      return false;
    }
  }
  // Renames are not undone: if the third fails, the first two targets already have their new
  // contents and the rest keep their old ones. Renamed keeps the destructor from deleting by a
  // temporary name that has been moved away.
  for (TEntry& e : entries_) {
    if (!MoveFileExW(e.Temp.c_str(), e.Path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
      error = Narrow(e.Path) + ": " + WinError(GetLastError());
      return false;
    }
    e.Renamed = true;
  }
  return true;
}

bool WriteFilesAtomically(const std::vector<TPendingFile>& files, std::string& error) {
  TAtomicFiles out;
  // Add numbers its entries in call order, so `i` is also the entry's index. An early return
  // leaves the cleanup to the destructor of `out`.
  for (size_t i = 0; i < files.size(); ++i)
    if (!out.Add(files[i].Path, error) || !out.Write(i, files[i].Bytes.data(), files[i].Bytes.size(), error))
      return false;
  return out.Commit(error);
}

// ---- Parameters ----------------------------------------------------------------------

std::string StripCaretCodes(const std::string& name) {
  std::string out;
  for (size_t i = 0; i < name.size(); ++i) {
    // A caret drops itself and the character after it, so "^bMix" becomes "Mix". A caret at the
    // very end has nothing to take along and is kept.
    if (name[i] == '^' && i + 1 < name.size()) {
      ++i;
      continue;
    }
    out += name[i];
  }
  return out;
}

namespace {

std::string Lower(std::string s) {
  // The cast to unsigned char matters: std::tolower is undefined for negative values other than
  // EOF, which a plain char above 127 can be.
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

std::string Trim(const std::string& s) {
  size_t a = 0, b = s.size();
  while (a < b && std::isspace(static_cast<unsigned char>(s[a]))) ++a;
  while (b > a && std::isspace(static_cast<unsigned char>(s[b - 1]))) --b;
  return s.substr(a, b - a);
}

// A decimal number followed by nothing or by one of the accepted unit texts.
bool ParseNumber(const std::string& text, const std::vector<std::string>& units, double& out) {
  const std::string t = Trim(text);
  if (t.empty()) return false;
  char* end = nullptr;
  // `end` points into `t`, so `t` must live until the unit is read. "-20 dB" gives -20 and leaves
  // "db" after trimming and lowering, which is why the accepted units must be passed in lower
  // case. Texts such as "nan" and "inf" parse but are refused as not finite. `out` may be changed
  // even when the result is false.
  out = std::strtod(t.c_str(), &end);
  if (end == t.c_str() || !std::isfinite(out)) return false;
  const std::string rest = Lower(Trim(end));
  if (rest.empty()) return true;
  return std::find(units.begin(), units.end(), rest) != units.end();
}

// Raw units per readout unit, by parameter.
constexpr double kScale[vantor::kParamCount] = {10, 10, 10, 10, 1, 1};

// Turns the raw limits back into readout units for the error message: at a scale of 10, a raw
// limit of 15 prints as 1.5. Release has a scale of 1 and is shown in whole milliseconds.
std::string RangeText(int32_t index) {
  const vantor::TKnobInfo& k = vantor::KnobTable[index];
  char buf[96];
  if (index == vantor::piRelease)
    std::snprintf(buf, sizeof buf, "%d and %d ms", k.Min, k.Max);
  else
    std::snprintf(buf, sizeof buf, "%.1f and %.1f%s%s", k.Min / kScale[index], k.Max / kScale[index],
                  *k.Unit ? " " : "", k.Unit);
  return buf;
}

}  // namespace

bool ParseSet(const TPlugCalls& plug, const std::string& text, TSetting& out, std::string& error) {
  const size_t eq = text.find('=');
  if (eq == std::string::npos) {
    error = "--set needs NAME=VALUE, not \"" + text + "\"";
    return false;
  }
  const std::string name = Lower(Trim(text.substr(0, eq)));
  const std::string value = Trim(text.substr(eq + 1));
  int32_t index = -1;
  std::string names;
  // Names come from the instance itself and are compared without caret codes or case. The list is
  // gathered on the way for the error message below.
  for (int32_t i = 0; i < vantor::kParamCount; ++i) {
    const std::string n = StripCaretCodes(plug.Name(i));
    names += (i ? ", " : "") + n;
    if (Lower(n) == name) index = i;
  }
  if (index < 0) {
    error = "unknown parameter \"" + text.substr(0, eq) + "\" (parameters: " + names + ")";
    return false;
  }
  const vantor::TKnobInfo& knob = vantor::KnobTable[index];
  const std::string paramName = StripCaretCodes(plug.Name(index));
  int32_t raw = 0;
  if (index == vantor::piType) {
    bool found = false;
    for (int32_t t = 0; t < 8; ++t)
      if (Lower(vantor::TypeNames[t]) == Lower(value)) {
        raw = t;
        found = true;
      }
    double number;
    // Type names are tried first, then a whole number within the knob's range. The empty unit list
    // refuses "3 dB", and the floor test refuses 2.5.
    if (!found && ParseNumber(value, {}, number) && number == std::floor(number) && number >= knob.Min &&
        number <= knob.Max) {
      raw = static_cast<int32_t>(number);
      found = true;
    }
    if (!found) {
      error = "Type must be one of Hard, Medium, Vintage, Soft, Hard/R, Medium/R, Vintage/R, Soft/R or 0 to 7, not \"" +
              value + "\"";
      return false;
    }
  } else {
    std::vector<std::string> units;
    if (*knob.Unit) units.push_back(Lower(knob.Unit));
    // Ratio takes these texts in place of the knob's own unit, so "4", "4:1" and "4 : 1" all read
    // as 4.
    if (index == vantor::piRatio) units = {":1", ": 1"};
    double number;
    if (!ParseNumber(value, units, number)) {
      error = paramName + ": \"" + value + "\" is not a number" +
              (*knob.Unit ? std::string(" of ") + knob.Unit : std::string());
      return false;
    }
    // Rounds to the nearest raw step: at a scale of 10, -20.37 becomes -203.7 and then -204. The
    // range is checked while the value is still a double, because converting one that does not fit
    // into int32_t is undefined.
    const double r = std::nearbyint(number * kScale[index]);
    if (r < knob.Min || r > knob.Max) {
      error = paramName + " must be between " + RangeText(index) + ", not " + value;
      return false;
    }
    raw = static_cast<int32_t>(r);
  }
  out = {index, raw};
  return true;
}

bool ParseRaw(const std::string& text, TSetting& out, std::string& error) {
  const size_t eq = text.find('=');
  char* end = nullptr;
  if (eq != std::string::npos) {
    const std::string a = Trim(text.substr(0, eq)), b = Trim(text.substr(eq + 1));
    const long index = std::strtol(a.c_str(), &end, 10);
    // An empty text also leaves `end` at a terminator with the result 0, so without the empty test
    // "=5" would set parameter 0. The knob's range is deliberately not consulted here, unlike in
    // ParseSet.
    if (!a.empty() && *end == 0 && index >= 0 && index < vantor::kParamCount) {
      errno = 0;
      const long long raw = std::strtoll(b.c_str(), &end, 10);
      if (!b.empty() && *end == 0 && errno == 0 && raw >= INT32_MIN && raw <= INT32_MAX) {
        out = {static_cast<int32_t>(index), static_cast<int32_t>(raw)};
        return true;
      }
    }
  }
  error = "--raw needs INDEX=VALUE with an index 0 to 5 and a 32-bit integer, not \"" + text + "\"";
  return false;
}

void Apply(const TPlugCalls& plug, const TSetting& setting) {
  plug.Param(setting.Index, setting.Raw, vantor::PF_SetValue | vantor::PF_UpdateControl);
}

// The state goes in first so that the settings override it, and a later setting of the same
// parameter replaces an earlier one. When a text is refused, the settings before it have already
// been applied.
int LoadSettings(const TPlugCalls& plug, const std::vector<uint8_t>* state, const TSettingTexts& settings) {
  std::string error;
  if (state && !LoadState(plug, *state, error)) return Fail(error);
  for (const auto& [raw, text] : settings) {
    TSetting s;
    if (!(raw ? ParseRaw(text, s, error) : ParseSet(plug, text, s, error))) return UsageError(error);
    Apply(plug, s);
  }
  return kExitOk;
}

std::string ValueTextOf(TDevHost& host, const TPlugCalls& plug, int32_t index) {
  // Only calls logged after this point count, so an older hint is never taken for the answer. The
  // search runs backwards to the newest hint and drops the text up to the first ": ", so "Gain:
  // 3.0 dB" gives "3.0 dB". With no new hint the result is empty.
  const size_t before = host.Calls.size();
  plug.Param(index, 0, vantor::PF_GetValue | vantor::PF_ShowHint);
  for (size_t i = host.Calls.size(); i > before; --i) {
    const THostCall& c = host.Calls[i - 1];
    if (c.What != THostCall::HintText) continue;
    const size_t colon = c.Text.find(": ");
    return colon == std::string::npos ? c.Text : c.Text.substr(colon + 2);
  }
  return {};
}

// ---- Saved state ---------------------------------------------------------------------

bool SaveState(const TPlugCalls& plug, std::vector<uint8_t>& out, std::string& error) {
  IStream* stream = nullptr;
  if (FAILED(CreateStreamOnHGlobal(nullptr, TRUE, &stream))) {
    error = "cannot make a memory stream";
    return false;
  }
  plug.Transfer(stream, true);
  ULARGE_INTEGER end{};
  LARGE_INTEGER zero{};
  // The position where the plugin stopped writing gives the length of the state. The stream must
  // then be rewound before its bytes can be read back.
  stream->Seek(zero, STREAM_SEEK_CUR, &end);
  out.assign(static_cast<size_t>(end.QuadPart), 0);
  stream->Seek(zero, STREAM_SEEK_SET, nullptr);
  ULONG got = 0;
  if (!out.empty()) stream->Read(out.data(), static_cast<ULONG>(out.size()), &got);
  out.resize(got);
  stream->Release();
  return true;
}

bool LoadState(const TPlugCalls& plug, const std::vector<uint8_t>& bytes, std::string& error) {
  IStream* stream = nullptr;
  if (FAILED(CreateStreamOnHGlobal(nullptr, TRUE, &stream))) {
    error = "cannot make a memory stream";
    return false;
  }
  if (!bytes.empty()) stream->Write(bytes.data(), static_cast<ULONG>(bytes.size()), nullptr);
  LARGE_INTEGER zero{};
  // Writing leaves the position at the end, so without this rewind the plugin would start reading
  // after the state.
  stream->Seek(zero, STREAM_SEEK_SET, nullptr);
  plug.Transfer(stream, false);
  stream->Release();
  return true;
}

// ---- Rendering -----------------------------------------------------------------------

double RenderStereo(const TPlugCalls& plug, const std::vector<float>& input, int32_t block, int32_t latency,
                    bool compensate, std::vector<float>& output) {
  const size_t frames = input.size() / 2;
  // With 1000 frames, a latency of 64 and blocks of 256, 1064 frames are rendered: four full
  // blocks and one of 40. Rendered frame 64 becomes output frame 0 and frame 1063 becomes 999.
  // Without compensation the lead is 0 and the delay stays in the output.
  const size_t lead = compensate && latency > 0 ? static_cast<size_t>(latency) : 0;
  const size_t total = frames + lead;
  std::vector<float> in(static_cast<size_t>(block) * 2), out(static_cast<size_t>(block) * 2);
  output.assign(frames * 2, 0.0f);
  LARGE_INTEGER freq, t0, t1;
  QueryPerformanceFrequency(&freq);
  LONGLONG ticks = 0;
  for (size_t pos = 0; pos < total; pos += static_cast<size_t>(block)) {
    const size_t n = std::min<size_t>(static_cast<size_t>(block), total - pos);
    for (size_t k = 0; k < n; ++k) {
      const size_t f = pos + k;
      in[2 * k] = f < frames ? input[2 * f] : 0.0f;
      in[2 * k + 1] = f < frames ? input[2 * f + 1] : 0.0f;
    }
    // The clock runs only around the Render call, so copying samples in and out does not count
    // towards the returned time.
    QueryPerformanceCounter(&t0);
    plug.Render(in.data(), out.data(), static_cast<int32_t>(n));
    QueryPerformanceCounter(&t1);
    ticks += t1.QuadPart - t0.QuadPart;
    for (size_t k = 0; k < n; ++k) {
      const size_t f = pos + k;
      if (f < lead) continue;
      output[2 * (f - lead)] = out[2 * k];
      output[2 * (f - lead) + 1] = out[2 * k + 1];
    }
  }
  return static_cast<double>(ticks) / static_cast<double>(freq.QuadPart);
}

std::string DbText(double linear) {
  // Written as a negation so that NaN gives "-inf" too, along with 0 and negative values. A peak
  // of 0.5 gives "-6.0".
  if (!(linear > 0)) return "-inf";
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.1f", 20 * std::log10(linear));
  return buf;
}

// ---- Memory --------------------------------------------------------------------------

bool MeasurePeakMemory(TPeakMemory& out) {
  PROCESS_MEMORY_COUNTERS counters{};
  counters.cb = sizeof counters;
  if (!GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters)) return false;
  out.WorkingSet = counters.PeakWorkingSetSize;
  out.Committed = counters.PeakPagefileUsage;
  return true;
}

}  // namespace vantorhost
