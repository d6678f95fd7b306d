// Fuzzes the BIF reader's descriptor parsing; pixel files it names are
// looked for in the working folder.
#include "fuzz/engine/imageoperate/reader_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    zqfuzz::FuzzReader(qv::graphics::imageoperate::BifReaderTable(), data, size);
    return 0;
}
