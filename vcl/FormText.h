// The text form of form files: a tree of objects with properties, parsed from and
// printed to UTF-8 text. This layer knows only the syntax; vcl/Filer.h maps the tree
// onto components.
//
//   // a comment
//   object SynthForm: TSynthEditorForm      (or "object TClass" for an unnamed one;
//     Caption = "SynthForm"                   "inherited Name: TClass" updates a
//     ClientWidth = 500                        component that exists already)
//     Color = 4473924
//     Font.Name = "MS Sans Serif"            nested property path
//     OnCreate = FormCreate                  identifier: enumeration member, True/False,
//     Options = [wwSmoothing, wwCentered]    colour or cursor name, component (also
//     MinMax = (0, 0, 8192, 8192)            "Module.Component"), method or nil
//     WallPaper.DIB = {                      binary data in hexadecimal
//       28000000...
//     }
//     Lines.Strings = ("one" "two")         list: values separated by blanks or commas
//     Columns.Items = <                      collection items
//       item
//         Width = 40
//       end
//     >
//     object SynthPanel: TWPControlForm
//     end
//   end
//
// Numbers: decimal integers with optional sign, hexadecimal with "$" or "0x",
// floats with a full stop and/or an exponent. Strings: double quotes; the escapes
// \" \\ \n \r \t and \uXXXX; "a" + "b" joins. Line breaks only separate tokens.
// Malformed text raises EParserError naming the line and what was expected; nesting
// is limited so that hostile text cannot exhaust the stack.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "vcl/System.h"

namespace vcl {

struct TFormObject;

struct TFormValue {
  enum TKind : uint8_t { Int, Float, Str, Ident, Set, List, Binary, Collection };
  TKind Kind = Int;
  int64_t IntValue = 0;
  double FloatValue = 0;
  String StrValue;                   // Str
  std::string IdentValue;            // Ident (may contain dots)
  std::vector<std::string> Members;  // Set
  std::vector<TFormValue> Items;     // List
  std::vector<uint8_t> Bytes;        // Binary
  std::vector<TFormObject> Objects;  // Collection: items with properties only
  int Line = 0;

  static TFormValue MakeInt(int64_t v);
  static TFormValue MakeFloat(double v);
  static TFormValue MakeString(String v);
  static TFormValue MakeIdent(std::string v);
  const char* KindName() const;
};

struct TFormProperty {
  std::string Name;  // a path: "QuickFont.Height"
  TFormValue Value;
  int Line = 0;
};

struct TFormObject {
  std::string Name;       // empty for unnamed objects
  std::string ClassName;  // empty for collection items
  bool Inherited = false;
  std::vector<TFormProperty> Properties;
  std::vector<TFormObject> Children;
  int Line = 0;

  const TFormProperty* FindProperty(std::string_view name) const;
};

// Parses one object (the root). Raises EParserError.
TFormObject ParseFormText(std::string_view utf8);
// Prints the tree; ParseFormText(PrintFormText(o)) gives o back.
std::string PrintFormText(const TFormObject& root);

}  // namespace vcl
