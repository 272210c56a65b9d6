// Form files: the text syntax, reading into components (events, nested and binary
// properties, references) and writing back with defaults left out.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vcl/Collection.h"
#include "vcl/Filer.h"
#include "vcl/StringList.h"

namespace {

using namespace vcl;

// Names of the nodes in the order their Loaded ran. It is global and outlives a single test, so
// the FormFiles fixture empties it before each one.
std::vector<std::string> gLoaded;

enum TShape { shNone, shCircle, shSquare };
inline constexpr const char* kShapeNames[] = {"shNone", "shCircle", "shSquare"};
// A name's position in the array is its enum value, so the order must follow TShape. The type name
// given here turns up in error text, as in "shOval is not a member of TShape".
const TEnumInfo ShapeInfo{"TShape", kShapeNames};
enum TStyleBit { stBold, stItalic, stWide };
inline constexpr const char* kStyleNames[] = {"stBold", "stItalic", "stWide"};
const TEnumInfo StyleInfo{"TStyleBits", kStyleNames};
using TStyle = TSet<TStyleBit>;
// Values that have a name in form files: clRed reads as 0xFF, and 0xFF is written back as clRed. A
// name outside the table, such as clPurple, is refused.
inline constexpr TIdentEntry kColorIdents[] = {{0x0000FF, "clRed"}, {0x1FFFFFFF, "clNone"}};

class TTestFont : public TPersistent {
  VCL_DECLARE_CLASS(TTestFont, TPersistent)
 public:
  String Name = L"Tahoma";
  int Height = -11;
  TStyle Style;
  int Color = 0;
  double Size = 0;
};
VCL_DEFINE_CLASS(TTestFont)
void TTestFont::DeclareProperties(TClassDecl<TTestFont>& d) {
  // Each property names the same field for reading and for writing. A Default must equal the
  // field's initial value: a Height of -11 is left out of the file, and reading back relies on a
  // new font starting at -11.
  d.Str<&TTestFont::Name, &TTestFont::Name>("Name").Default(L"Tahoma");
  d.Int<&TTestFont::Height, &TTestFont::Height>("Height").Default(-11);
  d.Set<&TTestFont::Style, &TTestFont::Style>("Style", StyleInfo).Default(TStyle{});
  d.Int<&TTestFont::Color, &TTestFont::Color>("Color", kColorIdents).Default(0);
  // It has no Default, yet a zero is still left out: the bare form in the writing test prints no
  // Font.Size, though it does print the integer Left = 0.
  d.Float<&TTestFont::Size, &TTestFont::Size>("Size");
}

class TTestItem : public TCollectionItem {
  VCL_DECLARE_CLASS(TTestItem, TCollectionItem)
 public:
  using TCollectionItem::TCollectionItem;
  String Caption;
  int Width = 50;
};
VCL_DEFINE_ABSTRACT_CLASS(TTestItem)
void TTestItem::DeclareProperties(TClassDecl<TTestItem>& d) {
  d.Str<&TTestItem::Caption, &TTestItem::Caption>("Caption");
  d.Int<&TTestItem::Width, &TTestItem::Width>("Width").Default(50);
}

// A component that lives in a tree of its own kind, as controls live in parents.
class TNode : public TComponent {
  VCL_DECLARE_CLASS(TNode, TComponent)
 public:
  // The collection gets the function that makes its items, because an "item" in a form file names
  // no class.
  explicit TNode(TComponent* owner) : TComponent(owner), Columns(&NewCollectionItem<TTestItem>) {}
  // Leaving the parent first keeps a dead pointer out of its kids. Each freed kid then takes
  // itself out of this list through its own SetParent(nullptr), which is what ends the loop;
  // iterating over the vector instead would break as it shrinks. This has to happen here, while
  // kids still exists, since a kid's destructor reaches into it.
  ~TNode() override {
    SetParent(nullptr);
    while (!kids.empty()) TObject::Free(kids.back());
  }
  int Left = 0;
  int Width() const { return width_; }
  // Negative widths become 0, so -5 is stored as 0. Files go through this setter too, as the Width
  // property is declared with it.
  void SetWidth(int w) { width_ = w < 0 ? 0 : w; }
  bool Visible = true;
  TShape Shape = shCircle;
  TStyle Options{stBold};
  float Ratio = 0;
  String Caption;
  TRect Margins{0, 0, 0, 0};
  TTestFont* Font() { return &font_; }
  TStringList* LinesPtr() { return &Lines; }
  TCollection* ColumnsPtr() { return &Columns; }
  TNode* Link() const { return link_; }
  // Asking for the free notification makes Notification run when the target goes, whoever owns it.
  // The request to an earlier target is not withdrawn, which does no harm because Notification
  // compares with the current link_.
  void SetLink(TNode* n) {
    link_ = n;
    if (n) n->FreeNotification(this);
  }
  // A plain pointer: unlike link_, nothing in this class clears it when its target is freed, so
  // whoever sets it must reset it in time.
  TComponent* Other = nullptr;
  TNotifyEvent OnChange;
  TStringList Lines;
  TCollection Columns;
  std::vector<uint8_t> Data;
  bool LoadingSeenInLoaded = false;

