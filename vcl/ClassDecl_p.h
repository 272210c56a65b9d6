// The declaration builder behind VCL_DECLARE_CLASS: turns a class's getters, setters,
// methods and fields into the plain accessor functions of its TPropInfo records.
// Included by vcl/ClassInfo.h only.
#pragma once

#include <type_traits>

namespace vcl {
namespace detail {

// Chosen at compile time by ToOrdinal and FromOrdinal: a TSet travels as its mask, while other
// types go through a plain cast.
template <class T> struct IsTSet : std::false_type {};
template <class E> struct IsTSet<TSet<E>> : std::true_type {};

// The value a getter (a data member or a member function) yields, decayed.
template <auto G, class T>
decltype(auto) CallGet(const T* o) {
  // Handles both forms of getter: a data member is read in place, without a copy, and a member
  // function is called. The const_cast lets a getter that isn't const, such as TCanvas::Font(),
  // serve a const object.
  if constexpr (std::is_member_object_pointer_v<decltype(G)>)
    return (o->*G);
  else
    return (const_cast<T*>(o)->*G)();
}
// The null pointer is never dereferenced, because decltype doesn't evaluate the call. Decay
// removes the const and reference that reading a field adds.
template <auto G, class T>
using GetType = std::decay_t<decltype(CallGet<G>(static_cast<const T*>(nullptr)))>;

// Matches setters with one parameter that return void or bool; with another shape the type stays
// undefined and the declaration fails to compile. A setter taking const String& gives String.
template <class M> struct SetterArg;
template <class C, class P> struct SetterArg<void (C::*)(P)> { using type = std::decay_t<P>; };
template <class C, class P> struct SetterArg<bool (C::*)(P)> { using type = std::decay_t<P>; };
template <auto S, bool Object = std::is_member_object_pointer_v<decltype(S)>> struct SetType;
template <auto S> struct SetType<S, false> { using type = typename SetterArg<decltype(S)>::type; };
template <class C, class M, M C::*S> struct SetType<S, true> { using type = std::decay_t<M>; };

template <auto S, class T, class V>
void CallSet(T* o, V&& v) {
  // A bool returned by the setter is dropped here.
  if constexpr (std::is_member_object_pointer_v<decltype(S)>)
    o->*S = std::forward<V>(v);
  else
    (o->*S)(std::forward<V>(v));
}

// A set becomes its mask, with bit n for member n: csFontValid (1) and csBrushValid (3) together
// give 2 + 8 = 10.
template <class V>
int64_t ToOrdinal(const V& v) {
  if constexpr (IsTSet<V>::value)
    return static_cast<int64_t>(v.Mask());
  else
    return static_cast<int64_t>(v);
}
template <class V>
V FromOrdinal(int64_t i) {
  // There is no range check, so the caller must pass a value that V can hold.
  if constexpr (IsTSet<V>::value)
    return V::FromMask(static_cast<uint64_t>(i));
  else if constexpr (std::is_same_v<V, bool>)
    return i != 0;
  else
    return static_cast<V>(i);
}

// The owner is passed on if T has a constructor that takes one; otherwise the default constructor
// runs and the owner is ignored.
template <class T>
TObject* CreateInstance(TComponent* owner) {
  T* obj;
  if constexpr (std::is_constructible_v<T, TComponent*>)
    obj = new T(owner);
  else
    obj = new T();
  try {
    // Runs once the constructor has finished, so virtual calls reach T's own overrides. If it
    // throws, nobody else holds the object yet, so it is freed here before the exception goes on.
    obj->AfterConstruction();
  } catch (...) {
    TObject::Free(obj);
    throw;
  }
  return obj;
}

// TClassInfo::Build calls this through a plain function pointer; the builder d lives just for this
// call, while what it declares stays in info.
template <class T>
void Declare(TClassInfo& info) {
  TClassDecl<T> d(info);
  T::DeclareProperties(d);
}

}  // namespace detail

template <class T>
class TClassDecl {
 public:
  explicit TClassDecl(TClassInfo& info) : info_(info) {}

