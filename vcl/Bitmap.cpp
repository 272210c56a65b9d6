/*
 * Keeps an image in one GDI bitmap and moves it to and from BMP streams, clipboard blocks and
 * other graphics. Changes of size, format or handle type go through Recreate, which makes a new
 * GDI bitmap and copies the old pixels when asked. Drawing borrows a memory context that Context()
 * makes lazily and FreeContext() tears down; the teardown has to come before the handle is deleted
 * or selected elsewhere. Stream and CF_DIB input both end in LoadDIB, and both kinds of output
 * start from DIBData.
 */
#include "vcl/Bitmap.h"

#include <cstring>
#include <vector>

#include "vcl/Clipboard.h"
#include "vcl/Consts.h"
#include "vcl/Picture.h"
#include "vcl/Streams.h"
#include "vcl/SysUtils.h"

namespace vcl {

VCL_DEFINE_CLASS(TBitmap)
VCL_NO_PROPERTIES(TBitmap)

namespace {

// The global object below exists for its constructor alone, which registers the class with
// TPicture during static initialisation.
struct TRegisterBitmap {
  TRegisterBitmap() {
    TPicture::RegisterFileFormat(L"bmp", L"Bitmaps", TBitmap::StaticClass());
    TPicture::RegisterClipboardFormat(CF_BITMAP, TBitmap::StaticClass());
  }
} gRegisterBitmap;

// The table is indexed by the enum value, so its order must follow TPixelFormat. pfDevice and
// pfCustom count as 32 bits, and pf15bit takes 16 because its pixels are stored in whole words.
int BitsOf(TPixelFormat f) {
  static const int bits[] = {32, 1, 4, 8, 16, 16, 24, 32, 32};
  return bits[f];
}

// The bit count alone cannot tell the two 16-bit layouts apart, so the caller passes whether green
// has six bits (mask 0x07E0).
TPixelFormat FormatOf(int bits, bool is565) {
  switch (bits) {
    case 1: return pf1bit;
    case 4: return pf4bit;
    case 8: return pf8bit;
    case 16: return is565 ? pf16bit : pf15bit;
    case 24: return pf24bit;
    default: return pf32bit;
  }
}

// A BITMAPINFO with room for a full colour table or the three masks.
struct TInfo {
  BITMAPINFOHEADER Header;
  RGBQUAD Colors[256];
};

void FillInfo(TInfo& info, int w, int h, TPixelFormat f) {
  std::memset(&info, 0, sizeof info);
  info.Header.biSize = sizeof(BITMAPINFOHEADER);
  info.Header.biWidth = w;
  info.Header.biHeight = h;  // bottom-up
  info.Header.biPlanes = 1;
  info.Header.biBitCount = static_cast<WORD>(BitsOf(f));
  if (f == pf16bit) {
    // A 16-bit BI_RGB image means 5-5-5, so 5-6-5 has to be spelled out with three masks, which
    // sit where the colour table would start.
    info.Header.biCompression = BI_BITFIELDS;
    auto* masks = reinterpret_cast<DWORD*>(info.Colors);
    masks[0] = 0xF800;
    masks[1] = 0x07E0;
    masks[2] = 0x001F;
  } else if (BitsOf(f) <= 8) {
    // A grey ramp for a new palette image.
    int n = 1 << BitsOf(f);
    for (int i = 0; i < n; ++i) {
      // Spreads the entries evenly from black to white: with 4 bits n is 16, so entry 1 is 255 /
      // 15 = 17 and entry 15 is 255.
      auto v = static_cast<BYTE>(i * 255 / (n - 1));
      info.Colors[i] = {v, v, v, 0};
    }
    info.Header.biClrUsed = static_cast<DWORD>(n);
  }
}

// DIB rows are padded to a multiple of four bytes: 5 pixels of 24 bits are 120 bits, (120 + 31) /
// 32 = 4 whole words, so 16 bytes.
size_t RowBytes(int w, int bits) { return ((static_cast<size_t>(w) * static_cast<size_t>(bits) + 31) / 32) * 4; }

[[noreturn]] void Invalid() { throw EInvalidGraphic(msg::InvalidBitmap); }

}  // namespace

// A canvas on the bitmap's own memory context. It never deletes that context, which belongs to the
// bitmap; Release lets go of it before the bitmap deletes it.
class TBitmapCanvas : public TCanvas {
 public:
  explicit TBitmapCanvas(TBitmap* b) : bitmap_(b) {}
  void Release() { SetHandle(nullptr); }

