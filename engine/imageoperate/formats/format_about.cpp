// The seven About records of the file-format modules.
#include "engine/imageoperate/formats/format_about.h"

#include "engine/core/debug/assert.h"
#include "engine/imageoperate/formats/dds_table.h"
#include "engine/imageoperate/formats/image_io.h"
#include "engine/imageoperate/image.h"

namespace qv::graphics::imageoperate {
namespace {

constexpr int TGA_FORMATS = 4;
constexpr int BMP_FORMATS = 6;
constexpr int PPM_FORMATS = 3;

constexpr uint32_t kTgaTypes[] = {Image::FORMAT_L8, Image::FORMAT_R8G8B8, Image::FORMAT_A1R5G5B5,
                                  Image::FORMAT_A8R8G8B8};
constexpr uint32_t kRawTypes[] = {Image::FORMAT_R8G8B8, Image::FORMAT_A32B32G32R32F, Image::FORMAT_A8R8G8B8};
constexpr uint32_t kPpmTypes[] = {Image::FORMAT_L8, Image::FORMAT_L16, Image::FORMAT_A8R8G8B8};
constexpr uint32_t kBmpTypes[] = {Image::FORMAT_P4,     Image::FORMAT_P8,     Image::FORMAT_A1R5G5B5,
                                  Image::FORMAT_R5G6B5, Image::FORMAT_R8G8B8, Image::FORMAT_A8R8G8B8};
constexpr uint32_t kPsdTypes[] = {Image::FORMAT_R8G8B8, Image::FORMAT_A8R8G8B8};
constexpr uint32_t kBifTypes[] = {Image::FORMAT_A8R8G8B8,      Image::FORMAT_B8G8R8A8,      Image::FORMAT_R8G8B8A8,
                                  Image::FORMAT_A32R32G32B32F, Image::FORMAT_A32B32G32R32F, Image::FORMAT_L8,
                                  Image::FORMAT_R8G8B8,        Image::FORMAT_B8G8R8};

constexpr const char* kTgaExtensions[] = {"tga", "vda", "icb", "vst", nullptr};
constexpr const char* kBifExtension[] = {"bif", "bif", "bif", "bif"};
constexpr const char* kBmpExtension[] = {"bmp"};
constexpr const char* kDdsExtension[] = {".dds"};
constexpr const char* kPpmExtension[] = {"ppm"};
constexpr const char* kPsdExtension[] = {"psd"};
constexpr const char* kRawExtension[] = {"raw"};

template <size_t N>
constexpr int32_t Count(const uint32_t (&)[N]) {
    return static_cast<int32_t>(N);
}

uint32_t gDdsTypes[gImageFormatDDSDataSize];
const uint32_t* DdsTypes() {
    for (uint32_t i = 0; i < gImageFormatDDSDataSize; ++i) gDdsTypes[i] = gImageFormatDDSData[i].format;
    return gDdsTypes;
}

}  // namespace

bool FormatAboutRecord::IsSupported(const uint32_t& format) const {
    for (int32_t i = 0; i < mData.numImageTypes; ++i)
        if (mData.imageTypes[i] == format) return true;
    return false;
}

uint32_t FormatAboutRecord::GetImageType(int index) const {
    CheckImageTypeIndex(index);
    return index >= 0 && index < mData.numImageTypes ? mData.imageTypes[index] : 0;
}

const char* FormatAboutRecord::GetExtension(int index) const {
    if (index < 0 || index >= mData.numExtensions) return mData.extensions[0];
    return mData.extensions[mData.numExtensions == 1 ? 0 : index];
}

TgaAbout::TgaAbout()
    : FormatAboutRecord({MODULE_TGA, true, true, false, 65535, 4, kTgaExtensions, "Truevision Inc.", "TGA", "Tga",
                         "Targa", kTgaTypes, Count(kTgaTypes)}) {}
const char* TgaAbout::GetExtension(int index) const {
    QV_ASSERT(index >= 0 && index <= 4);
    return index >= 0 && index <= 4 ? kTgaExtensions[index] : nullptr;
}
void TgaAbout::CheckImageTypeIndex([[maybe_unused]] int index) const { QV_ASSERT(index >= 0 && index < TGA_FORMATS); }

RawAbout::RawAbout()
    : FormatAboutRecord({MODULE_RAW, true, true, false, 65535, 1, kRawExtension, "Raw pixel data maintainers", "RAW",
                         "Raw", "Raw pixel data", kRawTypes, Count(kRawTypes)}) {}
void RawAbout::CheckImageTypeIndex([[maybe_unused]] int index) const {
    QV_ASSERT(index >= 0 && index < RawAbout::NumRawFormats);
}

DdsAbout::DdsAbout()
    : FormatAboutRecord({MODULE_DDS, true, true, true, 2147483647, 1, kDdsExtension, "Microsoft", "DDS", "Dds",
                         "DirectDraw Surface", DdsTypes(), static_cast<int32_t>(gImageFormatDDSDataSize)}) {}
void DdsAbout::CheckImageTypeIndex([[maybe_unused]] int index) const {
    QV_ASSERT_MSG(index >= 0 && index < DDS_GetNumImageTypes(), "index >=0 && index < DDS_GetNumImageTypes()");
}

PpmAbout::PpmAbout()
    : FormatAboutRecord({MODULE_PPM, true, true, false, 65535, 1, kPpmExtension, "Portable pixmap maintainers", "PPM",
                         "Ppm", "Portable Pixmap", kPpmTypes, Count(kPpmTypes)}) {}
void PpmAbout::CheckImageTypeIndex([[maybe_unused]] int index) const { QV_ASSERT(index >= 0 && index < PPM_FORMATS); }

BmpAbout::BmpAbout()
    : FormatAboutRecord({MODULE_BMP, true, true, false, 32767, 1, kBmpExtension, "Microsoft", "BMP", "Bmp",
                         "Windows Bitmap", kBmpTypes, Count(kBmpTypes)}) {}
void BmpAbout::CheckImageTypeIndex([[maybe_unused]] int index) const { QV_ASSERT(index >= 0 && index < BMP_FORMATS); }

PsdAbout::PsdAbout()
    : FormatAboutRecord({MODULE_PSD, false, true, false, 32767, 1, kPsdExtension, "Adobe", "PSD", "Psd",
                         "Adobe Photoshop Data", kPsdTypes, Count(kPsdTypes)}) {}
void PsdAbout::CheckImageTypeIndex([[maybe_unused]] int index) const { QV_ASSERT(index >= 0 && index < 2); }

BifAbout::BifAbout()
    : FormatAboutRecord({MODULE_BIF, true, false, false, 65535, 4, kBifExtension, "Handmade Software Inc.", "BIF",
                         "Bif", "Binary Information File", kBifTypes, Count(kBifTypes)}) {}
void BifAbout::CheckImageTypeIndex([[maybe_unused]] int index) const {
    QV_ASSERT(index >= 0 && index < BifAbout::NumBifFormats);
}

int DDS_GetNumImageTypes() { return static_cast<int>(gImageFormatDDSDataSize); }
uint32_t DDS_GetImageType(int index) {
    QV_ASSERT(index >= 0 && index < static_cast<int>(gImageFormatDDSDataSize));
    return index >= 0 && index < static_cast<int>(gImageFormatDDSDataSize) ? gImageFormatDDSData[index].format : 0;
}
bool DDS_IsSupported(uint32_t format) {
    for (const DdsPixelFormatRow& row : gImageFormatDDSData)
        if (row.format == format) return true;
    return false;
}

}  // namespace qv::graphics::imageoperate
