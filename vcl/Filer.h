// Reading and writing components as form files (the tree of vcl/FormText.h).
//
// Reading (TReader) maps each object of the tree onto a component: the root object
// onto an existing root, child objects onto new components created by class name
// (vcl::FindClassInfo), owned by the root and given their parent through
// SetParentComponent (a control's parent is the control whose object encloses it).
// Properties are applied in file order through the published property tables
// (vcl/ClassInfo.h); dotted paths reach sub-objects ("QuickFont.Height"); names the
// tables do not know go to the object's DefineProperties (binary data, string lists,
// collection items). Events name published methods of the root. References name
// components of the root, or "Root.Component" of another root (vcl::GlobalRoots);
// references to a root that does not exist yet stay pending until that root has been
// read. When everything is read, Loaded runs for the root and then for every
// component in reading order.
//
// Any fault raises an EFilerError descendant whose message names the line and what is
// wrong; the components made for the file so far are freed again.
//
// Writing (TWriter) does the reverse: every published property that is stored and
// differs from its default, then defined properties that have data, then the
// children that GetChildren lists.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "vcl/Component.h"
#include "vcl/FormText.h"

namespace vcl {

class TReader;
class TWriter;
class TStream;
class TCollection;

using TReaderProc = TEvent<void(TReader& Reader)>;
using TWriterProc = TEvent<void(TWriter& Writer)>;
using TStreamProc = TEvent<void(TStream& Stream)>;

class TFiler : public TObject {
 public:
  explicit TFiler(TComponent* Root) : root_(Root) {}
  TComponent* Root() const { return root_; }

  // A value of the object's own, stored under Name when HasData (for writing).
  virtual void DefineProperty(const char* Name, TReaderProc ReadData, TWriterProc WriteData, bool HasData) = 0;
  virtual void DefineBinaryProperty(const char* Name, TStreamProc ReadData, TStreamProc WriteData, bool HasData) = 0;

 protected:
  TComponent* root_;
};

class TReader : public TFiler {
 public:
  explicit TReader(const TFormObject& Tree);
  ~TReader() override;

  // Reads the tree into Root, which must be of the class the tree names or of a
  // descendant of it.
  void ReadRootComponent(TComponent* Root);
  // Reads the current object's properties and children into Instance (called by
  // TComponent::ReadState).
  void ReadData(TComponent* Instance);
  TComponent* Owner() const { return owner_; }
  TComponent* Parent() const { return parent_; }

  // For DefineProperty readers: the value being read, and typed views of it that
  // raise EReadError when the value has another kind.
  const TFormValue& Value() const;
  int64_t ReadInteger();
  double ReadFloat();
  String ReadString();
  std::string ReadIdent();
  bool ReadBoolean();
  std::vector<String> ReadStringList();
  void ReadCollection(TCollection& Collection);

  void DefineProperty(const char* Name, TReaderProc ReadData, TWriterProc WriteData, bool HasData) override;
  void DefineBinaryProperty(const char* Name, TStreamProc ReadData, TStreamProc WriteData, bool HasData) override;

 private:
  struct TFixup {
    TComponent* Component;  // the component whose (sub-)object holds the property
    TObject* Target;
    const TPropInfo* Prop;
    std::string Name;
    int Line;
  };
  void ReadComponentNode(const TFormObject& node);
  void ReadProperty(TComponent* component, TObject* target, const TFormProperty& p);
  void SetValue(TComponent* component, TObject* target, const TPropInfo& pi, const TFormValue& v, int line);
  void ResolveFixups();
  [[noreturn]] void Fail(int line, const String& message) const;
  [[noreturn]] void BadValue(const TPropInfo& pi, const TFormValue& v, int line, const std::string& detail) const;

  const TFormObject& tree_;
  const TFormObject* current_ = nullptr;
  TComponent* owner_ = nullptr;
  TComponent* parent_ = nullptr;
  TComponent* component_ = nullptr;  // the component whose properties are being read
  std::vector<TComponent*> loaded_;
  std::vector<std::pair<TComponent*, TComponent*>> created_;  // (component, owner)
  std::vector<TFixup> fixups_;
  // Looking up a defined property.
  std::string definedName_;
  const TFormValue* definedValue_ = nullptr;
  bool consumed_ = false;
  int definedLine_ = 0;
};

class TWriter : public TFiler {
 public:
  explicit TWriter(TComponent* Root) : TFiler(Root) {}

  TFormObject WriteRootComponent();

  // For DefineProperty writers: the value to store.
  void WriteValue(TFormValue v);
  void WriteInteger(int64_t v) { WriteValue(TFormValue::MakeInt(v)); }
  void WriteFloat(double v) { WriteValue(TFormValue::MakeFloat(v)); }
  void WriteString(const String& v) { WriteValue(TFormValue::MakeString(v)); }
  void WriteIdent(std::string v) { WriteValue(TFormValue::MakeIdent(std::move(v))); }
  void WriteBoolean(bool v) { WriteIdent(v ? "True" : "False"); }
  void WriteStringList(const std::vector<String>& items);
  void WriteCollection(TCollection& Collection);

  void DefineProperty(const char* Name, TReaderProc ReadData, TWriterProc WriteData, bool HasData) override;
  void DefineBinaryProperty(const char* Name, TStreamProc ReadData, TStreamProc WriteData, bool HasData) override;

 private:
  TFormObject WriteComponent(TComponent* c);
  void AddChild(TComponent* child);
  void WriteProperties(TObject* obj, const std::string& prefix, std::vector<TFormProperty>& out, int depth);
  bool ReferenceName(TComponent* target, std::string& name) const;

  std::vector<TFormObject>* children_ = nullptr;
  std::vector<TFormProperty>* out_ = nullptr;
  std::string prefix_;
  TFormValue pending_;
  bool hasPending_ = false;
};

// Text in, components out: reads form-file text into an existing root.
void ReadComponentText(std::string_view utf8, TComponent* Root);
// Creates the root the text names (with the given owner) and reads it.
TComponent* CreateComponentFromText(std::string_view utf8, TComponent* Owner);
// The root and everything it owns as form-file text.
std::string WriteComponentText(TComponent* Root);

// References to roots that did not exist yet when their file was read.
void GlobalFixupReferences();
void RemoveFixupReferences(TComponent* c);
int PendingGlobalFixups();

}  // namespace vcl
