/*
 * Finds the form text stored as a resource under a class's upper-cased name and reads the texts
 * for an instance's classes into it, ancestors first, because a descendant's text can refer to
 * inherited components that an ancestor's text created.
 */
#include "vcl/FormResources.h"

#include <windows.h>

#include <vector>

#include "vcl/Controls.h"
#include "vcl/Filer.h"

namespace vcl {

std::string_view FindFormResource(const char* ClassName) {
  HINSTANCE inst = FrameworkInstance();
  String name = UpperCase(FromAscii(ClassName));
  HRSRC r = FindResourceW(inst, name.c_str(), MAKEINTRESOURCEW(10));  // RT_RCDATA
  if (!r) return {};
  HGLOBAL g = LoadResource(inst, r);
  const void* p = g ? LockResource(g) : nullptr;
  if (!p) return {};
  return {static_cast<const char*>(p), SizeofResource(inst, r)};
}

bool InitInheritedComponent(TComponent* Instance, const TClassInfo& StopAt) {
  std::vector<const TClassInfo*> chain;
  for (const TClassInfo* c = &Instance->ClassType(); c && c != &StopAt; c = c->Parent()) chain.push_back(c);
  bool any = false;
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    std::string_view text = FindFormResource((*it)->Name());
    // A class without a form text is skipped, so the result is false only when no class in the
    // chain has one.
    if (text.empty()) continue;
    any = true;
    try {
      ReadComponentText(text, Instance);
    } catch (const EFilerError& e) {
      throw EReadError(L"Form file of " + FromAscii((*it)->Name()) + L": " + e.Message());
    } catch (const EParserError& e) {
      throw EReadError(L"Form file of " + FromAscii((*it)->Name()) + L": " + e.Message());
    }
  }
  return any;
}

}  // namespace vcl
