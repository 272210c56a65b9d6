/*
 * Converts between text and numbers, formats messages and handles ASCII case, trimming and file
 * names. Format wraps its arguments as TFormatArg values, FormatArgs walks the pattern, and
 * AppendTo writes one argument at a time using the number conversions here. The Try functions
 * report bad input by returning false; StrToInt and StrToFloat build on them and raise
 * EConvertError instead.
 */
#include "vcl/SysUtils.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "vcl/Consts.h"

namespace vcl {

// utf8_ is made from the stored message, not from the moved parameter; this works because message_
// is declared, and so initialized, first.
Exception::Exception(String message) : message_(std::move(message)), utf8_(ToUtf8(message_)) {}

// A conversion letter not listed here appends nothing.
void TFormatArg::AppendTo(String& out, wchar_t conv, int precision) const {
  switch (conv) {
    case L's':
      if (kind_ == kString)
        out += s_;
      else if (kind_ == kInt)
        out += IntToStr(i_);
      else
        out += FloatToStr(f_);
      return;
    case L'd':
    case L'u':
      // A float loses its fraction toward zero, so 2.9 prints as 2; a string argument prints as 0.
      out += IntToStr(kind_ == kInt ? i_ : kind_ == kFloat ? static_cast<int64_t>(f_) : 0);
      return;
    case L'x':
    case L'X': {
      // A negative number appears in 64-bit two's complement: -1 gives sixteen F digits.
      String h = IntToHex(static_cast<uint64_t>(kind_ == kInt ? i_ : 0), 1);
      out += conv == L'x' ? LowerCase(h) : h;
      return;
    }
    case L'f':
    case L'g': {
      double v = kind_ == kFloat ? f_ : kind_ == kInt ? static_cast<double>(i_) : 0.0;
      // Without a precision, %g uses the shortest round-trip text; otherwise a missing precision
      // means 6.
      if (conv == L'g' && precision < 0) {
        out += FloatToStr(v);
        return;
      }
      char buf[64];
      std::snprintf(buf, sizeof buf, conv == L'f' ? "%.*f" : "%.*g", precision < 0 ? 6 : precision, v);
      for (char* p = buf; *p; ++p) out += *p == '.' ? FormatSettings.DecimalSeparator : static_cast<wchar_t>(*p);
      return;
    }
  }
}

String FormatArgs(std::wstring_view format, std::initializer_list<TFormatArg> args) {
  String out;
  auto next = args.begin();
  for (size_t i = 0; i < format.size(); ++i) {
    wchar_t c = format[i];
    // A percent sign at the very end has no conversion letter and is copied as text.
    if (c != L'%' || i + 1 >= format.size()) {
      out += c;
      continue;
    }
    ++i;
    if (format[i] == L'%') {
      out += L'%';
      continue;
    }
    int precision = -1;
    if (format[i] == L'.') {
      // For "%.2f" the digits make precision 2 and i then moves to the f, so 1.5 prints as 1.50
      // with a full stop separator. "%.f" means precision 0, while -1 means none was given.
      precision = 0;
      while (i + 1 < format.size() && format[i + 1] >= L'0' && format[i + 1] <= L'9')
        precision = precision * 10 + (format[++i] - L'0');
      ++i;
      if (i >= format.size()) break;
    }
    // A conversion with no argument left disappears from the output; surplus arguments are
    // ignored.
    if (next != args.end()) {
      next->AppendTo(out, format[i], precision);
      ++next;
    }
  }
  return out;
}

String IntToStr(int64_t value) { return std::to_wstring(value); }

String IntToHex(uint64_t value, int digits) {
  String out;
  // The loop body runs at least once, so zero yields "0". Digits come out lowest first and are put
  // in front: 0x1F with four digits gives "001F".
  do {
    out.insert(out.begin(), L"0123456789ABCDEF"[value & 15]);
    value >>= 4;
  } while (value);
  while (static_cast<int>(out.size()) < digits) out.insert(out.begin(), L'0');
  return out;
}

String FloatToStr(double value) {
  if (std::isnan(value)) return L"NAN";
  if (std::isinf(value)) return value < 0 ? L"-INF" : L"INF";
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, value);
  String out;
  for (char* p = buf; p < r.ptr; ++p) out += *p == '.' ? FormatSettings.DecimalSeparator : static_cast<wchar_t>(*p);
  return out;
}

