// Shared by the menu and its windows.
#pragma once

#include "toolkit/QuickPopup.h"

namespace vantor::popup_detail {

// Kind of a child item: 0 normal, 1 separator line, 2 titled separator.
int ItemKind(const vcl::TMenuItem* Item);
// Visible, enabled and not a separator.
bool ItemSelectable(const vcl::TMenuItem* Item);
// The item has at least one visible child.
bool HasVisibleChildren(const vcl::TMenuItem* Item);
bool HasChildren(const vcl::TMenuItem* Item);
// The caption without "&" marks ("&&" gives one "&").
vcl::String StripAccel(const vcl::String& Caption);
TDIBColor Pixel(vcl::TColor Color);

// Screen margins of menu windows.
inline constexpr int kScreenMarginLeft = 1, kScreenMarginTop = 1, kScreenMarginRight = 1, kScreenMarginBottom = 12;

}  // namespace vantor::popup_detail
