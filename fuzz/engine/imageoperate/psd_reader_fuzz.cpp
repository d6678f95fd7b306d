// Fuzzes the PSD reader: every frame of a document is read.
#include "fuzz/engine/imageoperate/reader_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    zqfuzz::FuzzReader(qv::graphics::imageoperate::PsdReaderTable(), data, size);
    return 0;
}