  TNode* parent = nullptr;
  std::vector<TNode*> kids;
  // Unlinks before linking, so a node is in at most one kids list. Setting the same parent again
  // moves the node to the end, and null just detaches it. GetChildren follows the order of kids.
  void SetParent(TNode* p) {
    if (parent) std::erase(parent->kids, this);
    parent = p;
    if (p) p->kids.push_back(this);
  }
  bool HasParent() const override { return true; }
  TComponent* GetParentComponent() const override { return parent; }
  // A container that is not a TNode casts to null, which leaves the node without a parent.
  void SetParentComponent(TComponent* c) override { SetParent(dynamic_cast<TNode*>(c)); }
  // Hands out the direct kids that belong to root. Ownership and parenthood differ here: Knob sits
  // inside Panel but is owned by the form, so it is reported when the form is the root, while a
  // kid with another owner is skipped.
  void GetChildren(TGetChildProc proc, TComponent* root) override {
    for (TNode* k : kids)
      if (k->Owner() == root) proc(k);
  }
  void DefineProperties(TFiler& f) override {
    // Data is not among the declared properties; it travels as raw bytes through the two handlers.
    // The last argument tells whether there is anything to write, so an empty vector leaves no
    // line in the file.
    f.DefineBinaryProperty("Data", MakeEvent<&TNode::ReadData>(this), MakeEvent<&TNode::WriteData>(this),
                           !Data.empty());
  }

 protected:
  void Loaded() override {
    // Taken before the inherited call, so that it records the state on entry to Loaded.
    LoadingSeenInLoaded = IsLoading();
    TComponent::Loaded();
    gLoaded.push_back(ToAscii(Name()));
  }
  // Drops the link when its target is being destroyed, so that Link never hands out a freed node.
  // It relies on the request made in SetLink.
  void Notification(TComponent* c, TOperation op) override {
    TComponent::Notification(c, op);
    if (op == opRemove && c == link_) link_ = nullptr;
  }

