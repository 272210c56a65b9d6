// String lists: TStrings, the list interface, and TStringList, the list of strings
// with an optional object per string, sorting and change events.
//
// Text joins the strings with CR LF; setting it splits at CR LF, LF or CR. Name=Value
// pairs are looked up with Values/IndexOfName. In form files a string list property
// is written as a list of strings (its defined property "Strings").
#pragma once

#include <vector>

#include "vcl/Persistent.h"
#include "vcl/Streams.h"

namespace vcl {

class TReader;
class TWriter;

class TStrings : public TPersistent {
  VCL_DECLARE_CLASS(TStrings, TPersistent)
 public:
  virtual int Count() const = 0;
  virtual String Get(int index) const = 0;
  virtual void Put(int index, const String& s);
  virtual TObject* Objects(int index) const { return nullptr; }
  virtual void SetObject(int index, TObject* obj) {}
  virtual void Insert(int index, const String& s) = 0;
  virtual void InsertObject(int index, const String& s, TObject* obj);
  virtual void Delete(int index) = 0;
  virtual void Clear() = 0;
  virtual int Add(const String& s);
  virtual int AddObject(const String& s, TObject* obj);
  virtual int IndexOf(const String& s) const;  // without case, -1 when absent
  void AddStrings(const TStrings& other);
  void Move(int from, int to);
  void Exchange(int a, int b);

  String operator[](int index) const { return Get(index); }
  virtual String Text() const;
  virtual void SetText(const String& text);
  String CommaText() const;
  int IndexOfName(const String& name) const;
  String Name(int index) const;
  String ValueFromIndex(int index) const;
  String Values(const String& name) const;
  void SetValue(const String& name, const String& value);

  void BeginUpdate();
  void EndUpdate();
  int UpdateCount() const { return updateCount_; }

  // UTF-8 text (a byte order mark is skipped on reading; none is written).
  void LoadFromStream(TStream& stream);
  void SaveToStream(TStream& stream) const;
  void LoadFromFile(const String& name);
  void SaveToFile(const String& name) const;

  void Assign(TPersistent* Source) override;
  void DefineProperties(TFiler& Filer) override;

 protected:
  virtual void SetUpdateState(bool updating) {}

 private:
  void ReadStrings(TReader& reader);
  void WriteStrings(TWriter& writer);
  int updateCount_ = 0;
};

enum TDuplicates { dupIgnore, dupAccept, dupError };

class TStringList : public TStrings {
  VCL_DECLARE_CLASS(TStringList, TStrings)
 public:
  TStringList() = default;
  explicit TStringList(bool ownsObjects) : ownsObjects_(ownsObjects) {}
  ~TStringList() override;

  int Count() const override { return static_cast<int>(items_.size()); }
  String Get(int index) const override;
  void Put(int index, const String& s) override;
  TObject* Objects(int index) const override;
  void SetObject(int index, TObject* obj) override;
  void Insert(int index, const String& s) override;
  void InsertObject(int index, const String& s, TObject* obj) override;
  int Add(const String& s) override { return AddObject(s, nullptr); }
  int AddObject(const String& s, TObject* obj) override;
  void Delete(int index) override;
  void Clear() override;
  int IndexOf(const String& s) const override;

  // Binary search of a sorted list; Index is where s is or would be.
  bool Find(const String& s, int& index) const;
  void Sort();
  bool Sorted() const { return sorted_; }
  void SetSorted(bool on);
  TDuplicates Duplicates = dupIgnore;
  bool CaseSensitive() const { return caseSensitive_; }
  void SetCaseSensitive(bool on);
  bool OwnsObjects() const { return ownsObjects_; }
  void SetOwnsObjects(bool on) { ownsObjects_ = on; }

  TNotifyEvent OnChange;
  TNotifyEvent OnChanging;

 protected:
  void SetUpdateState(bool updating) override;
  virtual void Changed();
  virtual void Changing();

 private:
  struct Item {
    String S;
    TObject* Obj = nullptr;
  };
  int Compare(const String& a, const String& b) const;
  void CheckIndex(int index, bool allowEnd = false) const;
  std::vector<Item> items_;
  bool sorted_ = false;
  bool caseSensitive_ = false;
  bool ownsObjects_ = false;
};

}  // namespace vcl
