// A small assembler for action streams, for tests and tools: turns a text
// into movie data holding the streams and a constant file holding their
// constants, laid out as the converter lays them out (offsets from the
// buffer starts, constant indexes running in stream order).
//
// Syntax, one action per line; ';' starts a comment:
//   stream                 starts another stream (the first is implicit)
//   name:                  a label for jump, if, branchiffalse and with
//   push 2, 1.5, "hi", true, false, undefined, null, r:1, lookup:0
//   constantpool "a", "b"  (same values as push)
//   pushstring "x"         other word operands: texts in quotes, numbers, labels
//   pushbyte -3            immediates: pushbyte, pushshort, pushint, pushfloat, ...
//   .bytes 0x68 1 2        raw bytes, for streams that must be malformed
//   definefunction "f", "a", "b"      a function record; its body runs to
//   ...                                `endfunction` (an empty name makes an
//   endfunction                        anonymous function)
//   definefunction2 "f", 0x101, "a", 3:"b"   flags, then parameters; n:"b"
//                                      keeps b in register n
//   try "e" (or try r:3, or try)       try block; optional `catch` and
//   catch / finally / endtry           `finally` sections, then `endtry`
// Mnemonics are the opcode names without the "Action" prefix, any case.
// A stream that does not end with `end` gets one.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct KivAssembly {
    std::vector<uint8_t> data;          // movie data: streams, then texts and arrays
    std::vector<uint8_t> constantFile;  // header, constant table, constant texts
    uint32_t constantTableOffset = 0;
    uint32_t constantCount = 0;
    std::vector<uint32_t> streams;      // start offset of each stream in `data`
    std::string error;                  // empty on success: "line N: what"
};

bool KivAssemble(const std::string& source, KivAssembly& out);
