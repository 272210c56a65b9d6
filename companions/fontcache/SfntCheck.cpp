/*
 * Validates a TrueType file held in memory, so that a later reader does not follow offsets or
 * counts out of it, and collects table positions and metrics. CheckSfnt has to succeed first: it
 * checks the directory, the fixed tables and the character maps, and fills the layout.
 * TGlyphChecker then uses that layout to check single glyphs on request, following composites
 * recursively and remembering a verdict per glyph. The font bytes are changed in one place, the
 * search header of a format 4 character map.
 */
#include "companions/fontcache/SfntCheck_p.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace fontcache {
namespace {

// Font files are big-endian: the bytes 01 02 read as 258. These helpers do no range checks, so
// callers establish the length first.
uint16_t U16(const uint8_t* p) { return uint16_t(p[0] << 8 | p[1]); }
int16_t S16(const uint8_t* p) { return int16_t(U16(p)); }
uint32_t U32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }
void Put16(uint8_t* p, uint16_t v) { p[0] = uint8_t(v >> 8), p[1] = uint8_t(v); }

// [offset, offset + length) inside [0, size), without overflow.
bool Inside(uint64_t offset, uint64_t length, uint64_t size) { return offset <= size && length <= size - offset; }

// The caller must have checked that the directory holds `count` records. The result is false only
// for a table that is present but reaches outside the file; absence shows in t.found.
bool FindTable(const uint8_t* data, size_t size, uint32_t dir, uint16_t count, const char* tag, TTableRef& t) {
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t* rec = data + dir + 12 + 16 * i;
    if (std::memcmp(rec, tag, 4) != 0) continue;  // the first record of a tag counts
    t.offset = U32(rec + 8);
    t.length = U32(rec + 12);
    t.found = true;
    return Inside(t.offset, t.length, size);
  }
  return true;  // absent is not an error here
}

// Checks a segment-mapped table: 14 header bytes, the end codes, 2 bytes of padding, then start
// codes, deltas and range offsets, one 16-bit entry per segment in each array. That makes 16 + 8
// bytes per segment before any glyph ids.
bool CheckFormat4(uint8_t* sub, uint32_t avail) {
  if (avail < 16) return false;
  uint32_t segX2 = U16(sub + 6);
  if (segX2 == 0 || (segX2 & 1)) return false;
  uint32_t seg = segX2 / 2;
  if (16 + 8 * seg > avail) return false;
  const uint8_t* ends = sub + 14;
  const uint8_t* starts = sub + 16 + segX2;
  const uint8_t* ranges = sub + 16 + 3 * segX2;
  for (uint32_t i = 0; i < seg; ++i) {
    uint32_t end = U16(ends + 2 * i), start = U16(starts + 2 * i);
    if (start > end) return false;
    // End codes must rise strictly, because a binary search over them depends on it.
    if (i > 0 && end <= U16(ends + 2 * (i - 1))) return false;
    uint32_t ro = U16(ranges + 2 * i);
    if (ro != 0) {
      // A range offset counts from its own position in the file. With two segments, the second
      // one's entry lies at 16 + 12 + 2 = 30; an offset of 2 and ten codes end at 30 + 2 + 18 + 2
      // = 52, which must not exceed avail.
      uint64_t last = uint64_t(16 + 3 * segX2 + 2 * i) + ro + 2 * uint64_t(end - start) + 2;
      if (last > avail) return false;
    }
  }
  // The lookup trusts the binary-search header: derive it from the segment count.
  uint32_t pow2 = 1, log2 = 0;
  while (pow2 * 2 <= seg) pow2 *= 2, ++log2;
  // Five segments give pow2 = 4 and log2 = 2, so the three fields become 8, 2 and 10 - 8 = 2.
  Put16(sub + 8, uint16_t(2 * pow2));
  Put16(sub + 10, uint16_t(log2));
  Put16(sub + 12, uint16_t(segX2 - 2 * pow2));
  return true;
}

// `avail` runs to the end of the cmap table, not to the next subtable. Formats without a case here
// are refused, so a lookup meets only the five listed.
bool CheckSubtable(uint8_t* sub, uint32_t avail, uint16_t& format) {
  if (avail < 4) return false;
  format = U16(sub);
  switch (format) {
    case 0: {
      if (avail < 6) return false;
      uint32_t length = U16(sub + 2);
      return length <= avail;
    }
    case 4:
      return CheckFormat4(sub, avail);
    case 6: {
      if (avail < 10) return false;
      return 10 + 2 * uint64_t(U16(sub + 8)) <= avail;
    }
    case 12:
    case 13: {
      if (avail < 16) return false;
      // The group count has 32 bits, so the size is computed in 64 to avoid wrapping; five groups
      // need 16 + 60 = 76 bytes.
      return 16 + 12 * uint64_t(U32(sub + 12)) <= avail;
    }
    default:
      return false;
  }
}