  // Refines the property just declared.
  class TPropRef {
   public:
    explicit TPropRef(TPropInfo& p) : p_(p) {}
    // The type of v, not the property's Kind, picks the member that is filled. A Float property
    // therefore needs Default(1.0): Default(1) would go to DefaultInt, which IsDefault doesn't
    // read for floats. A point (3, 4) is kept as {3, 4, 0, 0}, the same form its GetRect yields.
    template <class V>
    TPropRef& Default(const V& v) {
      p_.HasDefault = true;
      if constexpr (std::is_floating_point_v<V>)
        p_.DefaultFloat = v;
      else if constexpr (std::is_convertible_v<V, String>)
        p_.DefaultString = String(v);
      else if constexpr (std::is_same_v<V, TRect>)
        p_.DefaultRect = v;
      else if constexpr (std::is_same_v<V, TPoint>)
        p_.DefaultRect = TRect{v.X, v.Y, 0, 0};
      else
        p_.DefaultInt = detail::ToOrdinal(v);
      return *this;
    }
    // Ordinals, rectangles and points then never count as default. Floats fall back to comparing
    // with 0, and strings still compare with DefaultString.
    TPropRef& NoDefault() {
      p_.HasDefault = false;
      return *this;
    }
    TPropRef& Stored(bool stored) {
      p_.StoredConst = stored;
      // IsStored prefers the predicate to the constant, so an earlier StoredIf must be cleared for
      // this value to count.
      p_.StoredFn = nullptr;
      return *this;
    }
    // Stored when the member function bool (T::*)() const says so.
    template <auto P>
    TPropRef& StoredIf() {
      p_.StoredFn = [](const TObject* o) -> bool { return (static_cast<const T*>(o)->*P)(); };
      return *this;
    }

   private:
    TPropInfo& p_;
  };

  template <auto G, auto S = nullptr>
  TPropRef Int(const char* name, TIdentMap idents = {}) {
    TPropInfo p = Ordinal<G, S>(name, TPropKind::Int);
    // The map is a span over the caller's table, so that table must live as long as the class
    // record.
    p.Idents = idents;
    return Add(std::move(p));
  }
  template <auto G, auto S = nullptr>
  TPropRef Bool(const char* name) {
    return Add(Ordinal<G, S>(name, TPropKind::Bool));
  }
  template <auto G, auto S = nullptr>
  TPropRef Enum(const char* name, const TEnumInfo& e) {
    TPropInfo p = Ordinal<G, S>(name, TPropKind::Enum);
    // Just the address is kept, so e must outlive the class record.
    p.Enum = &e;
    return Add(std::move(p));
  }
  template <auto G, auto S = nullptr>
  TPropRef Set(const char* name, const TEnumInfo& e) {
    TPropInfo p = Ordinal<G, S>(name, TPropKind::Set);
    p.Enum = &e;
    return Add(std::move(p));
  }
  template <auto G, auto S = nullptr>
  TPropRef Float(const char* name) {
    TPropInfo p = Base(name, TPropKind::Float);
    p.GetFloat = [](const TObject* o) -> double {
      return static_cast<double>(detail::CallGet<G>(static_cast<const T*>(o)));
    };
    // Without a setter SetFloat stays null, which is how ReadOnly recognises the property. The
    // skipped branch isn't instantiated, so SetType is never asked for the type of nullptr.
    if constexpr (!std::is_null_pointer_v<decltype(S)>)
      p.SetFloat = [](TObject* o, double v) {
        using V = typename detail::SetType<S>::type;
        detail::CallSet<S>(static_cast<T*>(o), static_cast<V>(v));
      };
    return Add(std::move(p));
  }
  template <auto G, auto S = nullptr>
  TPropRef Str(const char* name) {
    TPropInfo p = Base(name, TPropKind::String);
    p.GetString = [](const TObject* o) -> String { return String(detail::CallGet<G>(static_cast<const T*>(o))); };
    if constexpr (!std::is_null_pointer_v<decltype(S)>)
      p.SetString = [](TObject* o, const String& v) { detail::CallSet<S>(static_cast<T*>(o), v); };
    return Add(std::move(p));
  }
  template <auto G, auto S = nullptr>
  TPropRef Rect(const char* name) {
    TPropInfo p = Base(name, TPropKind::Rect);
    p.GetRect = [](const TObject* o) -> TRect { return detail::CallGet<G>(static_cast<const T*>(o)); };
    if constexpr (!std::is_null_pointer_v<decltype(S)>)
      p.SetRect = [](TObject* o, const TRect& v) { detail::CallSet<S>(static_cast<T*>(o), v); };
    return Add(std::move(p));
  }
  template <auto G, auto S = nullptr>
  TPropRef Point(const char* name) {
    TPropInfo p = Base(name, TPropKind::Point);
    // Points share the rectangle accessors: X and Y travel in Left and Top, and the setter below
    // ignores Right and Bottom.
    p.GetRect = [](const TObject* o) -> TRect {
      TPoint v = detail::CallGet<G>(static_cast<const T*>(o));
      return {v.X, v.Y, 0, 0};
    };
    if constexpr (!std::is_null_pointer_v<decltype(S)>)
      p.SetRect = [](TObject* o, const TRect& v) { detail::CallSet<S>(static_cast<T*>(o), TPoint{v.Left, v.Top}); };
    return Add(std::move(p));
  }
  // An owned sub-object: its properties are streamed nested (Font.Height = -11).
  template <auto G>
  TPropRef Object(const char* name) {
    TPropInfo p = Base(name, TPropKind::Object);
    // No setter is recorded, since changes go through the sub-object's own properties; ReadOnly
    // returns false for this kind all the same.
    p.GetSubObject = [](TObject* o) -> TPersistent* {
      return detail::CallGet<G>(static_cast<const T*>(o));
    };
    return Add(std::move(p));
  }
  // A reference to another component; the setter receives nullptr or an object of
  // the pointer's class.
  template <auto G, auto S>
  TPropRef Ref(const char* name) {
    using P = detail::GetType<G, T>;
    using X = std::remove_pointer_t<P>;
    TPropInfo p = Base(name, TPropKind::Ref);
    // Fetching the class record doesn't build its property list, so classes may refer to each
    // other or to themselves without endless recursion.
    p.RefClass = &X::StaticClass();
    p.GetRef = [](const TObject* o) -> TComponent* { return detail::CallGet<G>(static_cast<const T*>(o)); };
    p.SetRef = [](TObject* o, TComponent* c) -> bool {
      // The cast of nullptr gives nullptr, so clearing the reference passes the test. An object of
      // the wrong class is refused before the setter runs, leaving the old reference in place.
      X* x = dynamic_cast<X*>(c);
      if (c && !x) return false;
      detail::CallSet<S>(static_cast<T*>(o), x);
      return true;
    };
    return Add(std::move(p));
  }
  // An event; G is usually the event field itself.
  template <auto G, auto S = G>
  TPropRef Event(const char* name) {
    using E = detail::GetType<G, T>;
    TPropInfo p = Base(name, TPropKind::Event);
    // Method() records the same tag for the same event type, so comparing the two tells whether a
    // published method fits this event. SetEvent itself checks nothing.
    p.EventTag = EventTagOf<E>();
    p.GetEvent = [](const TObject* o) -> TMethod { return detail::CallGet<G>(static_cast<const T*>(o)).Method(); };
    p.SetEvent = [](TObject* o, TMethod m) { detail::CallSet<S>(static_cast<T*>(o), E::FromMethod(m)); };
    return Add(std::move(p));
  }