 private:
  void ReadData(TStream& s) { Data = s.ReadAll(); }
  void WriteData(TStream& s) { s.WriteBuffer(Data.data(), static_cast<int32_t>(Data.size())); }
  int width_ = 0;
  TTestFont font_;
  TNode* link_ = nullptr;
};
VCL_DEFINE_CLASS(TNode)
void TNode::DeclareProperties(TClassDecl<TNode>& d) {
  d.Int<&TNode::Left, &TNode::Left>("Left");  // no default: always written
  d.Int<&TNode::Width, &TNode::SetWidth>("Width").Default(0);
  d.Bool<&TNode::Visible, &TNode::Visible>("Visible").Default(true);
  d.Enum<&TNode::Shape, &TNode::Shape>("Shape", ShapeInfo).Default(shCircle);
  d.Set<&TNode::Options, &TNode::Options>("Options", StyleInfo).Default(TStyle{stBold});
  d.Float<&TNode::Ratio, &TNode::Ratio>("Ratio");
  d.Str<&TNode::Caption, &TNode::Caption>("Caption");
  d.Rect<&TNode::Margins, &TNode::Margins>("Margins").Default(TRect{});
  // Objects are given by a getter alone because the node holds them as members: the file fills the
  // existing font through dotted names such as Font.Height and does not replace it.
  d.Object<&TNode::Font>("Font");
  // Link is set through SetLink and thereby gets its free notification; Other, below, is written
  // straight into the field.
  d.Ref<&TNode::Link, &TNode::SetLink>("Link");
  d.Ref<&TNode::Other, &TNode::Other>("Other");
  d.Event<&TNode::OnChange>("OnChange");
  d.Object<&TNode::LinesPtr>("Lines");
  d.Object<&TNode::ColumnsPtr>("Columns");
}

// A node subclass that changes a default and hides a property from files.
class TRoundNode : public TNode {
  VCL_DECLARE_CLASS(TRoundNode, TNode)
 public:
  // This value and the Default(shSquare) declared below belong together. With the inherited
  // default, a round node set to shCircle would be left out of the file and come back as shSquare.
  explicit TRoundNode(TComponent* owner) : TNode(owner) { Shape = shSquare; }
};
VCL_DEFINE_CLASS(TRoundNode)
void TRoundNode::DeclareProperties(TClassDecl<TRoundNode>& d) {
  d.Enum<&TNode::Shape, &TNode::Shape>("Shape", ShapeInfo).Default(shSquare);
  d.Str<&TNode::Caption, &TNode::Caption>("Caption").Stored(false);
}

// A component that is no TNode, for the cases where a class does not fit: as the form's Panel
// field and as the root of a file for a TTestForm.
class TOtherComp : public TComponent {
  VCL_DECLARE_CLASS(TOtherComp, TComponent)
 public:
  using TComponent::TComponent;
};
VCL_DEFINE_CLASS(TOtherComp)
VCL_NO_PROPERTIES(TOtherComp)

class TTestForm : public TNode {
  VCL_DECLARE_CLASS(TTestForm, TNode)
 public:
  using TNode::TNode;
  TNode* Panel = nullptr;
  TNode* Missing = nullptr;
  int changes = 0;
  TObject* lastSender = nullptr;
  void PanelChange(TObject* sender) {
    ++changes;
    lastSender = sender;
  }
  // Takes an int where OnChange passes a TObject*. It is declared as a method all the same, so
  // that binding finds the name and then has to refuse the signature.
  void WrongKind(int) {}
};
VCL_DEFINE_CLASS(TTestForm)
void TTestForm::DeclareProperties(TClassDecl<TTestForm>& d) {
  // Makes the reader store the component named Panel in the field. The field's type limits what
  // may bear that name: a TOtherComp called Panel is an error.
  d.Field<&TTestForm::Panel>("Panel");
  d.Method<&TTestForm::PanelChange>("PanelChange");
  d.Method<&TTestForm::WrongKind>("WrongKind");
}

}  // namespace

TEST(FormText, ParsesAndPrintsEveryValueKind) {
  const char* text = R"(// a comment line
object Root: TTestForm
  Int = -42
  Hex = $FF
  Float = 2.5e-3
  Str = "a \"q\" \\ \u00e9" + " more"
  Utf8 = "Stra)" "\xc3\x9f" R"(e"
  Ident = Module.Part
  Set = [a, b]
  Empty = []
  List = (1, "two" three)
  Bin = {0A ff
         10}
  Coll = <
    item
      W = 1
    end
  >
  object : TNode
  end
  inherited Kept: TNode
  end
end
)";
  TFormObject o = ParseFormText(text);
  EXPECT_EQ(o.Name, "Root");
  EXPECT_EQ(o.ClassName, "TTestForm");
  ASSERT_EQ(o.Properties.size(), 11u);
  EXPECT_EQ(o.FindProperty("Int")->Value.IntValue, -42);
  EXPECT_EQ(o.FindProperty("Hex")->Value.IntValue, 255);
  EXPECT_DOUBLE_EQ(o.FindProperty("Float")->Value.FloatValue, 0.0025);
  EXPECT_EQ(o.FindProperty("Str")->Value.StrValue, L"a \"q\" \\ \u00e9 more");
  EXPECT_EQ(o.FindProperty("Utf8")->Value.StrValue, L"Stra\u00dfe");
  EXPECT_EQ(o.FindProperty("Ident")->Value.IdentValue, "Module.Part");
  EXPECT_EQ(o.FindProperty("Set")->Value.Members, (std::vector<std::string>{"a", "b"}));
  EXPECT_TRUE(o.FindProperty("Empty")->Value.Members.empty());
  // Commas between list items are optional: one separates 1 from "two", and a blank alone
  // separates "two" from three.
  EXPECT_EQ(o.FindProperty("List")->Value.Items.size(), 3u);
  EXPECT_EQ(o.FindProperty("Bin")->Value.Bytes, (std::vector<uint8_t>{0x0A, 0xFF, 0x10}));
  EXPECT_EQ(o.FindProperty("Coll")->Value.Objects.size(), 1u);
  EXPECT_EQ(o.FindProperty("Bin")->Line, 12);
  ASSERT_EQ(o.Children.size(), 2u);
  EXPECT_EQ(o.Children[0].Name, "");
  EXPECT_TRUE(o.Children[1].Inherited);
  // Printing and parsing again gives the same tree.
  std::string printed = PrintFormText(o);
  EXPECT_EQ(PrintFormText(ParseFormText(printed)), printed);
}

