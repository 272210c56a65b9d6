// Form-file text from anywhere: parsing and reading it into components must end in a
// tree or an EParserError / EFilerError, never in a crash, a leak or a hang.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "vcl/Collection.h"
#include "vcl/Filer.h"
#include "vcl/StringList.h"

namespace {

using namespace vcl;

// The names below stand in the same order as these enumerators, so value 1 is kTwo in both lists.
// Adding a kind means adding its name at the same position.
enum TKind { kOne, kTwo, kThree };
constexpr const char* kKinds[] = {"kOne", "kTwo", "kThree"};
const TEnumInfo KindInfo{"TKind", kKinds};
using TKinds = TSet<TKind>;

class TFuzzItem : public TCollectionItem {
  VCL_DECLARE_CLASS(TFuzzItem, TCollectionItem)
 public:
  using TCollectionItem::TCollectionItem;
  int Width = 0;
};
VCL_DEFINE_ABSTRACT_CLASS(TFuzzItem)
void TFuzzItem::DeclareProperties(TClassDecl<TFuzzItem>& d) { d.Int<&TFuzzItem::Width, &TFuzzItem::Width>("Width"); }

class TFuzzSub : public TPersistent {
  VCL_DECLARE_CLASS(TFuzzSub, TPersistent)
 public:
  String Name;
  double Size = 0;
};
VCL_DEFINE_CLASS(TFuzzSub)
void TFuzzSub::DeclareProperties(TClassDecl<TFuzzSub>& d) {
  d.Str<&TFuzzSub::Name, &TFuzzSub::Name>("Name");
  d.Float<&TFuzzSub::Size, &TFuzzSub::Size>("Size");
}

class TFuzzNode : public TComponent {
  VCL_DECLARE_CLASS(TFuzzNode, TComponent)
 public:
  explicit TFuzzNode(TComponent* owner) : TComponent(owner), Items(&NewCollectionItem<TFuzzItem>) {}
  ~TFuzzNode() override {
    // Leaving the parent comes first so its kids list never holds a node being destroyed. Each kid
    // freed by the loop does the same here, erasing itself from this list, so three kids shrink to
    // two, one and none and the loop ends.
    SetParentNode(nullptr);
    while (!kids.empty()) TObject::Free(kids.back());
  }
  int Left = 0;
  bool Visible = true;
  TKind Kind = kOne;
  TKinds Kinds;
  TRect Box;
  TFuzzNode* Link = nullptr;
  TNotifyEvent OnChange;
  TFuzzSub Sub;
  TStringList Lines;
  TCollection Items;
  std::vector<uint8_t> Data;
  TFuzzNode* parent = nullptr;
  std::vector<TFuzzNode*> kids;
  TFuzzSub* SubPtr() { return &Sub; }
  TStringList* LinesPtr() { return &Lines; }
  TCollection* ItemsPtr() { return &Items; }
  // Moves the free notification from the old target to the new one. Link is a bare pointer, and
  // Notification can clear it only when this node is registered with the node it points to.
  void SetLink(TFuzzNode* n) {
    if (Link) Link->RemoveFreeNotification(this);
    Link = n;
    if (n) n->FreeNotification(this);
  }
  void Change(TObject*) {}
  void SetParentNode(TFuzzNode* p) {
    if (parent) std::erase(parent->kids, this);
    parent = p;
    if (p) p->kids.push_back(this);
  }
  bool HasParent() const override { return true; }
  TComponent* GetParentComponent() const override { return parent; }
  // The cast gives null for a component that is not a TFuzzNode, so such a parent leaves this node
  // without one.
  void SetParentComponent(TComponent* c) override { SetParentNode(dynamic_cast<TFuzzNode*>(c)); }
  void GetChildren(TGetChildProc proc, TComponent* root) override {
    // Walks a copy, so the callback may change kids meanwhile. Kids owned by something other than
    // the root are skipped.
    for (TFuzzNode* k : std::vector<TFuzzNode*>(kids))
      if (k->Owner() == root) proc(k);
  }
  void DefineProperties(TFiler& f) override {
    // The last argument keeps an empty Data out of the written form.
    f.DefineBinaryProperty("Data", MakeEvent<&TFuzzNode::ReadData>(this), MakeEvent<&TFuzzNode::WriteData>(this),
                           !Data.empty());
  }

 protected:
  void Notification(TComponent* c, TOperation op) override {
    TComponent::Notification(c, op);
    if (op == opRemove && c == Link) Link = nullptr;
  }

 private:
  void ReadData(TStream& s) { Data = s.ReadAll(); }
  void WriteData(TStream& s) { s.WriteBuffer(Data.data(), static_cast<int32_t>(Data.size())); }
};
VCL_DEFINE_CLASS(TFuzzNode)
void TFuzzNode::DeclareProperties(TClassDecl<TFuzzNode>& d) {
  d.Int<&TFuzzNode::Left, &TFuzzNode::Left>("Left");
  d.Bool<&TFuzzNode::Visible, &TFuzzNode::Visible>("Visible").Default(true);
  d.Enum<&TFuzzNode::Kind, &TFuzzNode::Kind>("Kind", KindInfo).Default(kOne);
  d.Set<&TFuzzNode::Kinds, &TFuzzNode::Kinds>("Kinds", KindInfo).Default(TKinds{});
  d.Rect<&TFuzzNode::Box, &TFuzzNode::Box>("Box").Default(TRect{});
  d.Ref<&TFuzzNode::Link, &TFuzzNode::SetLink>("Link");
  d.Event<&TFuzzNode::OnChange>("OnChange");
  d.Object<&TFuzzNode::SubPtr>("Sub");
  d.Object<&TFuzzNode::LinesPtr>("Lines");
  d.Object<&TFuzzNode::ItemsPtr>("Items");
  d.Method<&TFuzzNode::Change>("Change");
}

}  // namespace

// An Exception at any step is an accepted end for the input. Other exception types pass the
// handler and stop the fuzzer.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  try {
    TFormObject tree = ParseFormText(text);
    // Printing what was parsed must parse again.
    ParseFormText(PrintFormText(tree));
    // The text may name any class for its root. Overwriting it lets the tree be read into a
    // TFuzzNode, so more inputs get past the root and reach the property readers.
    tree.ClassName = "TFuzzNode";
    TFuzzNode root(nullptr);
    TReader reader(tree);
    reader.ReadRootComponent(&root);
    std::string out = WriteComponentText(&root);
    // What was written is read into a fresh node, so nothing left in the first root can hide a
    // value the text lacks. Both roots are locals and are destroyed when a read throws too.
    TFuzzNode again(nullptr);
    ReadComponentText(out, &again);
  } catch (const Exception&) {
  }
  return 0;
}