 protected:
  // For an empty bitmap there is no context, so the handle stays null and the canvas's drawing
  // calls reach no GDI function.
  void CreateHandle() override {
    if (HDC dc = bitmap_->Context()) SetHandle(dc);
  }

 private:
  TBitmap* bitmap_;
};

TBitmap::TBitmap() = default;

TBitmap::TBitmap(int width, int height, TPixelFormat format) : format_(format) { SetSize(width, height); }

// The order matters: the canvas gives up the context first, then the context gives up the bitmap,
// and then the bitmap can be deleted, since GDI does not delete one that is still selected. The
// canvas object goes last because FreeContext still uses it.
TBitmap::~TBitmap() {
  if (canvas_) static_cast<TBitmapCanvas*>(canvas_)->Release();
  FreeContext();
  if (handle_) DeleteObject(handle_);
  delete canvas_;
}

// The canvas object survives this. Its next drawing finds no valid handle and comes back through
// CreateHandle to Context(), which makes a new context for the current bitmap.
void TBitmap::FreeContext() {
  if (canvas_) static_cast<TBitmapCanvas*>(canvas_)->Release();
  if (dc_) {
    // The context's original bitmap goes back in first, which frees ours for deletion or for
    // selection into another context.
    SelectObject(dc_, oldBitmap_);
    DeleteDC(dc_);
    dc_ = nullptr;
    oldBitmap_ = nullptr;
  }
}

HDC TBitmap::Context() {
  if (dc_) return dc_;
  if (!Handle()) return nullptr;
  dc_ = CreateCompatibleDC(nullptr);
  oldBitmap_ = SelectObject(dc_, handle_);
  return dc_;
}

// Replaces the GDI bitmap and all fields that describe it, without firing a change event; callers
// do that once they are done. With keep, the overlapping top left part of the old image is carried
// over and GDI converts the colours. If creation fails, the old bitmap and its fields stay in
// place.
void TBitmap::Recreate(int w, int h, TPixelFormat f, TBitmapHandleType t, bool keep) {
  if (w < 0) w = 0;
  if (h < 0) h = 0;
  HBITMAP old = handle_;
  HDC oldDc = nullptr;
  HGDIOBJ oldSel = nullptr;
  if (keep && old) {
    // A bitmap can be selected into one context at a time, so the drawing context must let go
    // before oldDc takes it.
    FreeContext();
    oldDc = CreateCompatibleDC(nullptr);
    oldSel = SelectObject(oldDc, old);
  } else {
    FreeContext();
  }
  HBITMAP fresh = nullptr;
  void* bits = nullptr;
  // With either side zero no GDI bitmap is made, but both sizes are still recorded. Setting width
  // 10 on a new bitmap gives 10 x 0 without a handle; setting height 5 then creates the 10 x 5
  // one.
  if (w > 0 && h > 0) {
    HDC screen = GetDC(nullptr);
    if (t == bmDDB || f == pfDevice) {
      fresh = CreateCompatibleBitmap(screen, w, h);
    } else {
      TInfo info;
      FillInfo(info, w, h, f);
      fresh = CreateDIBSection(screen, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS, &bits, nullptr, 0);
    }
    ReleaseDC(nullptr, screen);
    if (!fresh) {
      if (oldDc) {
        SelectObject(oldDc, oldSel);
        DeleteDC(oldDc);
      }
      throw EOutOfResources(msg::OutOfResources);
    }
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ sel = SelectObject(dc, fresh);
    // White shows wherever no old pixels are copied, for example in the part gained by enlarging.
    PatBlt(dc, 0, 0, w, h, WHITENESS);
    // width_ and height_ still hold the old size here, so growing from 10 x 10 to 20 x 5 copies 10
    // x 5 pixels.
    if (oldDc) BitBlt(dc, 0, 0, std::min(w, width_), std::min(h, height_), oldDc, 0, 0, SRCCOPY);
    SelectObject(dc, sel);
    DeleteDC(dc);
  }
  if (oldDc) {
    SelectObject(oldDc, oldSel);
    DeleteDC(oldDc);
  }
  if (old) DeleteObject(old);
  handle_ = fresh;
  bits_ = bits;
  width_ = w;
  height_ = h;
  format_ = f;
  // pfDevice forces a device bitmap whatever type was asked for, matching the choice made at
  // creation above.
  handleType_ = (t == bmDDB || f == pfDevice) ? bmDDB : bmDIB;
}

void TBitmap::SetSize(int AWidth, int AHeight) {
  if (AWidth == width_ && AHeight == height_) return;
  Recreate(AWidth, AHeight, format_, handleType_, true);
  Changed(this);
}

void TBitmap::SetPixelFormat(TPixelFormat f) {
  if (f == format_) return;
  Recreate(width_, height_, f, f == pfDevice ? bmDDB : bmDIB, true);
  Changed(this);
}

// A device bitmap has no pixel layout of its own choosing, so its format becomes pfDevice; going
// back to a DIB then picks 32 bits.
void TBitmap::SetHandleType(TBitmapHandleType t) {
  if (t == handleType_) return;
  TPixelFormat f = t == bmDDB ? pfDevice : (format_ == pfDevice ? pf32bit : format_);
  Recreate(width_, height_, f, t, true);
  Changed(this);
}

HBITMAP TBitmap::Handle() { return handle_; }

// Ownership passes to this object. Passing the current handle again deletes nothing and just reads
// its properties anew; null leaves an empty bitmap.
void TBitmap::SetHandle(HBITMAP h) {
  FreeContext();
  if (handle_ && handle_ != h) DeleteObject(handle_);
  handle_ = h;
  bits_ = nullptr;
  width_ = height_ = 0;
  handleType_ = bmDDB;
  format_ = pfDevice;
  if (h) {
    DIBSECTION ds{};
    // The returned size tells the kinds apart: GDI fills a whole DIBSECTION for a DIB section but
    // just the leading BITMAP part for a device bitmap, which therefore keeps the defaults set
    // above.
    int n = GetObjectW(h, sizeof ds, &ds);
    if (n >= static_cast<int>(sizeof(BITMAP))) {
      width_ = ds.dsBm.bmWidth;
      height_ = std::abs(ds.dsBm.bmHeight);
    }
    if (n == sizeof(DIBSECTION)) {
      handleType_ = bmDIB;
      bits_ = ds.dsBm.bmBits;
      format_ = FormatOf(ds.dsBmih.biBitCount, ds.dsBmih.biCompression == BI_BITFIELDS && ds.dsBitfields[1] == 0x07E0);
    }
  }
  Changed(this);
}

TCanvas* TBitmap::Canvas() {
  if (!canvas_) canvas_ = new TBitmapCanvas(this);
  return canvas_;
}

// Raises EInvalidGraphic for a row out of range and for bitmaps without direct pixel access. The
// pointer is good until the bitmap is next recreated or replaced.
void* TBitmap::ScanLine(int row) {
  if (row < 0 || row >= height_ || handleType_ != bmDIB || !bits_) throw EInvalidGraphic(msg::ScanLine);
  // GDI may batch drawing calls; flushing makes them land in the memory before the caller touches
  // it.
  GdiFlush();
  // The offset counts rows back from the end of the pixel block: with height 4 and 16-byte rows,
  // row 0 is at byte 48 and row 3 at byte 0.
  return static_cast<uint8_t*>(bits_) + RowBytes(width_, BitsOf(format_)) * static_cast<size_t>(height_ - 1 - row);
}

void TBitmap::Draw(TCanvas* ACanvas, const TRect& Rect) {
  if (Empty()) return;
  HDC src = Context();
  HDC dst = ACanvas->Handle();
  if (!src || !dst) return;
  // COLORONCOLOR drops surplus lines when shrinking instead of combining them, which would distort
  // colours. The target's former mode is put back afterwards.
  int mode = SetStretchBltMode(dst, COLORONCOLOR);
  StretchBlt(dst, Rect.Left, Rect.Top, Rect.Width(), Rect.Height(), src, 0, 0, width_, height_, ACanvas->CopyMode);
  SetStretchBltMode(dst, mode);
}

// Builds header, colour table or masks, and pixels in one block; an empty bitmap gives an empty
// vector. Device bitmaps are read out as 32 bits. A 5 x 4 image of 24 bits takes 40 + 0 + 4 * 16 =
// 104 bytes.
std::vector<uint8_t> TBitmap::DIBData() {
  std::vector<uint8_t> out;
  if (Empty()) return out;
  FreeContext();  // the bitmap must not be selected into a context while it is read
  int bits = BitsOf(format_ == pfDevice ? pf32bit : format_);
  TInfo info;
  FillInfo(info, width_, height_, format_ == pfDevice ? pf32bit : format_);
  size_t colors = bits <= 8 ? (size_t{1} << bits) : format_ == pf16bit ? 3 : 0;
  size_t headerSize = sizeof(BITMAPINFOHEADER) + colors * sizeof(RGBQUAD);
  size_t rows = RowBytes(width_, bits) * static_cast<size_t>(height_);
  out.resize(headerSize + rows);
  info.Header.biSizeImage = static_cast<DWORD>(rows);
  HDC screen = GetDC(nullptr);
  // GetDIBits fills in the colour table of palette images itself.
  GetDIBits(screen, handle_, 0, static_cast<UINT>(height_), out.data() + headerSize,
            reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS);
  ReleaseDC(nullptr, screen);
  info.Header.biClrUsed = bits <= 8 ? static_cast<DWORD>(colors) : 0;
  // The header is copied in after GetDIBits, because that call completes the colour table inside
  // info.
  std::memcpy(out.data(), &info, headerSize);
  return out;
}

// Checks the whole block, builds a finished new section from it and then swaps that in, so an
// exception on the way leaves the present bitmap alone. The data is copied and stays the caller's.
void TBitmap::LoadDIB(const uint8_t* data, size_t size) {
  if (size < sizeof(BITMAPINFOHEADER)) Invalid();
  BITMAPINFOHEADER h;
  std::memcpy(&h, data, sizeof h);
  if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biSize > size || h.biPlanes != 1) Invalid();
  int bits = h.biBitCount;
  if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) Invalid();
  bool fields = h.biCompression == BI_BITFIELDS;
  if (h.biCompression != BI_RGB && !(fields && (bits == 16 || bits == 32))) Invalid();
  // A negative height marks rows stored top-down and is accepted. The lower limit also keeps
  // std::abs below away from the one int it cannot negate.
  if (h.biWidth <= 0 || h.biWidth > 32768 || h.biHeight == 0 || h.biHeight > 32768 || h.biHeight < -32768) Invalid();
  // A biClrUsed of zero means the full table, so 8 bits give 256 entries.
  size_t colors = bits <= 8 ? (h.biClrUsed ? h.biClrUsed : (size_t{1} << bits)) : 0;
  if (colors > 256) Invalid();
  size_t masks = fields && h.biSize == sizeof(BITMAPINFOHEADER) ? 3 : 0;
  size_t tableBytes = (colors + masks) * sizeof(RGBQUAD);
  size_t pixelOffset = h.biSize + tableBytes;
  int w = h.biWidth, ht = std::abs(h.biHeight);
  size_t rowBytes = RowBytes(w, bits);
  size_t pixelBytes = rowBytes * static_cast<size_t>(ht);
  // Testing the offset first keeps the subtraction from wrapping below zero.
  if (pixelOffset > size || pixelBytes > size - pixelOffset) Invalid();

  // The section is made from the data's own header (with the full table), so every
  // supported layout keeps its pixels as they are.
  std::vector<uint8_t> info(sizeof(BITMAPINFOHEADER) + 256 * sizeof(RGBQUAD), 0);
  BITMAPINFOHEADER nh = h;
  nh.biSize = sizeof(BITMAPINFOHEADER);
  nh.biClrUsed = static_cast<DWORD>(colors);
  nh.biSizeImage = 0;
  std::memcpy(info.data(), &nh, sizeof nh);
  std::memcpy(info.data() + sizeof nh, data + h.biSize, tableBytes);
  void* bitsPtr = nullptr;
  HDC screen = GetDC(nullptr);
  HBITMAP fresh = CreateDIBSection(screen, reinterpret_cast<BITMAPINFO*>(info.data()), DIB_RGB_COLORS, &bitsPtr, nullptr, 0);
  ReleaseDC(nullptr, screen);
  if (!fresh || !bitsPtr) {
    if (fresh) DeleteObject(fresh);
    throw EOutOfResources(msg::OutOfResources);
  }
  std::memcpy(bitsPtr, data + pixelOffset, pixelBytes);
  // The old bitmap must leave the drawing context before it can be deleted.
  FreeContext();
  if (handle_) DeleteObject(handle_);
  handle_ = fresh;
  bits_ = bitsPtr;
  width_ = w;
  height_ = ht;
  handleType_ = bmDIB;
  format_ = FormatOf(bits, fields && masks && reinterpret_cast<const DWORD*>(data + h.biSize)[1] == 0x07E0);
  Changed(this);
}

