// Helpers over the engine's terminated lists: counting, filling and
// combining them, and the debug printing of filters and join lists.
#pragma once

#include <cstdint>

#include "kodb/engine/base/error_text.h"
#include "kodb/engine/base/kdb_types.h"

namespace Vy::Kodb {

struct ExprValue;

namespace Util {

int CountDbRefs(const uint32_t* list);
int CountTableRefs(const uint32_t* list);
int CountColRefs(const uint32_t* list);
int CountIndexRefs(const uint32_t* list);
int CountTableColRefs(const uint64_t* list);
int CountColDefs(const ColDef* list);
int CountColLiterals(const ColLiteral* list);
int CountColSorts(const ColSort* list);
int CountJoins(const JoinExpr* list);

void FillColRefsForDefs(const ColDef* defs, uint32_t* out);
void FillTableColRefsForDefs(uint32_t tableRef, const ColDef* defs, uint64_t* out);
void FillTableColRefsForRefs(uint32_t tableRef, const uint32_t* refs, uint64_t* out);
void FillTableColRefsForTableColLits(const ColLiteral* literals, uint64_t* out);
void FillTableRefsForTableColRefs(const uint64_t* list, uint32_t* out);
KDbError EnumCommonDefs(const ColDef* list1, const ColDef* list2, ColDef* out, uint8_t* maxItems);
// `outputBytes` bounds the literal list together with its string storage.
KDbError FillColLitsForRefs(uint32_t dbRef, uint32_t tableRef, const uint32_t* colRefs, ColLiteral* out,
                            uint32_t outputBytes);

void PrintExpression(const ExprNode* node, int* numNodes);
void _PrintExpression(const ExprNode* node, int* numNodes);
void PrintExpressionValue(const ExprValue* value, int* numNodes);
void PrintJoinExpression(const JoinExpr* joins);

}  // namespace Util
}  // namespace Vy::Kodb
