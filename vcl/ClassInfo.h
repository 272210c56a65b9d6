// Class records: what form files need to know about a class, declared once per class.
//
// A class that takes part in form files declares itself in its body and lists its
// published properties, methods and component fields in one function:
//
//   class TKnob : public TControl {
//     VCL_DECLARE_CLASS(TKnob, TControl)
//    public:
//     explicit TKnob(TComponent* owner);
//     int Value() const; void SetValue(int v);
//     TNotifyEvent OnChange;
//   };
//
//   VCL_DEFINE_CLASS(TKnob)                 // creatable by name; VCL_DEFINE_ABSTRACT_CLASS otherwise
//   void TKnob::DeclareProperties(vcl::TClassDecl<TKnob>& d) {
//     d.Int<&TKnob::Value, &TKnob::SetValue>("Value").Default(0);
//     d.Event<&TKnob::OnChange>("OnChange");
//   }
//
// The property list of a class is its parent's list followed by its own declarations
// in declaration order (the order a writer emits and a reader of our own files meets
// them); a name declared again replaces the parent's entry in place, which is how a
// descendant changes a default. Records are built on first use, so class records of
// other translation units may be referenced freely; every record of a creatable class
// is also entered in the class registry at start-up, by name.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "vcl/Events.h"
#include "vcl/System.h"
#include "vcl/Types.h"

namespace vcl {

class TPersistent;
class TComponent;
template <class T> class TClassDecl;

// Names of the members of an enumeration, in ordinal order.
struct TEnumInfo {
  const char* Name;
  std::span<const char* const> Names;
  int Count() const { return static_cast<int>(Names.size()); }
  const char* NameOf(int ordinal) const;  // nullptr when out of range
  int ValueOf(std::string_view name) const;  // -1 when unknown (names compare exactly)
};

// Integer values that have names in form files (colours, cursors).
struct TIdentEntry {
  int32_t Value;
  const char* Name;
};
using TIdentMap = std::span<const TIdentEntry>;
const char* IdentOf(TIdentMap map, int32_t value);
bool ValueOfIdent(TIdentMap map, std::string_view name, int32_t& value);

enum class TPropKind : uint8_t {
  Int,      // integral values, optionally with names (TIdentMap)
  Bool,
  Enum,     // TEnumInfo
  Set,      // set of an enumeration: a bit mask, bit n for member n
  Float,
  String,
  Rect,     // four integers
  Point,    // two integers
  Object,   // an owned sub-object (TPersistent) whose own properties are nested
  Ref,      // a reference to a component, by name
  Event,    // a method of the root object, by name
};

// One published property. Accessors are plain functions made from the class's own
// getter and setter; a property without setter is read-only (never read from a file;
// written only when it is a sub-object).
struct TPropInfo {
  const char* Name = "";
  TPropKind Kind = TPropKind::Int;
  const TEnumInfo* Enum = nullptr;  // Enum and Set
  TIdentMap Idents;                 // Int
  const TClassInfo* RefClass = nullptr;   // Ref: the class the target must inherit from
  const void* EventTag = nullptr;   // Event: identity of the event's signature

  // The declared default (kept in the member that matches Kind).
  bool HasDefault = false;
  int64_t DefaultInt = 0;    // Int, Bool, Enum, Set (as mask)
  double DefaultFloat = 0;
  String DefaultString;
  TRect DefaultRect;        // Rect, Point (X, Y in Left, Top)

  // Stored condition: a constant, or a predicate of the object.
  bool StoredConst = true;
  bool (*StoredFn)(const TObject*) = nullptr;

  int64_t (*GetInt)(const TObject*) = nullptr;  // Int, Bool, Enum, Set
  void (*SetInt)(TObject*, int64_t) = nullptr;
  double (*GetFloat)(const TObject*) = nullptr;
  void (*SetFloat)(TObject*, double) = nullptr;
  String (*GetString)(const TObject*) = nullptr;
  void (*SetString)(TObject*, const String&) = nullptr;
  TRect (*GetRect)(const TObject*) = nullptr;  // Rect, Point (X, Y in Left, Top)
  void (*SetRect)(TObject*, const TRect&) = nullptr;
  TPersistent* (*GetSubObject)(TObject*) = nullptr;  // Object
  void (*SetSubObject)(TObject*, TPersistent*) = nullptr;
  TComponent* (*GetRef)(const TObject*) = nullptr;  // Ref
  bool (*SetRef)(TObject*, TComponent*) = nullptr;  // false: wrong class
  TMethod (*GetEvent)(const TObject*) = nullptr;
  void (*SetEvent)(TObject*, TMethod) = nullptr;