TEST(FormText, NestedListsPrintInTimeAndSpaceLinearInTheirText) {
  // Each nesting level once printed its lists twice: the first case, found by the form
  // text fuzz target, took 2 GB of memory.
  const std::string deep = "object R\n  L = " + std::string(60, '(') + "1" + std::string(60, ')') + "\nend\n";
  std::string mixed = "object R\n  L = ";  // (1, (2, (3, ... (40) ...)))
  // Opens 40 lists, each holding its number and the next list; the comma is left out after 40
  // because nothing follows it.
  for (int i = 1; i <= 40; ++i) mixed += "(" + std::to_string(i) + (i < 40 ? ", " : "");
  mixed += std::string(40, ')') + "\nend\n";
  const std::string cases[] = {
      "object Ro Vis=(((((((((((((((((((((((((((((((()))))))))2)))))))())))))E)))))2))))))end\n",
      deep,
      mixed,
  };
  for (const std::string& text : cases) {
    const std::string printed = PrintFormText(ParseFormText(text));
    // Printing the inner list twice at each of 60 levels would mean 2^60 copies of the innermost
    // value. The deep case has 141 characters, so its output must stay below 28200.
    EXPECT_LT(printed.size(), 200 * text.size()) << text;
    EXPECT_EQ(PrintFormText(ParseFormText(printed)), printed) << text;
  }
}

TEST(FormText, MalformedTextNamesTheLineAndTheFault) {
  struct Case {
    const char* text;
    const char* message;
  } cases[] = {
      {"", "'object' expected on line 1"},
      {"object A: TNode\n  Left 5\nend\n", "'=' expected after Left on line 2"},
      {"object A: TNode\n  Left =\nend\n", "Value of Left expected on line 3"},
      {"object A: TNode\n  Caption = \"open\nend\n", "Unterminated string on line 2"},
      {"object A: TNode\n  Data = {ABC}\nend\n", "Odd number of hexadecimal digits in binary data on line 2"},
      {"object A: TNode\n  Data = {AX}\nend\n", "Hexadecimal digit expected in binary data on line 2"},
      {"object A: TNode\n  Options = [a b]\nend\n", "',' or ']' expected in Options on line 2"},
      {"object A: TNode\n  Left = 12abc\nend\n", "Invalid number on line 2"},
      {"object A: TNode\n  Left = 99999999999999999999\nend\n", "Integer out of range on line 2"},
      {"object A: TNode\n  Caption = \"\\q\"\nend\n", "Unknown escape \\q on line 2"},
      {"object A: TNode\n  Left = 1\n", "'end' of object A expected on line 3"},
      {"object A: TNode\nend\nend\n", "End of file expected after the root object's 'end' on line 3"},
      {"object A: TNode\n  Left = 1 # 2\nend\n", "Unexpected character '#' on line 2"},
      {"object A TNode\nend\n", "'=' expected after TNode on line 2"},
  };
  // The line named is that of the token where parsing stopped, not of the unfinished statement:
  // for "Left =" followed by "end" on the next line it is 3, where "end" stands. In "object A
  // TNode" the A counts as the class and TNode as a property name, hence the complaint about a
  // missing '='.
  for (const auto& c : cases) {
    try {
      ParseFormText(c.text);
      ADD_FAILURE() << "accepted: " << c.text;
    } catch (const EParserError& e) {
      EXPECT_EQ(ToUtf8(e.Message()), c.message) << c.text;
    }
  }
  // Hostile nesting is refused instead of exhausting the stack.
  std::string deep;
  for (int i = 0; i < 200; ++i) deep += "object A: TNode\n";
  EXPECT_THROW(ParseFormText(deep), EParserError);
  std::string lists = "object A: TNode\n X = " + std::string(500, '(');
  EXPECT_THROW(ParseFormText(lists), EParserError);
}

