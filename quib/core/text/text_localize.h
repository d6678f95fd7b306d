// Text localisation by the lobby server: a dictionary of text identifiers
// goes out as the lobby request 'loct' and comes back with each key's text
// in the requested locale, written into the caller's dictionary.
#pragma once

#include <cstdint>

#include "quib/core/base/base.h"
#include "quib/core/base/ref_ptr.h"
#include "quib/core/operation/operation_target.h"
#include "quib/core/operation/tolmo_operation.h"

namespace Quib {

class Dictionary;
class MemoryStrategy;
class Operation;

class TextLocalizeCallback : public OperationTarget {
  public:
    virtual void LocalizeSuccess(Dictionary* dictionary) = 0;
    // `cancelled` is true when the request was cancelled.
    virtual void LocalizeFailure(bool cancelled) = 0;
    virtual ~TextLocalizeCallback() = default;
};

class TextLocalize : public Module {
  public:
    ~TextLocalize() override = default;
    // An empty locale means the game's; a null strategy the SDK's state
    // strategy. The callback must outlive the operation.
    virtual Operation* LocalizeText(Dictionary* dictionary, const char* locale, TextLocalizeCallback* callback,
                                    MemoryStrategy* strategy) = 0;
};

class TextLocalizeConcrete final : public TextLocalize {
  public:
    Operation* LocalizeText(Dictionary* dictionary, const char* locale, TextLocalizeCallback* callback,
                            MemoryStrategy* strategy) override;
};

// The lobby's four-character locale code of a text: the first two
// characters in lower case, the next two in upper case ("ENus" -> 'enUS').
uint32_t MakeLocaleCode(const char* locale);

class LocalizeTextOperation final : public TolmoOperationAbstract {
  public:
    static constexpr uint32_t kRequestSize = 1024;

    LocalizeTextOperation(Dictionary* dictionary, TextLocalizeCallback* callback, MemoryStrategy* strategy);
    // Builds and sends the request.
    void Start(const char* locale);

    void OnError(int32_t errorCode) override;
    bool OnReply(const LobbyMsgT* reply) override;
    void OnCancel() override;

  private:
    RefPtr<Dictionary> m_pDictionary;
    OperationTargetLink<TextLocalizeCallback> m_pCallback{this, nullptr};
    MemoryStrategy* m_pMemoryStrategy;
};

}  // namespace Quib
