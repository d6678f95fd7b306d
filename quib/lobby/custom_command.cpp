// The persistent lobby's custom command: one request, its reply as a
// dictionary to the caller.
#include "quib/core/base/debug_report.h"
#include "quib/core/base/ref_ptr.h"
#include "quib/core/dictionary/dictionary_concrete.h"
#include "quib/lobby/lobby_commands.h"

namespace Quib {

CustomCommandOperation::CustomCommandOperation(uint32_t command, const char* parameters,
                                               LobbyCommandCallback* callback, MemoryStrategy* memory)
    : m_uCommand(command), m_pCallback(this, callback), m_pMemory(memory) {
    QUIB_CHECK_AS(callback != nullptr, "pCallback != NULL", "Calling a custom tolmo command operation requires a callback.");
    Send(command, parameters != nullptr ? parameters : "", memory);
}

void CustomCommandOperation::OnError(int32_t errorCode) {
    if (m_pCallback != nullptr) m_pCallback->LobbyCommandFailed(errorCode);
}

bool CustomCommandOperation::OnReply(const LobbyMsgT* reply) {
    QUIB_CHECK_AS(reply->uKind == m_uCommand, "pMsg->kind == m_uCommand", "Tolmo command mismatch.");
    const char* text = reply->pData != nullptr ? reply->pData : "";
    const uint32_t size = static_cast<uint32_t>(reply->iSize > 0 ? reply->iSize : 0) + 1;
    DictionaryConcrete* dictionary = DictionaryConcrete::CreateFromText(size, text, m_pMemory);
    if (m_pCallback != nullptr) m_pCallback->LobbyCommandReply(reply->uKind, reply->iCode, dictionary);
    return false;
}

}  // namespace Quib
