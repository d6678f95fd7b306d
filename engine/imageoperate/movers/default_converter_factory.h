// The library's converter factory: answers from static tables, one per
// source format, filled before the program's main code runs. It refuses
// additions.
#pragma once

#include "engine/imageoperate/converter_factory.h"

namespace qv::graphics::imageoperate {

class DefaultConverterFactory : public IConverterFactory {
  public:
    DefaultConverterFactory() = default;
    uint32_t GetNumMovers(uint32_t sourceFormat) const override;
    const MoverEntry* GetMover(uint32_t sourceFormat, uint32_t destinationFormat) const override;
    bool AddMoverPair(uint32_t sourceFormat, uint32_t destinationFormat, const MoverEntry* entry) override;
};

}  // namespace qv::graphics::imageoperate
