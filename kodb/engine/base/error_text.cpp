// Result code and operator texts, and the death report.
#include "kodb/engine/base/error_text.h"

#include "kodb/engine/base/kdb_assert.h"
#include "kodb/engine/base/print.h"

namespace Vy::Kodb {
namespace {

constexpr const char* kUnknown = "UNKNOWN ERROR CODE!!!!";

// The position in this array is the KDbError value, so entries must stay in the order of the enum.
// A gap in the codes needs a null entry, or each later text would move to the wrong code.
constexpr const char* kErrorTexts[] = {
    nullptr,
    "Unexpected",
    "No memory",
    "Bad argument",
    "Database already exists",
    "Database doesn't exist / not found",
    "Table already exists",
    "Table doesn't exist / not found",
    "Column already exists",
    "Column doesn't exist / not found",
    "Call back already exists",
    "Callback doesn't exist / not found",
    "Index already exists",
    "Index doesn't exist / not found",
    "Table/Query trigger already exists",
    "Table/Query trigger doesn't exist / not found",
    "Query already exists",
    "Query doesn't exist / not found",
    "Index uniqueness violation",
    "Max Rows Exceeded",
    "Attempt to seek before the beginning of query",
    "Attempt to seek past the end of query",
    "current row is marked as deleted",
    "Expression evals to NO rows",
    "Table definations don't match",
    "Result code pending return from net server",
    "Database and/or table is out of sync",
    "Only network clients can make this call",
    "Only network servers can make this call",
    "Unknown Network error",
    "Db/Table is already in use",
    "Database and/or table locked",
    "Not connected to the network?",
    "Network session already active/exists",
    "Bad request",
    "Out of resend-all indicators",
    "I/O Failure",
    "Database version mismatch",
    "I/O - Resource open error",
    "I/O - Resource close error",
    "I/O - No media",
    "I/O - Media not formatted",
    "I/O - Media (too) full",
    "I/O - CRC error",
    "I/O stream isn't in kodb format: 'DB' marker missing",
    nullptr, nullptr, nullptr, nullptr, nullptr,  // 45-49 have no text of their own
    "Should never get this",
    "Should never get this",
};

// Operator codes carry their class in the high bits and are far apart, so they are paired with
// their texts here instead of indexing an array.
struct OperatorName {
    uint32_t op;
    const char* text;
};
// Logical and bitwise exclusive-or have different texts, "^" and "^|", so that a printed
// expression shows which one it holds.
constexpr OperatorName kOperatorNames[] = {
    {KDB_OP_NOP, "NOP"},        {KDB_OP_LT, "<"},           {KDB_OP_LE, "<="},
    {KDB_OP_EQ, "="},           {KDB_OP_GT, ">"},           {KDB_OP_GE, ">="},
    {KDB_OP_NE, "!="},          {KDB_OP_INRANGE, "In Range"}, {KDB_OP_NOTINRANGE, "Not In Range"},
    {KDB_OP_AND, "&&"},         {KDB_OP_OR, "||"},          {KDB_OP_XOR, "^"},
    {KDB_OP_NOT, "!"},          {KDB_OP_ADD, "+"},          {KDB_OP_SUB, "-"},
    {KDB_OP_DIV, "\\"},         {KDB_OP_MUL, "*"},          {KDB_OP_PERCENT, "percent"},
    {KDB_OP_MINOF, "MinOf"},    {KDB_OP_MAXOF, "MaxOf"},    {KDB_OP_BITAND, "&"},
    {KDB_OP_BITOR, "|"},        {KDB_OP_BITXOR, "^|"},      {KDB_OP_BITNOT, "~"},
    {KDB_OP_FDIV, "FDIV"},      {KDB_OP_FROUND, "FROUND"},  {KDB_OP_FSQRT, "FSQRT"},
};

}  // namespace

const char* KDbErrorText(int32_t error) {
    // The size is cast to a signed type so that both comparisons are signed. The table has 52
    // entries, so 51 is the last code looked up and 52 already gives the unknown text.
    if (error < 0 || error >= int32_t(sizeof kErrorTexts / sizeof kErrorTexts[0])) return kUnknown;
    const char* text = kErrorTexts[error];
    // Code 49 is inside the table but has a null entry, so it ends here with the unknown text.
    // Callers get a printable string for every input.
    return text != nullptr ? text : kUnknown;
}

namespace Util {

// Returns 1 only for KDB_ERROR_NONE. A real error is printed first and asserted second, so the
// text is out before the assertion facility takes over.
int DebugDeath(KDbError error) {
    if (error == KDB_ERROR_NONE) {
        KDbWarning(__FILE__, __LINE__, "0", "KDbUtilDebugDeath: Called with ERROR_NONE");
        return 1;
    }
    KDbPrintf("kodb died: %s\n", KDbErrorText(error));
    KDB_FAIL("none");
    return 0;
}

// A linear search by exact code; the result points to a constant text that the caller must not
// free.
const char* OperatorToString(uint32_t op) {
    for (const OperatorName& name : kOperatorNames)
        if (name.op == op) return name.text;
    KDB_FAIL("invalid operator");
    // Reached when execution goes on after the assertion; callers still get a printable text.
    return "ERROR";
}

}  // namespace Util
}  // namespace Vy::Kodb
