// Call stacks with symbol text, and class names of objects from their
// virtual tables, for the debug reports of the allocators. Everything goes
// through the process-wide symbol library loader; without it, stacks are empty
// and descriptions blank.
#pragma once

#include <cstddef>

namespace Vy::Allocator {

// Counts users of the symbol library: the first loads it, the last unloads it.
void AddRefDbgHelp();
void ReleaseDbgHelp();

// Stores the return addresses of the caller's stack (innermost first, this
// function left out) in `addresses`, at most capacity - 1 of them, followed by
// a 0 entry; returns how many were stored. Capacity 0 stores nothing.
size_t GetCallStack(void** addresses, size_t capacity);

// Writes one line for the addresses, entries separated by spaces: "name() +
// displacement" for a known symbol, the address in hex otherwise. The text is
// always terminated within `bufferSize`; a piece that does not fit is left
// out. Returns the characters written.
size_t DescribeCallStack(void* const* addresses, size_t count, char* buffer, size_t bufferSize);

// Writes the name of the class of the polymorphic object at `object`
// (`objectSize` bytes) into `destination`, without namespaces, after checking
// that its first word points into a read-only virtual table whose first entry
// is code. False when any check fails.
bool GetClassNameFromVTable(const void* object, size_t objectSize, char* destination, size_t destinationSize);

}  // namespace Vy::Allocator
