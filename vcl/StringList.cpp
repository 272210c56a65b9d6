/*
 * Builds general list operations on a few primitives, Count, Get, Insert, Delete and Clear, and
 * supplies a vector-backed list that overrides many of them. Edits to that list run between
 * Changing and Changed, which stay silent while an update is open; the outermost BeginUpdate and
 * EndUpdate then raise one event each through SetUpdateState. Text, streams and files funnel into
 * SetText and Text, so line splitting and joining exist once. A sorted list takes new strings
 * through AddObject, which asks Find for the position, and refuses writes at a position chosen by
 * the caller.
 */
#include "vcl/StringList.h"

#include <algorithm>

#include "vcl/Consts.h"
#include "vcl/Filer.h"
#include "vcl/SysUtils.h"

namespace vcl {

VCL_DEFINE_ABSTRACT_CLASS(TStrings)
VCL_NO_PROPERTIES(TStrings)
VCL_DEFINE_CLASS(TStringList)
VCL_NO_PROPERTIES(TStringList)

// ---- TStrings --------------------------------------------------------------------------

void TStrings::Put(int index, const String& s) {
  // The object is fetched first because Delete removes it from the list together with its string.
  TObject* obj = Objects(index);
  Delete(index);
  InsertObject(index, s, obj);
}

void TStrings::InsertObject(int index, const String& s, TObject* obj) {
  Insert(index, s);
  SetObject(index, obj);
}

int TStrings::Add(const String& s) {
  int i = Count();
  Insert(i, s);
  return i;
}

int TStrings::AddObject(const String& s, TObject* obj) {
  // The index comes from Add, not from Count, so the object lands on the right line even if an
  // override places the string elsewhere.
  int i = Add(s);
  SetObject(i, obj);
  return i;
}

int TStrings::IndexOf(const String& s) const {
  for (int i = 0; i < Count(); ++i)
    if (SameText(Get(i), s)) return i;
  return -1;
}

void TStrings::AddStrings(const TStrings& other) {
  BeginUpdate();
  for (int i = 0; i < other.Count(); ++i) AddObject(other.Get(i), other.Objects(i));
  EndUpdate();
}

void TStrings::Move(int from, int to) {
  if (from == to) return;
  String s = Get(from);
  TObject* obj = Objects(from);
  BeginUpdate();
  // The target index counts positions after the removal: in A, B, C, Move(0, 2) first leaves B, C
  // and then inserts A at 2, giving B, C, A.
  Delete(from);
  InsertObject(to, s, obj);
  EndUpdate();
}

void TStrings::Exchange(int a, int b) {
  // Both strings and both objects are copied before the first write, which would otherwise
  // overwrite one side of the swap. Put keeps the object of its slot, hence the separate SetObject
  // calls.
  String sa = Get(a), sb = Get(b);
  TObject *oa = Objects(a), *ob = Objects(b);
  BeginUpdate();
  Put(a, sb);
  SetObject(a, ob);
  Put(b, sa);
  SetObject(b, oa);
  EndUpdate();
}

String TStrings::Text() const {
  String out;
  for (int i = 0; i < Count(); ++i) {
    out += Get(i);
    // The last line gets a break too: "a" and "b" give "a\r\nb\r\n". A list holding one empty
    // string therefore differs from an empty list.
    out += L"\r\n";
  }
  return out;
}

void TStrings::SetText(const String& text) {
  BeginUpdate();
  Clear();
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == L'\r' || text[i] == L'\n') {
      Add(text.substr(start, i - start));
      // CR LF counts as one break, so its LF must be skipped or it would add an empty line.
      // "a\r\n\r\nb" gives "a", "" and "b".
      if (text[i] == L'\r' && i + 1 < text.size() && text[i + 1] == L'\n') ++i;
      start = i + 1;
    }
  }
  // Only text after the last break is added here; a final break does not produce an extra empty
  // line.
  if (start < text.size()) Add(text.substr(start));
  EndUpdate();
}

String TStrings::CommaText() const {
  String out;
  for (int i = 0; i < Count(); ++i) {
    if (i) out += L',';
    String s = Get(i);
    // Empty strings are quoted so that a list with one empty string yields "" in quotes rather
    // than nothing. Inner quotes are doubled: the strings a, b c and x"y become a,"b c","x""y".
    bool quote = s.empty() || s.find_first_of(L" ,\"") != String::npos;
    if (!quote) {
      out += s;
      continue;
    }
    out += L'"';
    for (wchar_t c : s) {
      if (c == L'"') out += L'"';
      out += c;
    }
    out += L'"';
  }
  return out;
}

