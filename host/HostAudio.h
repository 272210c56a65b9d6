// What the development host's audio commands share: files read whole and written
// through a temporary file that is renamed at the end (so that a failure never leaves
// a partial or stale output behind), parameter settings in the readout's units, saved
// states through COM memory streams, and rendering a whole sound through an instance
// in host-sized blocks.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/DevHost.h"

namespace vantorhost {

// ---- Files ---------------------------------------------------------------------------

bool ReadFileBytes(const std::wstring& path, std::vector<uint8_t>& out, std::string& error);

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

}  // namespace vantorhost
