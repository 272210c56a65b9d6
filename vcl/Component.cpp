/*
 * Maintains the tree of owned, named components and tells components when others arrive or go.
 * InsertComponent and RemoveComponent keep three things in step: the owner's list, the back
 * pointer, and the owner's field that bears the component's name. Notification travels down
 * through owned components, while links across owners are held in freeNotifies_ on both sides and
 * served by the destructor. A separate list for the whole program holds the roots that can be
 * found by name.
 */
#include "vcl/Component.h"

#include <algorithm>

#include "vcl/Consts.h"
#include "vcl/Filer.h"

namespace vcl {

VCL_DEFINE_ABSTRACT_CLASS(TComponent)

void TComponent::DeclareProperties(TClassDecl<TComponent>& d) {
  d.Str<&TComponent::Name, &TComponent::SetName>("Name").Stored(false);
  d.Int<&TComponent::Tag, &TComponent::Tag>("Tag").Default(0);
}

TComponent::TComponent(TComponent* AOwner) {
  if (AOwner) AOwner->InsertComponent(this);
}

TComponent::~TComponent() {
  Destroying();
  RemoveFixupReferences(this);
  // The list is read afresh on each pass, and both halves of a link are cut before the partner is
  // told, so a handler may change the links without upsetting the loop.
  while (!freeNotifies_.empty()) {
    TComponent* c = freeNotifies_.back();
    freeNotifies_.pop_back();
    auto& back = c->freeNotifies_;
    back.erase(std::remove(back.begin(), back.end(), this), back.end());
    c->Notification(this, opRemove);
  }
  DestroyComponents();
  // Null when DestroyComponents has already detached this component. Otherwise the owner is
  // notified now, when only the TComponent part is left; handlers may compare the pointer but not
  // use derived members.
  if (owner_) owner_->RemoveComponent(this);
  RemoveGlobalRoot(this);
}

void TComponent::BeforeDestruction() { Destroying(); }

void TComponent::Destroying() {
  // Both BeforeDestruction and the destructor call this; the second call ends here without walking
  // the tree again.
  if (state_.Contains(csDestroying)) return;
  state_.Include(csDestroying);
  for (TComponent* c : components_) c->Destroying();
}

TComponent* TComponent::Components(int index) const {
  if (index < 0 || index >= ComponentCount()) throw EListError(Format(msg::ListIndexError, index));
  return components_[static_cast<size_t>(index)];
}

int TComponent::ComponentIndex() const {
  if (!owner_) return -1;
  auto& l = owner_->components_;
  auto it = std::find(l.begin(), l.end(), this);
  return it == l.end() ? -1 : static_cast<int>(it - l.begin());
}

void TComponent::SetComponentIndex(int index) {
  if (!owner_) return;
  auto& l = owner_->components_;
  int i = ComponentIndex();
  if (i < 0) return;
  index = std::clamp(index, 0, static_cast<int>(l.size()) - 1);
  l.erase(l.begin() + i);
  l.insert(l.begin() + index, this);
}

TComponent* TComponent::FindComponent(std::wstring_view name) const {
  if (name.empty()) return nullptr;
  for (TComponent* c : components_)
    if (SameText(c->name_, name)) return c;
  return nullptr;
}

void TComponent::Insert(TComponent* c) {
  components_.push_back(c);
  c->owner_ = this;
}

void TComponent::Remove(TComponent* c) {
  auto it = std::find(components_.begin(), components_.end(), c);
  if (it != components_.end()) components_.erase(it);
  c->owner_ = nullptr;
}

void TComponent::InsertComponent(TComponent* c) {
  ValidateInsert(c);
  if (c->owner_) c->owner_->RemoveComponent(c);
  // Passing an empty current name makes a non-empty name count as new, so it is checked against
  // the components already owned.
  ValidateRename(c, String(), c->name_);
  Insert(c);
  c->SetReference(true);
  Notification(c, opInsert);
}

void TComponent::RemoveComponent(TComponent* c) {
  if (c->owner_ != this) return;
  Notification(c, opRemove);
  // Must precede Remove: SetReference finds the owner's field through owner_, and that field would
  // otherwise keep pointing at the departed component.
  c->SetReference(false);
  Remove(c);
}

void TComponent::DestroyComponents() {
  while (!components_.empty()) {
    TComponent* c = components_.back();
    // A component that asked for free notifications leaves with a Notification to the others; the
    // rest are detached without that walk. Either way it is off the list before it is freed, which
    // ends the loop.
    if (c->state_.Contains(csFreeNotification)) {
      RemoveComponent(c);
    } else {
      components_.pop_back();
      c->owner_ = nullptr;
    }
    Free(c);
  }
}

void TComponent::SetName(const String& name) {
  if (name == name_) return;
  if (!name.empty() && !IsValidIdent(name)) throw EComponentError(Format(msg::InvalidName, name));
  if (owner_)
    owner_->ValidateRename(this, name_, name);
  else
    ValidateRename(nullptr, name_, name);
  // The field is looked up by name, so the old one is cleared before name_ changes and the new one
  // set after. Renaming Edit1 to Edit2 empties the owner's field Edit1 and fills Edit2, where such
  // fields exist.
  SetReference(false);
  name_ = name;
  SetReference(true);
}

void TComponent::ValidateRename(TComponent* AComponent, const String& CurName, const String& NewName) {
  if (AComponent && !NewName.empty() && !SameText(CurName, NewName)) {
    TComponent* other = FindComponent(NewName);
    if (other && other != AComponent) throw EComponentError(Format(msg::DuplicateName, NewName));
  }
}

void TComponent::SetReference(bool enable) {
  if (!owner_ || name_.empty()) return;
  if (const TFieldEntry* f = owner_->ClassType().FindField(ToAscii(name_))) f->Set(owner_, enable ? this : nullptr);
}

void TComponent::FreeNotification(TComponent* c) {
  if (!c || c == this) return;
  // Components with the same owner need no link, since the owner's Notification reaches both.
  // Otherwise the call links both sides: a.FreeNotification(b) stores b in a, then a in b, and the
  // third call finds b present and stops.
  if (!owner_ || c->owner_ != owner_) {
    if (std::find(freeNotifies_.begin(), freeNotifies_.end(), c) == freeNotifies_.end()) {
      freeNotifies_.push_back(c);
      c->FreeNotification(this);
    }
  }
  state_.Include(csFreeNotification);
}

void TComponent::RemoveNotification(TComponent* c) {
  freeNotifies_.erase(std::remove(freeNotifies_.begin(), freeNotifies_.end(), c), freeNotifies_.end());
}

void TComponent::RemoveFreeNotification(TComponent* c) {
  if (!c) return;
  RemoveNotification(c);
  c->RemoveNotification(this);
}

void TComponent::Notification(TComponent* AComponent, TOperation Operation) {
  if (Operation == opRemove && AComponent) RemoveFreeNotification(AComponent);
  // Owned components may be freed by a handler; walk a copy and skip departed ones.
  std::vector<TComponent*> copy = components_;
  for (auto it = copy.rbegin(); it != copy.rend(); ++it)
    if (std::find(components_.begin(), components_.end(), *it) != components_.end())
      (*it)->Notification(AComponent, Operation);
}

void TComponent::GetChildren(TGetChildProc Proc, TComponent* Root) {
  if (Root != this) return;
  // Walks a copy, so Proc may change the list of owned components.
  for (TComponent* c : std::vector<TComponent*>(components_))
    if (!c->HasParent()) Proc(c);
}

void TComponent::ReadState(TReader& Reader) { Reader.ReadData(this); }

// An override must call this one, or IsLoading stays true.
void TComponent::Loaded() { state_.Exclude(csLoading); }

void CallLoaded(TComponent* c) { c->Loaded(); }

namespace {
std::vector<TComponent*>& Roots() {
  // Built on first use, so roots can be entered whatever the order in which static objects are
  // initialised.
  static std::vector<TComponent*> roots;
  return roots;
}
}  // namespace

void AddGlobalRoot(TComponent* root) {
  auto& r = Roots();
  if (std::find(r.begin(), r.end(), root) == r.end()) r.push_back(root);
}

void RemoveGlobalRoot(TComponent* root) {
  auto& r = Roots();
  // Every component's destructor comes through here, so a pointer that was never entered simply
  // matches nothing.
  r.erase(std::remove(r.begin(), r.end(), root), r.end());
}

TComponent* FindGlobalRoot(std::wstring_view name) {
  // When two roots share a name, the one entered first is found.
  for (TComponent* c : Roots())
    if (SameText(c->Name(), name)) return c;
  return nullptr;
}

const std::vector<TComponent*>& GlobalRoots() { return Roots(); }

}  // namespace vcl
