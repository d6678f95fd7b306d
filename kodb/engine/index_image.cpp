// Writing and reading stored index definitions. The bytes come from files,
// so everything read is checked against the table before it is used.
#include "kodb/engine/index_image.h"

#include <cstring>
#include <initializer_list>

#include "kodb/engine/base/kdb_assert.h"
#include "kodb/engine/expr_node.h"
#include "kodb/engine/memory/memory_manager.h"
#include "kodb/engine/table.h"
#include "kodb/engine/table_index.h"

namespace Vy::Kodb {
namespace {

constexpr uint32_t kNodeImage = 40;
// Longest text or binary constant a stored filter may carry.
constexpr uint32_t kMaxFilterData = 0x10000;

void Put32(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
}
uint32_t Get32(const uint8_t* p) { return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24); }

uint32_t SideDataBytes(const ExprValue& side) { return KDB_ColTypeIsPointer(side.mType) ? side.mSize : 0; }

void WriteSide(const Table* table, const ExprValue& side, uint8_t* out) {
    Put32(out, uint32_t(side.mType));
    Put32(out + 4, side.mSize);
    if (side.mType == KDB_COLTYPE_TABLECOLREF) {
        const uint8_t column = uint8_t(side.Low());
        Put32(out + 8, column < table->mNumCols ? table->mColDefList[column].mRef : 0xFFFFFFFFu);
        Put32(out + 12, table->mTableRef);
    } else if (KDB_ColTypeIsPointer(side.mType)) {
        Put32(out + 8, 0);
        Put32(out + 12, 0);
    } else {
        Put32(out + 8, side.Low());
        Put32(out + 12, KDB_ColTypeIsRange(side.mType) ? side.High() : 0);
    }
}

}  // namespace

KDbError BufferReader::Read(void* buffer, uint32_t size) {
    if (size > uint32_t(mEnd - mData)) return KDB_ERROR_IO;
    std::memcpy(buffer, mData, size);
    mData += size;
    return KDB_ERROR_NONE;
}

bool IndexFilterStorable(const TableIndex* index) {
    const ExprNode* node = index->mExprNode;
    if (node == nullptr) return true;
    const Table* table = index->mTable;
    for (const ExprValue* side : {&node->mLeftVal, &node->mRightVal}) {
        if (side->mType != KDB_COLTYPE_TABLECOLREF) continue;
        const uint32_t column = side->Low();
        if (column >= table->mNumCols || table->FindColumn(table->mColDefList[column].mRef) != column) return false;
    }
    return true;
}

uint32_t IndexDefinitionSize(const TableIndex* index) {
    uint32_t size = 8 + 8 * uint32_t(index->mTree.GetKeyCount());
    if (index->mExprNode != nullptr) {
        size += kNodeImage + SideDataBytes(index->mExprNode->mLeftVal);
        if (index->mExprNode->mOperation != KDB_OP_NOP) size += SideDataBytes(index->mExprNode->mRightVal);
    }
    return size;
}

void WriteIndexDefinition(const TableIndex* index, uint8_t* out) {
    Put32(out, index->mIndexRef);
    out[4] = index->mTree.GetKeyCount();
    out[5] = index->mTree.AllowsEqualKeys() ? 1 : 0;
    out[6] = index->mExprNode != nullptr ? 1 : 0;
    out[7] = 0;
    out += 8;
    for (int i = 0; i < index->mTree.GetKeyCount(); ++i) {
        Put32(out, index->mTree.GetKey(i).mColIdx);
        Put32(out + 4, index->mTree.GetKey(i).mAscending ? 1 : 0);
        out += 8;
    }
    const ExprNode* node = index->mExprNode;
    if (node == nullptr) return;
    std::memset(out, 0, kNodeImage);
    WriteSide(index->mTable, node->mLeftVal, out);
    ExprValue right = node->mRightVal;
    if (node->mOperation == KDB_OP_NOP) {
        right.mType = KDB_COLTYPE_NULL;
        right.mSize = 0;
        right.d.mRaw = 0;
    }
    WriteSide(index->mTable, right, out + 16);
    Put32(out + 32, node->mOperation);
    out += kNodeImage;
    if (KDB_ColTypeIsPointer(node->mLeftVal.mType)) {
        std::memcpy(out, node->mLeftVal.d.mData.mStringData, node->mLeftVal.mSize);
        out += node->mLeftVal.mSize;
    }
    if (KDB_ColTypeIsPointer(right.mType)) std::memcpy(out, right.d.mData.mStringData, right.mSize);
}

