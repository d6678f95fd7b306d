// The two output forms of an arena: its binary image, and C-array source text
// with comments before each object and each run of padding.
#include <cstdio>

#include "engine/arena/core/arena_iterator.h"
#include "engine/skeleton/skeleton.h"
#include "engine/skeleton/skeleton_arena.h"
#include "platform/file/replacing_file_stream.h"

namespace sk {
namespace {

// Writes an arena to a file in two passes over one iterator: an unfix pass with base 0, then a
// refix pass that hands each block to a callback. The callback forwards to the writer chosen by
// template argument, which emits either raw bytes or C source text. In both forms a block's
// padding goes out before its bytes, and the running total counts arena bytes, whatever the size
// of the text. The output becomes the real file only when both passes have started and the commit
// succeeds.
constexpr uint32_t kZeroChunk = 32;
constexpr uint32_t kItemsPerLine = 16;

}  // namespace

int32_t ArenaBinaryWriter::Write(const void* bytes, uint32_t size, uint32_t padding) {
  static const uint8_t kZeros[kZeroChunk] = {};
  // The first piece is the remainder, so the later ones are whole chunks.
  uint32_t left = padding;
  // For a padding of 70 this gives 69 % 32 + 1 = 6, followed by two chunks of 32. An exact
  // multiple such as 64 gives 32 and not 0, so the loop always advances.
  uint32_t piece = padding ? ((padding - 1) % kZeroChunk) + 1 : 0;
  while (left) {
    if (std::fwrite(kZeros, 1, piece, mFile) != piece) {
      SKErrorMessage("WriteFile failed");
      Fail();
      return 0;
    }
    left -= piece;
    piece = kZeroChunk;
  }
  if (size && std::fwrite(bytes, 1, size, mFile) != size) {
    SKErrorMessage("WriteFile failed");
    Fail();
    return 0;
  }
  // Reached only when padding and object are both written. The cast comes before the addition so
  // that the sum cannot wrap in 32 bits.
  mTotal += static_cast<uint64_t>(size) + padding;
  return 1;
}

int32_t ArenaCArrayWriter::Write(const void* bytes, uint32_t size, uint32_t padding) {
  // Null data prints as zeros. The line breaks after every 16th item and after the last one, so 20
  // bytes make a line of 16 and a line of 4.
  auto items = [&](uint32_t count, const uint8_t* data) {
    for (uint32_t i = 0; i < count; ++i) {
      std::fprintf(mFile, "0x%02x, ", data ? data[i] : 0);
      if ((i + 1) % kItemsPerLine == 0 || i + 1 == count) std::fputc('\n', mFile);
    }
  };
  if (padding) {
    std::fprintf(mFile, "\n   /* Padding: %d bytes */\n", static_cast<int>(padding));
    for (uint32_t i = 0; i < padding; ++i) {
      std::fprintf(mFile, "0x00, ");
      if ((i + 1) % kItemsPerLine == 0 || i + 1 == padding) std::fputc('\n', mFile);
    }
  }
  std::fprintf(mFile, "\n   /* Object: %d bytes */\n", static_cast<int>(size));
  items(size, static_cast<const uint8_t*>(bytes));
  // The stream's error flag stays set once raised, so one test here covers all the prints above.
  if (std::ferror(mFile)) {
    Fail();
    return 0;
  }
  mTotal += static_cast<uint64_t>(size) + padding;
  return 1;
}

}  // namespace sk

namespace sk {
namespace {

// The pointer passes through void*, so userData must be the address of a writer whose
// ArenaFileWriter base lies at its start.
bool WriteThrough(const void* data, uint32_t size, uint32_t padding, void* userData) {
  return static_cast<ArenaFileWriter*>(userData)->Write(data, size, padding) != 0;
}

template <class Writer>
uint64_t WriteArena(Arena* arena, const char* path) {
  char host[4096];
  if (!arena || !HostArenaPath(path, host, sizeof host)) return 0;
  // Written beside the old file and renamed over it once whole.
  platform::ReplacingFileStream file;
  if (!file.Open(host)) return 0;
  Writer writer(file.Get());
  qv::core::arena::ArenaIterator iterator;
  bool ok = Arena::UnfixStart(arena, &iterator, 0);
  if (ok) {
    // The loop body is empty because each call does one step of the work; the pass must run to its
    // end before the refix pass starts.
    while (Arena::UnfixNext(&iterator)) {
    }
  } else {
    SKErrorMessage("ArenaUnfixStart to 0 failed");
  }
  if (ok) {
    ok = Arena::RefixStart(&iterator, WriteThrough, &writer);
    if (ok) {
      while (Arena::RefixNext(&iterator)) {
      }
    } else {
      SKErrorMessage("Arena::RefixStart failed");
    }
  }
  if (!ok) {
    writer.Fail();
    file.Abandon();
  } else if (!file.Commit()) {
    writer.Fail();
  }
  return writer.GetTotal();
}

}  // namespace

uint64_t SKArenaWriteBinary(Arena* arena, const char* path) { return WriteArena<ArenaBinaryWriter>(arena, path); }
uint64_t SKArenaWriteCArray(Arena* arena, const char* path) { return WriteArena<ArenaCArrayWriter>(arena, path); }

}  // namespace sk
