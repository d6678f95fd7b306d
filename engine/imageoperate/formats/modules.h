// The function tables of the built-in file modules.
#pragma once

#include "engine/imageoperate/formats/image_io.h"

namespace qv::graphics::imageoperate {

const ReaderVTable& TgaReaderTable();
const WriterVTable& TgaWriterTable();
const ReaderVTable& RawReaderTable();
const WriterVTable& RawWriterTable();
const ReaderVTable& DdsReaderTable();
const WriterVTable& DdsWriterTable();
const ReaderVTable& PpmReaderTable();
const WriterVTable& PpmWriterTable();
const ReaderVTable& BmpReaderTable();
const WriterVTable& BmpWriterTable();
const ReaderVTable& PsdReaderTable();
const WriterVTable& PsdWriterTable();
const ReaderVTable& BifReaderTable();
const WriterVTable& BifWriterTable();

}  // namespace qv::graphics::imageoperate
