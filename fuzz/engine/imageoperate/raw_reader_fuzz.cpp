// Fuzzes the RAW reader.
#include "engine/imageoperate/image_format_info.h"
#include "fuzz/engine/imageoperate/reader_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    zqfuzz::FuzzReader(qv::graphics::imageoperate::RawReaderTable(), data, size);
    return 0;
}
