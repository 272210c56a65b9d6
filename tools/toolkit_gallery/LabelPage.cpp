// Labels: every background style, the alignments growing from their anchor, a
// transparent readout over a strip, engraved disabled text, captions that do not fit
// (ellipsis, path ellipsis, wrap), at 96, 144 and 192 pixels per inch.
#include "toolkit/CommonQuickControls.h"
#include "tools/toolkit_gallery/ControlStage.h"
#include "tools/toolkit_gallery/GalleryStyle.h"

namespace toolkit_gallery {
namespace {

using namespace vantor;

constexpr int kPageW = 620, kPageH = 260;
constexpr vcl::TColor kStrip = 4604732, kCaptionBack = 0x7A5A3C;

TQuickLabel* Text(TControlStage& S, int X, int Y, int W, int H, const wchar_t* Caption, TQuickLabelOptions Options,
                  vcl::TAlignment Align = vcl::taLeftJustify) {
  // Everything but the place first; the label then fits itself where it is put (an
  // auto-sized one grows from its anchor: left edge, centre or right edge).
  auto* l = new TQuickLabel(S.Owner());
  l->SetOptions(Options);
  l->SetAlignment(Align);
  l->SetColor(kCaptionBack);
  l->QuickFont()->SetName(L"P_Normal");
  l->QuickFont()->SetColor(0xF0F0F0);
  l->SetCaption(Caption);
  l->SetBounds(X, Y, W, H);
  l->SetParent(S.Root());
  l->AdjustBounds();
  return l;
}

void DrawLabels(TGalleryCanvas& C) {
  TControlStage s(kPageW, kPageH, kPageDIBColor);
  // Background styles, the editor's captions among them.
  const wchar_t* names[] = {L"QL_Square", L"QL_Rounded", L"QL_RoundedTop", L"QL_RoundedBottom", L"QL_RoundedSubtle"};
  for (int i = 0; i < 5; ++i) {
    TQuickLabel* l = Text(s, 10 + i * 120, 12, 112, 18, names[i], {loVCenter}, vcl::taCenter);
    l->SetStyle(static_cast<TQuickLabelStyle>(i));
  }
  // Alignments: each auto-sized label grows from its anchor (the marks show the anchor).
  Text(s, 20, 50, 10, 16, L"left aligned", {loAutoSize});
  Text(s, 305, 50, 10, 16, L"centred", {loAutoSize}, vcl::taCenter);
  Text(s, 600, 50, 10, 16, L"right aligned", {loAutoSize}, vcl::taRightJustify);
  // A transparent readout on a rounded strip, as the editor shows its values.
  auto* strip = s.Add<TVectorBevel>(10, 84, 160, 45);
  strip->SetStyle(VB_PlainRounded);
  strip->SetColor(kStrip);
  Text(s, 60, 108, 60, 16, L"-24.0 dB", {loAutoSize, loTransparent}, vcl::taCenter);
  // Engraved disabled text on a dark and on a light ground.
  TQuickLabel* dark = Text(s, 190, 90, 140, 20, L"THRESHOLD", {loShowDisabled, loVCenter}, vcl::taCenter);
  dark->SetColor(0x383838);
  TQuickLabel* light = Text(s, 350, 90, 140, 20, L"THRESHOLD", {loShowDisabled, loVCenter}, vcl::taCenter);
  light->SetColor(0xB0B0B0);
  // Captions that do not fit.
  const wchar_t* longText = L"C:\\Projects\\Session with a long name\\Mixdown\\final.wav";
  Text(s, 10, 150, 160, 18, longText, {loEndEllipsis, loVCenter});
  Text(s, 180, 150, 160, 18, longText, {loPathEllipsis, loVCenter});
  Text(s, 350, 150, 160, 60, L"A caption long enough to be wrapped onto further lines", {loWordWrap});
  // Vertical placement in a tall label.
  Text(s, 10, 190, 100, 40, L"top", {});
  Text(s, 120, 190, 100, 40, L"centred", {loVCenter});
  Text(s, 230, 190, 100, 40, L"CAPS 12", {loVCenterUpper});
  s.PaintOnto(C);
  C.Label(20, 72, "LEFT", kLabelColor);
  C.Label(298, 72, "CENTRE", kLabelColor);
  C.Label(590, 72, "RIGHT", kLabelColor);
  C.Label(10, 134, "TRANSPARENT READOUT", kLabelColor);
  C.Label(190, 114, "ENGRAVED", kLabelColor);
  C.Label(10, 172, "END ELLIPSIS", kLabelColor);
  C.Label(180, 172, "PATH ELLIPSIS", kLabelColor);
  C.Label(350, 214, "WORD WRAP", kLabelColor);
  C.Label(10, 234, "TOP  VCENTER  VCENTERUPPER", kLabelColor);
  // Anchors of the aligned labels.
  for (float x : {20.0f, 310.0f, 610.0f}) C.Surface().FillRect({C.Px(x) - 1, C.Px(46), C.Px(x) + 1, C.Px(48)}, kLabelColor);
}

const TPageRegistrar kLabels({"labels", kPageW, kPageH, kPageDIBColor, &DrawLabels, {96, 144, 192}});

}  // namespace
}  // namespace toolkit_gallery