// Returns the first match, ignoring ASCII case. Lines without an equals sign have an empty name,
// so searching for an empty name can find them.
int TStrings::IndexOfName(const String& name) const {
  for (int i = 0; i < Count(); ++i)
    if (SameText(Name(i), name)) return i;
  return -1;
}

String TStrings::Name(int index) const {
  String s = Get(index);
  // Name and ValueFromIndex both split at the first equals sign: "a=b=c" has the name "a" and the
  // value "b=c".
  size_t eq = s.find(L'=');
  return eq == String::npos ? String() : s.substr(0, eq);
}

String TStrings::ValueFromIndex(int index) const {
  String s = Get(index);
  size_t eq = s.find(L'=');
  return eq == String::npos ? String() : s.substr(eq + 1);
}

String TStrings::Values(const String& name) const {
  int i = IndexOfName(name);
  return i < 0 ? String() : ValueFromIndex(i);
}

void TStrings::SetValue(const String& name, const String& value) {
  int i = IndexOfName(name);
  // An empty value removes the first line with that name instead of storing "name=". A changed
  // line takes the caller's spelling of the name.
  if (value.empty()) {
    if (i >= 0) Delete(i);
  } else if (i < 0) {
    Add(name + L"=" + value);
  } else {
    Put(i, name + L"=" + value);
  }
}

void TStrings::BeginUpdate() {
  // Calls nest; only the step from 0 to 1 notifies, and EndUpdate notifies on the step back to 0.
  // An EndUpdate without a matching begin is ignored.
  if (updateCount_++ == 0) SetUpdateState(true);
}

void TStrings::EndUpdate() {
  if (updateCount_ > 0 && --updateCount_ == 0) SetUpdateState(false);
}

