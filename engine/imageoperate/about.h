// What a module of the image library says about itself: the pixel formats it
// accepts and, for file-format modules, identity, limits, extensions and
// names. Only the format lists are read by the system; the rest are
// constants of each module.
#pragma once

#include <cstdint>

namespace qv::graphics::imageoperate {

class IAbout {
  public:
    virtual ~IAbout() = default;
    virtual bool IsSupported(const uint32_t& format) const = 0;
    virtual int GetNumImageTypes() const = 0;
    virtual uint32_t GetImageType(int index) const = 0;
};

// A filter's descriptor: whether its class sizes a scratch pool
// (GetMemoryPoolDescriptor) and computes an output image
// (GetOutputDescriptor), and its published filter code.
class IFilterAbout : public IAbout {
  public:
    virtual bool HasMemoryPoolDescriptor() const = 0;
    virtual bool HasOutputDescriptor() const = 0;
    virtual int32_t GetFilterCode() const = 0;
};

class IFormatAbout : public IAbout {
  public:
    virtual int32_t GetModuleId() const = 0;
    virtual int32_t GetValue1() const = 0;
    virtual int32_t GetValue2() const = 0;
    virtual bool GetFlag1() const = 0;
    virtual bool GetFlag2() const = 0;
    virtual bool GetFlag3() const = 0;
    virtual bool GetFlag4() const = 0;
    virtual bool GetFlag5() const = 0;
    virtual bool GetFlag6() const = 0;
    virtual bool GetFlag7() const = 0;
    virtual int32_t GetValue3() const = 0;
    virtual int32_t GetValue4() const = 0;
    virtual int32_t GetValue5() const = 0;
    virtual int32_t GetChannelDepth1() const = 0;
    virtual int32_t GetChannelDepth2() const = 0;
    virtual int32_t GetChannelDepth3() const = 0;
    virtual int32_t GetChannelDepth4() const = 0;
    virtual int32_t GetMaxWidth() const = 0;
    virtual int32_t GetMaxHeight() const = 0;
    virtual int32_t GetNumExtensions() const = 0;
    virtual const char* GetExtension(int index) const = 0;
    virtual const char* GetOwner() const = 0;
    virtual const char* GetShortName() const = 0;
    virtual const char* GetName() const = 0;
    virtual const char* GetLongName() const = 0;
};

}  // namespace qv::graphics::imageoperate
