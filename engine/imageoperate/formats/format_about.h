// The About records of the file-format modules: constant answers held in a
// table per module. Every module owns one static record of its own class.
#pragma once

#include <cstdint>

#include "engine/imageoperate/about.h"

namespace qv::graphics::imageoperate {

struct FormatAboutData {
    int32_t moduleId;
    bool flag2;
    bool flag6;
    bool flag7;
    int32_t maxSize;
    int32_t numExtensions;
    const char* const* extensions;  // index by extension; null: the first for every index
    const char* owner;
    const char* shortName;
    const char* name;
    const char* longName;
    const uint32_t* imageTypes;
    int32_t numImageTypes;
};

class FormatAboutRecord : public IFormatAbout {
  public:
    explicit constexpr FormatAboutRecord(const FormatAboutData& data) : mData(data) {}
    bool IsSupported(const uint32_t& format) const override;
    int GetNumImageTypes() const override { return mData.numImageTypes; }
    uint32_t GetImageType(int index) const override;
    int32_t GetModuleId() const override { return mData.moduleId; }
    int32_t GetValue1() const override { return 10000; }
    int32_t GetValue2() const override { return 1; }
    bool GetFlag1() const override { return true; }
    bool GetFlag2() const override { return mData.flag2; }
    bool GetFlag3() const override { return false; }
    bool GetFlag4() const override { return false; }
    bool GetFlag5() const override { return true; }
    bool GetFlag6() const override { return mData.flag6; }
    bool GetFlag7() const override { return mData.flag7; }
    int32_t GetValue3() const override { return 0; }
    int32_t GetValue4() const override { return 0; }
    int32_t GetValue5() const override { return 100; }
    int32_t GetChannelDepth1() const override { return 8; }
    int32_t GetChannelDepth2() const override { return 8; }
    int32_t GetChannelDepth3() const override { return 8; }
    int32_t GetChannelDepth4() const override { return 8; }
    int32_t GetMaxWidth() const override { return mData.maxSize; }
    int32_t GetMaxHeight() const override { return mData.maxSize; }
    int32_t GetNumExtensions() const override { return mData.numExtensions; }
    const char* GetExtension(int index) const override;
    const char* GetOwner() const override { return mData.owner; }
    const char* GetShortName() const override { return mData.shortName; }
    const char* GetName() const override { return mData.name; }
    const char* GetLongName() const override { return mData.longName; }

  protected:
    // The module's own range check of GetImageType.
    virtual void CheckImageTypeIndex(int index) const = 0;

    FormatAboutData mData;
};

class TgaAbout final : public FormatAboutRecord {
  public:
    TgaAbout();
    const char* GetExtension(int index) const override;

  protected:
    void CheckImageTypeIndex(int index) const override;
};
class RawAbout final : public FormatAboutRecord {
  public:
    static constexpr int NumRawFormats = 3;
    RawAbout();

  protected:
    void CheckImageTypeIndex(int index) const override;
};
class DdsAbout final : public FormatAboutRecord {
  public:
    DdsAbout();

  protected:
    void CheckImageTypeIndex(int index) const override;
};
class PpmAbout final : public FormatAboutRecord {
  public:
    PpmAbout();

  protected:
    void CheckImageTypeIndex(int index) const override;
};
class BmpAbout final : public FormatAboutRecord {
  public:
    BmpAbout();

  protected:
    void CheckImageTypeIndex(int index) const override;
};
class PsdAbout final : public FormatAboutRecord {
  public:
    PsdAbout();

  protected:
    void CheckImageTypeIndex(int index) const override;
};
class BifAbout final : public FormatAboutRecord {
  public:
    static constexpr int NumBifFormats = 8;
    BifAbout();

  protected:
    void CheckImageTypeIndex(int index) const override;
};

}  // namespace qv::graphics::imageoperate
