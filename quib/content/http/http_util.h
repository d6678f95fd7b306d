// HTTP transfers for SDK modules and extensions: one GET or POST at a time,
// run as an SDK operation, the response body received into memory (a block
// the utility allocates, or a caller's buffer) and the end reported to a
// callback object.
#pragma once

#include <cstdint>

#include "quib/core/base/base.h"
#include "quib/core/base/ref_ptr.h"
#include "quib/core/operation/operation_target.h"

namespace Quib {

class MemoryStrategy;
class Operation;

// Not counted: the caller keeps it alive until one of the first two slots ran.
class HttpUtilCallback : public OperationTarget {
  public:
    // The body and its length; the utility owns the block until its next
    // request or Reset.
    virtual void HttpUtilSuccess(char* data, uint32_t length) = 0;
    // The HTTP status the library reports (0 or negative without a response).
    virtual void HttpUtilFailure(int32_t httpCode) = 0;
    virtual ~HttpUtilCallback() = default;
};

class HttpUtil : public Base {
  public:
    // The utility from `memory`, handed to the garbage collector; its network
    // objects go to the persistent group when `memory` is the persistent
    // strategy, else to the default one.
    static HttpUtil* Create(int32_t protoHttpParameter, MemoryStrategy* memory);

    ~HttpUtil() override = default;
    virtual Operation* GetToBuffer(const char* url, char* buffer, uint32_t bufferSize, HttpUtilCallback* callback) = 0;
    virtual Operation* Get(const char* url, MemoryStrategy* memory, HttpUtilCallback* callback) = 0;
    virtual Operation* PostToBuffer(const char* url, const char* data, uint32_t size, char* buffer, uint32_t bufferSize,
                                    HttpUtilCallback* callback) = 0;
    virtual Operation* Post(const char* url, const char* data, uint32_t size, MemoryStrategy* memory,
                            HttpUtilCallback* callback) = 0;
    // 'term' asks for a zero byte after the body; other selectors go to the
    // network library.
    virtual int32_t Control(int32_t selector, int32_t value, int32_t value2, void* pointer) = 0;
    virtual void Abort() = 0;
    virtual void Reset() = 0;
};

}  // namespace Quib