// Rank of an encoding record for text lookups (lower is better), or -1 when unusable.
int EncodingRank(uint16_t platform, uint16_t encoding, uint16_t format) {
  // Formats 12 and 13 reach beyond 16-bit codes, so full-range Unicode maps rank ahead of the
  // 16-bit ones. The symbol map (platform 3, encoding 0) is the last resort.
  bool wide = format == 12 || format == 13;
  if (platform == 3 && encoding == 10 && wide) return 0;
  if (platform == 0 && (encoding == 4 || encoding == 6) && wide) return 1;
  if (platform == 3 && encoding == 1 && (format == 4 || format == 6)) return 2;
  if (platform == 0 && encoding <= 3 && (format == 4 || format == 6 || wide)) return 3;
  if (platform == 3 && encoding == 0 && (format == 4 || format == 6)) return 4;
  return -1;
}

}  // namespace

// Stops at the first problem: the comma expressions set `why` and return false. The checks build
// on each other, so their order matters, and after a failure L may be partly filled.
bool CheckSfnt(uint8_t* data, size_t size, TSfntLayout& L, std::string& why) {
  L = TSfntLayout{};
  // The upper limit leaves headroom in the 32-bit offset arithmetic below, where small constants
  // are added to positions inside the file.
  if (size < 12 || size > 0x7FFFFFFF) return why = "file size", false;
  uint32_t dir = 0;
  if (std::memcmp(data, "ttcf", 4) == 0) {
    if (size < 16 || U32(data + 8) == 0) return why = "collection header", false;
    // From a collection the first font is taken; table offsets still count from the start of the
    // file.
    dir = U32(data + 12);
    if (!Inside(dir, 12, size)) return why = "collection offset", false;
  }
  uint32_t version = U32(data + dir);
  if (version == 0x4F54544F) return why = "CFF outlines are not supported", false;  // 'OTTO'
  if (version != 0x00010000 && version != 0x74727565) return why = "not a TrueType file", false;
  uint16_t count = U16(data + dir + 4);
  // Must precede FindTable, which walks the 16-byte records without testing the size.
  if (!Inside(dir + 12, 16 * uint64_t(count), size)) return why = "table directory", false;
  L.fontStart = dir;

  struct { const char* tag; TTableRef* ref; } tables[] = {
      {"head", &L.head}, {"hhea", &L.hhea}, {"hmtx", &L.hmtx}, {"maxp", &L.maxp}, {"loca", &L.loca},
      {"glyf", &L.glyf}, {"cmap", &L.cmap}, {"kern", &L.kern}, {"OS/2", &L.os2}};
  // Absent tables pass here, and the required ones are tested next. kern and OS/2 may be missing.
  for (auto& t : tables)
    if (!FindTable(data, size, dir, count, t.tag, *t.ref)) return why = std::string("table outside the file: ") + t.tag, false;
  if (!L.glyf.Present()) return why = "no glyf table", false;
  for (TTableRef* t : {&L.head, &L.hhea, &L.hmtx, &L.maxp, &L.loca, &L.cmap})
    if (!t->Present()) return why = "missing table", false;

  // 54 bytes cover the fields read at 18 and 50.
  if (L.head.length < 54) return why = "head", false;
  const uint8_t* head = data + L.head.offset;
  L.unitsPerEm = U16(head + 18);
  L.indexToLocFormat = S16(head + 50);
  // The lower bound also rules out zero, by which TShape::Setup would divide.
  if (L.unitsPerEm < 16 || L.unitsPerEm > 16384) return why = "units per em", false;
  if (L.indexToLocFormat != 0 && L.indexToLocFormat != 1) return why = "loca format", false;

  if (L.maxp.length < 6) return why = "maxp", false;
  L.numGlyphs = U16(data + L.maxp.offset + 4);
  if (L.numGlyphs == 0) return why = "no glyphs", false;

  if (L.hhea.length < 36) return why = "hhea", false;
  L.numHMetrics = U16(data + L.hhea.offset + 34);
  if (L.numHMetrics == 0) return why = "no horizontal metrics", false;
  {
    // The first numHMetrics glyphs take 4 bytes, the others 2: 100 glyphs with 3 full metrics need
    // 12 + 194 = 206 bytes.
    uint64_t longs = L.numHMetrics < L.numGlyphs ? L.numHMetrics : L.numGlyphs;
    uint64_t shorts = L.numGlyphs > L.numHMetrics ? L.numGlyphs - L.numHMetrics : 0;
    if (4 * longs + 2 * shorts > L.hmtx.length) return why = "hmtx", false;
  }
  // One entry more than there are glyphs, because GlyphRange reads entry g + 1 as the end of glyph
  // g.
  if (uint64_t(L.numGlyphs + 1) * (L.indexToLocFormat ? 4 : 2) > L.loca.length) return why = "loca", false;

  // cmap: every encoding record is read when the font is opened.
  if (L.cmap.length < 4) return why = "cmap", false;
  const uint8_t* cmap = data + L.cmap.offset;
  uint16_t records = U16(cmap + 2);
  if (4 + 8 * uint64_t(records) > L.cmap.length) return why = "cmap records", false;
  int best = -1;
  for (uint16_t i = 0; i < records; ++i) {
    const uint8_t* rec = cmap + 4 + 8 * i;
    uint32_t off = U32(rec + 4);
    // A bad record is skipped, not fatal, as another may still be usable.
    if (off >= L.cmap.length) continue;
    uint16_t format = 0;
    uint8_t* sub = data + L.cmap.offset + off;
    uint32_t avail = L.cmap.length - off;
    if (avail < 2) continue;
    // Rank first (cheap), then check only a subtable that would win.
    int rank = EncodingRank(U16(rec), U16(rec + 2), U16(sub));
    // Only a strictly better rank replaces the current choice, so among equals the first valid
    // record wins.
    if (rank < 0 || (best >= 0 && rank >= best)) continue;
    if (!CheckSubtable(sub, avail, format)) continue;
    best = rank;
    L.cmapSubtable = L.cmap.offset + off;
    L.cmapRecord = L.cmap.offset + 4 + 8 * i;
    L.cmapFormat = format;
    // Rank 4 is the symbol map.
    L.symbolCmap = rank == 4;
  }
  if (best < 0) return why = "no usable character map", false;

  if (L.kern.Present() && L.kern.length >= 18) {
    const uint8_t* k = data + L.kern.offset;
    uint64_t pairs = U16(k + 10);
    // Looks at the first subtable only: 4 bytes of table header and 14 of subtable header, then 6
    // per pair, so 10 pairs need 78 bytes. A kern table that fails this just stays unused and the
    // font is accepted.
    L.kernUsable = U16(k + 2) >= 1 && U16(k + 8) == 1 && 18 + 6 * pairs <= L.kern.length;
  }

  // 78 bytes reach through the field at 76. The x-height and capital height need version 2 and 90
  // bytes; otherwise they keep the values of a fresh layout.
  if (L.os2.Present() && L.os2.length >= 78) {
    const uint8_t* os2 = data + L.os2.offset;
    L.hasTypo = true;
    // Bit 7 is the font's request to use its typographic line metrics.
    L.useTypo = (U16(os2 + 62) & 0x80) != 0;
    L.typoAscender = S16(os2 + 68);
    L.typoDescender = S16(os2 + 70);
    L.typoLineGap = S16(os2 + 72);
    L.winAscent = U16(os2 + 74);
    L.winDescent = U16(os2 + 76);
    if (U16(os2) >= 2 && L.os2.length >= 90) {
      L.xHeight = S16(os2 + 86);
      L.capHeight = S16(os2 + 88);
    }
  }
  return true;
}