void TStrings::LoadFromStream(TStream& stream) {
  std::vector<uint8_t> bytes = stream.ReadAll();
  std::string_view v(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  // The byte order mark must go before decoding, or it would become the first character of the
  // first line.
  if (v.size() >= 3 && v.substr(0, 3) == "\xEF\xBB\xBF") v.remove_prefix(3);
  SetText(FromUtf8(v));
}

void TStrings::SaveToStream(TStream& stream) const {
  std::string u = ToUtf8(Text());
  stream.WriteBuffer(u.data(), static_cast<int32_t>(u.size()));
}

void TStrings::LoadFromFile(const String& name) {
  TFileStream f(name, fmOpenRead | fmShareDenyWrite);
  LoadFromStream(f);
}

void TStrings::SaveToFile(const String& name) const {
  TFileStream f(name, fmCreate);
  SaveToStream(f);
}

void TStrings::Assign(TPersistent* Source) {
  if (auto* s = dynamic_cast<TStrings*>(Source)) {
    BeginUpdate();
    Clear();
    // AddStrings opens its own nested update, so the clear and the copying together still end in
    // one notification.
    AddStrings(*s);
    EndUpdate();
    return;
  }
  TPersistent::Assign(Source);
}

void TStrings::DefineProperties(TFiler& Filer) {
  // Only strings are stored in the property; WriteStrings does not collect the objects. The last
  // argument is false for an empty list.
  Filer.DefineProperty("Strings", MakeEvent<&TStrings::ReadStrings>(this), MakeEvent<&TStrings::WriteStrings>(this),
                       Count() > 0);
}

void TStrings::ReadStrings(TReader& reader) {
  BeginUpdate();
  Clear();
  for (const String& s : reader.ReadStringList()) Add(s);
  EndUpdate();
}

void TStrings::WriteStrings(TWriter& writer) {
  std::vector<String> all;
  for (int i = 0; i < Count(); ++i) all.push_back(Get(i));
  writer.WriteStringList(all);
}

// ---- TStringList -----------------------------------------------------------------------

TStringList::~TStringList() {
  // Handlers are dropped first, so freeing the owned objects cannot lead to a call into the list's
  // user.
  OnChange = nullptr;
  OnChanging = nullptr;
  if (ownsObjects_)
    for (auto& it : items_) TObject::Free(it.Obj);
}

void TStringList::CheckIndex(int index, bool allowEnd) const {
  // allowEnd admits index == Count, which is valid for inserting after the last item but not for
  // reading.
  if (index < 0 || index > Count() || (index == Count() && !allowEnd))
    throw EStringListError(Format(msg::ListIndexError, index));
}

String TStringList::Get(int index) const {
  CheckIndex(index);
  return items_[static_cast<size_t>(index)].S;
}

TObject* TStringList::Objects(int index) const {
  CheckIndex(index);
  return items_[static_cast<size_t>(index)].Obj;
}

void TStringList::Put(int index, const String& s) {
  // Writing in place could break the order that Find relies on. Both checks come before Changing,
  // so a refused call raises no event.
  if (sorted_) throw EStringListError(msg::SortedListError);
  CheckIndex(index);
  Changing();
  items_[static_cast<size_t>(index)].S = s;
  Changed();
}

void TStringList::SetObject(int index, TObject* obj) {
  CheckIndex(index);
  Changing();
  items_[static_cast<size_t>(index)].Obj = obj;
  Changed();
}

void TStringList::Insert(int index, const String& s) { InsertObject(index, s, nullptr); }

void TStringList::InsertObject(int index, const String& s, TObject* obj) {
  if (sorted_) throw EStringListError(msg::SortedListError);
  CheckIndex(index, true);
  Changing();
  items_.insert(items_.begin() + index, Item{s, obj});
  Changed();
}

int TStringList::AddObject(const String& s, TObject* obj) {
  int index;
  if (!sorted_) {
    // Find sets index to the insertion point even when it returns false. With dupIgnore the
    // existing line's index is returned and obj is not stored; with dupAccept the new item goes
    // before its equals.
    index = Count();
  } else if (Find(s, index)) {
    if (Duplicates == dupIgnore) return index;
    if (Duplicates == dupError) throw EStringListError(msg::DuplicateString);
  }
  Changing();
  items_.insert(items_.begin() + index, Item{s, obj});
  Changed();
  return index;
}

void TStringList::Delete(int index) {
  CheckIndex(index);
  Changing();
  // The slot is erased before the object is freed, so code run by its destructor no longer finds
  // it in the list.
  TObject* obj = items_[static_cast<size_t>(index)].Obj;
  items_.erase(items_.begin() + index);
  if (ownsObjects_) TObject::Free(obj);
  Changed();
}

void TStringList::Clear() {
  if (items_.empty()) return;
  Changing();
  std::vector<Item> old;
  // Swapping empties the list before any object is freed, for the same reason as in Delete. An
  // already empty list raises no events.
  old.swap(items_);
  if (ownsObjects_)
    for (auto& it : old) TObject::Free(it.Obj);
  Changed();
}

int TStringList::Compare(const String& a, const String& b) const {
  if (caseSensitive_) return a.compare(b);
  // Folding to upper case also decides where other characters sort: "a_" comes after "ab", because
  // the underscore follows the capital letters.
  return UpperCase(a).compare(UpperCase(b));
}

int TStringList::IndexOf(const String& s) const {
  if (sorted_) {
    int i;
    return Find(s, i) ? i : -1;
  }
  for (int i = 0; i < Count(); ++i)
    if (Compare(items_[static_cast<size_t>(i)].S, s) == 0) return i;
  return -1;
}

bool TStringList::Find(const String& s, int& index) const {
  int lo = 0, hi = Count() - 1;
  bool found = false;
  // Items before lo compare less than s, and items after hi do not. Looking for "d" in a, c, e
  // moves lo to 2 after c, then hi to 1 after e, so index is 2 and the result false.
  while (lo <= hi) {
    int mid = (lo + hi) / 2;
    int c = Compare(items_[static_cast<size_t>(mid)].S, s);
    if (c < 0) {
      lo = mid + 1;
    } else {
      hi = mid - 1;
      if (c == 0) {
        found = true;
        // Setting lo to mid ends the loop at this match, since hi is already mid - 1. With
        // dupAccept the search continues left to the first of the equal items.
        if (Duplicates != dupAccept) lo = mid;
      }
    }
  }
  index = lo;
  return found;
}

void TStringList::Sort() {
  Changing();
  // The stable sort keeps items with equal strings in their earlier order.
  std::stable_sort(items_.begin(), items_.end(), [this](const Item& a, const Item& b) { return Compare(a.S, b.S) < 0; });
  Changed();
}

void TStringList::SetSorted(bool on) {
  if (on == sorted_) return;
  // The order is established before the flag is set, so Find is not used on unsorted items.
  // Switching the flag off leaves the order as it is.
  if (on) Sort();
  sorted_ = on;
}

void TStringList::SetCaseSensitive(bool on) {
  if (on == caseSensitive_) return;
  caseSensitive_ = on;
  // The new comparison can rank items differently, so the old order would mislead the binary
  // search.
  if (sorted_) Sort();
}

void TStringList::SetUpdateState(bool updating) {
  if (updating) {
    if (OnChanging) OnChanging(this);
  } else if (OnChange) {
    OnChange(this);
  }
}

void TStringList::Changed() {
  if (UpdateCount() == 0 && OnChange) OnChange(this);
}

void TStringList::Changing() {
  if (UpdateCount() == 0 && OnChanging) OnChanging(this);
}

}  // namespace vcl
