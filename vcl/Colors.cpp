/*
 * Turns system colour values into plain RGB and supplies the table that pairs colour values with
 * their names. ColorToRGB asks Windows for the current colour on that platform and elsewhere reads
 * a fixed table.
 */
#include "vcl/Colors.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace vcl {

namespace {
// A constant added to the header needs an entry here to have a name. System colours are listed by
// their marked value, not by the RGB they resolve to, so clBtnFace stands for 0xFF00000F whatever
// the screen shows.
constexpr TIdentEntry kColorIdents[] = {
    {clBlack, "clBlack"},
    {clMaroon, "clMaroon"},
    {clGreen, "clGreen"},
    {clOlive, "clOlive"},
    {clNavy, "clNavy"},
    {clPurple, "clPurple"},
    {clTeal, "clTeal"},
    {clGray, "clGray"},
    {clSilver, "clSilver"},
    {clRed, "clRed"},
    {clLime, "clLime"},
    {clYellow, "clYellow"},
    {clBlue, "clBlue"},
    {clFuchsia, "clFuchsia"},
    {clAqua, "clAqua"},
    {clWhite, "clWhite"},
    {clMoneyGreen, "clMoneyGreen"},
    {clSkyBlue, "clSkyBlue"},
    {clCream, "clCream"},
    {clMedGray, "clMedGray"},
    {clNone, "clNone"},
    {clDefault, "clDefault"},
    {clScrollBar, "clScrollBar"},
    {clBackground, "clBackground"},
    {clActiveCaption, "clActiveCaption"},
    {clInactiveCaption, "clInactiveCaption"},
    {clMenu, "clMenu"},
    {clWindow, "clWindow"},
    {clWindowFrame, "clWindowFrame"},
    {clMenuText, "clMenuText"},
    {clWindowText, "clWindowText"},
    {clCaptionText, "clCaptionText"},
    {clActiveBorder, "clActiveBorder"},
    {clInactiveBorder, "clInactiveBorder"},
    {clAppWorkSpace, "clAppWorkSpace"},
    {clHighlight, "clHighlight"},
    {clHighlightText, "clHighlightText"},
    {clBtnFace, "clBtnFace"},
    {clBtnShadow, "clBtnShadow"},
    {clGrayText, "clGrayText"},
    {clBtnText, "clBtnText"},
    {clInactiveCaptionText, "clInactiveCaptionText"},
    {clBtnHighlight, "clBtnHighlight"},
    {cl3DDkShadow, "cl3DDkShadow"},
    {cl3DLight, "cl3DLight"},
    {clInfoText, "clInfoText"},
    {clInfoBk, "clInfoBk"},
    {clHotLight, "clHotLight"},
    {clGradientActiveCaption, "clGradientActiveCaption"},
    {clGradientInactiveCaption, "clGradientInactiveCaption"},
    {clMenuHighlight, "clMenuHighlight"},
    {clMenuBar, "clMenuBar"},
};

#ifndef _WIN32
// The system's classic defaults, for the native tree.
constexpr uint32_t kSysColors[31] = {
    0xC8C8C8, 0x000000, 0xD1B499, 0xDBCDBF, 0xF0F0F0, 0xFFFFFF, 0x646464, 0x000000,
    0x000000, 0x000000, 0xB4B4B4, 0xFCF7F4, 0xABABAB, 0xD77800, 0xFFFFFF, 0xF0F0F0,
    0xA0A0A0, 0x6D6D6D, 0x000000, 0x000000, 0xFFFFFF, 0x696969, 0xE3E3E3, 0x000000,
    0xE1FFFF, 0xB5B5B5, 0xCC6600, 0xEAD1B9, 0xF2E4D7, 0xFF9933, 0xF0F0F0};
#endif
}  // namespace

TColor ColorToRGB(TColor color) {
  // Only a high byte of FF marks a system colour. clBtnFace has index 15, which the fixed table
  // gives as 0xF0F0F0; clNone has 1F there and comes back unchanged, so a caller must test for the
  // markers itself.
  if ((static_cast<uint32_t>(color) & 0xFF000000u) != 0xFF000000u) return color;
  int index = color & 0xFF;
#ifdef _WIN32
  // GetSysColor also puts red in the low byte, so a cast is enough. The result follows the user's
  // settings and can change while the program runs.
  return static_cast<TColor>(GetSysColor(index));
#else
  // The low byte can reach 255 but the table ends at index 30; anything beyond it becomes black.
  return index < 31 ? static_cast<TColor>(kSysColors[index]) : 0;
#endif
}

TIdentMap ColorIdents() { return kColorIdents; }

}  // namespace vcl
