// zlib's deflate and inflate streams behind the codec interface, so that a
// caller can switch between Qpak and zlib. The zlib stream record and every
// buffer zlib asks for come from the codec's allocator.
#pragma once

#include "engine/codec/codec.h"

struct z_stream_s;

namespace qv::core::codec {

class ZlibDeflate : public ICodec {
  public:
    ZlibDeflate(Vy::Allocator::ICoreAllocator* allocator, unsigned level);
    ~ZlibDeflate() override;

    // Not ready afterwards when zlib refused to start (bad level, no memory).
    void Init(unsigned level) override;
    void End() override;
    Status Exec(unsigned flags) override;

  private:
    z_stream_s* mStream = nullptr;
};

class ZlibInflate : public ICodec {
  public:
    explicit ZlibInflate(Vy::Allocator::ICoreAllocator* allocator);
    ~ZlibInflate() override;

    // The level is not used.
    void Init(unsigned level = 0) override;
    void End() override;
    Status Exec(unsigned flags) override;

  private:
    z_stream_s* mStream = nullptr;
};

}  // namespace qv::core::codec