namespace {

class FormFiles : public ::testing::Test {
 protected:
  void SetUp() override { gLoaded.clear(); }
};

// Panel's values all differ from those of a new TNode, so a property that was not read shows up.
// Link names Knob before Knob has been read, which forces the reference to be resolved later. Item
// "A" gives no Width and must keep 50.
const char* kFormText = R"(object Form: TTestForm
  Left = 3
  object Panel: TNode
    Left = 10
    Width = 200
    Visible = False
    Shape = shSquare
    Options = [stItalic, stWide]
    Ratio = 0.75
    Caption = "Panel \u00e9"
    Margins = (1, 2, 3, 4)
    Font.Name = "Arial"
    Font.Height = 20
    Font.Style = [stBold]
    Font.Color = clRed
    OnChange = PanelChange
    Link = Knob
    Other = Form
    Data = {DEADBEEF}
    Lines.Strings = ("first" "second")
    Columns.Items = <
      item
        Caption = "A"
      end
      item
        Caption = "B"
        Width = 80
      end
    >
    object Knob: TRoundNode
      Left = 1
    end
  end
end
)";

}  // namespace

TEST_F(FormFiles, ReadingBuildsTheTreeAndBindsEventsNestedAndBinaryProperties) {
  TTestForm form(nullptr);
  ReadComponentText(kFormText, &form);
  EXPECT_EQ(form.Name(), L"Form");
  ASSERT_NE(form.Panel, nullptr) << "the field is filled by name";
  TNode* p = form.Panel;
  EXPECT_EQ(p->Owner(), &form);
  EXPECT_EQ(p->parent, &form);
  EXPECT_EQ(p->Left, 10);
  EXPECT_EQ(p->Width(), 200);
  EXPECT_FALSE(p->Visible);
  EXPECT_EQ(p->Shape, shSquare);
  EXPECT_EQ(p->Options, (TStyle{stItalic, stWide}));
  EXPECT_FLOAT_EQ(p->Ratio, 0.75f);
  EXPECT_EQ(p->Caption, L"Panel \u00e9");
  EXPECT_EQ(p->Margins, (TRect{1, 2, 3, 4}));
  EXPECT_EQ(p->Font()->Name, L"Arial");
  EXPECT_EQ(p->Font()->Height, 20);
  EXPECT_EQ(p->Font()->Style, TStyle{stBold});
  EXPECT_EQ(p->Font()->Color, 0xFF);
  EXPECT_EQ(p->Data, (std::vector<uint8_t>{0xDE, 0xAD, 0xBE, 0xEF}));
  ASSERT_EQ(p->Lines.Count(), 2);
  EXPECT_EQ(p->Lines[1], L"second");
  ASSERT_EQ(p->Columns.Count(), 2);
  EXPECT_EQ(static_cast<TTestItem*>(p->Columns.Items(1))->Width, 80);
  EXPECT_EQ(static_cast<TTestItem*>(p->Columns.Items(0))->Width, 50);
  // The form finds Knob directly, although it lies inside Panel, because the root owns every
  // component read from its file.
  auto* knob = dynamic_cast<TRoundNode*>(form.FindComponent(L"Knob"));
  ASSERT_NE(knob, nullptr);
  EXPECT_EQ(knob->parent, p);
  EXPECT_EQ(knob->Shape, shSquare) << "created with the class's own constructor values";
  EXPECT_EQ(p->Link(), knob) << "a reference to a component read later";
  EXPECT_EQ(p->Other, &form) << "a reference to the root";
  ASSERT_TRUE(p->OnChange);
  p->OnChange(p);
  EXPECT_EQ(form.changes, 1);
  EXPECT_EQ(form.lastSender, p);
  // Loaded ran once for each, root first, with csLoading still set.
  EXPECT_EQ(gLoaded, (std::vector<std::string>{"Form", "Panel", "Knob"}));
  EXPECT_TRUE(p->LoadingSeenInLoaded);
  EXPECT_FALSE(p->IsLoading());
  EXPECT_FALSE(p->IsReading());
}

