// xm_writer.cpp -- XM module serialisation
#include "xm/xm_writer.h"

#include <algorithm>

namespace prismat {

namespace {

using Bytes = std::vector<uint8_t>;

// Serialises a module into XM bytes in memory, numbers low byte first. WriteXm emits the fixed
// text fields, the song header with its order table, then the patterns and finally the
// instruments, each followed by its samples. Many size and count fields are optional in the model:
// a value that is set is written as it stands, even when it disagrees with the data, and otherwise
// it is worked out from the data.
void Put8(Bytes& out, uint32_t v) { out.push_back(uint8_t(v)); }
void Put16(Bytes& out, uint32_t v) {
  out.push_back(uint8_t(v));
  out.push_back(uint8_t(v >> 8));
}
void Put32(Bytes& out, uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}
// Fixed-width text field, zero-padded, cut when too long.
void PutText(Bytes& out, const std::string& s, size_t width) {
  // Text that fills the whole width is written without a closing zero.
  for (size_t i = 0; i < width; ++i) out.push_back(i < s.size() ? uint8_t(s[i]) : 0);
}

void PutCell(Bytes& out, const XmCell& c, bool packed) {
  const uint8_t fields[5] = {c.note, c.instrument, c.volume, c.effect, c.param};
  // A plain cell starts with its note byte, which must not look like a packing byte.
  bool plain = !packed && c.note < 0x80;
  if (!plain) {
    // Bit 7 marks a packed cell and bits 0 to 4 tell which fields follow. Note 49 with volume 0x40
    // and nothing else gives mask 0x85 and the bytes 85 31 40; an empty cell is the single byte
    // 80.
    uint8_t mask = 0x80;
    for (int i = 0; i < 5; ++i)
      if (fields[i] != 0) mask |= uint8_t(1 << i);
    // All five present: the plain form is one byte shorter.
    if (mask == 0x9F && c.note < 0x80) plain = true;
    // A full cell whose note is 0x80 or more stays packed and takes six bytes, because its note
    // could be read as a mask.
    if (!plain) {
      out.push_back(mask);
      for (int i = 0; i < 5; ++i)
        if (fields[i] != 0) out.push_back(fields[i]);
      return;
    }
  }
  out.insert(out.end(), fields, fields + 5);
}

void PutPattern(Bytes& out, const XmPattern& p) {
  // The cells go into a buffer of their own first, since their size is written ahead of them.
  Bytes data;
  for (const XmCell& c : p.cells) PutCell(data, c, p.packed);
  Put32(out, p.headerLength);
  Put8(out, p.packingType);
  Put16(out, p.rows);
  Put16(out, p.packedSize.value_or(uint16_t(data.size())));
  out.insert(out.end(), data.begin(), data.end());
}

void PutEnvelopePoints(Bytes& out, const XmEnvelope& e) {
  // All twelve slots are written, 48 bytes in total: missing points become zeros and points beyond
  // the twelfth are dropped.
  for (size_t i = 0; i < 12; ++i) {
    auto pt = i < e.points.size() ? e.points[i] : std::pair<uint16_t, uint16_t>{0, 0};
    Put16(out, pt.first);
    Put16(out, pt.second);
  }
}

uint32_t SampleBytes(const XmSample& s) { return uint32_t(s.data.size()) * (s.sixteenBit ? 2 : 1); }

void PutSampleHeader(Bytes& out, const XmSample& s) {
  // The model counts loops in values and the file in bytes, so a 16-bit loop start of 500 is
  // written as 1000.
  const uint32_t scale = s.sixteenBit ? 2 : 1;
  Put32(out, s.lengthBytes.value_or(SampleBytes(s)));
  Put32(out, s.loopStartBytes.value_or(s.loopStart * scale));
  Put32(out, s.loopLengthBytes.value_or(s.loopLength * scale));
  Put8(out, s.volume);
  Put8(out, uint8_t(s.finetune));
  // The low two bits hold the loop kind and 0x10 marks 16-bit data, so loop 1 on a 16-bit sample
  // gives 0x11.
  Put8(out, s.type.value_or(uint8_t((s.loop & 3) | (s.sixteenBit ? 0x10 : 0))));
  Put8(out, s.pan);
  Put8(out, uint8_t(s.relativeNote));
  Put8(out, s.reserved);
  PutText(out, s.name, 22);
}

// The file stores each value as the difference from the one before it.
void PutSampleData(Bytes& out, const XmSample& s) {
  // Starting from 0 stores the first value whole. Differences wrap: 8-bit 100 followed by -100
  // differs by -200, stored as 0x38, and a reader adding modulo 256 gets back to -100.
  int32_t prev = 0;
  for (int32_t v : s.data) {
    int32_t d = v - prev;
    prev = v;
    if (s.sixteenBit)
      Put16(out, uint32_t(d) & 0xFFFF);
    else
      Put8(out, uint32_t(d) & 0xFF);
  }
}

void PutInstrument(Bytes& out, const XmInstrument& ins) {
  const bool withSamples = !ins.samples.empty();
  Bytes h;
  // Without samples the header ends after the count: 4 + 22 + 1 + 2 = 29 bytes. With them the
  // fields reach 241 bytes and zeros fill the rest up to 263.
  Put32(h, ins.headerSize.value_or(withSamples ? 263 : 29));
  PutText(h, ins.name, 22);
  Put8(h, ins.type);
  Put16(h, ins.sampleCount.value_or(uint16_t(ins.samples.size())));
  if (withSamples) {
    Put32(h, ins.sampleHeaderSize);
    h.insert(h.end(), ins.keyMap, ins.keyMap + 96);
    PutEnvelopePoints(h, ins.volumeEnvelope);
    PutEnvelopePoints(h, ins.panningEnvelope);
    const XmEnvelope& v = ins.volumeEnvelope;
    const XmEnvelope& p = ins.panningEnvelope;
    Put8(h, v.pointCount.value_or(uint8_t(std::min<size_t>(v.points.size(), 12))));
    Put8(h, p.pointCount.value_or(uint8_t(std::min<size_t>(p.points.size(), 12))));
    for (uint8_t b : {v.sustain, v.loopStart, v.loopEnd, p.sustain, p.loopStart, p.loopEnd, v.type,
                      p.type, ins.vibratoType, ins.vibratoSweep, ins.vibratoDepth, ins.vibratoRate})
      Put8(h, b);
    Put16(h, ins.fadeout);
    h.resize(263, 0);  // reserved tail
  }
  // The header is exactly as long as it says, so odd sizes cut or pad it.
  h.resize(ins.headerSize.value_or(uint32_t(h.size())), 0);
  out.insert(out.end(), h.begin(), h.end());
  // All sample headers come before the first sample's data, hence two loops over the same list.
  for (const XmSample& s : ins.samples) PutSampleHeader(out, s);
  for (const XmSample& s : ins.samples) PutSampleData(out, s);
}

}  // namespace

// PutPattern writes the row count and the cells independently, so code that later changes one must
// keep the other in step.
XmPattern MakeXmPattern(int rows, int channels) {
  XmPattern p;
  p.rows = uint16_t(rows);
  p.channels = channels;
  p.cells.assign(size_t(rows) * size_t(channels), XmCell{});
  return p;
}

std::vector<uint8_t> WriteXm(const XmModule& m) {
  Bytes out;
  PutText(out, "Extended Module: ", 17);
  PutText(out, m.name, 20);
  Put8(out, 0x1A);
  PutText(out, m.tracker, 20);
  Put16(out, m.version);

  // The header is built apart from the text before it so that headerSize cuts or pads this part
  // alone. Its fields and the 256 orders take 20 + 256 = 276 bytes.
  Bytes h;
  Put32(h, m.headerSize);
  Put16(h, m.songLength.value_or(uint16_t(std::min<size_t>(m.orders.size(), 256))));
  Put16(h, m.restartPosition);
  Put16(h, m.channels);
  Put16(h, m.patternCount.value_or(uint16_t(m.patterns.size())));
  Put16(h, m.instrumentCount.value_or(uint16_t(m.instruments.size())));
  Put16(h, m.flags);
  Put16(h, m.defaultSpeed);
  Put16(h, m.defaultBpm);
  for (size_t i = 0; i < 256; ++i) Put8(h, i < m.orders.size() ? m.orders[i] : 0);
  h.resize(m.headerSize, 0);
  out.insert(out.end(), h.begin(), h.end());

  for (const XmPattern& p : m.patterns) PutPattern(out, p);
  for (const XmInstrument& ins : m.instruments) PutInstrument(out, ins);
  return out;
}

}  // namespace prismat
