// Byte layouts of the network library's web-offer records and the readers the
// record classes use on them. Records are kept as the library's bytes; text
// fields are terminated inside their field when a record is filled, so no
// getter ever reads past a field, whatever the library sent.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace Quib::WebOfferLayout {

inline constexpr size_t kTitleSize = 64;
inline constexpr size_t kBodySize = 1024;
inline constexpr size_t kImageSize = 32;

inline constexpr size_t kButtonSize = 45;
inline constexpr size_t kButtonStyle = 0;
inline constexpr size_t kButtonText = 1;
inline constexpr size_t kButtonTextSize = 40;
inline constexpr size_t kButtonValue = 41;

inline constexpr size_t kFixedImageSize = 32;

inline constexpr size_t kArticleSize = 612;
inline constexpr size_t kArticleTitle = 0;
inline constexpr size_t kArticleImage = 64;
inline constexpr size_t kArticleType = 96;
inline constexpr size_t kArticleTypeSize = 4;
inline constexpr size_t kArticleDescription = 100;
inline constexpr size_t kArticleDescriptionSize = 512;

inline constexpr size_t kFormFieldSize = 208;
inline constexpr size_t kFieldName = 0;
inline constexpr size_t kFieldList = 64;
inline constexpr size_t kFieldUserValue = 68;
inline constexpr size_t kFieldUserValueSize = 128;
inline constexpr size_t kFieldMaxWidth = 196;
inline constexpr size_t kFieldStyle = 200;

inline uint32_t ReadU32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}
inline void WriteU32(uint8_t* p, uint32_t value) {
    p[0] = static_cast<uint8_t>(value);
    p[1] = static_cast<uint8_t>(value >> 8);
    p[2] = static_cast<uint8_t>(value >> 16);
    p[3] = static_cast<uint8_t>(value >> 24);
}
inline int32_t ReadI32(const uint8_t* p) { return static_cast<int32_t>(ReadU32(p)); }
// Colours and button values are big-endian in the records.
inline uint32_t ReadU32BigEndian(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 | static_cast<uint32_t>(p[2]) << 8 |
           static_cast<uint32_t>(p[3]);
}
// Makes the field a terminated text of at most size - 1 characters.
inline void TerminateText(uint8_t* field, size_t size) { field[size - 1] = 0; }
inline const char* Text(const uint8_t* field) { return reinterpret_cast<const char*>(field); }
inline char* Text(uint8_t* field) { return reinterpret_cast<char*>(field); }

}  // namespace Quib::WebOfferLayout
