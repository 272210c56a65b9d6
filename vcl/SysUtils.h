// Exceptions, text formatting and conversions.
//
// Exception carries a UTF-16 message (what() gives it as UTF-8). The classes below are
// the ones the framework raises; code that must not let an exception escape (the
// host-visible operations, window procedures) catches Exception or std::exception.
#pragma once

#include <cstdint>
#include <exception>
#include <initializer_list>
#include <string>
#include <string_view>

#include "vcl/System.h"

namespace vcl {

class Exception : public std::exception {
 public:
  explicit Exception(String message);
  const String& Message() const { return message_; }
  const char* what() const noexcept override { return utf8_.c_str(); }

 private:
  String message_;
  std::string utf8_;
};

#define VCL_EXCEPTION(Name, Base)              \
  class Name : public Base {                   \
   public:                                     \
    using Base::Base;                          \
  };

VCL_EXCEPTION(EAbort, Exception)
VCL_EXCEPTION(EConvertError, Exception)
VCL_EXCEPTION(EOutOfMemory, Exception)
VCL_EXCEPTION(EInvalidOperation, Exception)
VCL_EXCEPTION(EInvalidCast, Exception)
VCL_EXCEPTION(EListError, Exception)
VCL_EXCEPTION(EStringListError, EListError)
VCL_EXCEPTION(EComponentError, Exception)
VCL_EXCEPTION(EStreamError, Exception)
VCL_EXCEPTION(EFCreateError, EStreamError)
VCL_EXCEPTION(EFOpenError, EStreamError)
VCL_EXCEPTION(EResNotFound, Exception)
VCL_EXCEPTION(EFilerError, EStreamError)
VCL_EXCEPTION(EReadError, EFilerError)
VCL_EXCEPTION(EWriteError, EFilerError)
VCL_EXCEPTION(EClassNotFound, EFilerError)
VCL_EXCEPTION(EMethodNotFound, EFilerError)
VCL_EXCEPTION(EInvalidImage, EFilerError)
VCL_EXCEPTION(EParserError, Exception)
VCL_EXCEPTION(EOutOfResources, Exception)
VCL_EXCEPTION(EInvalidGraphic, Exception)
VCL_EXCEPTION(EInvalidGraphicOperation, Exception)
VCL_EXCEPTION(EMenuError, Exception)
VCL_EXCEPTION(EOSError, Exception)

// One argument of Format.
class TFormatArg {
 public:
  TFormatArg(int v) : kind_(kInt), i_(v) {}
  TFormatArg(long v) : kind_(kInt), i_(v) {}
  TFormatArg(long long v) : kind_(kInt), i_(v) {}
  TFormatArg(unsigned v) : kind_(kInt), i_(v) {}
  TFormatArg(unsigned long v) : kind_(kInt), i_(static_cast<int64_t>(v)) {}
  TFormatArg(unsigned long long v) : kind_(kInt), i_(static_cast<int64_t>(v)) {}
  TFormatArg(double v) : kind_(kFloat), f_(v) {}
  TFormatArg(const String& v) : kind_(kString), s_(v) {}
  TFormatArg(const wchar_t* v) : kind_(kString), s_(v ? v : L"") {}
  TFormatArg(std::wstring_view v) : kind_(kString), s_(v) {}
  TFormatArg(const char* v) : kind_(kString), s_(FromUtf8(v)) {}
  TFormatArg(const std::string& v) : kind_(kString), s_(FromUtf8(v)) {}
  void AppendTo(String& out, wchar_t conv, int precision) const;

 private:
  enum Kind { kInt, kFloat, kString } kind_;
  int64_t i_ = 0;
  double f_ = 0;
  String s_;
};

// %s, %d, %u, %x, %X, %f, %.Nf, %g and %%; an argument of the wrong kind is converted.
String FormatArgs(std::wstring_view format, std::initializer_list<TFormatArg> args);
template <class... A>
String Format(std::wstring_view format, const A&... args) {
  return FormatArgs(format, {TFormatArg(args)...});
}

String IntToStr(int64_t value);
String IntToHex(uint64_t value, int digits);
// Shortest text that reads back to the same double; a full stop, no exponent for
// moderate magnitudes.
String FloatToStr(double value);
bool TryStrToInt(std::wstring_view text, int64_t& value);  // decimal, or hex with '$' or "0x"
int64_t StrToInt(std::wstring_view text);                   // raises EConvertError
bool TryStrToFloat(std::wstring_view text, double& value);  // full stop as decimal separator
double StrToFloat(std::wstring_view text);

// Case conversions and comparison of ASCII letters (identifiers, file extensions).
String UpperCase(std::wstring_view s);
String LowerCase(std::wstring_view s);
bool SameText(std::wstring_view a, std::wstring_view b);
String Trim(std::wstring_view s);

// Identifiers: a letter or underscore, then letters, digits and underscores.
bool IsValidIdent(std::wstring_view s);

// File names (both slashes separate folders).
String ExtractFileExt(const String& name);   // with the dot, "" when none
String ExtractFileName(const String& name);
String ExtractFilePath(const String& name);  // with the trailing separator

}  // namespace vcl
