/*
 * Declarations shared by every pellnet header: the export marker of the C API
 * and four-character codes. The library is built with hidden visibility, so
 * only functions marked PELLNET_API are visible to callers.
 */
#ifndef PELLNET_PELLNET_API_H
#define PELLNET_PELLNET_API_H

#include <stddef.h>
#include <stdint.h>

#if defined(__GNUC__)
#define PELLNET_API __attribute__((visibility("default")))
#else
#define PELLNET_API
#endif

#ifdef __cplusplus
#define PELLNET_EXTERN_C_BEGIN extern "C" {
#define PELLNET_EXTERN_C_END }
#else
#define PELLNET_EXTERN_C_BEGIN
#define PELLNET_EXTERN_C_END
#endif

/* A four-character code: a 32-bit value with the first character in the top
   byte, so PELL_FOURCC('m','p','e','r') is 0x6D706572. */
#define PELL_FOURCC(a, b, c, d)                                                    \
    ((uint32_t)(uint8_t)(a) << 24 | (uint32_t)(uint8_t)(b) << 16 |                 \
     (uint32_t)(uint8_t)(c) << 8 | (uint32_t)(uint8_t)(d))

#endif
