// The root of the framework's class tree, the text type used inside the library and a
// few process-wide runtime settings.
//
// Every framework class derives from TObject. A class that takes part in form files
// (published properties, creation by class name) declares itself with
// VCL_DECLARE_CLASS (vcl/ClassInfo.h); TObject answers ClassType() for all of them.
//
// Destruction: Free() runs BeforeDestruction() while the object still has its full
// dynamic type, then deletes it. Owners free what they own through Free(); plain
// `delete` works too, but then BeforeDestruction() runs from the base destructors.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vcl {

// Texts are UTF-16 inside the library (wchar_t is 16 bits on Windows; the native
// tree, used for tests and fuzzers only, has 32-bit wchar_t and the same code).
using String = std::wstring;

class TClassInfo;

class TObject {
 public:
  TObject() = default;
  TObject(const TObject&) = delete;
  TObject& operator=(const TObject&) = delete;
  virtual ~TObject() = default;

  // The class record of the most derived declared class.
  virtual const TClassInfo& ClassType() const;
  static const TClassInfo& StaticClass();
  // The declared class name ("TObject" for undeclared classes).
  const char* ClassName() const;
  bool InheritsFrom(const TClassInfo& c) const;

  // Runs once the most derived constructor has finished (see vcl::Create in
  // vcl/Component.h); forms read their form file here.
  virtual void AfterConstruction() {}
  // Runs before the destructors when the object is freed with Free().
  virtual void BeforeDestruction() {}

  // Frees an object (nullptr is fine): BeforeDestruction, then delete.
  static void Free(TObject* obj);
};

// Conversions at the boundaries: the host speaks NUL-terminated UTF-8. Invalid
// sequences become U+FFFD.
std::string ToUtf8(std::wstring_view text);
String FromUtf8(std::string_view text);
String FromUtf8(const char* text);
// ASCII-only helpers for identifiers (property and class names).
String FromAscii(std::string_view text);
std::string ToAscii(std::wstring_view text);  // non-ASCII characters become '?'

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