// The per-glyph arrays have numGlyphs entries, so an index below that count suits all three.
TGlyphChecker::TGlyphChecker(const uint8_t* data, size_t size, const TSfntLayout& layout)
    : data_(data), size_(size), layout_(layout), state_(layout.numGlyphs, stUnknown), points_(layout.numGlyphs, 0),
      extent_(layout.numGlyphs, 0) {}

// Relies on CheckSfnt having confirmed the size of loca. The short format stores half offsets, so
// an entry of 100 means byte 200. Entries that run backwards or past glyf are refused.
bool TGlyphChecker::GlyphRange(uint32_t g, uint32_t& start, uint32_t& length) const {
  const uint8_t* loca = data_ + layout_.loca.offset;
  uint32_t a, b;
  if (layout_.indexToLocFormat == 0) {
    a = 2 * uint32_t(U16(loca + 2 * g));
    b = 2 * uint32_t(U16(loca + 2 * g + 2));
  } else {
    a = U32(loca + 4 * g);
    b = U32(loca + 4 * g + 4);
  }
  if (b < a || b > layout_.glyf.length) return false;
  start = layout_.glyf.offset + a;
  length = b - a;
  return Inside(start, length, size_);
}

bool TGlyphChecker::Check(uint32_t glyph) {
  if (glyph >= layout_.numGlyphs) return false;
  return Visit(glyph, 0) != UINT32_MAX;
}

