// The library's converter factory: answers from static tables, one per
// source format, filled before the program's main code runs. It refuses
// additions.
#pragma once

#include "engine/imageoperate/converter_factory.h"

namespace qv::graphics::imageoperate {

// A mover that a module above the core provides: the block-compressed
// formats and the colour-reducing A8R8G8B8 to INDEX32 come from the image
// processing filters, which hand their table over once at start-up.
struct ExternalMoverPair {
    uint32_t sourceFormat;
    uint32_t destinationFormat;
    MoverEntry entry;
};

// The table stays the caller's and must live as long as the program; a
// later call replaces the earlier table.
void RegisterExternalMovers(const ExternalMoverPair* pairs, uint32_t count);

class DefaultConverterFactory : public IConverterFactory {
  public:
    DefaultConverterFactory() = default;
    uint32_t GetNumMovers(uint32_t sourceFormat) const override;
    const MoverEntry* GetMover(uint32_t sourceFormat, uint32_t destinationFormat) const override;
    bool AddMoverPair(uint32_t sourceFormat, uint32_t destinationFormat, const MoverEntry* entry) override;
};

}  // namespace qv::graphics::imageoperate
