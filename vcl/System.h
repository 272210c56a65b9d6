// The root of the framework's class tree and the text type used inside the library.
#pragma once

#include <string>

namespace vcl {

// Texts are UTF-16 inside the library (wchar_t is 16 bits on Windows).
using String = std::wstring;

class TObject {
 public:
  TObject() = default;
  TObject(const TObject&) = delete;
  TObject& operator=(const TObject&) = delete;
  virtual ~TObject() = default;
};

// Conversions at the boundaries: the host speaks NUL-terminated UTF-8.
std::string ToUtf8(const String& text);
String FromUtf8(const char* text);

}  // namespace vcl

namespace vcl {

// Number formatting of the library: a full stop and no thousands separator, whatever
// the system locale says.
struct TFormatSettings {
  wchar_t DecimalSeparator = L'.';
  wchar_t ThousandSeparator = 0;
};
extern TFormatSettings FormatSettings;

// Set at library start: other threads (the host's audio thread) run our code.
extern bool IsMultiThread;

// A line on the debugger output (narrow: Wine drops the wide variant).
void DebugOutput(const char* text);

}  // namespace vcl
