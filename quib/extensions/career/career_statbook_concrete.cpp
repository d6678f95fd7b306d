/*
 * Wraps one lobby statbook handle: it names the players per slot, starts loads into the slots and
 * reads rows and cells back as text. Loads only start here; the operations made by the
 * StartCareerStatbookLoad functions work on this object. Row reads go through RowInfo, which
 * checks handle and index, while FindAdminRow scans the view itself and so marks where the data
 * rows end. All cell requests share one text buffer, so a caller has to use or copy a cell before
 * asking for the next.
 */
#include "quib/extensions/career/career_statbook_concrete.h"

#include <cstring>
#include <strings.h>

#include "quib/core/base/debug_report.h"
#include "quib/core/base/game_facade.h"
#include "quib/core/base/memory_strategy.h"
#include "quib/core/base/memory_util.h"
#include "quib/core/base/telemetry_event.h"
#include "quib/core/util/safe_string.h"
#include "quib/extensions/career/career_game_parameters.h"
#include "quib/extensions/career/career_row_params.h"
#include "quib/extensions/career/career_statbook_load.h"
#include "quib/extensions/common/extension_network.h"
#include "quib/users/user_manager.h"

namespace Quib {
namespace {

constexpr const char kUnusedSlot[] = "-";
constexpr const char kNotInitialized[] = "LobbyStatbook not initialized.";

}  // namespace

// The user manager must know the name first: even "$avg" and "$top" are refused when it has no
// entry for them.
bool MayViewCareerStatbook(const char* user) {
    UserManager* users = GetUserManager();
    User* entry = users != nullptr ? users->GetUser(user) : nullptr;
    if (!QUIB_CHECK_AS(entry != NULL, "pUser != NULL", "We can't get the user for this operation?")) return false;
    // The local user, the pseudo users and, at the visibility level every
    // local user has here (2), everybody.
    constexpr int32_t kVisibilityLevel = 2;
    if (entry->IsLocalUser() || strcmp(user, "$avg") == 0 || strcmp(user, "$top") == 0) return true;
    return kVisibilityLevel == 2 || (kVisibilityLevel == 1 && entry->IsFriend());
}

CareerStatbookConcrete::CareerStatbookConcrete(const char* name, uint32_t numSlots) : m_uNumSlots(numSlots) {
    StringnCopyTerminated(m_strName, name != nullptr ? name : "", sizeof m_strName);
    m_pSlotMemory = GetDefaultMemoryStrategy();
    if (m_pSlotMemory != nullptr) {
        m_pSlotUsers = static_cast<char(*)[kUserSize]>(
            m_pSlotMemory->MemoryAllocate(size_t(numSlots) * kUserSize, __FILE__, __LINE__, 0));
    }
    // Without the name array the object has no slots at all. The bounds checks and loops on
    // m_uNumSlots then keep everything off the null array, so this has to come before the handle
    // is created and the slots are cleared.
    if (m_pSlotUsers == nullptr) m_uNumSlots = 0;
    m_pLobbyStatbook = LobbyStatbookCreate(GetExtensionLobbyApi(), int32_t(m_uNumSlots));
    QUIB_CHECK_AS(m_pLobbyStatbook != NULL, "m_pLobbyStatbook != NULL", kNotInitialized);
    ClearSlots();
}

CareerStatbookConcrete::~CareerStatbookConcrete() {
    if (m_pLobbyStatbook != nullptr) {
        // A load may still be running on the handle, so it is cancelled before the handle goes.
        LobbyStatbookCancel(m_pLobbyStatbook);
        LobbyStatbookDestroy(m_pLobbyStatbook);
    }
    // Goes back to the strategy that supplied it, which is why the pointer is kept.
    if (m_pSlotUsers != nullptr) m_pSlotMemory->MemoryDeallocate(m_pSlotUsers);
}

bool CareerStatbookConcrete::CheckHandle() {
    return QUIB_CHECK_AS(m_pLobbyStatbook != NULL, "m_pLobbyStatbook != NULL", kNotInitialized);
}

Operation* CareerStatbookConcrete::Load(const char* user, uint32_t slot, CareerStatbookCallback* callback) {
    if (!CheckHandle()) return nullptr;
    const char* name = user != nullptr ? user : "";
    // The statbook's first four characters as the event's group, the first
    // in the high byte.
    uint32_t group = 0;
    bool ended = false;
    for (int i = 0; i < 4; ++i) {
        // Once the terminator is met, the remaining characters are not read and count as 0: "AB"
        // gives 0x41420000, "CAREER" gives 0x43415245.
        ended = ended || m_strName[i] == '\0';
        group = group << 8 | (ended ? 0u : static_cast<unsigned char>(m_strName[i]));
    }
    // Logged before the load is started, so the event also stands for a load that then does not
    // start.
    LogTelemetryEvent(uint32_t(MakeFourCharId('C', 'R', 'E', 'R')), group, name);
    return StartCareerStatbookLoad(this, name, slot, callback);
}

Operation* CareerStatbookConcrete::Load(const char* user, CareerStatbookCallback* callback) {
    return Load(user, m_uCurrentSlot, callback);
}

void CareerStatbookConcrete::SetSlotUser(const char* name, uint32_t slot) {
    if (!QUIB_CHECK(slot < m_uNumSlots, "Invalid slot index")) return;
    // Names are cut to 12 characters. A null name leaves an empty text, not the "-" of an unused
    // slot.
    StringnCopyTerminated(m_pSlotUsers[slot], name != nullptr ? name : "", kUserSize);
}

const char* CareerStatbookConcrete::GetSlotUser(uint32_t slot) const {
    // An index out of range looks like an unused slot and trips no check, unlike in SetSlotUser.
    return slot < m_uNumSlots ? m_pSlotUsers[slot] : kUnusedSlot;
}

Operation* CareerStatbookConcrete::LoadAll(CareerStatbookCallback* callback) {
    if (!CheckHandle()) return nullptr;
    return StartCareerStatbookLoadAll(this, callback);
}

// Resets the names only; the data in the handle and the current slot stay as they are.
void CareerStatbookConcrete::ClearSlots() {
    for (uint32_t i = 0; i < m_uNumSlots; ++i) StringnCopyTerminated(m_pSlotUsers[i], kUnusedSlot, kUserSize);
}

uint32_t CareerStatbookConcrete::GetRowCount() {
    if (!CheckHandle()) return 0;
    const int32_t rows = LobbyStatbookViewStatus(m_pLobbyStatbook);
    if (!QUIB_CHECK(rows >= 0, "LobbyStatbook status error.")) return 0;
    // The index of the first administrative row is also the number of data rows before it: 30 rows
    // with the first administrative one at 24 give 24. Without one, all rows are data.
    const int32_t admin = FindAdminRow(nullptr);
    return uint32_t(admin >= 0 ? admin : rows);
}

const LobbyStatbookRowInfoT* CareerStatbookConcrete::RowInfo(uint32_t row) {
    if (!CheckHandle()) return nullptr;
    // Compared as 64-bit signed values: a negative status stays negative and refuses every row,
    // and a row made from -1 becomes 4294967295 and is refused too. The bound is the whole view,
    // not GetRowCount, because administrative rows are read through here as well.
    if (!QUIB_CHECK_AS(int64_t(row) < int64_t(LobbyStatbookViewStatus(m_pLobbyStatbook)),
                       "uRow < static_cast<uint32_t>(LobbyStatbookViewStatus(m_pLobbyStatbook))", "Invalid row index."))
        return nullptr;
    const LobbyStatbookRowInfoT* info = LobbyStatbookRowInfo(m_pLobbyStatbook, int32_t(row));
    QUIB_CHECK_AS(info != NULL, "pRowInfo != NULL", "LobbyStatbookRowInfo failed.");
    return info;
}

const char* CareerStatbookConcrete::GetRowName(uint32_t row) {
    const LobbyStatbookRowInfoT* info = RowInfo(row);
    return info != nullptr ? info->strName : "";
}

const char* CareerStatbookConcrete::GetRowLabel(uint32_t row) {
    const LobbyStatbookRowInfoT* info = RowInfo(row);
    return info != nullptr ? info->strLabel : "";
}

const char* CareerStatbookConcrete::GetRowParams(uint32_t row) {
    const LobbyStatbookRowInfoT* info = RowInfo(row);
    return info != nullptr ? info->strParams : "";
}

int32_t CareerStatbookConcrete::GetRowParamInt(uint32_t row, int32_t field) {
    const LobbyStatbookRowInfoT* info = RowInfo(row);
    // -1 stands for a missing row, a missing field and a field that really says -1; callers cannot
    // tell them apart.
    if (info == nullptr) return -1;
    char value[25];
    const int32_t iErr = CareerParamField(info->strParams, field, value, sizeof value, "-1");
    QUIB_CHECK(iErr >= 0, "strBuffer too small");
    return CareerParamInt(value);
}

const char* CareerStatbookConcrete::GetCell(uint32_t row, uint32_t slot) {
    // Cleared first, so every early return below answers an empty text instead of the previous
    // cell.
    m_strCell[0] = '\0';
    const LobbyStatbookRowInfoT* info = RowInfo(row);
    if (info == nullptr) return m_strCell;
    // Row descriptions can be there before a slot has data, so the slot's own status is asked as
    // well.
    if (!QUIB_CHECK_AS(LobbyStatbookStatus(m_pLobbyStatbook, int32_t(slot)) > 0,
                       "LobbyStatbookStatus(m_pLobbyStatbook, uSlot) > 0", "Statbook not ready."))
        return m_strCell;
    char strParam[24];
    QUIB_CHECK(CareerParamField(info->strParams, 0, strParam, sizeof strParam, "0") >= 0, "strParam too small");
    // The format code follows the '!' of an extended item: "!12" and "12" both give 12.
    const int32_t code = CareerParamInt(strParam[0] == '!' ? strParam + 1 : strParam);
    const char* raw = LobbyStatbookRowData(m_pLobbyStatbook, int32_t(slot), int32_t(row), 0, 0);
    if (raw == nullptr) return m_strCell;
    CareerGameFacade* game = CareerGameFacade::GetInstance();
    CareerStrategy* strategy = game != nullptr ? game->GetCareerStrategy() : nullptr;
    // The game's strategy turns raw value and code into the shown text; without one the raw text
    // is shown, cut to 31 characters.
    if (strategy != nullptr)
        strategy->FormatGameResult(m_strName, code, raw, m_strCell, sizeof m_strCell);
    else
        StringnCopyTerminated(m_strCell, raw, sizeof m_strCell);
    // Guards against a strategy that fills the whole buffer without a terminator.
    m_strCell[sizeof m_strCell - 1] = '\0';
    return m_strCell;
}

const char* CareerStatbookConcrete::GetCell(uint32_t row) { return GetCell(row, m_uCurrentSlot); }

// Scans the view anew on each call, so the answer follows the view as it is now. A missing handle
// or a negative status gives -1 without tripping a check, and a row without a record is passed
// over.
int32_t CareerStatbookConcrete::FindAdminRow(const char* name) {
    if (m_pLobbyStatbook == nullptr) return -1;
    const int32_t rows = LobbyStatbookViewStatus(m_pLobbyStatbook);
    for (int32_t i = 0; i < rows; ++i) {
        const LobbyStatbookRowInfoT* info = LobbyStatbookRowInfo(m_pLobbyStatbook, i);
        if (info == nullptr || !IsCareerAdminParams(info->strParams)) continue;
        if (name == nullptr || strcasecmp(info->strName, name) == 0) return i;
    }
    return -1;
}

int32_t CareerStatbookConcrete::GetAdminRowParam(const char* name, int32_t field) {
    const int32_t row = FindAdminRow(name);
    return row >= 0 ? GetRowParamInt(uint32_t(row), field) : -1;
}

void CareerStatbookConcrete::GetHeader(int32_t index, char* buffer, uint32_t size) {
    if (buffer == nullptr || size == 0) return;
    buffer[0] = '\0';
    const int32_t row = FindAdminRow("HEADERS");
    if (row < 0) return;
    // The headers stand in the row's label, not in its parameters, but are split by the same rule:
    // "Rank|Name|Score" with index 1 gives "Name". An index past the last header gives an empty
    // text.
    QUIB_CHECK(CareerParamField(GetRowLabel(uint32_t(row)), index, buffer, int32_t(size), "") >= 0,
               "strHeader too small");
}

void CareerStatbookConcrete::SetCurrentSlot(uint32_t slot) {
    // A refused index leaves the current slot unchanged.
    if (!QUIB_CHECK(slot < m_uNumSlots, "Invalid slot index")) return;
    m_uCurrentSlot = slot;
}

// Does nothing unless ZQ_DEBUG is set. It reads raw data instead of calling GetCell, so a cell
// text that a caller still holds is not overwritten.
void CareerStatbookConcrete::Dump() {
#if ZQ_DEBUG
    if (m_pLobbyStatbook == nullptr) return;
    PrintText("\n*** BEGIN STATBOOK DUMP [%s] ***\n", m_strName);
    const int32_t rows = LobbyStatbookViewStatus(m_pLobbyStatbook);
    for (int32_t row = 0; row < rows; ++row) {
        const LobbyStatbookRowInfoT* info = LobbyStatbookRowInfo(m_pLobbyStatbook, row);
        if (info == nullptr) continue;
        char line[512];
        // Blanks first, so the gaps between the pieces print as spaces.
        memset(line, ' ', sizeof line - 1);
        line[sizeof line - 1] = '\0';
        Snprintf(line, sizeof line, "%-12s    %-32s", info->strName, info->strLabel);
        for (uint32_t slot = 0; slot < m_uNumSlots; ++slot) {
            // Slot 0 starts at column 60, slot 1 at 76. In a line of 512, slot 27 at 492 is the
            // last to fit; slot 28 at 508 would run over the final terminator.
            const size_t at = 60 + size_t(slot) * 16;
            if (at + 9 > sizeof line - 1) break;
            const char* raw = LobbyStatbookStatus(m_pLobbyStatbook, int32_t(slot)) > 0
                                  ? LobbyStatbookRowData(m_pLobbyStatbook, int32_t(slot), row, 0, 0)
                                  : nullptr;
            Snprintf(line + at, 9, "%8s", raw != nullptr ? raw : "-");
        }
        // The formatted pieces left terminators inside the line.
        for (size_t i = 0; i + 1 < sizeof line; ++i)
            if (line[i] == '\0') line[i] = ' ';
        PrintText("%s", line);
    }
    PrintText("\n*** END STATBOOK DUMP [%s] ***\n", m_strName);
#endif
}

}  // namespace Quib
