// The settings storage and its operation; see lobby_setting_storage_concrete.h.
#include "quib/lobby/lobby_setting_storage_concrete.h"

#include <cstdio>

#include "quib/core/base/debug_report.h"
#include "quib/core/base/facade_link.h"
#include "quib/core/base/game_facade.h"
#include "quib/core/base/ref_ptr.h"
#include "quib/core/debug/debug_client.h"
#include "quib/core/operation/operation_manager.h"
#include "quib/core/settings/setting.h"
#include "quib/core/settings/setting_integer.h"
#include "quib/core/settings/setting_string.h"
#include "quib/lobby/lobby_message_observer.h"

namespace Quib {
namespace {

// One settings request at a time across every storage operation. Only the
// operation whose request is out clears it, so a cancel of a waiting
// operation never frees the mark of a running one.
const LobbySettingStorageStrategy* g_pActive = nullptr;

// Room for 49 characters and the terminator. UpdateAlerts only looks at whether the first
// character is set.
constexpr uint32_t kContactSize = 50;
constexpr uint32_t kStringSettingSize = 512;

}  // namespace

// Starts from 0x70, adds 0x80 for the game status, then clears the bits of missing contacts. All
// three true give 0xF0; SMS alone gives 0x60; nothing gives 0x40. The clearing must come last:
// without an email it also takes away the 0x80 just added.
uint32_t LobbySettingStorageConcrete::AlertFlags(bool hasEmail, bool hasSms, bool gameStatus) {
    uint32_t flags = 0x70;
    if (gameStatus) flags += 0x80;
    if (!hasEmail) flags &= ~0x90u;
    if (!hasSms) flags &= ~0x20u;
    return flags;
}

LobbySettingStorageConcrete::LobbySettingStorageConcrete() {
    LobbyApiRefT* lobby = GetLobbyHandle();
    m_pHandle = lobby != nullptr ? LobbySettingCreate(lobby) : nullptr;
    QUIB_CHECK_AS(m_pHandle != nullptr, "m_pLobbySettingApi != NULL", "Could not create PellSDK LobbySetting API.");
}

// Operations from Load and Save work on this same handle, so the storage must outlive them.
LobbySettingStorageConcrete::~LobbySettingStorageConcrete() {
    if (m_pHandle != nullptr) LobbySettingDestroy(m_pHandle);
}

// Only builds the operation. The request goes out when the operation is processed and no other
// settings request is active, and the callback hears the result from there.
Operation* LobbySettingStorageConcrete::Load(LobbySettingStorageCallback* callback) {
    auto* strategy = new (__FILE__, __LINE__, 0, GetDefaultMemoryStrategy())
        LobbySettingStorageStrategy(m_pHandle, LobbySettingStorageStrategy::LOAD, nullptr, callback);
    OperationManager* manager = GetOperationManager();
    if (strategy == nullptr || manager == nullptr) return nullptr;
    AutoRelease(strategy);
    return manager->CreateOperation(0, strategy, nullptr);
}

// Differs from Load in the mode and in which of the two callback slots is filled; the other stays
// null.
Operation* LobbySettingStorageConcrete::Save(SettingSaveCallback* callback) {
    auto* strategy = new (__FILE__, __LINE__, 0, GetDefaultMemoryStrategy())
        LobbySettingStorageStrategy(m_pHandle, LobbySettingStorageStrategy::SAVE, callback, nullptr);
    OperationManager* manager = GetOperationManager();
    if (strategy == nullptr || manager == nullptr) return nullptr;
    AutoRelease(strategy);
    return manager->CreateOperation(0, strategy, nullptr);
}

void LobbySettingStorageConcrete::GetSetting(Setting* setting) {
    if (!QUIB_CHECK_AS(setting != nullptr, "pSetting != NULL", "LobbySetting get for NULL setting.")) return;
    if (setting->GetType() == SETTING_TYPE_INTEGER) {
        auto* number = static_cast<SettingInteger*>(setting);
        // The setting's present value is passed as the default for a key that has no stored value.
        number->SetValue(LobbySettingGetNumber(m_pHandle, setting->GetIdentifier(), number->GetValue()));
    } else if (setting->GetType() == SETTING_TYPE_STRING) {
        auto* text = static_cast<SettingString*>(setting);
        // The text is read into a local buffer because the setting's old value serves as the
        // default during the call. It is replaced only afterwards, and a value can hold at most
        // 511 characters.
        char value[kStringSettingSize] = {};
        LobbySettingGetString(m_pHandle, setting->GetIdentifier(), value, sizeof value, text->GetValue());
        text->SetValue(value);
    } else {
        QUIB_FAIL("false", "LobbySetting get setting (%s) has invalid type.", setting->GetIdentifier());
    }
}

// Changes the value held by the settings handle; sending the settings out is the work of a Save
// operation.
void LobbySettingStorageConcrete::SetSetting(Setting* setting) {
    if (!QUIB_CHECK_AS(setting != nullptr, "pSetting != NULL", "LobbySetting set for NULL setting.")) return;
    if (setting->GetType() == SETTING_TYPE_INTEGER) {
        LobbySettingSetNumber(m_pHandle, setting->GetIdentifier(), static_cast<SettingInteger*>(setting)->GetValue());
    } else if (setting->GetType() == SETTING_TYPE_STRING) {
        LobbySettingSetString(m_pHandle, setting->GetIdentifier(), static_cast<SettingString*>(setting)->GetValue());
    } else {
        QUIB_FAIL("false", "LobbySetting set setting (%s) has invalid type.", setting->GetIdentifier());
    }
}

LobbySettingStorageStrategy::LobbySettingStorageStrategy(LobbySettingRefT* handle, Mode mode,
                                                         SettingSaveCallback* saveCallback,
                                                         LobbySettingStorageCallback* loadCallback)
    : m_pHandle(handle), m_eMode(mode), m_pSaveCallback(this, saveCallback), m_pLoadCallback(this, loadCallback) {
    // A missing callback is reported but does not stop the operation; the callbacks are tested
    // again before they are called.
    QUIB_CHECK_AS(saveCallback != nullptr || loadCallback != nullptr, "pCallback != NULL",
                  "LobbySetting operation active with NULL callback.");
}

// Stays true after the answer has arrived, until the operation is next processed or cancelled and
// gives up the mark.
bool LobbySettingStorageStrategy::IsRequestActive() { return g_pActive != nullptr; }

// Derives ALERTS from the contacts and the status held by the handle, so it has to run before the
// save request. An email without SMS and a status of 0 store 0x50.
void LobbySettingStorageStrategy::UpdateAlerts() {
    char email[kContactSize] = {}, sms[kContactSize] = {};
    LobbySettingGetString(m_pHandle, "EMAIL", email, sizeof email, "");
    LobbySettingGetString(m_pHandle, "SMS", sms, sizeof sms, "");
    const bool status = LobbySettingGetNumber(m_pHandle, "O_EGstat", 0) != 0;
    LobbySettingSetNumber(m_pHandle, "ALERTS",
                          static_cast<int32_t>(LobbySettingStorageConcrete::AlertFlags(email[0] != '\0', sms[0] != '\0', status)));
}

// Only records the outcome. The callbacks are called from OperationProcess, which has the
// Operation they need as an argument.
void LobbySettingStorageStrategy::OnResult(LobbySettingRefT*, int32_t result, void* context) {
    auto* self = static_cast<LobbySettingStorageStrategy*>(context);
    if (!QUIB_CHECK_AS(self->m_eState == IN_PROGRESS, "m_eState == IN_PROGRESS", "LobbySetting result not expected."))
        return;
    if (result == 0) {
        self->m_eState = DONE;
        return;
    }
    // Four characters of the error code and a terminator.
    char code[5];
    FourCharText(static_cast<uint32_t>(result), code);
    QUIB_FAIL("iResult == 0", "LobbySetting result error code %s unexpected.", code);
    self->m_eState = FAILED;
}

// Moves from NOT_STARTED through IN_PROGRESS to DONE or FAILED, and returns true as long as it
// needs another call. A start that fails also returns true, so its report is made on the next
// call.
bool LobbySettingStorageStrategy::OperationProcess(Operation* operation) {
    DebugClient("LobbySettingStorage").Print(2, "LobbySettingStorageStrategy: Operation Process [0x%08X]",
                                              static_cast<unsigned>(reinterpret_cast<uintptr_t>(operation)));
    switch (m_eState) {
    case NOT_STARTED: {
        // Another operation's request is out, so this one keeps its state and tries again on the
        // next call.
        if (g_pActive != nullptr) return true;
        // The mark and the state are set before the request, because OnResult accepts an answer
        // only in IN_PROGRESS.
        g_pActive = this;
        m_eState = IN_PROGRESS;
        // Stands as the result when there is no handle, so that case ends in FAILED as well.
        int32_t started = LOBBYSETTING_ERR_BADARG;
        if (m_pHandle != nullptr) {
            if (m_eMode == SAVE) UpdateAlerts();
            started = m_eMode == SAVE ? LobbySettingSave(m_pHandle, &OnResult, this)
                                      : LobbySettingLoad(m_pHandle, &OnResult, this);
        }
        // A request that cannot go out fails now instead of waiting for ever.
        if (started != 0) m_eState = FAILED;
        return true;
    }
    case IN_PROGRESS: return true;
    case DONE:
    case FAILED: {
        const int32_t failed = m_eState == FAILED ? 1 : 0;
        // The mark is given up before the callbacks run, so they do not find this finished request
        // still active.
        if (g_pActive == this) g_pActive = nullptr;
        // Holds a reference through the callbacks, which may drop the last other one, as members
        // are still read between them.
        RefPtr<LobbySettingStorageStrategy> keep = this;
        if (m_eMode == SAVE && m_pSaveCallback != nullptr) m_pSaveCallback->SettingSaveComplete(operation, failed);
        if (m_eMode == LOAD && m_pLoadCallback != nullptr) m_pLoadCallback->LobbySettingStorageComplete(operation, failed);
        return false;
    }
    // A cancelled operation ends without calling either callback.
    case CANCELLED:
        if (g_pActive == this) g_pActive = nullptr;
        return false;
    }
    QUIB_FAIL("false", "LobbySetting operation active in UNKNOWN state.");
    if (g_pActive == this) g_pActive = nullptr;
    return false;
}

void LobbySettingStorageStrategy::OperationCancel(Operation*) {
    // The cancel call names only the handle, which other operations share. A waiting operation
    // must therefore not make it, or it would stop the request of the running one.
    if (m_eState == IN_PROGRESS && m_pHandle != nullptr) LobbySettingCancel(m_pHandle);
    m_eState = CANCELLED;
    if (g_pActive == this) g_pActive = nullptr;
}

}  // namespace Quib