void TBitmap::LoadFromStream(TStream& Stream) {
  BITMAPFILEHEADER fh;
  if (Stream.Read(&fh, sizeof fh) != sizeof fh || fh.bfType != 0x4D42) Invalid();
  std::vector<uint8_t> rest = Stream.ReadAll();
  if (fh.bfOffBits < sizeof fh) Invalid();
  // bfOffBits counts from the start of the file and rest begins after the 14-byte file header, so
  // 54 becomes 40.
  size_t off = fh.bfOffBits - sizeof fh;  // where the pixels start within rest
  if (rest.size() < sizeof(BITMAPINFOHEADER)) Invalid();
  // A file may leave a gap between the colour table and the pixels: move the pixels
  // up so that they follow the table, as in a CF_DIB block.
  BITMAPINFOHEADER h;
  std::memcpy(&h, rest.data(), sizeof h);
  size_t bits = h.biBitCount;
  size_t colors = bits <= 8 ? (h.biClrUsed ? h.biClrUsed : (size_t{1} << std::min<size_t>(bits, 8))) : 0;
  size_t masks = h.biCompression == BI_BITFIELDS && h.biSize == sizeof(BITMAPINFOHEADER) ? 3 : 0;
  if (colors > 256 || h.biSize > rest.size()) Invalid();
  size_t table = h.biSize + (colors + masks) * sizeof(RGBQUAD);
  if (off < table || off > rest.size()) Invalid();
  // With bfOffBits 70 and a plain 24-bit header, off is 56 and table 40, so the 16 bytes between
  // them are removed.
  if (off > table) rest.erase(rest.begin() + static_cast<ptrdiff_t>(table), rest.begin() + static_cast<ptrdiff_t>(off));
  LoadDIB(rest.data(), rest.size());
}

