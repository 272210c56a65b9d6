/*
 * Turns form text into a tree of TFormObject and prints such a tree back as text. ParseFormText
 * hands the text to a TParser, which keeps one token of lookahead, pulls tokens from its TLexer
 * and descends recursively: a body holds properties and objects, and a value can hold further
 * values or items. Lexer and parser faults end in the same TLexer::Fail, which raises EParserError
 * with a line, so no partial tree is returned. PrintFormText walks the tree with a matching
 * recursion and indents two spaces a level.
 */
#include "vcl/FormText.h"

#include <cmath>

#include "vcl/Consts.h"
#include "vcl/SysUtils.h"

namespace vcl {

TFormValue TFormValue::MakeInt(int64_t v) {
  TFormValue r;
  r.Kind = Int;
  r.IntValue = v;
  return r;
}
TFormValue TFormValue::MakeFloat(double v) {
  TFormValue r;
  r.Kind = Float;
  r.FloatValue = v;
  return r;
}
TFormValue TFormValue::MakeString(String v) {
  TFormValue r;
  r.Kind = Str;
  r.StrValue = std::move(v);
  return r;
}
TFormValue TFormValue::MakeIdent(std::string v) {
  TFormValue r;
  r.Kind = Ident;
  r.IdentValue = std::move(v);
  return r;
}

// The table is indexed by Kind, so its entries must stay in the order of TKind: Set is 4 and gives
// "a set". A new kind needs an entry here as well.
const char* TFormValue::KindName() const {
  static const char* const names[] = {"an integer", "a number", "a string", "an identifier",
                                      "a set", "a list", "binary data", "a collection"};
  return names[Kind];
}

// Compares the whole path, case included, so "Font" does not find "Font.Name". The parser keeps
// duplicates, and the first one wins here. The pointer leads into Properties and is void once that
// vector grows or is destroyed.
const TFormProperty* TFormObject::FindProperty(std::string_view name) const {
  for (const auto& p : Properties)
    if (p.Name == name) return &p;
  return nullptr;
}

namespace {

// Bounds the recursion of ParseObject and ParseValue, which share one depth count. The root has
// depth 0, so depth 64 is still accepted and 65 raises.
constexpr int kMaxDepth = 64;

// A token with its decoded value; Type decides which field is filled. The default, End, is what
// Next answers at the end of the text, however often it is called.
struct TToken {
  enum TType { End, Ident, Int, Float, Str, Sym, Binary } Type = End;
  std::string Text;  // Ident, or the symbol
  int64_t IntValue = 0;
  double FloatValue = 0;
  String StrValue;
  std::vector<uint8_t> Bytes;
  int Line = 1;
};

// Plain ASCII ranges, independent of the locale. Bytes of multi-byte UTF-8 characters match none
// of them, so such characters can stand only in strings and comments.
bool IsIdentStart(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
bool IsIdentChar(char c) { return IsIdentStart(c) || (c >= '0' && c <= '9'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
// Answers -1 for anything but a hexadecimal digit, which the callers use to find the end of a
// number as well as to report faults.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

class TLexer {
 public:
  // Skips a UTF-8 byte order mark, which would otherwise be an unexpected character. The lexer
  // only views the text, so the caller's buffer must outlive it.
  explicit TLexer(std::string_view text) : s_(text) {
    if (s_.substr(0, 3) == "\xEF\xBB\xBF") pos_ = 3;
  }

  [[noreturn]] void Fail(const std::string& what, int line) const {
    throw EParserError(Format(msg::ParseError, FromUtf8(what), line));
  }

  TToken Next() {
    SkipBlanks();
    TToken t;
    // Taken after the blanks, so a token carries the line it starts on.
    t.Line = line_;
    if (pos_ >= s_.size()) return t;
    char c = s_[pos_];
    // "-INF" is the one identifier that may start with a minus sign. It has to be tested before
    // the numbers, and the sign is stepped over because the loop below accepts identifier
    // characters only.
    if (IsIdentStart(c) || (c == '-' && s_.substr(pos_, 4) == "-INF")) {
      size_t b = pos_;
      if (c == '-') ++pos_;
      for (;;) {
        while (pos_ < s_.size() && IsIdentChar(s_[pos_])) ++pos_;
        // A dot joins the identifier only when a new part follows, so "Font.Name" is one token,
        // while in "Font." the dot is left over and fails as an unexpected character on the next
        // call.
        if (pos_ + 1 < s_.size() && s_[pos_] == '.' && IsIdentStart(s_[pos_ + 1]))
          ++pos_;
        else
          break;
      }
      t.Type = TToken::Ident;
      t.Text = std::string(s_.substr(b, pos_ - b));
      return t;
    }
    // A sign starts a number only when a digit or '$' follows directly. Any other '+' falls
    // through to the symbols, where it joins strings; any other '-' is a fault.
    if (IsDigit(c) || ((c == '-' || c == '+') && pos_ + 1 < s_.size() && (IsDigit(s_[pos_ + 1]) || s_[pos_ + 1] == '$')) ||
        c == '$')
      return Number(t);
    if (c == '"') return StringToken(t);
    if (c == '{') return BinaryToken(t);
    if (std::string_view("=:[](),<>+").find(c) != std::string_view::npos) {
      ++pos_;
      t.Type = TToken::Sym;
      t.Text = std::string(1, c);
      return t;
    }
    Fail(std::string("Unexpected character '") + (c >= ' ' && c < 127 ? std::string(1, c) : std::string("?")) + "'",
         line_);
  }

 private:
  void SkipBlanks() {
    while (pos_ < s_.size()) {
      char c = s_[pos_];
      if (c == '\n') {
        ++line_;
        ++pos_;
      } else if (c == ' ' || c == '\t' || c == '\r') {
        ++pos_;
      } else if (c == '/' && pos_ + 1 < s_.size() && s_[pos_ + 1] == '/') {
        while (pos_ < s_.size() && s_[pos_] != '\n') ++pos_;
      } else {
        break;
      }
    }
  }

  // Finds the extent of the number first and converts it afterwards. The sign is taken here for
  // both notations, but only the hexadecimal branch applies neg itself; the decimal text keeps its
  // sign for the conversion.
  TToken& Number(TToken& t) {
    size_t b = pos_;
    bool neg = false;
    if (s_[pos_] == '-' || s_[pos_] == '+') neg = s_[pos_++] == '-';
    bool hex = false;
    if (pos_ < s_.size() && s_[pos_] == '$') {
      hex = true;
      ++pos_;
    } else if (pos_ + 1 < s_.size() && s_[pos_] == '0' && (s_[pos_ + 1] == 'x' || s_[pos_ + 1] == 'X')) {
      hex = true;
      pos_ += 2;
    }
    if (hex) {
      size_t d = pos_;
      uint64_t v = 0;
      while (pos_ < s_.size() && HexValue(s_[pos_]) >= 0) {
        // Sixteen digits fill the 64 bits of v; a seventeenth would push the first one out
        // unnoticed.
        if (pos_ - d >= 16) Fail("Hexadecimal number too long", line_);
        v = v * 16 + static_cast<uint64_t>(HexValue(s_[pos_++]));
      }
      if (pos_ == d) Fail("Hexadecimal digits expected", line_);
      t.Type = TToken::Int;
      // Negates in unsigned arithmetic, which wraps instead of overflowing: "-$10" gives -16. All
      // 64 bits are usable, so "$FFFFFFFFFFFFFFFF" gives -1.
      t.IntValue = static_cast<int64_t>(neg ? 0 - v : v);
      return CheckEnd(t);
    }
    bool isFloat = false;
    while (pos_ < s_.size() && IsDigit(s_[pos_])) ++pos_;
    if (pos_ + 1 < s_.size() && s_[pos_] == '.' && IsDigit(s_[pos_ + 1])) {
      isFloat = true;
      ++pos_;
      while (pos_ < s_.size() && IsDigit(s_[pos_])) ++pos_;
    }
    // The exponent is consumed only when at least one digit follows. For "1e" the position stays
    // on the 'e', and CheckEnd then rejects the number.
    if (pos_ < s_.size() && (s_[pos_] == 'e' || s_[pos_] == 'E')) {
      size_t e = pos_ + 1;
      if (e < s_.size() && (s_[e] == '-' || s_[e] == '+')) ++e;
      if (e < s_.size() && IsDigit(s_[e])) {
        isFloat = true;
        pos_ = e;
        while (pos_ < s_.size() && IsDigit(s_[pos_])) ++pos_;
      }
    }
    String text = FromAscii(s_.substr(b, pos_ - b));
    if (isFloat) {
      t.Type = TToken::Float;
      if (!TryStrToFloat(text, t.FloatValue)) Fail("Invalid number", line_);
    } else {
      t.Type = TToken::Int;
      if (!TryStrToInt(text, t.IntValue)) Fail("Integer out of range", line_);
    }
    return CheckEnd(t);
  }

  // A number must not run into a letter, digit, underscore or dot. This rejects "12abc", "5." and
  // "1.2.3" instead of splitting them into several tokens.
  TToken& CheckEnd(TToken& t) {
    if (pos_ < s_.size() && (IsIdentChar(s_[pos_]) || s_[pos_] == '.')) Fail("Invalid number", line_);
    return t;
  }

  TToken& StringToken(TToken& t) {
    ++pos_;
    // Bytes are gathered and converted in runs, since converting them one at a time would break up
    // multi-byte characters.
    std::string raw;  // UTF-8 not yet converted
    String out;
    for (;;) {
      // A string cannot span lines; long ones are joined with '+'. So no line needs counting in
      // here.
      if (pos_ >= s_.size() || s_[pos_] == '\n') Fail("Unterminated string", t.Line);
      char c = s_[pos_++];
      if (c == '"') break;
      if (c != '\\') {
        raw += c;
        continue;
      }
      if (pos_ >= s_.size()) Fail("Unterminated string", t.Line);
      char e = s_[pos_++];
      switch (e) {
        case '"': raw += '"'; break;
        case '\\': raw += '\\'; break;
        case 'n': raw += '\n'; break;
        case 'r': raw += '\r'; break;
        case 't': raw += '\t'; break;
        case 'u': {
          uint32_t v = 0;
          for (int k = 0; k < 4; ++k) {
            int h = pos_ < s_.size() ? HexValue(s_[pos_]) : -1;
            if (h < 0) Fail("Four hexadecimal digits expected after \\u", line_);
            v = v * 16 + static_cast<uint32_t>(h);
            ++pos_;
          }
          out += FromUtf8(raw);
          raw.clear();
          out += static_cast<wchar_t>(v);
          break;
        }
        default: Fail(std::string("Unknown escape \\") + (e >= ' ' && e < 127 ? std::string(1, e) : "?"), line_);
      }
    }
    out += FromUtf8(raw);
    t.Type = TToken::Str;
    t.StrValue = std::move(out);
    return t;
  }

  TToken& BinaryToken(TToken& t) {
    ++pos_;
    // The first digit of the current pair, or -1 between pairs. Blanks and line breaks may stand
    // anywhere, even inside a pair: "2 8" still gives the byte 0x28.
    int half = -1;
    for (;;) {
      if (pos_ >= s_.size()) Fail("Unterminated binary data", t.Line);
      char c = s_[pos_++];
      if (c == '}') break;
      if (c == '\n') {
        // SkipBlanks does not see the line breaks inside the braces, so they are counted here to
        // keep later line numbers right.
        ++line_;
        continue;
      }
      if (c == ' ' || c == '\t' || c == '\r') continue;
      int h = HexValue(c);
      if (h < 0) Fail("Hexadecimal digit expected in binary data", line_);
      if (half < 0) {
        half = h;
      } else {
        t.Bytes.push_back(static_cast<uint8_t>(half * 16 + h));
        half = -1;
      }
    }
    if (half >= 0) Fail("Odd number of hexadecimal digits in binary data", line_);
    t.Type = TToken::Binary;
    return t;
  }

  std::string_view s_;
  size_t pos_ = 0;
  int line_ = 1;
};

class TParser {
 public:
  // Loads the first token. From here on tok_ is the next token not yet consumed, and each parsing
  // method leaves it just behind what it has read.
  explicit TParser(std::string_view text) : lex_(text) { Advance(); }

  TFormObject ParseRoot() {
    TFormObject root = ParseObject(0);
    if (tok_.Type != TToken::End) Fail("End of file expected after the root object's 'end'");
    return root;
  }

 private:
  [[noreturn]] void Fail(const std::string& what) { lex_.Fail(what, tok_.Line); }
  void Advance() { tok_ = lex_.Next(); }
  bool IsSym(const char* s) const { return tok_.Type == TToken::Sym && tok_.Text == s; }
  bool IsWord(const char* s) const { return tok_.Type == TToken::Ident && tok_.Text == s; }
  void Expect(const char* sym, const std::string& context) {
    if (!IsSym(sym)) Fail(std::string("'") + sym + "' expected " + context);
    Advance();
  }
  // Identifier tokens may contain dots; object names, class names and set members may not.
  static bool Simple(const std::string& s) { return s.find('.') == std::string::npos; }

  TFormObject ParseObject(int depth) {
    if (depth > kMaxDepth) Fail("Objects nested too deeply");
    TFormObject obj;
    obj.Line = tok_.Line;
    if (IsWord("inherited"))
      obj.Inherited = true;
    else if (!IsWord("object"))
      Fail("'object' expected");
    Advance();
    if (IsSym(":")) Advance();  // "object : TClass", an unnamed object
    if (tok_.Type != TToken::Ident || !Simple(tok_.Text)) Fail("Object name or class name expected");
    // Whether this word is a name or a class shows only with the next token: with a ':' after it,
    // it is the name, otherwise the class of an unnamed object.
    std::string first = tok_.Text;
    Advance();
    if (IsSym(":")) {
      Advance();
      if (tok_.Type != TToken::Ident || !Simple(tok_.Text)) Fail("Class name expected after '" + first + ":'");
      obj.Name = first;
      obj.ClassName = tok_.Text;
      Advance();
    } else {
      obj.ClassName = first;
    }
    ParseBody(obj, depth, "object " + (obj.Name.empty() ? obj.ClassName : obj.Name));
    return obj;
  }

  // Properties and child objects up to the closing 'end'.
  void ParseBody(TFormObject& obj, int depth, const std::string& what) {
    for (;;) {
      if (tok_.Type == TToken::End) Fail("'end' of " + what + " expected");
      if (IsWord("end")) {
        Advance();
        return;
      }
      if (IsWord("object") || IsWord("inherited")) {
        // An empty ClassName marks a collection item, as ParseObject always fills it in before it
        // comes here.
        if (obj.ClassName.empty()) Fail("Collection items cannot hold objects");
        obj.Children.push_back(ParseObject(depth + 1));
        continue;
      }
      if (tok_.Type != TToken::Ident) Fail("Property name, 'object' or 'end' expected in " + what);
      TFormProperty p;
      // Name and line are copied before Advance replaces the token.
      p.Name = tok_.Text;
      p.Line = tok_.Line;
      Advance();
      Expect("=", "after " + p.Name);
      p.Value = ParseValue(depth + 1, p.Name);
      obj.Properties.push_back(std::move(p));
    }
  }

  // Single-token values return from the switch; a symbol goes on to the brackets below, which
  // recurse with a greater depth. prop serves only the messages, so a fault inside a nested list
  // still names the property.
  TFormValue ParseValue(int depth, const std::string& prop) {
    if (depth > kMaxDepth) Fail("Values nested too deeply");
    TFormValue v;
    v.Line = tok_.Line;
    switch (tok_.Type) {
      case TToken::Int:
        v.Kind = TFormValue::Int;
        v.IntValue = tok_.IntValue;
        Advance();
        return v;
      case TToken::Float:
        v.Kind = TFormValue::Float;
        v.FloatValue = tok_.FloatValue;
        Advance();
        return v;
      case TToken::Str:
        v.Kind = TFormValue::Str;
        v.StrValue = tok_.StrValue;
        Advance();
        while (IsSym("+")) {
          Advance();
          if (tok_.Type != TToken::Str) Fail("String expected after '+'");
          v.StrValue += tok_.StrValue;
          Advance();
        }
        return v;
      case TToken::Ident:
        // Without this test a missing value, as in "Caption =" before "end", would swallow the
        // closing word and be reported far from its cause.
        if (tok_.Text == "end" || tok_.Text == "object" || tok_.Text == "inherited" || tok_.Text == "item")
          Fail("Value of " + prop + " expected");
        v.Kind = TFormValue::Ident;
        v.IdentValue = tok_.Text;
        Advance();
        return v;
      case TToken::Binary:
        v.Kind = TFormValue::Binary;
        // The bytes can be moved out because Advance overwrites the token at once.
        v.Bytes = std::move(tok_.Bytes);
        Advance();
        return v;
      case TToken::Sym: break;
      case TToken::End: Fail("Value of " + prop + " expected");
    }
    if (IsSym("[")) {
      v.Kind = TFormValue::Set;
      Advance();
      while (!IsSym("]")) {
        if (tok_.Type != TToken::Ident || !Simple(tok_.Text)) Fail("Set member or ']' expected in " + prop);
        v.Members.push_back(tok_.Text);
        Advance();
        // A comma is required between members, but one before ']' is accepted too, as the loop
        // then ends.
        if (IsSym(","))
          Advance();
        else if (!IsSym("]"))
          Fail("',' or ']' expected in " + prop);
      }
      Advance();
      return v;
    }
    if (IsSym("(")) {
      v.Kind = TFormValue::List;
      Advance();
      while (!IsSym(")")) {
        if (tok_.Type == TToken::End) Fail("')' expected in " + prop);
        v.Items.push_back(ParseValue(depth + 1, prop));
        // The comma is optional, and one before ')' is accepted. Two in a row fail, since
        // ParseValue finds no value at the second.
        if (IsSym(",")) Advance();
      }
      Advance();
      return v;
    }
    if (IsSym("<")) {
      v.Kind = TFormValue::Collection;
      Advance();
      while (!IsSym(">")) {
        if (!IsWord("item")) Fail("'item' or '>' expected in " + prop);
        TFormObject item;
        item.Line = tok_.Line;
        Advance();
        // Reads up to and including the item's 'end', so the loop finds either the next 'item' or
        // '>'.
        ParseBody(item, depth + 1, "item of " + prop);
        v.Objects.push_back(std::move(item));
      }
      Advance();
      return v;
    }
    Fail("Value of " + prop + " expected");
  }

  TLexer lex_;
  TToken tok_;
};

// ---- printing ----------------------------------------------------------------------------

void Indent(std::string& out, int level) { out.append(static_cast<size_t>(level) * 2, ' '); }

void PrintString(std::string& out, const String& s) {
  out += '"';
  std::string u = ToUtf8(s);
  for (unsigned char c : u) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20 || c == 0x7F) {
          static const char hex[] = "0123456789ABCDEF";
          out += "\\u00";
          out += hex[c >> 4];
          out += hex[c & 15];
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  out += '"';
}

void PrintObject(std::string& out, const TFormObject& o, int level);

// Kinds that print on one line without nested values. A set counts, since its members are plain
// names.
bool Scalar(const TFormValue& v) {
  return v.Kind == TFormValue::Int || v.Kind == TFormValue::Float || v.Kind == TFormValue::Str ||
         v.Kind == TFormValue::Ident || v.Kind == TFormValue::Set;
}

// Appends the value where the line stands, without a line break after it. level is the indentation
// of the line the value starts on; a closing bracket on its own line returns to it.
void PrintValue(std::string& out, const TFormValue& v, int level) {
  switch (v.Kind) {
    case TFormValue::Int: out += std::to_string(v.IntValue); return;
    case TFormValue::Float: {
      if (std::isnan(v.FloatValue)) {
        out += "NAN";
        return;
      }
      if (std::isinf(v.FloatValue)) {
        out += v.FloatValue < 0 ? "-INF" : "INF";
        return;
      }
      std::string f = ToAscii(FloatToStr(v.FloatValue));
      // The text form knows only the full stop as decimal separator.
      for (auto& c : f)
        if (c == ',') c = '.';
      // A whole number such as 2 gets ".0", or it would be read back as an integer.
      if (f.find_first_of(".eE") == std::string::npos) f += ".0";
      out += f;
      return;
    }
    case TFormValue::Str: PrintString(out, v.StrValue); return;
    case TFormValue::Ident: out += v.IdentValue; return;
    case TFormValue::Set:
      out += '[';
      for (size_t i = 0; i < v.Members.size(); ++i) {
        if (i) out += ", ";
        out += v.Members[i];
      }
      out += ']';
      return;
    case TFormValue::List: {
      // Only scalars are tried on one line: trying a nested list too would print it
      // twice at every level, which takes time and memory exponential in the depth.
      std::string line;
      bool oneLine = true;
      for (size_t i = 0; i < v.Items.size() && oneLine; ++i) {
        if (!Scalar(v.Items[i])) {
          oneLine = false;
          break;
        }
        if (i) line += ", ";
        PrintValue(line, v.Items[i], 0);
        // Gives up beyond 72 characters; the partial line is dropped and the list is printed
        // again, one value a line. An empty list stays on one line as "()".
        if (line.size() > 72) oneLine = false;
      }
      if (oneLine) {
        out += '(' + line + ')';
        return;
      }
      out += "(\n";
      for (const auto& item : v.Items) {
        Indent(out, level + 1);
        PrintValue(out, item, level + 1);
        out += '\n';
      }
      Indent(out, level);
      out += ')';
      return;
    }
    case TFormValue::Binary: {
      static const char hex[] = "0123456789ABCDEF";
      if (v.Bytes.empty()) {
        out += "{}";
        return;
      }
      out += "{\n";
      // Writes 32 bytes, 64 digits, to a row: 40 bytes give a row of 32 and one of 8.
      for (size_t i = 0; i < v.Bytes.size(); i += 32) {
        Indent(out, level + 1);
        for (size_t j = i; j < v.Bytes.size() && j < i + 32; ++j) {
          out += hex[v.Bytes[j] >> 4];
          out += hex[v.Bytes[j] & 15];
        }
        out += '\n';
      }
      Indent(out, level);
      out += '}';
      return;
    }
    case TFormValue::Collection:
      out += "<\n";
      for (const auto& item : v.Objects) {
        Indent(out, level + 1);
        out += "item\n";
        for (const auto& p : item.Properties) {
          Indent(out, level + 2);
          out += p.Name + " = ";
          PrintValue(out, p.Value, level + 2);
          out += '\n';
        }
        Indent(out, level + 1);
        out += "end\n";
      }
      Indent(out, level);
      out += '>';
      return;
  }
}

// Prints the properties before the children, as the tree does not record how the two were mixed in
// the text.
void PrintObject(std::string& out, const TFormObject& o, int level) {
  Indent(out, level);
  out += o.Inherited ? "inherited " : "object ";
  if (!o.Name.empty()) out += o.Name + ": ";
  out += o.ClassName + '\n';
  for (const auto& p : o.Properties) {
    Indent(out, level + 1);
    out += p.Name + " = ";
    PrintValue(out, p.Value, level + 1);
    out += '\n';
  }
  for (const auto& c : o.Children) PrintObject(out, c, level + 1);
  Indent(out, level);
  out += "end\n";
}

}  // namespace

TFormObject ParseFormText(std::string_view utf8) { return TParser(utf8).ParseRoot(); }

std::string PrintFormText(const TFormObject& root) {
  std::string out;
  PrintObject(out, root, 0);
  return out;
}

}  // namespace vcl
