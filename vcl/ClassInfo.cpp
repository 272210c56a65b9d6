/*
 * Builds class records on demand, answers lookups in them and keeps the registry that finds a
 * class by name. The first lookup of a property, method or field runs Build, which copies the
 * parent's property list and then lets the class's declare function add to it. Properties are
 * therefore searched in one flat list, while methods and fields are looked up class by class
 * towards the root. Records are held by address and never copied, so they must live as long as the
 * program uses them.
 */
#include "vcl/ClassInfo.h"

#include <cstring>
#include <map>
#include <string>

#include "vcl/Persistent.h"

namespace vcl {

const char* TEnumInfo::NameOf(int ordinal) const {
  return ordinal >= 0 && ordinal < Count() ? Names[static_cast<size_t>(ordinal)] : nullptr;
}

int TEnumInfo::ValueOf(std::string_view name) const {
  for (int i = 0; i < Count(); ++i)
    if (name == Names[static_cast<size_t>(i)]) return i;
  return -1;
}

const char* IdentOf(TIdentMap map, int32_t value) {
  for (const auto& e : map)
    if (e.Value == value) return e.Name;
  return nullptr;
}

bool ValueOfIdent(TIdentMap map, std::string_view name, int32_t& value) {
  for (const auto& e : map)
    if (name == e.Name) {
      value = e.Value;
      return true;
    }
  return false;
}

bool TPropInfo::ReadOnly() const {
  switch (Kind) {
    case TPropKind::Int:
    case TPropKind::Bool:
    case TPropKind::Enum:
    case TPropKind::Set: return SetInt == nullptr;
    case TPropKind::Float: return SetFloat == nullptr;
    case TPropKind::String: return SetString == nullptr;
    case TPropKind::Rect:
    case TPropKind::Point: return SetRect == nullptr;
    case TPropKind::Object: return false;  // written through its own properties
    case TPropKind::Ref: return SetRef == nullptr;
    case TPropKind::Event: return SetEvent == nullptr;
  }
  return true;
}

bool TPropInfo::IsStored(const TObject* obj) const { return StoredFn ? StoredFn(obj) : StoredConst; }

// An ordinal, rectangle or point without a declared default is never default, whereas a float is
// then compared with 0 and a string with the empty DefaultString. A sub-object always answers
// false, leaving the decision to its nested properties.
bool TPropInfo::IsDefault(const TObject* obj) const {
  switch (Kind) {
    case TPropKind::Int:
    case TPropKind::Bool:
    case TPropKind::Enum:
    case TPropKind::Set: return HasDefault && GetInt(obj) == DefaultInt;
    case TPropKind::Float: return GetFloat(obj) == (HasDefault ? DefaultFloat : 0.0);
    case TPropKind::String: return GetString(obj) == DefaultString;
    case TPropKind::Rect:
    case TPropKind::Point: return HasDefault && GetRect(obj) == DefaultRect;
    case TPropKind::Object: return false;
    case TPropKind::Ref: return GetRef(obj) == nullptr;
    case TPropKind::Event: return !GetEvent(obj);
  }
  return false;
}

TClassInfo::TClassInfo(const char* name, const TClassInfo* parent, TCreateFn create, DeclareFn declare)
    : name_(name), parent_(parent), create_(create), declare_(declare) {}

// A class counts as inheriting from itself. Addresses can be compared because each class has a
// single static record.
bool TClassInfo::InheritsFrom(const TClassInfo& c) const {
  for (const TClassInfo* p = this; p; p = p->parent_)
    if (p == &c) return true;
  return false;
}

TObject* TClassInfo::Create(TComponent* owner) const { return create_ ? create_(owner) : nullptr; }

void TClassInfo::Build() const {
  // The building_ flag makes a lookup during declaration return the partial list instead of
  // recursing.
  if (built_ || building_) return;
  auto* self = const_cast<TClassInfo*>(this);
  self->building_ = true;
  // Must come before declare_, so that AddProperty finds the inherited entries it may have to
  // replace. The copied pointers still refer to records owned by the parent.
  if (parent_) self->all_ = parent_->Properties();
  if (declare_) declare_(*self);
  self->building_ = false;
  self->built_ = true;
}

const std::vector<const TPropInfo*>& TClassInfo::Properties() const {
  Build();
  return all_;
}

TPropInfo& TClassInfo::AddProperty(TPropInfo info) {
  own_.push_back(std::make_unique<TPropInfo>(std::move(info)));
  TPropInfo* p = own_.back().get();
  // With Left, Top, Width inherited, declaring Top again puts the new record in the second place
  // and keeps the order. The parent's own list is unaffected.
  for (auto& existing : all_)
    if (std::strcmp(existing->Name, p->Name) == 0) {
      existing = p;
      return *p;
    }
  all_.push_back(p);
  return *p;
}

const TPropInfo* TClassInfo::FindProperty(std::string_view name) const {
  for (const TPropInfo* p : Properties())
    if (name == p->Name) return p;
  return nullptr;
}

// The search starts at the class itself, so its method hides a parent's of the same name.
const TMethodEntry* TClassInfo::FindMethod(std::string_view name) const {
  for (const TClassInfo* c = this; c; c = c->parent_) {
    c->Build();
    for (const auto& m : c->methods_)
      if (name == m.Name) return &m;
  }
  return nullptr;
}

const TMethodEntry* TClassInfo::FindMethodByCode(void* code) const {
  for (const TClassInfo* c = this; c; c = c->parent_) {
    c->Build();
    for (const auto& m : c->methods_)
      if (m.Code == code) return &m;
  }
  return nullptr;
}

const TFieldEntry* TClassInfo::FindField(std::string_view name) const {
  for (const TClassInfo* c = this; c; c = c->parent_) {
    c->Build();
    for (const auto& f : c->fields_)
      if (name == f.Name) return &f;
  }
  return nullptr;
}

namespace {
std::map<std::string, const TClassInfo*, std::less<>>& Registry() {
  // Created on first call, because registrars in other translation units run at start-up in no
  // fixed order. The transparent comparison lets a string_view be looked up without building a
  // string.
  static std::map<std::string, const TClassInfo*, std::less<>> registry;
  return registry;
}
}  // namespace

// If the name is already taken, emplace keeps the earlier class.
void RegisterClassInfo(const TClassInfo& c) { Registry().emplace(c.Name(), &c); }

const TClassInfo* FindClassInfo(std::string_view name) {
  auto& r = Registry();
  auto it = r.find(name);
  return it == r.end() ? nullptr : it->second;
}

}  // namespace vcl
