// Helpers of the call and class opcodes.
#pragma once

class KivValue;
class KivObject;

// True when `object` is an instance of `cls` (its prototype chain, its
// interfaces, or for plain values the class's type).
bool KivIsInstanceOf(KivValue* object, KivValue* cls);
// The value as a KivObject (plain objects, movie clips, functions), or null.
KivObject* KivAsScriptObject(KivValue* value);