// An empty bitmap writes nothing at all, not even a file header.
void TBitmap::SaveToStream(TStream& Stream) {
  std::vector<uint8_t> dib = DIBData();
  if (dib.empty()) return;
  BITMAPINFOHEADER h;
  std::memcpy(&h, dib.data(), sizeof h);
  size_t bits = h.biBitCount;
  // This must match the table DIBData writes: 8 bits give 1024 bytes, so the pixels start at 14 +
  // 40 + 1024 = 1078; three masks give 12 bytes and a start at 66.
  size_t table = bits <= 8 ? (size_t{1} << bits) * sizeof(RGBQUAD) : h.biCompression == BI_BITFIELDS ? 12 : 0;
  BITMAPFILEHEADER fh{};
  fh.bfType = 0x4D42;
  fh.bfSize = static_cast<DWORD>(sizeof fh + dib.size());
  fh.bfOffBits = static_cast<DWORD>(sizeof fh + sizeof(BITMAPINFOHEADER) + table);
  Stream.WriteBuffer(&fh, sizeof fh);
  Stream.WriteBuffer(dib.data(), static_cast<int32_t>(dib.size()));
}

void TBitmap::LoadFromClipboardFormat(uint16_t AFormat, HANDLE AData, HPALETTE) {
  if (!AData) Invalid();
  if (AFormat == CF_DIB) {
    size_t n = GlobalSize(AData);
    auto* p = static_cast<const uint8_t*>(GlobalLock(AData));
    if (!p) Invalid();
    try {
      // The memory block may be larger than the image, which LoadDIB accepts, since it asks for
      // enough bytes and not for an exact size.
      LoadDIB(p, n);
    } catch (...) {
      GlobalUnlock(AData);
      throw;
    }
    GlobalUnlock(AData);
    return;
  }
  if (AFormat != CF_BITMAP) throw EInvalidGraphic(msg::UnknownClipboardFormat);
  // The clipboard keeps its bitmap: copy it.
  BITMAP bm{};
  if (!GetObjectW(AData, sizeof bm, &bm)) Invalid();
  TBitmap copy(bm.bmWidth, std::abs(bm.bmHeight), pf32bit);
  HDC src = CreateCompatibleDC(nullptr);
  HGDIOBJ sel = SelectObject(src, AData);
  BitBlt(copy.Canvas()->Handle(), 0, 0, copy.Width(), copy.Height(), src, 0, 0, SRCCOPY);
  SelectObject(src, sel);
  DeleteDC(src);
  // Copying from the temporary turns this bitmap into a 32-bit DIB section and fires the change
  // event.
  Assign(&copy);
}

