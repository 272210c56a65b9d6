/*
 * Builds live components from a parsed form tree and turns live components back into such a tree,
 * both driven by published property tables. Reading is recursive: ReadRootComponent calls the
 * root's ReadState, which leads to ReadData, and that calls ReadComponentNode for each child
 * object. References are collected during this walk and set after it; those naming an absent root
 * wait in a shared list that GlobalFixupReferences retries. Writing runs the same way through
 * WriteComponent, GetChildren and AddChild. In both directions DefineProperties handles values the
 * tables lack, with the reader or writer choosing which callback runs.
 */
#include "vcl/Filer.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "vcl/Collection.h"
#include "vcl/Consts.h"
#include "vcl/Streams.h"

namespace vcl {

namespace {

// A reference whose root did not exist when its file was read. The names are held as copies
// because the entry outlives the reader and its tree.
struct TGlobalFixup {
  TComponent* Component;
  TObject* Target;
  const TPropInfo* Prop;
  String RootName;
  String Name;
};

// A function-local static is built on first use, so the list is ready however early it is called.
std::vector<TGlobalFixup>& GlobalFixups() {
  static std::vector<TGlobalFixup> fixups;
  return fixups;
}

String Ascii(std::string_view s) { return FromAscii(s); }

String ObjectName(const TFormObject& o) { return Ascii(o.Name.empty() ? o.ClassName : o.Name); }

}  // namespace

// ---- TReader ---------------------------------------------------------------------------

TReader::TReader(const TFormObject& Tree) : TFiler(nullptr), tree_(Tree) {}

TReader::~TReader() = default;

// Never returns, so code after a failed check can rely on the condition that was checked.
void TReader::Fail(int line, const String& message) const {
  throw EReadError(Format(msg::ParseError, message, line));
}

void TReader::ReadRootComponent(TComponent* Root) {
  root_ = Root;
  owner_ = Root;
  parent_ = nullptr;
  bool classOk = false;
  // An ancestor's name is accepted too, which lets InitInheritedComponent read the texts of
  // several ancestor classes into one instance.
  for (const TClassInfo* c = &Root->ClassType(); c; c = c->Parent())
    if (tree_.ClassName == c->Name()) classOk = true;
  if (!classOk) Fail(tree_.Line, Format(msg::RootMismatch, Ascii(tree_.ClassName), Ascii(Root->ClassName())));

  Root->SetState(csLoading, true);
  Root->SetState(csReading, true);
  try {
    // A root that already has a name keeps it, so when several texts are read into one root, the
    // first name given stays.
    if (!tree_.Name.empty() && Root->Name().empty()) {
      // Several instances of one form: the second is named Form_1 and so on.
      String name = Ascii(tree_.Name);
      auto taken = [&](const String& n) {
        TComponent* r = FindGlobalRoot(n);
        return r && r != Root;
      };
      // The suffix is added to the tree's own name each time: with Form and Form_1 taken, the
      // tries are Form, Form_1 and Form_2, not Form_1_2.
      for (int i = 1; taken(name); ++i) name = Ascii(tree_.Name) + L"_" + IntToStr(i);
      Root->SetName(name);
    }
    loaded_.push_back(Root);
    current_ = &tree_;
    Root->ReadState(*this);
    // References are set with csReading already cleared but csLoading still on, so setters can
    // tell that loading is not finished.
    Root->SetState(csReading, false);
    // Stays inside the try block so that an unresolved reference also frees the components made so
    // far.
    ResolveFixups();
  } catch (...) {
    // Newest first, so a component is reached before an owner that was created ahead of it. Each
    // pointer is only compared with the owner's list until it is found there, because the
    // component may already have been freed along with something else.
    for (auto it = created_.rbegin(); it != created_.rend(); ++it) {
      TComponent* owner = it->second;
      bool alive = false;
      for (int i = 0; owner && i < owner->ComponentCount(); ++i)
        if (owner->Components(i) == it->first) alive = true;
      if (alive) TObject::Free(it->first);
    }
    Root->SetState(csReading, false);
    Root->SetState(csLoading, false);
    throw;
  }
  // References within this root are set by now, so a Loaded method can follow them.
  for (TComponent* c : loaded_) CallLoaded(c);
  // Has to come after the Loaded calls, because an entry is passed over while its root still
  // reports IsLoading.
  GlobalFixupReferences();
}

// Applies the properties of the current object first and then reads its children. The calls nest,
// one for each level of the tree, so the reader's position is kept in locals and put back
// afterwards.
void TReader::ReadData(TComponent* Instance) {
  const TFormObject& obj = *current_;
  TComponent* savedComponent = component_;
  component_ = Instance;
  for (const auto& p : obj.Properties) ReadProperty(Instance, Instance, p);
  component_ = savedComponent;

  TComponent* savedParent = parent_;
  TComponent* savedOwner = owner_;
  parent_ = Instance->GetChildParent();
  // Without an owner of its own to offer, the instance leaves owner_ alone, and its children go to
  // the same owner as itself.
  if (TComponent* o = Instance->GetChildOwner()) owner_ = o;
  for (const auto& child : obj.Children) ReadComponentNode(child);
  parent_ = savedParent;
  owner_ = savedOwner;
  current_ = &obj;
}

void TReader::ReadComponentNode(const TFormObject& node) {
  TComponent* c = nullptr;
  String name = Ascii(node.Name);
  // An inherited object creates nothing: it must already exist in the owner, and its properties
  // are applied on top. It is not entered in created_, so a failed read does not free it.
  if (node.Inherited) {
    c = owner_->FindComponent(name);
    if (!c) Fail(node.Line, Format(msg::UnresolvedReference, name, L"inherited", ObjectName(*current_)));
  } else {
    const TClassInfo* info = FindClassInfo(node.ClassName);
    if (!info) throw EClassNotFound(Format(msg::ParseError, Format(msg::ClassNotFound, Ascii(node.ClassName)), node.Line));
    if (!info->InheritsFrom(TComponent::StaticClass()))
      Fail(node.Line, Format(msg::NotAComponent, Ascii(node.ClassName)));
    if (!info->Creatable()) Fail(node.Line, Format(msg::AbstractCreate, Ascii(node.ClassName)));
    c = static_cast<TComponent*>(info->Create(owner_));
    // Recorded right after creation, so that a failure in any later step, even in SetName, frees
    // the component.
    created_.push_back({c, owner_});
  }
  c->SetState(csLoading, true);
  c->SetState(csReading, true);
  if (!node.Name.empty() && !node.Inherited) {
    try {
      c->SetName(name);
    } catch (const Exception& e) {
      Fail(node.Line, e.Message());
    }
    // A published field of the root with the component's name is pointed at the component. Set
    // returns false when the field cannot take it, which ends the read.
    if (const TFieldEntry* f = root_->ClassType().FindField(node.Name))
      if (!f->Set(root_, c)) Fail(node.Line, Format(msg::BadFieldClass, name, Ascii(root_->ClassName()), Ascii(c->ClassName())));
  }
  // Parents load before their children: a child's Loaded may take over what its
  // parent's Loaded settled.
  if (std::find(loaded_.begin(), loaded_.end(), c) == loaded_.end()) loaded_.push_back(c);
  // The parent is set before ReadState, so the component's properties are applied with the parent
  // already in place.
  if (parent_ && c->HasParent()) c->SetParentComponent(parent_);
  const TFormObject* saved = current_;
  current_ = &node;
  c->ReadState(*this);
  current_ = saved;
  c->SetState(csReading, false);
}

// Follows a dotted path one segment at a time. For "QuickFont.Height" the dot is at 9, so
// "QuickFont" is looked up first and must be a sub-object; start then becomes 10 and "Height" is
// set on that sub-object. Only the last segment may be a value or a defined property.
void TReader::ReadProperty(TComponent* component, TObject* target, const TFormProperty& p) {
  const std::string& path = p.Name;
  String where = (component ? component->Name() : String()) + L"." + Ascii(path);
  if (component && component->Name().empty()) where = Ascii(component->ClassName()) + L"." + Ascii(path);
  size_t start = 0;
  TObject* obj = target;
  for (;;) {
    size_t dot = path.find('.', start);
    std::string seg = path.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
    const TPropInfo* pi = obj->ClassType().FindProperty(seg);
    if (dot == std::string::npos) {
      if (pi) {
        if (pi->ReadOnly()) Fail(p.Line, Format(msg::ReadOnlyProperty, where));
        try {
          SetValue(component, obj, *pi, p.Value, p.Line);
        } catch (const EFilerError&) {
          // Such an error already names its line, so it passes unchanged; other exceptions from a
          // setter get the line and property added below.
          throw;
        } catch (const Exception& e) {
          Fail(p.Line, Format(msg::PropertyError, component ? component->Name() : String(), Ascii(path), e.Message()));
        }
        return;
      }
      // The tables do not know the name, so the object declares its own properties through
      // DefineProperties. Our DefineProperty compares each declared name with definedName_ and
      // sets consumed_ on a match; if none matches, the name is reported as unknown.
      auto* pers = dynamic_cast<TPersistent*>(obj);
      if (pers) {
        definedName_ = seg;
        definedValue_ = &p.Value;
        definedLine_ = p.Line;
        consumed_ = false;
        TComponent* saved = component_;
        component_ = component;
        try {
          pers->DefineProperties(*this);
        } catch (const EFilerError&) {
          component_ = saved;
          definedName_.clear();
          throw;
        } catch (const Exception& e) {
          component_ = saved;
          definedName_.clear();
          Fail(p.Line, Format(msg::PropertyError, component ? component->Name() : String(), Ascii(path), e.Message()));
        }
        component_ = saved;
        definedName_.clear();
        if (consumed_) return;
      }
      Fail(p.Line, Format(msg::UnknownProperty, where));
    }
    if (!pi || pi->Kind != TPropKind::Object) Fail(p.Line, Format(msg::UnknownProperty, where));
    obj = pi->GetSubObject(obj);
    if (!obj) Fail(p.Line, Format(msg::UnknownProperty, where));
    start = dot + 1;
  }
}

void TReader::BadValue(const TPropInfo& pi, const TFormValue&, int line, const std::string& detail) const {
  Fail(line, Format(msg::InvalidPropertyValue, Ascii(pi.Name), FromUtf8(detail)));
}

// Checks that the value's kind suits the property's kind, then calls the setter. Both bad and
// expect end in BadValue, which always throws, so the lines after a check can use the value
// without testing it again.
void TReader::SetValue(TComponent* component, TObject* target, const TPropInfo& pi, const TFormValue& v, int line) {
  auto bad = [&](const std::string& detail) { BadValue(pi, v, line, detail); };
  auto expect = [&](const char* what) { BadValue(pi, v, line, std::string(what) + " expected, found " + v.KindName()); };
  switch (pi.Kind) {
    case TPropKind::Int: {
      int64_t i = 0;
      if (v.Kind == TFormValue::Int) {
        i = v.IntValue;
      } else if (v.Kind == TFormValue::Ident) {
        int32_t iv;
        if (!ValueOfIdent(pi.Idents, v.IdentValue, iv)) bad(v.IdentValue + " is not a known name");
        i = iv;
      } else {
        expect("an integer");
      }
      // Accepts the signed and the unsigned 32-bit range together: -1 and 4294967295 pass,
      // 4294967296 does not.
      if (i < std::numeric_limits<int32_t>::min() || i > std::numeric_limits<uint32_t>::max())
        bad("integer out of range");
      pi.SetInt(target, i);
      return;
    }
    case TPropKind::Bool:
      if (v.Kind != TFormValue::Ident || (v.IdentValue != "True" && v.IdentValue != "False")) expect("True or False");
      pi.SetInt(target, v.IdentValue == "True");
      return;
    case TPropKind::Enum: {
      if (v.Kind != TFormValue::Ident) expect("an identifier");
      int o = pi.Enum->ValueOf(v.IdentValue);
      if (o < 0) bad(v.IdentValue + " is not a member of " + pi.Enum->Name);
      pi.SetInt(target, o);
      return;
    }
    case TPropKind::Set: {
      if (v.Kind != TFormValue::Set) expect("a set");
      uint64_t mask = 0;
      for (const auto& m : v.Members) {
        int o = pi.Enum->ValueOf(m);
        // Each ordinal becomes a bit of a 64-bit mask, so members with ordinals 0 and 2 give 1 + 4
        // = 5. An ordinal of 64 or more must be refused, since shifting by it is undefined.
        if (o < 0 || o >= 64) bad(m + " is not a member of " + pi.Enum->Name);
        mask |= uint64_t{1} << o;
      }
      pi.SetInt(target, static_cast<int64_t>(mask));
      return;
    }
    case TPropKind::Float:
      if (v.Kind == TFormValue::Float)
        pi.SetFloat(target, v.FloatValue);
      else if (v.Kind == TFormValue::Int)
        pi.SetFloat(target, static_cast<double>(v.IntValue));
      else if (v.Kind == TFormValue::Ident && (v.IdentValue == "NAN" || v.IdentValue == "INF" || v.IdentValue == "-INF"))
        pi.SetFloat(target, v.IdentValue == "NAN"   ? std::numeric_limits<double>::quiet_NaN()
                            : v.IdentValue == "INF" ? std::numeric_limits<double>::infinity()
                                                    : -std::numeric_limits<double>::infinity());
      else
        expect("a number");
      return;
    case TPropKind::String:
      if (v.Kind != TFormValue::Str) expect("a string");
      pi.SetString(target, v.StrValue);
      return;
    case TPropKind::Rect:
    case TPropKind::Point: {
      size_t n = pi.Kind == TPropKind::Rect ? 4 : 2;
      if (v.Kind != TFormValue::List || v.Items.size() != n) expect(n == 4 ? "a list of four integers" : "a list of two integers");
      int32_t a[4] = {0, 0, 0, 0};
      for (size_t i = 0; i < n; ++i) {
        if (v.Items[i].Kind != TFormValue::Int) expect(n == 4 ? "a list of four integers" : "a list of two integers");
        a[i] = static_cast<int32_t>(v.Items[i].IntValue);
      }
      // A point uses the same setter with the last two numbers left at zero: a list of 10 and 20
      // arrives as {10, 20, 0, 0}.
      pi.SetRect(target, TRect{a[0], a[1], a[2], a[3]});
      return;
    }
    case TPropKind::Object: {
      TObject* sub = pi.GetSubObject(target);
      // Only a collection can be given as a value here; other sub-objects are reached by dotted
      // names. ReadCollection takes its input from Value(), so definedValue_ has to point at v
      // first.
      if (auto* coll = dynamic_cast<TCollection*>(sub); coll && v.Kind == TFormValue::Collection) {
        definedValue_ = &v;
        definedLine_ = line;
        ReadCollection(*coll);
        definedValue_ = nullptr;
        return;
      }
      bad(std::string("nested properties expected, found ") + v.KindName());
      return;
    }
    case TPropKind::Ref: {
      if (v.Kind != TFormValue::Ident) expect("a component name");
      if (v.IdentValue == "nil") {
        pi.SetRef(target, nullptr);
        return;
      }
      // The named component may stand further down in the text, so the reference is only noted
      // here and ResolveFixups sets it.
      fixups_.push_back({component, target, &pi, v.IdentValue, line});
      return;
    }
    case TPropKind::Event: {
      if (v.Kind != TFormValue::Ident) expect("a method name");
      if (v.IdentValue == "nil") {
        pi.SetEvent(target, {});
        return;
      }
      const TMethodEntry* m = root_->ClassType().FindMethod(v.IdentValue);
      if (!m)
        throw EMethodNotFound(
            Format(msg::ParseError, Format(msg::MethodNotFound, Ascii(v.IdentValue), Ascii(root_->ClassName())), line));
      // The tag ties a method to the kind of event it can handle. Without this test the event
      // could call code that expects other parameters.
      if (m->EventTag != pi.EventTag)
        Fail(line, Format(msg::MethodMismatch, Ascii(v.IdentValue), Ascii(root_->ClassName()), Ascii(pi.Name)));
      pi.SetEvent(target, TMethod{m->Code, m->Self(root_)});
      return;
    }
  }
}

// Sets the references noted by SetValue once every component of the tree exists. A plain name is
// looked up in this root; "Data1.Table1" is split into root "Data1" and component "Table1".
void TReader::ResolveFixups() {
  for (const TFixup& f : fixups_) {
    String name = Ascii(f.Name);
    size_t dot = name.find(L'.');
    TComponent* found = nullptr;
    if (dot == String::npos) {
      found = root_->FindComponent(name);
      // FindComponent searches what the root owns, so a reference to the root itself needs its own
      // test.
      if (!found && SameText(root_->Name(), name)) found = root_;
      if (!found) Fail(f.Line, Format(msg::UnresolvedReference, name, Ascii(f.Prop->Name), f.Component->Name()));
    } else {
      String rootName = name.substr(0, dot), compName = name.substr(dot + 1);
      TComponent* r = SameText(root_->Name(), rootName) ? root_ : FindGlobalRoot(rootName);
      if (!r) {
        // An absent root is not an error, as it may be read later. A root that exists but lacks
        // the component is one.
        GlobalFixups().push_back({f.Component, f.Target, f.Prop, rootName, compName});
        continue;
      }
      found = r->FindComponent(compName);
      if (!found) Fail(f.Line, Format(msg::UnresolvedReference, name, Ascii(f.Prop->Name), f.Component->Name()));
    }
    if (!f.Prop->SetRef(f.Target, found))
      Fail(f.Line, Format(msg::WrongClass, name, Ascii(found->ClassName()), Ascii(f.Prop->RefClass->Name())));
  }
  fixups_.clear();
}

const TFormValue& TReader::Value() const {
  if (!definedValue_) throw EReadError(msg::ReadError);
  return *definedValue_;
}

int64_t TReader::ReadInteger() {
  const TFormValue& v = Value();
  if (v.Kind != TFormValue::Int) Fail(definedLine_, L"Integer expected");
  return v.IntValue;
}

double TReader::ReadFloat() {
  const TFormValue& v = Value();
  if (v.Kind == TFormValue::Int) return static_cast<double>(v.IntValue);
  if (v.Kind != TFormValue::Float) Fail(definedLine_, L"Number expected");
  return v.FloatValue;
}

String TReader::ReadString() {
  const TFormValue& v = Value();
  if (v.Kind != TFormValue::Str) Fail(definedLine_, L"String expected");
  return v.StrValue;
}

std::string TReader::ReadIdent() {
  const TFormValue& v = Value();
  if (v.Kind != TFormValue::Ident) Fail(definedLine_, L"Identifier expected");
  return v.IdentValue;
}

bool TReader::ReadBoolean() {
  std::string s = ReadIdent();
  if (s != "True" && s != "False") Fail(definedLine_, L"True or False expected");
  return s == "True";
}

std::vector<String> TReader::ReadStringList() {
  const TFormValue& v = Value();
  if (v.Kind != TFormValue::List) Fail(definedLine_, L"List of strings expected");
  std::vector<String> out;
  for (const auto& item : v.Items) {
    // Uses the item's own line where it has one, and the property's line when that is zero.
    if (item.Kind != TFormValue::Str) Fail(item.Line ? item.Line : definedLine_, L"List of strings expected");
    out.push_back(item.StrValue);
  }
  return out;
}

void TReader::ReadCollection(TCollection& Collection) {
  const TFormValue& v = Value();
  if (v.Kind != TFormValue::Collection) Fail(definedLine_, L"Collection items expected");
  // Reading the items can change definedValue_, for instance through a nested collection. The loop
  // therefore works from v, and the saved pointer is put back at the end.
  const TFormValue* saved = definedValue_;
  std::string savedName = definedName_;
  Collection.BeginUpdate();
  try {
    // The items in the text replace those already there; they are not added to them.
    Collection.Clear();
    for (const auto& item : v.Objects) {
      TCollectionItem* it = Collection.Add();
      // Passing component_ along makes references and messages from inside an item belong to the
      // component that holds the collection.
      for (const auto& p : item.Properties) ReadProperty(component_, it, p);
    }
  } catch (...) {
    Collection.EndUpdate();
    throw;
  }
  Collection.EndUpdate();
  definedValue_ = saved;
  definedName_ = savedName;
}

// Called for each name an object declares, but runs the callback only for the one being looked up.
// The first match sets consumed_, and later calls then return at once.
void TReader::DefineProperty(const char* Name, TReaderProc ReadData, TWriterProc, bool) {
  if (consumed_ || definedName_ != Name || !ReadData) return;
  consumed_ = true;
  std::string saved = definedName_;
  definedName_.clear();  // nested DefineProperties calls must not match again
  ReadData(*this);
  definedName_ = saved;
}

void TReader::DefineBinaryProperty(const char* Name, TStreamProc ReadData, TStreamProc, bool) {
  if (consumed_ || definedName_ != Name || !ReadData) return;
  consumed_ = true;
  const TFormValue& v = Value();
  if (v.Kind != TFormValue::Binary) Fail(definedLine_, Format(msg::InvalidPropertyValue, Ascii(Name), L"binary data expected"));
  TMemoryStream s;
  if (!v.Bytes.empty()) s.WriteBuffer(v.Bytes.data(), static_cast<int32_t>(v.Bytes.size()));
  // Writing left the position at the end, so it goes back to the start before the callback reads.
  s.SetPosition(0);
  std::string saved = definedName_;
  definedName_.clear();
  ReadData(s);
  definedName_ = saved;
}

// ---- global fixups ---------------------------------------------------------------------

void GlobalFixupReferences() {
  auto& list = GlobalFixups();
  for (size_t i = 0; i < list.size();) {
    // Taken as a copy because the entry is erased before the setter runs. After an erase the next
    // entry moves into position i, which is why only skipped entries advance the index.
    TGlobalFixup f = list[i];
    TComponent* r = FindGlobalRoot(f.RootName);
    TComponent* c = r ? r->FindComponent(f.Name) : nullptr;
    if (!c || r->IsLoading()) {
      ++i;
      continue;
    }
    list.erase(list.begin() + static_cast<ptrdiff_t>(i));
    f.Prop->SetRef(f.Target, c);
  }
}

// The entries hold bare pointers into a component, so they have to be dropped before it goes away.
void RemoveFixupReferences(TComponent* c) {
  auto& list = GlobalFixups();
  list.erase(std::remove_if(list.begin(), list.end(), [c](const TGlobalFixup& f) { return f.Component == c; }),
             list.end());
}

int PendingGlobalFixups() { return static_cast<int>(GlobalFixups().size()); }

// ---- TWriter ---------------------------------------------------------------------------

TFormObject TWriter::WriteRootComponent() { return WriteComponent(root_); }

TFormObject TWriter::WriteComponent(TComponent* c) {
  TFormObject node;
  node.Name = ToAscii(c->Name());
  node.ClassName = c->ClassName();
  c->SetState(csWriting, true);
  try {
    WriteProperties(c, std::string(), node.Properties, 0);
    // GetChildren reports each child to AddChild, which appends to whatever list children_ points
    // at. It is aimed at this node's list for the call and then returned to the enclosing one.
    std::vector<TFormObject>* saved = children_;
    children_ = &node.Children;
    c->GetChildren(MakeEvent<&TWriter::AddChild>(this), root_);
    children_ = saved;
  } catch (...) {
    c->SetState(csWriting, false);
    throw;
  }
  c->SetState(csWriting, false);
  return node;
}

void TWriter::AddChild(TComponent* child) {
  // WriteComponent moves children_ to the child's own list while it works, so the list to append
  // to is remembered first.
  std::vector<TFormObject>* mine = children_;
  TFormObject o = WriteComponent(child);
  mine->push_back(std::move(o));
  children_ = mine;
}

// Builds the name that ResolveFixups can find again: the root's own name, a plain name for what
// the root owns, or "Data1.Table1" for a component of another owner. False means no usable name
// exists, and the property is then left out.
bool TWriter::ReferenceName(TComponent* target, std::string& name) const {
  if (target == root_) {
    name = ToAscii(root_->Name());
    return !name.empty();
  }
  if (target->Name().empty()) return false;
  if (target->Owner() == root_) {
    name = ToAscii(target->Name());
    return true;
  }
  TComponent* r = target->Owner();
  if (!r || r->Name().empty()) return false;
  name = ToAscii(r->Name()) + "." + ToAscii(target->Name());
  return true;
}

void TWriter::WriteProperties(TObject* obj, const std::string& prefix, std::vector<TFormProperty>& out, int depth) {
  // Ends the recursion for sub-objects that lead back to each other.
  if (depth > 8) return;
  for (const TPropInfo* pi : obj->ClassType().Properties()) {
    if (!pi->IsStored(obj)) continue;
    // Sub-objects are exempt from both tests because their own properties are checked one by one
    // in the nested call.
    if (pi->Kind != TPropKind::Object && (pi->ReadOnly() || pi->IsDefault(obj))) continue;
    TFormProperty p;
    p.Name = prefix + pi->Name;
    TFormValue& v = p.Value;
    switch (pi->Kind) {
      case TPropKind::Int: {
        int64_t i = pi->GetInt(obj);
        const char* ident = IdentOf(pi->Idents, static_cast<int32_t>(i));
        v = ident ? TFormValue::MakeIdent(ident) : TFormValue::MakeInt(i);
        break;
      }
      case TPropKind::Bool: v = TFormValue::MakeIdent(pi->GetInt(obj) ? "True" : "False"); break;
      case TPropKind::Enum: {
        const char* n = pi->Enum->NameOf(static_cast<int>(pi->GetInt(obj)));
        // A value without a name could not be read back, so the property is left out.
        if (!n) continue;
        v = TFormValue::MakeIdent(n);
        break;
      }
      case TPropKind::Set: {
        v.Kind = TFormValue::Set;
        uint64_t mask = static_cast<uint64_t>(pi->GetInt(obj));
        for (int b = 0; b < 64; ++b)
          if (mask & (uint64_t{1} << b))
            if (const char* n = pi->Enum->NameOf(b)) v.Members.push_back(n);
        break;
      }
      case TPropKind::Float: v = TFormValue::MakeFloat(pi->GetFloat(obj)); break;
      case TPropKind::String: v = TFormValue::MakeString(pi->GetString(obj)); break;
      case TPropKind::Rect:
      case TPropKind::Point: {
        TRect r = pi->GetRect(obj);
        v.Kind = TFormValue::List;
        v.Items.push_back(TFormValue::MakeInt(r.Left));
        v.Items.push_back(TFormValue::MakeInt(r.Top));
        if (pi->Kind == TPropKind::Rect) {
          v.Items.push_back(TFormValue::MakeInt(r.Right));
          v.Items.push_back(TFormValue::MakeInt(r.Bottom));
        }
        break;
      }
      case TPropKind::Object: {
        TPersistent* sub = pi->GetSubObject(obj);
        // The sub-object's properties go into the same list under a longer prefix, such as
        // "QuickFont.", and the object itself gets no entry.
        if (sub) WriteProperties(sub, p.Name + ".", out, depth + 1);
        continue;
      }
      case TPropKind::Ref: {
        std::string name;
        if (!ReferenceName(pi->GetRef(obj), name)) continue;
        v = TFormValue::MakeIdent(name);
        break;
      }
      case TPropKind::Event: {
        TMethod m = pi->GetEvent(obj);
        const TMethodEntry* e = root_->ClassType().FindMethodByCode(m.Code);
        // The text can only name methods of the root, so a handler bound to another object is not
        // written.
        if (!e || e->Self(root_) != m.Data) continue;
        v = TFormValue::MakeIdent(e->Name);
        break;
      }
    }
    out.push_back(std::move(p));
  }
  if (auto* pers = dynamic_cast<TPersistent*>(obj)) {
    // DefineProperty writes through out_ and prefix_. They are saved because a callback that
    // writes a collection comes back into this method with a different list.
    std::vector<TFormProperty>* savedOut = out_;
    std::string savedPrefix = prefix_;
    out_ = &out;
    prefix_ = prefix;
    pers->DefineProperties(*this);
    out_ = savedOut;
    prefix_ = savedPrefix;
  }
}

// Only holds the value; DefineProperty adds it to the list once the callback has returned. A
// second call within one callback replaces the first value.
void TWriter::WriteValue(TFormValue v) {
  pending_ = std::move(v);
  hasPending_ = true;
}

void TWriter::WriteStringList(const std::vector<String>& items) {
  TFormValue v;
  v.Kind = TFormValue::List;
  for (const auto& s : items) v.Items.push_back(TFormValue::MakeString(s));
  WriteValue(std::move(v));
}

void TWriter::WriteCollection(TCollection& Collection) {
  TFormValue v;
  v.Kind = TFormValue::Collection;
  std::vector<TFormProperty>* savedOut = out_;
  std::string savedPrefix = prefix_;
  for (int i = 0; i < Collection.Count(); ++i) {
    TFormObject item;
    WriteProperties(Collection.Items(i), std::string(), item.Properties, 1);
    v.Objects.push_back(std::move(item));
  }
  out_ = savedOut;
  prefix_ = savedPrefix;
  // Comes last because writing the items can run other DefineProperty calls, which clear the
  // pending value.
  WriteValue(std::move(v));
}

void TWriter::DefineProperty(const char* Name, TReaderProc, TWriterProc WriteData, bool HasData) {
  if (!HasData || !WriteData || !out_) return;
  hasPending_ = false;
  std::vector<TFormProperty>* out = out_;
  std::string prefix = prefix_;
  WriteData(*this);
  // A callback that stored no value leaves no property behind.
  if (!hasPending_) return;
  TFormProperty p;
  p.Name = prefix + Name;
  p.Value = std::move(pending_);
  hasPending_ = false;
  out->push_back(std::move(p));
}

void TWriter::DefineBinaryProperty(const char* Name, TStreamProc, TStreamProc WriteData, bool HasData) {
  if (!HasData || !WriteData || !out_) return;
  TMemoryStream s;
  WriteData(s);
  TFormProperty p;
  p.Name = prefix_ + Name;
  p.Value.Kind = TFormValue::Binary;
  auto* bytes = static_cast<const uint8_t*>(s.Memory());
  p.Value.Bytes.assign(bytes, bytes + s.Size());
  out_->push_back(std::move(p));
}

// ---- text in and out -------------------------------------------------------------------

void ReadComponentText(std::string_view utf8, TComponent* Root) {
  // The reader keeps a reference to the tree, not a copy, so the tree must outlive it.
  TFormObject tree = ParseFormText(utf8);
  TReader reader(tree);
  reader.ReadRootComponent(Root);
}

TComponent* CreateComponentFromText(std::string_view utf8, TComponent* Owner) {
  TFormObject tree = ParseFormText(utf8);
  const TClassInfo* info = FindClassInfo(tree.ClassName);
  if (!info) throw EClassNotFound(Format(msg::ParseError, Format(msg::ClassNotFound, Ascii(tree.ClassName)), tree.Line));
  if (!info->InheritsFrom(TComponent::StaticClass()) || !info->Creatable())
    throw EReadError(Format(msg::ParseError, Format(msg::AbstractCreate, Ascii(tree.ClassName)), tree.Line));
  auto* root = static_cast<TComponent*>(info->Create(Owner));
  try {
    TReader reader(tree);
    reader.ReadRootComponent(root);
  } catch (...) {
    // On failure the reader frees only the components it created itself, so the root made here has
    // to be freed here.
    TObject::Free(root);
    throw;
  }
  return root;
}

std::string WriteComponentText(TComponent* Root) {
  TWriter writer(Root);
  return PrintFormText(writer.WriteRootComponent());
}

}  // namespace vcl
