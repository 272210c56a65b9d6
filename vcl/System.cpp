/*
 * Provides the root object's class information and destruction, the conversions between wide text,
 * UTF-8 and ASCII, and debug output. Both UTF directions work one code point at a time and replace
 * malformed input with U+FFFD rather than fail. They handle 16-bit wchar_t, where large code
 * points need surrogate pairs, as well as wider ones.
 */
#include "vcl/System.h"

#include "vcl/ClassInfo.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <cstdio>
#endif

namespace vcl {

const TClassInfo& TObject::StaticClass() {
  // Built on first use, so static constructors elsewhere can already ask for it.
  static const TClassInfo info("TObject", nullptr, nullptr, nullptr);
  return info;
}

const TClassInfo& TObject::ClassType() const { return StaticClass(); }

const char* TObject::ClassName() const { return ClassType().Name(); }

bool TObject::InheritsFrom(const TClassInfo& c) const { return ClassType().InheritsFrom(c); }

void TObject::Free(TObject* obj) {
  if (!obj) return;
  // Runs while the object is still complete, before any destructor has started.
  obj->BeforeDestruction();
  delete obj;
}

namespace {

// Expects a valid code point; ToUtf8 replaces others beforehand. U+20AC takes the three-byte
// branch and gives E2 82 AC.
void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

void AppendWide(String& out, char32_t c) {
  if constexpr (sizeof(wchar_t) == 2) {
    if (c >= 0x10000) {
      // U+1F600 leaves 0xF600 here, whose upper and lower ten bits give the pair D83D DE00.
      c -= 0x10000;
      out += static_cast<wchar_t>(0xD800 + (c >> 10));
      out += static_cast<wchar_t>(0xDC00 + (c & 0x3FF));
      return;
    }
  }
  out += static_cast<wchar_t>(c);
}

constexpr char32_t kReplacement = 0xFFFD;

}  // namespace

std::string ToUtf8(std::wstring_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    char32_t c = static_cast<char32_t>(text[i]);
    if constexpr (sizeof(wchar_t) == 2) {
      if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size()) {
        char32_t d = static_cast<char32_t>(text[i + 1]);
        if (d >= 0xDC00 && d < 0xE000) {
          // Reverses the split in AppendWide, and the extra step of i consumes the second half. An
          // unpaired half falls through to the replacement below.
          c = 0x10000 + ((c - 0xD800) << 10) + (d - 0xDC00);
          ++i;
        }
      }
    }
    if ((c >= 0xD800 && c < 0xE000) || c > 0x10FFFF) c = kReplacement;
    AppendUtf8(out, c);
  }
  return out;
}

String FromUtf8(std::string_view text) {
  String out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    unsigned char b = static_cast<unsigned char>(text[i]);
    char32_t c;
    int extra;
    if (b < 0x80) {
      c = b;
      extra = 0;
    } else if (b >= 0xC2 && b < 0xE0) {
      c = b & 0x1F;
      extra = 1;
    } else if (b >= 0xE0 && b < 0xF0) {
      c = b & 0x0F;
      extra = 2;
    } else if (b >= 0xF0 && b < 0xF5) {
      c = b & 0x07;
      extra = 3;
    } else {
      // Reached by stray continuation bytes, by C0 and C1, which could only start overlong forms,
      // and by F5 and above, which exceed Unicode's range.
      AppendWide(out, kReplacement);
      ++i;
      continue;
    }
    size_t j = i + 1;
    bool ok = true;
    for (int k = 0; k < extra; ++k, ++j) {
      if (j >= text.size() || (static_cast<unsigned char>(text[j]) & 0xC0) != 0x80) {
        ok = false;
        break;
      }
      c = (c << 6) | (static_cast<unsigned char>(text[j]) & 0x3F);
    }
    // Overlong forms, surrogates and values beyond U+10FFFF are rejected.
    if (ok && ((extra == 2 && c < 0x800) || (extra == 3 && (c < 0x10000 || c > 0x10FFFF)) ||
               (c >= 0xD800 && c < 0xE000)))
      ok = false;
    if (!ok) {
      AppendWide(out, kReplacement);
      // j stands at the byte that broke the sequence, so that byte is decoded afresh: E2 82 41
      // gives one replacement and then "A".
      i = j > i + 1 ? j : i + 1;
      continue;
    }
    AppendWide(out, c);
    i = j;
  }
  return out;
}

String FromUtf8(const char* text) { return text ? FromUtf8(std::string_view(text)) : String(); }

String FromAscii(std::string_view text) { return String(text.begin(), text.end()); }

std::string ToAscii(std::wstring_view text) {
  std::string out;
  out.reserve(text.size());
  // Each input unit gives exactly one character, so positions are kept; a zero character also
  // becomes a question mark.
  for (wchar_t c : text) out += (c > 0 && c < 0x80) ? static_cast<char>(c) : '?';
  return out;
}

TFormatSettings FormatSettings;
bool IsMultiThread = false;

void DebugOutput(const char* text) {
#ifdef _WIN32
  // Neither branch adds a line break, so the caller supplies it.
  OutputDebugStringA(text);
#else
  std::fputs(text, stderr);
#endif
}

}  // namespace vcl