TEST_F(FormFiles, WritingLeavesOutDefaultsAndReadsBackTheSame) {
  TTestForm form(nullptr);
  ReadComponentText(kFormText, &form);
  std::string text = WriteComponentText(&form);
  // Defaults and unstored properties are not written; a property without default is.
  auto has = [&](const char* line) { return text.find(line) != std::string::npos; };
  EXPECT_TRUE(has("object Form: TTestForm\n  Left = 3\n"));
  // The "end" straight after Left shows that nothing else of Knob was written, neither its font
  // nor its empty lists.
  EXPECT_TRUE(has("    object Knob: TRoundNode\n      Left = 1\n    end\n")) << text;
  EXPECT_FALSE(has("Visible = True"));
  EXPECT_FALSE(has("Font.Height = -11"));
  EXPECT_TRUE(has("    Font.Height = 20\n"));
  EXPECT_TRUE(has("    Font.Color = clRed\n"));
  EXPECT_TRUE(has("    OnChange = PanelChange\n"));
  EXPECT_TRUE(has("    Link = Knob\n"));
  // The layout is the writer's own: the bytes were on one line in the source text, and the strings
  // below had no comma. That is why the round trip further down compares two written texts and not
  // the output with kFormText.
  EXPECT_TRUE(has("    Data = {\n      DEADBEEF\n    }\n"));
  EXPECT_TRUE(has("    Lines.Strings = (\"first\", \"second\")\n"));
  EXPECT_TRUE(has("Options = [stItalic, stWide]"));
  EXPECT_TRUE(has("Ratio = 0.75"));
  // Knob: its class's own default (shSquare) is left out; Caption is never stored.
  size_t knob = text.find("object Knob");
  // The search starts at Knob because Panel's own Shape = shSquare stands earlier in the text.
  EXPECT_EQ(text.find("Shape", knob), std::string::npos);
  TTestForm again(nullptr);
  ReadComponentText(text, &again);
  EXPECT_EQ(WriteComponentText(&again), text);

  // A fresh component writes only what has no default.
  TTestForm bare(nullptr);
  bare.SetName(L"Bare");
  EXPECT_EQ(WriteComponentText(&bare), "object Bare: TTestForm\n  Left = 0\nend\n");
}

TEST_F(FormFiles, FaultyFilesAreRejectedWithAClearErrorAndLeaveNothingBehind) {
  struct Case {
    const char* body;
    const char* message;
  } cases[] = {
      {"object P: TNope\nend", "Class TNope not found on line 2"},
      {"object P: TNode\n  Colour = 1\nend", "Property P.Colour does not exist on line 3"},
      {"object P: TNode\n  Font.Weight = 1\nend", "Property P.Font.Weight does not exist on line 3"},
      {"object P: TNode\n  Shape = shOval\nend",
       "Invalid value for property Shape: shOval is not a member of TShape on line 3"},
      {"object P: TNode\n  Options = [stBold, stThin]\nend",
       "Invalid value for property Options: stThin is not a member of TStyleBits on line 3"},
      {"object P: TNode\n  Left = \"ten\"\nend",
       "Invalid value for property Left: an integer expected, found a string on line 3"},
      {"object P: TNode\n  Visible = Yes\nend",
       "Invalid value for property Visible: True or False expected, found an identifier on line 3"},
      {"object P: TNode\n  Margins = (1, 2)\nend",
       "Invalid value for property Margins: a list of four integers expected, found a list on line 3"},
      {"object P: TNode\n  Font.Color = clPurple\nend",
       "Invalid value for property Color: clPurple is not a known name on line 3"},
      {"object P: TNode\n  OnChange = Nowhere\nend", "Method Nowhere not found in TTestForm on line 3"},
      {"object P: TNode\n  OnChange = WrongKind\nend", "Method WrongKind of TTestForm does not fit event OnChange on line 3"},
      {"object P: TNode\n  Link = Ghost\nend", "Component Ghost not found (property Link of P) on line 3"},
      {"object P: TNode\n  Data = 5\nend", "Invalid value for property Data: binary data expected on line 3"},
      {"object P: TNode\nend\nobject P: TNode\nend", "A component named P already exists on line 4"},
      {"object F: TTestFont\nend", "TTestFont is not a component class on line 2"},
      {"object Panel: TOtherComp\nend", "Field Panel of TTestForm cannot hold a TOtherComp on line 2"},
      {"object 2: TNode\nend", "Object name or class name expected on line 2"},
  };
  for (const auto& c : cases) {
    std::string text = std::string("object Form: TTestForm\n") + c.body + "\nend\n";
    TTestForm form(nullptr);
    try {
      ReadComponentText(text, &form);
      ADD_FAILURE() << "accepted: " << c.body;
    } catch (const Exception& e) {
      EXPECT_EQ(ToUtf8(e.Message()), c.message) << c.body;
    }
    // Holds for late failures as well: in the case of the duplicate P, the first P had already
    // been made and must be freed again.
    EXPECT_EQ(form.ComponentCount(), 0) << "components made for a rejected file are freed: " << c.body;
    EXPECT_FALSE(form.IsLoading());
  }
  TTestForm other(nullptr);
  EXPECT_THROW(ReadComponentText("object X: TOtherComp\nend\n", &other), EReadError) << "the root class must match";
}

