// Method pointers: an event value made of code and object, as the framework's
// "procedure of object" types. Comparable and storable, so that a service can keep
// (Code, Data) registrations, remove one, and remove every registration of one object.
//
//   TNotifyEvent e = MakeEvent<&TMyForm::Clicked>(form);
//   if (e) e(sender);
//
// Code is the address of a trampoline that is unique per bound member function, Data
// the bound object as the member's class; form files bind events by method name
// through the same pair (vcl/ClassInfo.h).
#pragma once

#include <cstddef>

namespace vcl {

class TObject;

// The raw pair.
struct TMethod {
  void* Code = nullptr;
  void* Data = nullptr;
  bool operator==(const TMethod&) const = default;
  explicit operator bool() const { return Code != nullptr; }
};

template <class Sig> class TEvent;

template <class R, class... A>
class TEvent<R(A...)> {
 public:
  using Trampoline = R (*)(void* data, A... args);

  constexpr TEvent() = default;
  constexpr TEvent(std::nullptr_t) {}
  TEvent(Trampoline code, void* data) : code_(code), data_(data) {}
  static TEvent FromMethod(TMethod m) { return TEvent(reinterpret_cast<Trampoline>(m.Code), m.Data); }

  explicit operator bool() const { return code_ != nullptr; }
  R operator()(A... args) const { return code_(data_, args...); }

  TMethod Method() const { return {reinterpret_cast<void*>(code_), data_}; }
  void* Data() const { return data_; }
  bool operator==(const TEvent& o) const { return code_ == o.code_ && data_ == o.data_; }

 private:
  Trampoline code_ = nullptr;
  void* data_ = nullptr;
};

namespace detail {
template <auto M> struct MemberTrampoline;
template <class C, class R, class... A, R (C::*M)(A...)>
struct MemberTrampoline<M> {
  using Event = TEvent<R(A...)>;
  using Class = C;
  static R Call(void* data, A... args) { return (static_cast<C*>(data)->*M)(args...); }
};
}  // namespace detail

// Binds a member function to an object: MakeEvent<&T::Method>(obj).
template <auto M, class C>
auto MakeEvent(C* obj) {
  using T = detail::MemberTrampoline<M>;
  return typename T::Event(&T::Call, static_cast<void*>(static_cast<typename T::Class*>(obj)));
}

using TNotifyEvent = TEvent<void(TObject* Sender)>;

}  // namespace vcl
