/*
 * Runs command text through the compiler and folds the error of the call and the error of its
 * result into one bool; the list form does the work.
 */
#include "kodb/objects/dbo_command.h"

namespace Vy::Kodb {

bool DBoRunCommandList(const char* text, const CommandArg* args, unsigned count, bool acceptEmpty, KDbReturn* ret) {
    KDbReturn local;
    // Stands in when the caller wants no result, since mError is read below.
    if (ret == nullptr) ret = &local;
    const KDbError error = Compiler::PerformQueryList(ret, false, __FILE__, __LINE__, text, args, count);
    if (error == KDB_ERROR_NONE && ret->mError == KDB_ERROR_NONE) return true;
    return acceptEmpty && error == KDB_ERROR_NOROWRESOLVE && ret->mError == KDB_ERROR_NOROWRESOLVE;
}

bool DBoRunCommand(const char* text, std::initializer_list<CommandArg> args, bool acceptEmpty, KDbReturn* ret) {
    return DBoRunCommandList(text, args.begin(), unsigned(args.size()), acceptEmpty, ret);
}

}  // namespace Vy::Kodb
