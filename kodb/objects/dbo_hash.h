// The name hash of the object layer: the identity of databases, tables,
// fields, derived fields, save groups and triggers. CRC-32 (reflected
// polynomial, start 0, no final inversion) over the bytes with bit 5
// cleared, so that ASCII letters hash alike in either case.
#pragma once

namespace Vy::Kodb {

unsigned DBoHashString(const char* text);
unsigned DBoHashStringContinue(unsigned start, const char* text);

}  // namespace Vy::Kodb
