// The stored definition of a table index, shared by database files and raw
// table images: an 8-byte header {index reference, key count, equal keys
// allowed, filter follows, 0}, 8 bytes per key column {column index,
// ascending flag}, then the optional one-node filter as a 40-byte node
// image followed by the bytes of its text or binary sides. Columns of the
// filter are stored as {column reference, table reference}.
#pragma once

#include <cstdint>

#include "kodb/engine/base/kdb_types.h"

namespace Vy::Kodb {

class Table;
class TableIndex;

// A source of bytes: a file stream (which checksums them) or a buffer.
class ByteReader {
  public:
    virtual KDbError Read(void* buffer, uint32_t size) = 0;

  protected:
    ~ByteReader() = default;
};

// Bytes of a buffer, bounded by its end.
class BufferReader final : public ByteReader {
  public:
    BufferReader(const uint8_t* data, const uint8_t* end) : mData(data), mEnd(end) {}
    KDbError Read(void* buffer, uint32_t size) override;
    const uint8_t* Position() const { return mData; }

  private:
    const uint8_t* mData;
    const uint8_t* mEnd;
};

// Whether a stored definition can name the prepared filter's columns: each
// is stored by its reference, which must find that same column again (a
// column sharing its reference with an earlier one cannot be named).
bool IndexFilterStorable(const TableIndex* index);
uint32_t IndexDefinitionSize(const TableIndex* index);
// Writes IndexDefinitionSize bytes.
void WriteIndexDefinition(const TableIndex* index, uint8_t* out);
// Reads one definition. Outside skip mode the index is built from the
// table's rows and appended to its list. Definitions that do not fit the
// table are refused with KDB_ERROR_IOFORMAT.
KDbError ReadIndexDefinition(Table* table, ByteReader& reader, bool skip);

}  // namespace Vy::Kodb
