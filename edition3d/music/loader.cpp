// loader.cpp -- XM module loader: header, patterns, instruments and samples
//
// The file may be anything: every count is bounded before it sizes an allocation, every
// index that the engine or mixer will use is clamped into its table here, and a file
// that ends early reads as zeros.
#include "music/loader.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "music/engine.h"
#include "music/memory.h"
#include "music/mixer.h"

namespace prismat {

MusicSample EmptySample{};
const MusicInstrument EmptyInstrument{};

namespace {

constexpr char kSignature[] = "Extended Module: ";
constexpr std::uint32_t kSignatureLength = 17;
constexpr int kFileEnvelopePoints = 12;
constexpr std::uint32_t kMaxInstruments = 128;  // cells name at most instrument 128
// Memory a module may claim: above the largest pattern set a tracker writes (256 x 256
// rows x 32 channels is 10.5 MiB) and about six minutes of mono sample data. The bound
// keeps a tiny malformed file from asking for gigabytes.
constexpr std::uint64_t kMaxPatternBytes = 16u << 20;
constexpr std::uint64_t kMaxSampleFrames = 16u << 20;  // 32 MiB of 16-bit data

struct Reader {
  ModuleFile* file;

  std::uint32_t Bytes(void* buffer, std::uint32_t count) {
    const std::uint32_t got = ModuleFileRead(buffer, count, file);
    // Missing bytes stay zero.
    if (got < count) std::memset(static_cast<std::uint8_t*>(buffer) + got, 0, count - got);
    return got;
  }
  std::uint8_t U8() {
    std::uint8_t b[1];
    Bytes(b, 1);
    return b[0];
  }
  std::uint16_t U16() {
    std::uint8_t b[2];
    Bytes(b, 2);
    return static_cast<std::uint16_t>(b[0] | (b[1] << 8));
  }
  std::uint32_t U32() {
    std::uint8_t b[4];
    Bytes(b, 4);
    return static_cast<std::uint32_t>(b[0]) | (static_cast<std::uint32_t>(b[1]) << 8) |
           (static_cast<std::uint32_t>(b[2]) << 16) | (static_cast<std::uint32_t>(b[3]) << 24);
  }
  void Skip(std::uint32_t count) { Seek(Tell() + count); }
  // Offsets travel through the callbacks as signed 32-bit values; a larger one wraps
  // there and the file layer clamps it to the end, as for any seek beyond the end.
  void Seek(std::uint32_t position) {
    ModuleFileSeek(file, static_cast<std::int32_t>(position), kSeekSet);
  }
  std::uint32_t Tell() { return ModuleFileTell(file); }
};

// Cleans a decoded cell so the engine can index its tables with it.
void StoreCell(std::uint8_t* cell, std::uint8_t note, std::uint8_t instrument,
               std::uint8_t volume, std::uint8_t effect, std::uint8_t parameter) {
  if (note == 97) note = kNoteKeyOff;
  else if (note > 97 && note != kNoteKeyOff) note = 0;  // beyond the key map: no note
  if (instrument > 128) instrument = 0;
  cell[0] = note;
  cell[1] = instrument;
  cell[2] = volume;
  cell[3] = effect;
  cell[4] = parameter;
}

// Decodes rows x channels cells. The packed size does not bound the reading, so the
// data are read ahead in one piece and the file is left where a byte-by-byte decoder
// would have left it. False when memory runs out.
bool DecodePattern(Reader& in, std::uint8_t* cells, std::uint32_t cellCount) {
  const std::uint32_t start = in.Tell();
  const std::uint64_t most = std::uint64_t{cellCount} * 6;  // a packed cell takes at most 6
  const std::unique_ptr<std::uint8_t[]> packed(NewZeroedArray<std::uint8_t>(most));
  if (packed == nullptr) return false;
  const std::uint32_t delivered = in.Bytes(packed.get(), static_cast<std::uint32_t>(most));
  std::size_t at = 0;
  auto next = [&]() { return packed[at++]; };
  for (std::uint32_t i = 0; i < cellCount; ++i) {
    // Where the file has ended the rest reads as zeros, which the cells already hold:
    // a short file that declares huge patterns costs no more than its bytes.
    if (at >= delivered) break;
    std::uint8_t f[5] = {0, 0, 0, 0, 0};
    const std::uint8_t b = next();
    if (b & 0x80) {
      for (int field = 0; field < 5; ++field) {
        if (b & (1 << field)) f[field] = next();
      }
    } else {
      f[0] = b;
      for (int field = 1; field < 5; ++field) f[field] = next();
    }
    StoreCell(cells + std::size_t{i} * kCellBytes, f[0], f[1], f[2], f[3], f[4]);
  }
  in.Seek(start + static_cast<std::uint32_t>(std::min<std::uint64_t>(at, delivered)));
  return true;
}

bool LoadPatterns(MusicSong* song, Reader& in, std::uint32_t patternCount) {
  const std::uint32_t channels = static_cast<std::uint32_t>(song->channelCount);
  std::uint64_t budget = kMaxPatternBytes;
  for (std::uint32_t p = 0; p < patternCount; ++p) {
    in.U32();  // header length: 9 assumed
    in.U8();   // packing type
    const std::uint16_t rows = in.U16();
    const std::uint16_t packedSize = in.U16();
    MusicPattern& pattern = song->patterns[p];
    pattern.rows = rows;
    const std::uint64_t cellCount = std::uint64_t{rows} * channels;
    if (cellCount == 0) continue;
    const std::uint64_t bytes = cellCount * kCellBytes;
    if (bytes > budget) return false;
    budget -= bytes;
    pattern.cells = NewZeroedArray<std::uint8_t>(bytes);
    if (pattern.cells == nullptr) return false;
    if (packedSize != 0 &&
        !DecodePattern(in, pattern.cells, static_cast<std::uint32_t>(cellCount))) {
      return false;
    }
  }
  for (std::uint32_t p = patternCount; p < song->patternsUsed; ++p) {
    song->patterns[p].rows = 64;
    const std::uint64_t bytes = std::uint64_t{64} * channels * kCellBytes;
    if (bytes > budget) return false;
    budget -= bytes;
    song->patterns[p].cells = NewZeroedArray<std::uint8_t>(bytes);
    if (song->patterns[p].cells == nullptr) return false;
  }
  return true;
}

void ReadEnvelope(Reader& in, EnvelopePoint* points) {
  for (int i = 0; i < kFileEnvelopePoints; ++i) {
    points[i].x = in.U16();
    // Values are 0-64; a larger one would overflow the 16.16 envelope arithmetic.
    points[i].y = std::min<std::uint16_t>(in.U16(), 64);
  }
}

// Loop points that leave the sample are pulled inside it, so the guard entry and every
// loop read stay within the data.
void FitLoop(MusicSample& s) {
  if (s.loopMode != kLoopNone) {
    if (s.loopStart >= s.length) {
      s.loopStart = 0;
      s.loopLength = 0;
    } else if (s.loopLength > s.length - s.loopStart) {
      s.loopLength = s.length - s.loopStart;
    }
  }
  if (s.loopLength == 0) {
    s.loopStart = 0;
    s.loopLength = s.length;
    s.loopMode = kLoopNone;
  }
}

bool ReadSampleHeader(Reader& in, MusicSample& s, std::uint64_t& framesLeft) {
  std::uint32_t length = in.U32();
  s.loopStart = in.U32();
  s.loopLength = in.U32();
  s.volume = in.U8();
  s.finetune = static_cast<std::int8_t>(in.U8());
  s.loadedFinetune = s.finetune;
  const std::uint8_t type = in.U8();
  s.pan = in.U8();
  s.relativeNote = static_cast<std::int8_t>(in.U8());
  in.Skip(23);
  s.loopMode = kLoopNone;
  s.bits = 8;
  if (type & 1) s.loopMode = kLoopForward;
  if (type & 2) s.loopMode = kLoopPingPong;
  if (type & 0x10) s.bits = 16;
  if (s.loopMode == kLoopNone) {
    s.loopStart = 0;
    s.loopLength = length;
  }
  if (s.bits == 16) {
    length /= 2;
    s.loopStart /= 2;
    s.loopLength /= 2;
  }
  s.length = length;
  FitLoop(s);
  if (length == 0) return true;
  if (length > framesLeft) return false;
  framesLeft -= length;
  s.data = NewZeroedArray<std::int16_t>(std::size_t{length} + kSampleGuardFrames);
  return s.data != nullptr;
}

// False when memory runs out.
bool ReadSampleData(Reader& in, MusicSample& s) {
  if (s.length == 0) return true;
  const std::size_t frames = s.length;
  // Frames the file reaches; past them the deltas read as zero, so the data hold the
  // last sum (the entries are zeroed at allocation).
  const std::size_t bytes = s.bits == 16 ? frames * 2 : frames;
  const std::unique_ptr<std::uint8_t[]> raw(NewZeroedArray<std::uint8_t>(bytes));
  if (raw == nullptr) return false;
  const std::uint32_t got = in.Bytes(raw.get(), static_cast<std::uint32_t>(bytes));
  std::size_t reached = 0;
  if (s.bits == 16) {
    reached = std::min<std::size_t>(frames, (std::size_t{got} + 1) / 2);
    for (std::size_t i = 0; i < reached; ++i) {
      s.data[i] = static_cast<std::int16_t>(raw[2 * i] | (raw[2 * i + 1] << 8));
    }
  } else {
    reached = got;
    for (std::size_t i = 0; i < reached; ++i) {
      s.data[i] = static_cast<std::int16_t>(static_cast<std::int8_t>(raw[i]) * 256);
    }
    s.bits = 16;  // widened
  }
  std::uint16_t sum = 0;
  for (std::size_t i = 0; i < reached; ++i) {
    sum = static_cast<std::uint16_t>(sum + static_cast<std::uint16_t>(s.data[i]));
    s.data[i] = static_cast<std::int16_t>(sum);
  }
  // Copied in doubling spans: a short file may declare millions of frames.
  if (reached < frames) {
    s.data[reached] = static_cast<std::int16_t>(sum);
    for (std::size_t done = 1; reached + done < frames;) {
      const std::size_t n = std::min(done, frames - reached - done);
      std::memcpy(s.data + reached + done, s.data + reached, n * sizeof(std::int16_t));
      done += n;
    }
  }
  // The mixer interpolates towards the entry after its position.
  const std::size_t end = std::size_t{s.loopStart} + s.loopLength;
  if (s.loopMode == kLoopPingPong) s.data[end] = s.data[end - 1];
  else if (s.loopMode == kLoopForward) s.data[end] = s.data[s.loopStart];
  return true;
}

bool LoadInstrument(Reader& in, MusicInstrument& inst, std::uint64_t& framesLeft) {
  const std::uint32_t start = in.Tell();
  const std::uint32_t headerSize = in.U32();
  in.Skip(23);
  const std::uint16_t sampleCount = in.U16();
  for (auto& slot : inst.samples) slot = &EmptySample;
  if (sampleCount > kSamplesPerInstrument) return false;
  if (sampleCount == 0) {
    in.Seek(start + headerSize);
    return true;
  }
  in.U32();  // sample header size: 40 assumed
  in.Bytes(inst.keyMap, kKeyMapSize);
  ReadEnvelope(in, inst.volumeEnvelope);
  ReadEnvelope(in, inst.panningEnvelope);
  // The file holds 12 points; a larger count would step past them.
  inst.volumePoints = std::min<std::uint8_t>(in.U8(), kFileEnvelopePoints);
  inst.panningPoints = std::min<std::uint8_t>(in.U8(), kFileEnvelopePoints);
  inst.volumeSustain = in.U8();
  inst.volumeLoopStart = in.U8();
  inst.volumeLoopEnd = in.U8();
  inst.panningSustain = in.U8();
  inst.panningLoopStart = in.U8();
  inst.panningLoopEnd = in.U8();
  inst.volumeType = in.U8();
  inst.panningType = in.U8();
  inst.vibratoType = in.U8();
  inst.vibratoSweep = in.U8();
  inst.vibratoDepth = in.U8();
  inst.vibratoRate = in.U8();
  inst.fadeout = static_cast<std::uint16_t>(in.U16() * 2);
  if (inst.volumePoints < 2) inst.volumeType = 0;
  if (inst.panningPoints < 2) inst.panningType = 0;

  in.Seek(start + headerSize);
  // Records are created for every declared sample first so that SongFree can release
  // exactly the slots below the sample count, whatever fails later.
  for (std::uint32_t i = 0; i < sampleCount; ++i) {
    inst.samples[i] = NewZeroed<MusicSample>();
    if (inst.samples[i] == nullptr) {
      for (std::uint32_t j = i; j < kSamplesPerInstrument; ++j) inst.samples[j] = &EmptySample;
      inst.sampleCount = i;
      return false;
    }
  }
  inst.sampleCount = sampleCount;
  for (std::uint32_t i = 0; i < sampleCount; ++i) {
    if (!ReadSampleHeader(in, *inst.samples[i], framesLeft)) return false;
  }
  for (std::uint32_t i = 0; i < sampleCount; ++i) {
    if (!ReadSampleData(in, *inst.samples[i])) return false;
  }
  return true;
}

}  // namespace

bool LoadXm(MusicSong* song, ModuleFile* file) {
  if (song == nullptr || file == nullptr) return false;
  Reader in{file};
  in.Seek(0);
  char signature[kSignatureLength];
  if (in.Bytes(signature, kSignatureLength) != kSignatureLength ||
      std::memcmp(signature, kSignature, kSignatureLength) != 0) {
    return false;
  }
  song->tickRoutine = SongTick;
  song->defaultGlobalVolume = 64;

  in.Seek(60);
  const std::uint32_t headerSize = in.U32();
  const std::uint16_t songLength = in.U16();
  const std::uint16_t restart = in.U16();
  const std::uint16_t channels = in.U16();
  const std::uint16_t patternCount = in.U16();
  const std::uint16_t instrumentCount = in.U16();
  song->flags = in.U16();
  song->defaultSpeed = static_cast<std::int16_t>(in.U16());
  song->defaultBpm = static_cast<std::int16_t>(in.U16());
  in.Bytes(song->orderTable, kOrderTableSize);
  in.Seek(60 + headerSize);

  // The engine has 32 channels and the order table 256 entries; a song without orders
  // has nothing to play.
  if (channels < 1 || channels > kMaxChannels || songLength == 0) return false;
  song->channelCount = static_cast<std::int16_t>(channels);
  song->songLength = static_cast<std::int16_t>(std::min<int>(songLength, kOrderTableSize));
  song->restartPosition = restart < song->songLength ? static_cast<std::int16_t>(restart) : 0;
  // Instruments past 128 cannot be named by a cell. The song's count grows only as
  // instrument records exist, so that SongFree sees exactly those.
  const auto instruments =
      static_cast<std::int16_t>(std::min<std::uint32_t>(instrumentCount, kMaxInstruments));
  song->instrumentCount = 0;

  std::uint32_t highest = 0;
  for (int i = 0; i < song->songLength; ++i) highest = std::max<std::uint32_t>(highest, song->orderTable[i]);
  song->patternsUsed = highest + 1;
  song->patternSlots = std::max<std::uint32_t>(song->patternsUsed, patternCount);
  song->patterns = NewZeroedArray<MusicPattern>(song->patternSlots);
  if (song->patterns == nullptr) {
    song->patternSlots = 0;
    return false;
  }
  if (!LoadPatterns(song, in, patternCount)) return false;

  song->instruments = NewZeroedArray<MusicInstrument>(static_cast<std::size_t>(instruments));
  if (instruments > 0 && song->instruments == nullptr) return false;
  std::uint64_t framesLeft = kMaxSampleFrames;
  for (std::int16_t i = 0; i < instruments; ++i) {
    for (auto& slot : song->instruments[i].samples) slot = &EmptySample;
    song->instrumentCount = static_cast<std::int16_t>(i + 1);
    if (!LoadInstrument(in, song->instruments[i], framesLeft)) return false;
  }
  return true;
}

MusicSong* SongLoad(const char* name) {
  auto* song = NewZeroed<MusicSong>();
  if (song == nullptr) return nullptr;
  ModuleFile* file = ModuleFileOpen(name);
  if (file == nullptr) {
    delete song;
    return nullptr;
  }
  const bool loaded = LoadXm(song, file);
  ModuleFileClose(file);
  if (!loaded) {
    SongFree(song);
    return nullptr;
  }
  return song;
}

SongStopCall StopBeforeFree = nullptr;

bool SongFree(MusicSong* song) {
  if (song == nullptr) return false;
  if (StopBeforeFree != nullptr) {
    StopBeforeFree(song);
  } else {
    ReleaseMixer();
  }
  for (int i = 0; i < song->instrumentCount; ++i) {
    MusicInstrument& inst = song->instruments[i];
    for (std::uint32_t s = 0; s < inst.sampleCount && s < kSamplesPerInstrument; ++s) {
      if (inst.samples[s] == &EmptySample || inst.samples[s] == nullptr) continue;
      delete[] inst.samples[s]->data;
      delete inst.samples[s];
    }
  }
  delete[] song->instruments;
  for (std::uint32_t p = 0; p < song->patternSlots && song->patterns != nullptr; ++p) {
    delete[] song->patterns[p].cells;
  }
  delete[] song->patterns;
  delete song;
  return true;
}

}  // namespace prismat
