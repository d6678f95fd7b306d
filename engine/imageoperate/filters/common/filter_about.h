// The descriptor shape all filters share: a fixed list of accepted formats
// and the three published constants. Each filter derives its own About class
// from it and keeps one static instance, reached through its GetAbout.
#pragma once

#include <cstdint>

#include "engine/imageoperate/about.h"

namespace qv::graphics::imageoperate {

class FormatListFilterAbout : public IFilterAbout {
  public:
    // `formats` must outlive the descriptor (a static table of the module).
    FormatListFilterAbout(const uint32_t* formats, int count, bool hasPool, bool hasOutput, int32_t code)
        : mFormats(formats), mCount(count), mHasPool(hasPool), mHasOutput(hasOutput), mCode(code) {}

    bool IsSupported(const uint32_t& format) const override;
    int GetNumImageTypes() const override { return mCount; }
    // An index outside [0, count) is reported and answers 0.
    uint32_t GetImageType(int index) const override;
    bool HasMemoryPoolDescriptor() const override { return mHasPool; }
    bool HasOutputDescriptor() const override { return mHasOutput; }
    int32_t GetFilterCode() const override { return mCode; }

  private:
    const uint32_t* mFormats;
    int mCount;
    bool mHasPool;
    bool mHasOutput;
    int32_t mCode;
};

}  // namespace qv::graphics::imageoperate
