#include "vcl/System.h"

#include <windows.h>

namespace vcl {

std::string ToUtf8(const String& text) {
  if (text.empty()) return {};
  int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                              nullptr, nullptr);
  std::string out(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n,
                      nullptr, nullptr);
  return out;
}

String FromUtf8(const char* text) {
  if (!text || !*text) return {};
  int n = MultiByteToWideChar(CP_UTF8, 0, text, -1, nullptr, 0);
  if (n <= 1) return {};
  String out(static_cast<size_t>(n - 1), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text, -1, out.data(), n);
  return out;
}

}  // namespace vcl

namespace vcl {

TFormatSettings FormatSettings;
bool IsMultiThread = false;

void DebugOutput(const char* text) { OutputDebugStringA(text); }

}  // namespace vcl