namespace {

// Reads one side's 16 bytes into a source value; texts are read later.
bool ParseSide(const uint8_t* in, const Table* table, ExprValue* side) {
    side->mType = int32_t(Get32(in));
    side->mSize = Get32(in + 4);
    side->d.mRaw = 0;
    if (!KDB_ColTypeIsValid(side->mType) || side->mType == 5 || KDB_ColTypeIsExpr(side->mType) ||
        KDB_ColTypeIsBlob(side->mType))
        return false;
    if (side->mType == KDB_COLTYPE_TABLECOLREF) {
        // The column stays named by reference; the table is this table. A
        // smaller value would be resolved as a column index, which a save
        // turns into the column's reference: the copy could name another
        // column of the same reference, or one of another type.
        if (Get32(in + 8) < MINCOLUMNREF) return false;
        side->SetWords(Get32(in + 8), table->mTableRef);
    } else if (KDB_ColTypeIsPointer(side->mType)) {
        if (side->mSize == 0 || side->mSize > kMaxFilterData) return false;
    } else {
        side->SetWords(Get32(in + 8), KDB_ColTypeIsRange(side->mType) ? Get32(in + 12) : 0);
    }
    return true;
}

}  // namespace

KDbError ReadIndexDefinition(Table* table, ByteReader& reader, bool skip) {
    uint8_t header[8];
    KDbError error = reader.Read(header, 8);
    if (error != KDB_ERROR_NONE) return error;
    const uint32_t indexRef = Get32(header);
    const uint8_t keyCount = header[4];
    const bool equalKeys = header[5] != 0;
    const bool hasFilter = header[6] != 0;
    if (keyCount == 0 || keyCount > RBTree::kMaxKeys) return KDB_ERROR_IOFORMAT;
    uint8_t keys[RBTree::kMaxKeys][2];
    for (int i = 0; i < keyCount; ++i) {
        uint8_t entry[8];
        error = reader.Read(entry, 8);
        if (error != KDB_ERROR_NONE) return error;
        keys[i][0] = entry[0];
        keys[i][1] = entry[4];
        if (!skip && keys[i][0] != ROWNUMBERCOLUMN &&
            (keys[i][0] >= table->mNumCols || KDB_ColTypeIsBlob(table->mColDefList[keys[i][0]].mType)))
            return KDB_ERROR_IOFORMAT;
    }
    ExprNode source;
    std::memset(&source, 0, sizeof source);
    char* texts[2] = {nullptr, nullptr};
    uint32_t textBytes[2] = {0, 0};
    auto freeTexts = [&] {
        for (int i = 0; i < 2; ++i) KDbFree(texts[i], int(textBytes[i]));
    };
    if (hasFilter) {
        uint8_t image[kNodeImage];
        error = reader.Read(image, kNodeImage);
        if (error != KDB_ERROR_NONE) return error;
        const bool leftOk = ParseSide(image, table, &source.mLeftVal);
        const bool rightOk = ParseSide(image + 16, table, &source.mRightVal);
        KDB_ASSERT(!KDB_ColTypeIsExpr(int32_t(Get32(image))),
                   "ReadIndex: Left side of expression must not be another expression");
        KDB_ASSERT(!KDB_ColTypeIsExpr(int32_t(Get32(image + 16))),
                   "ReadIndex: Right side of expression must not be another expression");
        source.mOperation = Get32(image + 32);
        if (!leftOk || !rightOk || source.mOperation > KDB_OP_LAST) return KDB_ERROR_IOFORMAT;
        ExprValue* sides[2] = {&source.mLeftVal, &source.mRightVal};
        for (int i = 0; i < 2; ++i) {
            if (!KDB_ColTypeIsPointer(sides[i]->mType)) continue;
            textBytes[i] = sides[i]->mSize + 1;
            texts[i] = static_cast<char*>(KDB_ALLOC(textBytes[i]));
            if (texts[i] == nullptr) {
                freeTexts();
                return KDB_ERROR_NOMEMORY;
            }
            error = reader.Read(texts[i], sides[i]->mSize);
            if (error != KDB_ERROR_NONE) {
                freeTexts();
                return error;
            }
            texts[i][sides[i]->mSize] = 0;
            sides[i]->d.mData.mStringData = texts[i];
        }
    }
    if (skip) {
        freeTexts();
        return KDB_ERROR_NONE;
    }
    TableIndex* index =
        TableIndex::Create(int(table->mMaxRows) + 5, keyCount, table, false, indexRef, equalKeys, &error);
    if (index == nullptr) {
        freeTexts();
        return error;
    }
    for (int i = 0; i < keyCount; ++i) index->SetKeyColumn(i, keys[i][0], keys[i][1] != 0);
    if (hasFilter) {
        Table* tables[1] = {table};
        error = source.Prepare(&index->mExprNode, tables, 1, true);
        freeTexts();
        if (error != KDB_ERROR_NONE) {
            index->Release();
            return KDB_ERROR_IOFORMAT;
        }
    }
    for (uint16_t row = 0; row < table->mNextRow; ++row) {
        if (table->GetRowDeleted(row)) continue;
        error = index->RowAdd(row);
        if (error != KDB_ERROR_NONE) {
            index->Release();
            return error;
        }
    }
    table->AppendIndex(index);
    return KDB_ERROR_NONE;
}

}  // namespace Vy::Kodb