TEST_F(FormFiles, ReferencesToAnotherRootWaitUntilThatRootIsRead) {
  TTestForm form(nullptr);
  // Registered roots can be found by name from other files. The pointer is kept until
  // RemoveGlobalRoot, so the form is taken out again before it goes out of scope.
  AddGlobalRoot(&form);
  // The part before the dot names a root and the rest a component in it. An unknown root leaves
  // the reference pending, whereas a plain unknown name, such as Ghost in the faulty files, fails
  // at once.
  ReadComponentText("object Form2: TTestForm\n object Panel: TNode\n  Other = Module.Menu\n end\nend\n", &form);
  EXPECT_EQ(form.Panel->Other, nullptr);
  EXPECT_EQ(PendingGlobalFixups(), 1);
  {
    TTestForm module(nullptr);
    AddGlobalRoot(&module);
    // Reading gives this root the name Module, and the waiting reference is resolved before the
    // call returns.
    ReadComponentText("object Module: TTestForm\n object Menu: TNode\n end\nend\n", &module);
    EXPECT_EQ(PendingGlobalFixups(), 0);
    EXPECT_EQ(form.Panel->Other, module.FindComponent(L"Menu"));
    std::string text = WriteComponentText(&form);
    EXPECT_NE(text.find("Other = Module.Menu"), std::string::npos) << text;
    // Must come before the end of the block: module and its Menu die there, and Other would keep
    // pointing at freed memory.
    form.Panel->Other = nullptr;
  }
  // A pending reference of a component that goes away is dropped with it.
  TTestForm third(nullptr);
  ReadComponentText("object Third: TTestForm\n object Panel: TNode\n  Other = Nobody.Menu\n end\nend\n", &third);
  EXPECT_EQ(PendingGlobalFixups(), 1);
  // If the entry outlived Panel, resolving it later would write into a freed component.
  TObject::Free(third.Panel);
  EXPECT_EQ(PendingGlobalFixups(), 0);
  RemoveGlobalRoot(&form);
}

TEST_F(FormFiles, InheritedObjectsUpdateComponentsThatExistAlready) {
  TTestForm form(nullptr);
  auto* made = new TNode(&form);  // made by the form itself, as a constructor would
  made->SetName(L"Panel");
  made->SetParent(&form);
  made->Left = 7;
  // "inherited" looks up an existing component by name and changes just what the file mentions:
  // Width becomes 99 and Left stays 7. Without a component of that name the file is refused, as
  // the last check shows.
  ReadComponentText("object Form: TTestForm\n inherited Panel: TNode\n  Width = 99\n end\nend\n", &form);
  EXPECT_EQ(form.ComponentCount(), 1) << "no second panel";
  EXPECT_EQ(made->Width(), 99);
  EXPECT_EQ(made->Left, 7);
  EXPECT_THROW(ReadComponentText("object Form: TTestForm\n inherited Nothing: TNode\n end\nend\n", &form), EReadError);
}

TEST_F(FormFiles, ASecondRootOfTheSameFileGetsAUniqueName) {
  TTestForm a(nullptr), b(nullptr);
  // Both forms are registered before reading, so the second one's name is checked against the
  // first: Editor is taken and it becomes Editor_1.
  AddGlobalRoot(&a);
  AddGlobalRoot(&b);
  ReadComponentText("object Editor: TTestForm\nend\n", &a);
  ReadComponentText("object Editor: TTestForm\nend\n", &b);
  EXPECT_EQ(a.Name(), L"Editor");
  EXPECT_EQ(b.Name(), L"Editor_1");
  RemoveGlobalRoot(&a);
  RemoveGlobalRoot(&b);
}