  // A method that events in form files can name.
  template <auto M>
  void Method(const char* name) {
    using Tr = detail::MemberTrampoline<M>;
    using C = typename Tr::Class;
    // The method may come from a base of T, so the root is cast to the class that the trampoline
    // reports before it becomes void*. With several bases that cast can change the address, and it
    // can't be made up for afterwards.
    info_.AddMethod({name, EventTagOf<typename Tr::Event>(), reinterpret_cast<void*>(&Tr::Call),
                     [](TObject* root) -> void* { return static_cast<void*>(static_cast<C*>(root)); }});
  }
  // A component field that a form file fills by component name.
  template <auto F>
  void Field(const char* name) {
    info_.AddField({name, [](TObject* root, TComponent* c) -> bool {
                      using P = std::decay_t<decltype(static_cast<T*>(root)->*F)>;
                      using X = std::remove_pointer_t<P>;
                      // As in Ref, nullptr clears the field and a component of another class
                      // leaves it untouched.
                      X* x = dynamic_cast<X*>(c);
                      if (c && !x) return false;
                      static_cast<T*>(root)->*F = x;
                      return true;
                    }});
  }

 private:
  static TPropInfo Base(const char* name, TPropKind kind) {
    TPropInfo p;
    // The pointer is stored and the text isn't copied, so names should be string literals.
    p.Name = name;
    p.Kind = kind;
    return p;
  }
  template <auto G, auto S>
  static TPropInfo Ordinal(const char* name, TPropKind kind) {
    TPropInfo p = Base(name, kind);
    // The lambda captures nothing, because G is a template argument; that is what lets it become a
    // plain function pointer.
    p.GetInt = [](const TObject* o) -> int64_t {
      return detail::ToOrdinal(detail::CallGet<G>(static_cast<const T*>(o)));
    };
    if constexpr (!std::is_null_pointer_v<decltype(S)>)
      p.SetInt = [](TObject* o, int64_t v) {
        using V = typename detail::SetType<S>::type;
        detail::CallSet<S>(static_cast<T*>(o), detail::FromOrdinal<V>(v));
      };
    return p;
  }
  // The reference handed on stays valid while later properties are added, because AddProperty
  // keeps each record in its own heap block.
  TPropRef Add(TPropInfo p) { return TPropRef(info_.AddProperty(std::move(p))); }

  TClassInfo& info_;
};

}  // namespace vcl