  bool ReadOnly() const;
  bool IsStored(const TObject* obj) const;
  // True when the current value equals the declared default (or the implicit one:
  // 0 for floats, empty for strings, nil for references and events).
  bool IsDefault(const TObject* obj) const;
};

// A published method: what an event in a form file can be bound to by name.
struct TMethodEntry {
  const char* Name;
  const void* EventTag;
  void* Code;                       // the trampoline of the bound event
  void* (*Self)(TObject* root);     // the root as the method's class, as the event's data
};

// A published component field of a root class: set to the component of that name
// when a form file creates it, cleared when that component leaves its owner.
struct TFieldEntry {
  const char* Name;
  bool (*Set)(TObject* root, TComponent* value);  // false: wrong class
};

using TCreateFn = TObject* (*)(TComponent* owner);

class TClassInfo {
 public:
  using DeclareFn = void (*)(TClassInfo&);
  TClassInfo(const char* name, const TClassInfo* parent, TCreateFn create, DeclareFn declare);

  const char* Name() const { return name_; }
  const TClassInfo* Parent() const { return parent_; }
  bool InheritsFrom(const TClassInfo& c) const;
  bool Creatable() const { return create_ != nullptr; }
  // Creates an instance (components with the owner); nullptr for abstract classes.
  TObject* Create(TComponent* owner) const;

  // Properties in stream order, the parent's first.
  const std::vector<const TPropInfo*>& Properties() const;
  const TPropInfo* FindProperty(std::string_view name) const;
  const TMethodEntry* FindMethod(std::string_view name) const;  // this class and parents
  const TMethodEntry* FindMethodByCode(void* code) const;
  const TFieldEntry* FindField(std::string_view name) const;

  // Used by TClassDecl while the record is built.
  TPropInfo& AddProperty(TPropInfo info);
  void AddMethod(const TMethodEntry& m) { methods_.push_back(m); }
  void AddField(const TFieldEntry& f) { fields_.push_back(f); }

 private:
  void Build() const;
  const char* name_;
  const TClassInfo* parent_;
  TCreateFn create_;
  DeclareFn declare_;
  mutable bool built_ = false;
  mutable bool building_ = false;
  mutable std::vector<std::unique_ptr<TPropInfo>> own_;
  mutable std::vector<const TPropInfo*> all_;
  std::vector<TMethodEntry> methods_;
  std::vector<TFieldEntry> fields_;
};

// The class registry: creatable classes by name.
void RegisterClassInfo(const TClassInfo& c);
const TClassInfo* FindClassInfo(std::string_view name);  // nullptr when unknown

namespace detail {
template <class E> inline const char kEventTag = 0;
struct TClassRegistrar {
  explicit TClassRegistrar(const TClassInfo& c) { RegisterClassInfo(c); }
};
}  // namespace detail

// Identity of an event type, shared by event properties and published methods.
template <class E>
const void* EventTagOf() {
  return &detail::kEventTag<E>;
}

}  // namespace vcl

// Declares the class record of Class, whose base is Base. Leaves the access public.
#define VCL_DECLARE_CLASS(Class, Base)                                        \
 public:                                                                      \
  using inherited = Base;                                                     \
  static const ::vcl::TClassInfo& StaticClass();                             \
  const ::vcl::TClassInfo& ClassType() const override { return StaticClass(); } \
  static void DeclareProperties(::vcl::TClassDecl<Class>& d);                \
                                                                              \
 public:

#include "vcl/ClassDecl_p.h"

// Defines the record of a creatable class: components are made with (owner), other
// persistent classes with ().
#define VCL_DEFINE_CLASS(Class)                                                        \
  const ::vcl::TClassInfo& Class::StaticClass() {                                      \
    static const ::vcl::TClassInfo info(#Class, &Class::inherited::StaticClass(),     \
                                        &::vcl::detail::CreateInstance<Class>,         \
                                        &::vcl::detail::Declare<Class>);               \
    return info;                                                                       \
  }                                                                                    \
  static const ::vcl::detail::TClassRegistrar vclRegistrar_##Class(Class::StaticClass());

#define VCL_DEFINE_ABSTRACT_CLASS(Class)                                               \
  const ::vcl::TClassInfo& Class::StaticClass() {                                      \
    static const ::vcl::TClassInfo info(#Class, &Class::inherited::StaticClass(), nullptr, \
                                        &::vcl::detail::Declare<Class>);               \
    return info;                                                                       \
  }

// For classes that publish nothing of their own.
#define VCL_NO_PROPERTIES(Class) \
  void Class::DeclareProperties(::vcl::TClassDecl<Class>&) {}
