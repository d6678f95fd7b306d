/*
 * Holds one process-wide pointer to the packet table; the table is borrowed, not copied.
 */
#include "engine/zod9/cmn/base/packet_source.h"

namespace Zod9 {
namespace {
const PacketSource* gSource = nullptr;
}

void SetPacketSource(const PacketSource* source) { gSource = source; }
const PacketSource* GetPacketSource() { return gSource; }

}  // namespace Zod9
