/*
 * Keeps the settings of fonts, pens and brushes and turns them into GDI handles when asked. A
 * setter that sees a new value stores it and calls Change, which deletes the cached handle and
 * reports through Changed; a font's colour and a pen's mode are not part of the handle and call
 * Changed alone. The next Handle call builds a new object from the current fields. Changed fires
 * OnChange at once or, between BeginUpdate and EndUpdate, notes that it is due.
 */
#include "vcl/GraphicsObjects.h"

#include <cwchar>

namespace vcl {

VCL_DEFINE_ABSTRACT_CLASS(TGraphicsObject)
VCL_NO_PROPERTIES(TGraphicsObject)
VCL_DEFINE_CLASS(TFont)
VCL_DEFINE_CLASS(TPen)
VCL_DEFINE_CLASS(TBrush)

namespace {
// The names here and in the tables below stand in the order of their enum's values.
constexpr const char* kFontStyles[] = {"fsBold", "fsItalic", "fsUnderline", "fsStrikeOut"};
constexpr const char* kFontPitches[] = {"fpDefault", "fpVariable", "fpFixed"};
constexpr const char* kFontQualities[] = {"fqDefault",        "fqDraft",       "fqProof",           "fqNonAntialiased",
                                          "fqAntialiased",    "fqClearType",   "fqClearTypeNatural"};
constexpr const char* kPenStyles[] = {"psSolid", "psDash", "psDot", "psDashDot", "psDashDotDot", "psClear", "psInsideFrame"};
constexpr const char* kPenModes[] = {"pmBlack",       "pmWhite",      "pmNop",         "pmNot",
                                     "pmCopy",        "pmNotCopy",    "pmMergePenNot", "pmMaskPenNot",
                                     "pmMergeNotPen", "pmMaskNotPen", "pmMerge",       "pmNotMerge",
                                     "pmMask",        "pmNotMask",    "pmXor",         "pmNotXor"};
constexpr const char* kBrushStyles[] = {"bsSolid",     "bsClear",     "bsHorizontal", "bsVertical",
                                        "bsFDiagonal", "bsBDiagonal", "bsCross",      "bsDiagCross"};
}  // namespace

const TEnumInfo FontStyleInfo{"TFontStyle", kFontStyles};
const TEnumInfo FontPitchInfo{"TFontPitch", kFontPitches};
const TEnumInfo FontQualityInfo{"TFontQuality", kFontQualities};
const TEnumInfo PenStyleInfo{"TPenStyle", kPenStyles};
const TEnumInfo PenModeInfo{"TPenMode", kPenModes};
const TEnumInfo BrushStyleInfo{"TBrushStyle", kBrushStyles};

// ---- TGraphicsObject -------------------------------------------------------------------

void TGraphicsObject::EndUpdate() {
  // Calls nest: after two BeginUpdate calls only the second EndUpdate reaches 0 and fires, once
  // however many changes were made. A call without a matching BeginUpdate does nothing. The flag
  // is cleared first, so a handler can start an update of its own with nothing pending.
  if (updates_ > 0 && --updates_ == 0 && pending_) {
    pending_ = false;
    if (OnChange) OnChange(this);
  }
}

void TGraphicsObject::Changed() {
  if (updates_ > 0) {
    pending_ = true;
    return;
  }
  if (OnChange) OnChange(this);
}

// ---- TFont -----------------------------------------------------------------------------

void TFont::DeclareProperties(TClassDecl<TFont>& d) {
  d.Int<&TFont::Charset, &TFont::SetCharset>("Charset").Default(DEFAULT_CHARSET);
  d.Int<&TFont::Color, &TFont::SetColor>("Color", ColorIdents()).Default(clWindowText);
  d.Int<&TFont::Height, &TFont::SetHeight>("Height").Default(-11);
  d.Str<&TFont::Name, &TFont::SetName>("Name").Default(L"Tahoma");
  d.Int<&TFont::Orientation, &TFont::SetOrientation>("Orientation").Default(0);
  d.Enum<&TFont::Pitch, &TFont::SetPitch>("Pitch", FontPitchInfo).Default(fpDefault);
  // Size is computed from Height, so storing Height alone is enough.
  d.Int<&TFont::Size, &TFont::SetSize>("Size").Stored(false);
  d.Set<&TFont::Style, &TFont::SetStyle>("Style", FontStyleInfo).Default(TFontStyles{});
  d.Enum<&TFont::Quality, &TFont::SetQuality>("Quality", FontQualityInfo).Default(fqDefault);
}

TFont::TFont() = default;

TFont::~TFont() {
  if (handle_) DeleteObject(handle_);
}

// The handle is dropped even during an update and only the notification waits, so Handle does not
// return a font with old settings.
void TFont::Change() {
  if (handle_) DeleteObject(handle_);
  handle_ = nullptr;
  Changed();
}

void TFont::SetName(const String& v) {
  if (v.empty() || v == name_) return;
  name_ = v;
  Change();
}

void TFont::SetHeight(int v) {
  if (v == height_) return;
  height_ = v;
  Change();
}

int TFont::Size() const {
  // MulDiv rounding, as the system converts between points and pixels.
  int64_t n = -static_cast<int64_t>(height_) * 72;
  // Half the divisor is added away from zero because the division truncates; together they round
  // to nearest. At 96 pixels per inch, height -11 gives 792, plus 48 is 840, and 840 / 96 is 8
  // points. A positive height gives a negative size.
  int64_t q = (n >= 0 ? n + PixelsPerInch / 2 : n - PixelsPerInch / 2) / PixelsPerInch;
  return static_cast<int>(q);
}

void TFont::SetSize(int points) {
  int64_t n = static_cast<int64_t>(points) * PixelsPerInch;
  // The inverse of Size, with the sign turned around again: 8 points at 96 pixels per inch give
  // 768, plus 36 is 804, and 804 / 72 is 11, so the height becomes -11.
  SetHeight(-static_cast<int>((n >= 0 ? n + 36 : n - 36) / 72));
}

void TFont::SetStyle(TFontStyles v) {
  if (v == style_) return;
  style_ = v;
  Change();
}

void TFont::SetColor(TColor v) {
  if (v == color_) return;
  color_ = v;
  Changed();  // the handle does not depend on the colour
}

void TFont::SetCharset(uint8_t v) {
  if (v == charset_) return;
  charset_ = v;
  Change();
}

void TFont::SetPitch(TFontPitch v) {
  if (v == pitch_) return;
  pitch_ = v;
  Change();
}

void TFont::SetQuality(TFontQuality v) {
  if (v == quality_) return;
  quality_ = v;
  Change();
}

void TFont::SetOrientation(int v) {
  if (v == orientation_) return;
  orientation_ = v;
  Change();
}

// The font object keeps ownership of the handle: callers must not delete it, and it is valid only
// until the next Change.
HFONT TFont::Handle() {
  if (handle_) return handle_;
  LOGFONTW lf{};
  lf.lfHeight = height_;
  // GDI's default graphics mode expects escapement and orientation to be equal. Both count tenths
  // of a degree, so 900 makes the text run upwards.
  lf.lfEscapement = orientation_;
  lf.lfOrientation = orientation_;
  lf.lfWeight = style_.Contains(fsBold) ? FW_BOLD : FW_NORMAL;
  lf.lfItalic = style_.Contains(fsItalic);
  lf.lfUnderline = style_.Contains(fsUnderline);
  lf.lfStrikeOut = style_.Contains(fsStrikeOut);
  lf.lfCharSet = charset_;
  lf.lfOutPrecision = OUT_DEFAULT_PRECIS;
  lf.lfClipPrecision = CLIP_DEFAULT_PRECIS;
  // Indexed by TFontQuality, so the entries must keep that enum's order.
  static const BYTE qualities[] = {DEFAULT_QUALITY,       DRAFT_QUALITY,       PROOF_QUALITY,
                                   NONANTIALIASED_QUALITY, ANTIALIASED_QUALITY, CLEARTYPE_QUALITY,
                                   CLEARTYPE_NATURAL_QUALITY};
  lf.lfQuality = qualities[quality_];
  lf.lfPitchAndFamily = pitch_ == fpFixed ? FIXED_PITCH : pitch_ == fpVariable ? VARIABLE_PITCH : DEFAULT_PITCH;
  // The structure starts out zeroed and the copy stops one short of LF_FACESIZE, so a name longer
  // than 31 characters is cut but still ends in a null.
  std::wcsncpy(lf.lfFaceName, name_.c_str(), LF_FACESIZE - 1);
  handle_ = CreateFontIndirectW(&lf);
  return handle_;
}

bool TFont::SameAs(const TFont& o) const {
  return name_ == o.name_ && height_ == o.height_ && style_ == o.style_ && color_ == o.color_ &&
         charset_ == o.charset_ && pitch_ == o.pitch_ && quality_ == o.quality_ && orientation_ == o.orientation_;
}

void TFont::Assign(TPersistent* Source) {
  auto* f = dynamic_cast<TFont*>(Source);
  if (!f) return TGraphicsObject::Assign(Source);
  // PixelsPerInch is compared apart from SameAs: it changes what Size returns, though not the
  // handle.
  if (SameAs(*f) && PixelsPerInch == f->PixelsPerInch) return;
  // Colour and PixelsPerInch are left out, so a source that differs only in these leaves the
  // handle in place and still notifies.
  bool handleChanges = !(name_ == f->name_ && height_ == f->height_ && style_ == f->style_ &&
                         charset_ == f->charset_ && pitch_ == f->pitch_ && quality_ == f->quality_ &&
                         orientation_ == f->orientation_);
  name_ = f->name_;
  height_ = f->height_;
  style_ = f->style_;
  color_ = f->color_;
  charset_ = f->charset_;
  pitch_ = f->pitch_;
  quality_ = f->quality_;
  orientation_ = f->orientation_;
  PixelsPerInch = f->PixelsPerInch;
  if (handleChanges)
    Change();
  else
    Changed();
}

// ---- TPen ------------------------------------------------------------------------------

void TPen::DeclareProperties(TClassDecl<TPen>& d) {
  d.Int<&TPen::Color, &TPen::SetColor>("Color", ColorIdents()).Default(clBlack);
  d.Enum<&TPen::Mode, &TPen::SetMode>("Mode", PenModeInfo).Default(pmCopy);
  d.Enum<&TPen::Style, &TPen::SetStyle>("Style", PenStyleInfo).Default(psSolid);
  d.Int<&TPen::Width, &TPen::SetWidth>("Width").Default(1);
}

TPen::~TPen() {
  if (handle_) DeleteObject(handle_);
}

void TPen::Change() {
  if (handle_) DeleteObject(handle_);
  handle_ = nullptr;
  Changed();
}

void TPen::SetColor(TColor v) {
  if (v == color_) return;
  color_ = v;
  Change();
}

void TPen::SetWidth(int v) {
  // Negative widths are ignored; 0 is accepted and gives GDI's one-pixel pen.
  if (v < 0 || v == width_) return;
  width_ = v;
  Change();
}

void TPen::SetStyle(TPenStyle v) {
  if (v == style_) return;
  style_ = v;
  Change();
}

void TPen::SetMode(TPenMode v) {
  if (v == mode_) return;
  mode_ = v;
  Changed();  // the mode is a property of the context, not of the pen
}

HPEN TPen::Handle() {
  if (!handle_) {
    static const int styles[] = {PS_SOLID, PS_DASH, PS_DOT, PS_DASHDOT, PS_DASHDOTDOT, PS_NULL, PS_INSIDEFRAME};
    handle_ = CreatePen(styles[style_], width_, static_cast<COLORREF>(ColorToRGB(color_)));
  }
  return handle_;
}

void TPen::Assign(TPersistent* Source) {
  auto* p = dynamic_cast<TPen*>(Source);
  if (!p) return TGraphicsObject::Assign(Source);
  color_ = p->color_;
  width_ = p->width_;
  style_ = p->style_;
  mode_ = p->mode_;
  // Unlike TFont's Assign there is no test for equality, so even an identical pen drops the handle
  // and notifies.
  Change();
}

// ---- TBrush ----------------------------------------------------------------------------

void TBrush::DeclareProperties(TClassDecl<TBrush>& d) {
  d.Int<&TBrush::Color, &TBrush::SetColor>("Color", ColorIdents()).Default(clWhite);
  d.Enum<&TBrush::Style, &TBrush::SetStyle>("Style", BrushStyleInfo).Default(bsSolid);
}

TBrush::~TBrush() {
  if (handle_) DeleteObject(handle_);
}

void TBrush::Change() {
  if (handle_) DeleteObject(handle_);
  handle_ = nullptr;
  Changed();
}

void TBrush::SetColor(TColor v) {
  if (v == color_) return;
  color_ = v;
  // A new colour makes a clear brush solid, since the null brush could not show it.
  if (style_ == bsClear) style_ = bsSolid;
  Change();
}

void TBrush::SetStyle(TBrushStyle v) {
  if (v == style_) return;
  style_ = v;
  Change();
}

HBRUSH TBrush::Handle() {
  if (!handle_) {
    COLORREF c = static_cast<COLORREF>(ColorToRGB(color_));
    switch (style_) {
      case bsSolid: handle_ = CreateSolidBrush(c); break;
      // A stock object belongs to the system, so it is returned without being cached; otherwise
      // Change or the destructor would try to delete it.
      case bsClear: return static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
      default: {
        static const int hatches[] = {HS_HORIZONTAL, HS_VERTICAL, HS_FDIAGONAL, HS_BDIAGONAL, HS_CROSS, HS_DIAGCROSS};
        // Hatched styles start at bsHorizontal, value 2, so bsCross, value 6, reads entry 4,
        // HS_CROSS.
        handle_ = CreateHatchBrush(hatches[style_ - bsHorizontal], c);
      }
    }
  }
  return handle_;
}

void TBrush::Assign(TPersistent* Source) {
  auto* b = dynamic_cast<TBrush*>(Source);
  if (!b) return TGraphicsObject::Assign(Source);
  color_ = b->color_;
  style_ = b->style_;
  Change();
}

}  // namespace vcl