// The format handed out is CF_DIB, set even for an empty bitmap, where AData stays null. The block
// is not freed here; it goes to the caller.
void TBitmap::SaveToClipboardFormat(uint16_t& AFormat, HANDLE& AData, HPALETTE& APalette) {
  std::vector<uint8_t> dib = DIBData();
  AFormat = CF_DIB;
  APalette = nullptr;
  AData = nullptr;
  if (dib.empty()) return;
  // The clipboard takes memory allocated as moveable.
  HGLOBAL g = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, dib.size());
  if (!g) throw EOutOfMemory(msg::OutOfResources);
  std::memcpy(GlobalLock(g), dib.data(), dib.size());
  GlobalUnlock(g);
  AData = g;
}

// Null empties the bitmap but keeps its format. Another bitmap is copied with its format and
// handle type, the clipboard is read, and any other graphic is painted into a DIB section.
void TBitmap::Assign(TPersistent* Source) {
  if (!Source) {
    Recreate(0, 0, format_, handleType_, false);
    Changed(this);
    return;
  }
  if (auto* b = dynamic_cast<TBitmap*>(Source)) {
    if (b == this) return;
    Recreate(b->width_, b->height_, b->format_, b->handleType_, false);
    if (!b->Empty()) {
      if (handleType_ == bmDIB && b->handleType_ == bmDIB && b->bits_ && bits_) {
        GdiFlush();
        std::vector<uint8_t> dib = b->DIBData();  // keeps palettes and masks
        LoadDIB(dib.data(), dib.size());
        // LoadDIB has already fired the change event, so returning here avoids a second one.
        return;
      }
      BitBlt(Context(), 0, 0, width_, height_, b->Context(), 0, 0, SRCCOPY);
    }
    Changed(this);
    return;
  }
  if (auto* c = dynamic_cast<TClipboard*>(Source)) {
    c->Open();
    try {
      // CF_DIB is preferred because it brings its own header and colour table; CF_BITMAP is the
      // fallback.
      uint16_t f = c->HasFormat(CF_DIB) ? CF_DIB : CF_BITMAP;
      LoadFromClipboardFormat(f, c->GetAsHandle(f), nullptr);
    } catch (...) {
      c->Close();
      throw;
    }
    c->Close();
    return;
  }
  if (auto* g = dynamic_cast<TGraphic*>(Source)) {
    // A pfDevice format becomes 24 bits here, as the result is to be a DIB section. The fresh
    // bitmap is white, which remains wherever the graphic paints nothing.
    Recreate(g->Width(), g->Height(), format_ == pfDevice ? pf24bit : format_, bmDIB, false);
    if (!Empty()) Canvas()->Draw(0, 0, g);
    Changed(this);
    return;
  }
  TGraphic::Assign(Source);
}

void TBitmap::AssignTo(TPersistent* Dest) {
  if (auto* c = dynamic_cast<TClipboard*>(Dest)) return c->Assign(this);
  TGraphic::AssignTo(Dest);
}

}  // namespace vcl