// Returns the glyph's vertex count, or UINT32_MAX when it is unusable. A finished glyph is
// answered from state_ and points_, so components shared by many composites are parsed once.
uint32_t TGlyphChecker::Visit(uint32_t g, int depth) {
  constexpr uint32_t kBad = UINT32_MAX;
  if (g >= layout_.numGlyphs) return kBad;
  switch (state_[g]) {
    case stGood: return points_[g];
    case stBad:
    case stBusy: return kBad;  // busy: a component refers back to a glyph being checked
    default: break;
  }
  // Tested before the glyph is marked, so refusing it for depth records no verdict against the
  // glyph itself; the composite that asked for it does become bad.
  if (depth > kMaxDepth) return kBad;
  // Must be set before recursing: it is what ends a cycle of components. All paths from here reach
  // the end of the function, where the mark is replaced.
  state_[g] = stBusy;
  uint32_t start = 0, len = 0;
  uint32_t result = kBad;
  if (GlyphRange(g, start, len)) {
    const uint8_t* p = data_ + start;
    if (len == 0) {
      result = 0;  // empty glyph (a space)
    } else if (len >= 10) {
      int contours = S16(p);
      if (contours == 0) {
        result = 0;
      } else if (contours > 0) {
        uint64_t pos = 10 + 2 * uint64_t(contours);
        if (pos + 2 <= len) {
          bool ok = true;
          uint32_t prev = 0;
          for (int c = 0; c < contours && ok; ++c) {
            uint32_t e = U16(p + 10 + 2 * c);
            // Strictly rising end points mean that no contour is empty and that the last one gives
            // the point count.
            if (c > 0 && e <= prev) ok = false;
            prev = e;
          }
          uint32_t n = prev + 1;
          // The length word was checked above. The skip itself may pass len, which the flag loop
          // notices before reading.
          pos += 2 + U16(p + pos);  // instructions
          // Flags, with the same repeat state machine as the reader.
          std::vector<uint8_t> flags;
          if (ok) flags.resize(n);
          uint64_t xBytes = 0, yBytes = 0;
          uint8_t f = 0, repeat = 0;
          for (uint32_t i = 0; ok && i < n; ++i) {
            if (repeat == 0) {
              if (pos >= len) { ok = false; break; }
              f = p[pos++];
              // Bit 8 announces a repeat count: a count of 3 makes this flag serve four points.
              if (f & 8) {
                if (pos >= len) { ok = false; break; }
                repeat = p[pos++];
              }
            } else {
              --repeat;
            }
            flags[i] = f;
            // Short coordinates take one byte, unchanged ones none, others two. Summing both axes
            // lets the single test below cover all coordinate reads.
            xBytes += (f & 2) ? 1 : (f & 16) ? 0 : 2;
            yBytes += (f & 4) ? 1 : (f & 32) ? 0 : 2;
          }
          if (ok && pos + xBytes + yBytes > len) ok = false;
          // The coordinates, accumulated as the reader does, for the composites' range check.
          float extent = 0;
          for (int axis = 0; ok && axis < 2; ++axis) {
            const uint8_t shortBit = axis ? 4 : 2, sameBit = axis ? 32 : 16;
            int32_t v = 0;
            for (uint32_t i = 0; i < n; ++i) {
              uint8_t fl = flags[i];
              if (fl & shortBit) {
                int32_t d = p[pos++];
                // For a short coordinate the second bit is the sign; for a long one it means "same
                // as before".
                v += (fl & sameBit) ? d : -d;
              } else if (!(fl & sameBit)) {
                v += S16(p + pos);
                pos += 2;
              }
              // The running value is wrapped to 16 bits before measuring: 32768 counts as -32768.
              extent = std::max(extent, std::fabs(float(int16_t(v))));
            }
          }
          if (ok) extent_[g] = extent;
          // A contour that starts off the curve needs a second point to start from.
          uint32_t first = 0;
          for (int c = 0; ok && c < contours; ++c) {
            uint32_t e = U16(p + 10 + 2 * c);
            if (!(flags[first] & 1) && e == first) ok = false;
            first = e + 1;
          }
          // Two extra vertices are charged per contour: 10 points in 2 contours count as 14.
          uint64_t vertices = uint64_t(n) + 2 * uint64_t(contours);
          if (ok && vertices <= kMaxPoints) result = uint32_t(vertices);
        }
      } else {
        // Composite: a list of transformed component glyphs.
        uint64_t pos = 10, total = 0;
        float compositeExtent = 0;
        bool ok = true, more = true;
        int components = 0;
        while (ok && more) {
          // Four bytes of flags and glyph index per component, and at most 64 components, which
          // bounds the work for a long list.
          if (pos + 4 > len || ++components > 64) { ok = false; break; }
          uint16_t flags = U16(p + pos);
          uint16_t child = U16(p + pos + 2);
          pos += 4;
          if (!(flags & 2)) { ok = false; break; }  // anchored by point numbers: not supported
          // The two offsets are 16-bit words or single bytes, followed by one, two or four scale
          // values. If several scale bits are set the first tested wins, so the decoding below
          // must test them in the same order.
          pos += (flags & 1) ? 4 : 2;
          if (flags & 8) pos += 2;
          else if (flags & 0x40) pos += 4;
          else if (flags & 0x80) pos += 8;
          if (pos > len) { ok = false; break; }
          // Has to come before the range check, which uses the extent this call stores for the
          // child.
          uint32_t sub = Visit(child, depth + 1);
          if (sub == kBad) { ok = false; break; }
          // The reader stores transformed coordinates in 16 bits: they must fit.
          {
            const uint8_t* q = p + pos;
            int scaleBytes = (flags & 8) ? 2 : (flags & 0x40) ? 4 : (flags & 0x80) ? 8 : 0;
            // pos is already past the record, so step back over the scale values, then over the
            // offsets. The earlier test of pos against len covers these reads.
            q -= scaleBytes;
            float a = 1, b = 0, c = 0, d = 1;
            // Fixed point with 14 fraction bits: 0x4000 is 1.0 and 0x2000 is 0.5.
            if (flags & 8) a = d = S16(q) / 16384.0f;
            else if (flags & 0x40) a = S16(q) / 16384.0f, d = S16(q + 2) / 16384.0f;
            else if (flags & 0x80) a = S16(q) / 16384.0f, b = S16(q + 2) / 16384.0f, c = S16(q + 4) / 16384.0f,
                                   d = S16(q + 6) / 16384.0f;
            const uint8_t* args = q - ((flags & 1) ? 4 : 2);
            float e = (flags & 1) ? S16(args) : float(int8_t(args[0]));
            float f = (flags & 1) ? S16(args + 2) : float(int8_t(args[1]));
            float m = std::sqrt(a * a + b * b), nn = std::sqrt(c * c + d * d);
            float r = extent_[child];
            // A bound on the transformed coordinates, with the offset scaled as well. For a = 1.5,
            // b = c = 0, a child extent of 1000 and an offset of 100 it is 1.5 * (1500 + 100) =
            // 2400.
            float rx = m * ((std::fabs(a) + std::fabs(c)) * r + std::fabs(e));
            float ry = nn * ((std::fabs(b) + std::fabs(d)) * r + std::fabs(f));
            if (!(rx <= 32767 && ry <= 32767)) { ok = false; break; }
            // Becomes this glyph's own extent, so a composite that nests it is checked against the
            // transformed size.
            compositeExtent = std::max({compositeExtent, rx, ry});
          }
          total += sub;
          // A component counts at each use, so nested composites that multiply a small glyph still
          // run into the limit.
          if (total > kMaxPoints) { ok = false; break; }
          more = (flags & 0x20) != 0;
        }
        if (ok) result = uint32_t(total), extent_[g] = compositeExtent;
      }
    }
  }
  state_[g] = result == kBad ? stBad : stGood;
  // Bad glyphs store 0; callers tell them apart by the state, not by this count.
  points_[g] = result == kBad ? 0 : result;
  return result;
}

}  // namespace fontcache