bool TryStrToInt(std::wstring_view text, int64_t& value) {
  String t = Trim(text);
  // Characters outside ASCII become question marks, which the parser below refuses.
  std::string a = ToAscii(t);
  if (a.empty()) return false;
  size_t i = 0;
  bool neg = false;
  if (a[0] == '-' || a[0] == '+') {
    neg = a[0] == '-';
    i = 1;
  }
  int base = 10;
  if (i < a.size() && a[i] == '$') {
    base = 16;
    ++i;
  } else if (i + 1 < a.size() && a[i] == '0' && (a[i + 1] == 'x' || a[i + 1] == 'X')) {
    base = 16;
    i += 2;
  }
  if (i >= a.size()) return false;
  uint64_t u = 0;
  auto r = std::from_chars(a.data() + i, a.data() + a.size(), u, base);
  // The digits must reach the end of the text, so "12a" fails. value is assigned only on success.
  if (r.ec != std::errc() || r.ptr != a.data() + a.size()) return false;
  if (base == 10) {
    // The negative range is one larger: a magnitude of 2^63 is accepted with a minus sign and
    // refused without one.
    if (neg ? u > uint64_t{1} << 63 : u > uint64_t{INT64_MAX}) return false;
    value = neg ? static_cast<int64_t>(0 - u) : static_cast<int64_t>(u);
  } else {
    // Hex may fill all 64 bits, so "$FFFFFFFFFFFFFFFF" gives -1.
    value = static_cast<int64_t>(neg ? 0 - u : u);
  }
  return true;
}

int64_t StrToInt(std::wstring_view text) {
  int64_t v;
  if (!TryStrToInt(text, v)) throw EConvertError(Format(msg::InvalidInteger, String(text)));
  return v;
}

bool TryStrToFloat(std::wstring_view text, double& value) {
  std::string a = ToAscii(Trim(text));
  if (a.empty()) return false;
  const char* b = a.data();
  // from_chars accepts a leading minus but not a plus.
  if (*b == '+') ++b;
  auto r = std::from_chars(b, a.data() + a.size(), value);
  return r.ec == std::errc() && r.ptr == a.data() + a.size();
}

double StrToFloat(std::wstring_view text) {
  double v;
  if (!TryStrToFloat(text, v)) throw EConvertError(Format(msg::InvalidFloat, String(text)));
  return v;
}

String UpperCase(std::wstring_view s) {
  String out(s);
  for (auto& c : out)
    if (c >= L'a' && c <= L'z') c = static_cast<wchar_t>(c - 32);
  return out;
}

String LowerCase(std::wstring_view s) {
  String out(s);
  for (auto& c : out)
    if (c >= L'A' && c <= L'Z') c = static_cast<wchar_t>(c + 32);
  return out;
}

bool SameText(std::wstring_view a, std::wstring_view b) { return a.size() == b.size() && UpperCase(a) == UpperCase(b); }

String Trim(std::wstring_view s) {
  // Everything up to the space character is cut, control characters included. In a blank text b
  // reaches e and the result is empty.
  size_t b = 0, e = s.size();
  while (b < e && s[b] <= L' ') ++b;
  while (e > b && s[e - 1] <= L' ') --e;
  return String(s.substr(b, e - b));
}

bool IsValidIdent(std::wstring_view s) {
  if (s.empty()) return false;
  auto alpha = [](wchar_t c) { return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || c == L'_'; };
  if (!alpha(s[0])) return false;
  for (wchar_t c : s)
    if (!alpha(c) && !(c >= L'0' && c <= L'9')) return false;
  return true;
}

namespace {
// The colon counts too, so "C:a.txt" splits after the drive.
size_t LastSeparator(const String& name) { return name.find_last_of(L"\\/:"); }
}  // namespace

String ExtractFileExt(const String& name) {
  size_t dot = name.find_last_of(L'.');
  size_t sep = LastSeparator(name);
  // A dot before the last separator belongs to a folder: "dir.x/file" has no extension.
  if (dot == String::npos || (sep != String::npos && dot < sep)) return {};
  return name.substr(dot);
}

String ExtractFileName(const String& name) {
  size_t sep = LastSeparator(name);
  return sep == String::npos ? name : name.substr(sep + 1);
}

String ExtractFilePath(const String& name) {
  size_t sep = LastSeparator(name);
  return sep == String::npos ? String() : name.substr(0, sep + 1);
}

}  // namespace vcl
