// Raw blocks that hold the contents of an object's outside resource (a
// device buffer, a texture) while it is in an image. A save copies the
// resource into a block of the arena and stores the block's id in the
// object's data field; a load reads the resource back from the block,
// which stays in the arena. Blocks are raw objects (QVOBJECTTYPE_RAW) of
// the object's own arena, alignment 4.
#pragma once

#include <cstdint>

namespace qv::core::arena {

class ArenaIterator;
class UnfixContextImpl;

// Unfix: the block of at least `size` bytes for the object being written.
// `current` (the handle its data field holds) is reused when it names a raw
// object of this arena that large, as every loaded object's does; otherwise
// a block is allocated in the arena and added to it. Null (reported) when
// the arena has no room or no raw object type. `*handle` gets the block's
// handle (0 when null).
uint8_t* ArenaDataBlockForUnfix(UnfixContextImpl* context, uint32_t current, uint32_t size, uint32_t* handle);

// Fix-up: the stored id in `field` to the block it names, which must be a
// raw object of the loaded arena of at least `needed` bytes. On success
// `field` holds the block's handle and the block is returned; otherwise
// `field` is 0, `what` is reported ("There is no %s data in the arena") and
// the result is null.
const uint8_t* ArenaDataBlockForFixup(ArenaIterator* iterator, uint32_t& field, uint32_t needed, const char* what);

// Refix of a type whose unfix kept a copy of the object (SaveCopy): gives
// the live object its bytes back.
void ArenaRefixFromCopy(void* object, uint32_t offset, ArenaIterator* iterator);

// Fix-up: the stored id in `field` of a reference to an object of type
// `typeId` (in this arena or an external one) to its handle. The null id
// gives 0 and true when `mayBeNull`; an id naming anything else is
// reported, gives 0 and false.
bool ArenaFixupTypedId(ArenaIterator* iterator, uint32_t& field, uint32_t typeId, bool mayBeNull, const char* what);

}  // namespace qv::core::arena
