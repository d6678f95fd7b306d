// Commands of the object layer to the engine. Every command goes through
// the counted-argument form of the compiler, so that names, keys and texts
// travel as arguments and never as part of the command text. The texts use
// the compact placeholder bytes below.
#pragma once

#include <initializer_list>

#include "kodb/engine/command/compiler.h"

// A four-character name, a cursor, an unsigned number (or the address of
// one as an into target), a float, a text.
#define DBO_N "\x8D"
#define DBO_C "\x8A"
#define DBO_I "\x85"
#define DBO_F "\x86"
#define DBO_S "\x88"

namespace Vy::Kodb {

// Runs one command. True when both the call and its result report no
// error; with acceptEmpty, "no row matched" from both also counts.
bool DBoRunCommand(const char* text, std::initializer_list<CommandArg> args, bool acceptEmpty,
                   KDbReturn* ret = nullptr);
bool DBoRunCommandList(const char* text, const CommandArg* args, unsigned count, bool acceptEmpty,
                       KDbReturn* ret = nullptr);

}  // namespace Vy::Kodb
