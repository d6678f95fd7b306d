// The news ticker module and its messages.
#include "quib/content/ticker/ticker.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "pellnet/lobbyapi.h"
#include "pellnet/memgroup.h"
#include "pellnet/netconn.h"
#include "pellnet/nettick.h"
#include "pellnet/tagfield.h"
#include "pellnet/wire_values.h"
#include "quib/core/base/debug_report.h"
#include "quib/core/base/memory_util.h"
#include "quib/core/dictionary/dictionary.h"
#include "quib/core/facade/facade_concrete.h"
#include "quib/core/gameparams/core_game_parameters.h"
#include "quib/core/netlib/network_library.h"
#include "quib/core/settings/setting_manager.h"
#include "quib/users/user.h"
#include "quib/users/user_local.h"

namespace Quib {

namespace {

// Fetches ticker messages from a server through the network library, keeps them in a bounded list
// and tells observers about new ones. Start creates the settings and registers for
// ProcessComplete, which then drives the rest: it retries AttemptConnection until that succeeds,
// sends a changed filter and polls for one message at a time. The filter is a set of bits in two
// 32-bit words, computed by ApplyFilter from the user's settings, the server's offer and a
// configured ignore list. Connecting waits until a setting reports that it was loaded or saved.
constexpr const char* kFriendSetting = "O_TKfriend";
constexpr const char* kSportSetting = "O_TKsport";
constexpr const char* kFilterSetting = "O_TKfilter";
// The longest text WriteFilterSetting can produce is two values of -2147483648 with a comma
// between them, 23 characters, so 32 leaves room.
constexpr uint32_t kFilterSettingLength = 32;
// ApplyFilter sets these bits in every filter, whatever the user or the server chose. They have no
// row in the table below, so no option can show or clear them.
constexpr int32_t kFilterBits[] = {60, 62};
constexpr const char* kIgnoreKey = "QUIB_TICKER_OPTIONS_IGNORE";

struct FilterRow {
    int32_t iType;  // 0 heading, 1 option
    int32_t iBit;
    const char* strName;
    const char* strHelp;
};

// The help key is made by joining string literals, so the key argument has to be a literal and not
// a variable.
#define TICKER_OPTION(bit, key) {1, bit, key, key "_HELP"}
#define TICKER_HEADING(key) {0, -1, key, ""}
// Row order is the order in which options are listed, and it need not follow the bit numbers. A
// heading covers the options after it up to the next heading. If there were fewer rows than
// FILTER_TABLE_ROWS, the rest would be zero-filled and read as headings with null names.
constexpr FilterRow kFilterTable[TickerConcrete::FILTER_TABLE_ROWS] = {
    TICKER_HEADING("QUIB_SPORTS_SCORES"),
    TICKER_OPTION(0, "QUIB_TICKER_MLB"),
    TICKER_OPTION(1, "QUIB_TICKER_NHL"),
    TICKER_OPTION(2, "QUIB_TICKER_GOLF"),
    TICKER_OPTION(3, "QUIB_TICKER_NFL"),
    TICKER_OPTION(4, "QUIB_TICKER_NCAAFOOTBALL"),
    TICKER_OPTION(5, "QUIB_TICKER_AFL"),
    TICKER_OPTION(6, "QUIB_TICKER_NBA"),
    TICKER_OPTION(7, "QUIB_TICKER_NCAABASKETBALL"),
    TICKER_HEADING("QUIB_TICKER_RACING_HEADER"),
    TICKER_OPTION(10, "QUIB_TICKER_NASCAR"),
    TICKER_OPTION(12, "QUIB_TICKER_BUSCH"),
    TICKER_OPTION(13, "QUIB_TICKER_TRUCK"),
    TICKER_OPTION(11, "QUIB_TICKER_IRL"),
    TICKER_OPTION(14, "QUIB_TICKER_CART"),
    TICKER_OPTION(15, "QUIB_TICKER_F1"),
    TICKER_OPTION(16, "QUIB_TICKER_NHRA"),
    TICKER_OPTION(17, "QUIB_TICKER_IROC"),
    TICKER_HEADING("QUIB_TICKER_ZARN_HEADER"),
    TICKER_OPTION(18, "QUIB_TICKER_ZARN_ENGLAND_FA_CUP"),
    TICKER_OPTION(19, "QUIB_TICKER_ZARN_ENGLAND_LOWER"),
    TICKER_OPTION(20, "QUIB_TICKER_ZARN_ENGLAND"),
    TICKER_OPTION(21, "QUIB_TICKER_ZARN_SCOTLAND"),
    TICKER_OPTION(22, "QUIB_TICKER_ZARN_ITALY"),
    TICKER_OPTION(23, "QUIB_TICKER_ZARN_SPAIN"),
    TICKER_OPTION(24, "QUIB_TICKER_ZARN_MLS"),
    TICKER_OPTION(26, "QUIB_TICKER_ZARN_GERMANY"),
    TICKER_OPTION(27, "QUIB_TICKER_ZARN_MEXICO"),
    TICKER_OPTION(28, "QUIB_TICKER_ZARN_HOLLAND"),
    TICKER_OPTION(29, "QUIB_TICKER_ZARN_FRANCE"),
    TICKER_OPTION(32, "QUIB_TICKER_UEFA_CUP"),
    TICKER_OPTION(33, "QUIB_TICKER_UEFA_CHAMPIONS"),
    TICKER_OPTION(34, "QUIB_TICKER_ZARN_FRIENDLY"),
    TICKER_OPTION(35, "QUIB_TICKER_ZARN_CONFEDERATIONS"),
    TICKER_OPTION(36, "QUIB_TICKER_ZARN_WORLD_CUP"),
    TICKER_OPTION(37, "QUIB_TICKER_ZARN_CONMEBOL"),
    TICKER_OPTION(38, "QUIB_TICKER_ZARN_CONCACAF"),
    TICKER_OPTION(52, "QUIB_TICKER_ZARN_ENGLAND_WORTHINGTON"),
    TICKER_OPTION(53, "QUIB_TICKER_ZARN_SOUTH_AMERICA"),
    TICKER_OPTION(54, "QUIB_TICKER_ZARN_SCOTLAND_LOWER"),
    TICKER_OPTION(55, "QUIB_TICKER_ZARN_AUSTRALIA"),
    TICKER_HEADING("QUIB_TICKER_NEWS_HEADER"),
    TICKER_OPTION(40, "QUIB_TICKER_GOLF_NEWS"),
    TICKER_OPTION(41, "QUIB_TICKER_MLB_NEWS"),
    TICKER_OPTION(42, "QUIB_TICKER_NBA_NEWS"),
    TICKER_OPTION(43, "QUIB_TICKER_NCAABASKETBALL_NEWS"),
    TICKER_OPTION(44, "QUIB_TICKER_NCAAFOOTBALL_NEWS"),
    TICKER_OPTION(45, "QUIB_TICKER_NFL_NEWS"),
    TICKER_OPTION(46, "QUIB_TICKER_NHL_NEWS"),
    TICKER_OPTION(47, "QUIB_TICKER_AUTO_RACING_NEWS"),
    TICKER_OPTION(49, "QUIB_TICKER_ZARN_NEWS"),
    TICKER_OPTION(48, "QUIB_TICKER_GENERAL_NEWS"),
};
#undef TICKER_OPTION
#undef TICKER_HEADING

// Null while no facade exists. The constructor and ProcessComplete then fall back to fixed
// numbers, such as 10 messages in the list and 1000 for the polling delay.
CoreGameParameters* GameParameters() {
    Facade* facade = Facade::GetInstance();
    return facade != nullptr ? facade->GetCoreGameParameters() : nullptr;
}

// Deadlines on the library's wrapping clock: compared by signed difference.
bool Reached(int32_t deadline) { return int32_t(uint32_t(NetConnElapsed()) - uint32_t(deadline)) >= 0; }
// The sum is made unsigned so that it wraps without signed overflow. At clock 0x7FFFFFF0 a delay
// of 0x20 gives 0x80000010; at 0x80000000 Reached computes -16 and says no, at 0x80000010 it
// computes 0 and says yes. This holds for delays below half the clock's range.
int32_t After(int32_t delayMs) { return int32_t(uint32_t(NetConnElapsed()) + uint32_t(delayMs)); }

// Changes ASCII letters alone, so the result doesn't depend on the C locale, and negative char
// values pass through unchanged.
char Lower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }
char Upper(char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; }

}  // namespace

TickerMessageSectionConcrete::TickerMessageSectionConcrete(QuibColour* colour, const char* text, MemoryStrategy* memory)
    : m_pColour(colour) {
    m_pText = AutoRelease(new (__FILE__, __LINE__, 0, memory) StringConcrete(text != nullptr ? text : "", memory));
}

// A null kind becomes two zero words. Such a message shares no bit with any filter, so the next
// ApplyFilter drops it from the list.
TickerMessageConcrete::TickerMessageConcrete(const uint32_t kind[2], int32_t wordA, int32_t wordB, int32_t byteC,
                                             MemoryStrategy* memory)
    : m_aKind{kind != nullptr ? kind[0] : 0u, kind != nullptr ? kind[1] : 0u},
      m_iWordA(wordA),
      m_iWordB(wordB),
      m_iByteC(byteC),
      m_pMemory(memory) {
    m_pSections = AutoRelease(new (__FILE__, __LINE__, 0, memory) List<TickerMessageSection>(SECTION_CAPACITY, memory));
}

void TickerMessageConcrete::AddSection(QuibColour* colour, const char* text) {
    RefPtr<TickerMessageSectionConcrete> section =
        AutoRelease(new (__FILE__, __LINE__, 0, m_pMemory) TickerMessageSectionConcrete(colour, text, m_pMemory));
    m_pSections->AddElement(section);
}

TickerConcrete::TickerConcrete(MemoryStrategy* memory)
    : Ticker(memory),
      m_pMemory(memory),
      m_OptionPool(MemoryPool::BlockSizeFor(sizeof(TickerFilterOption)), FILTER_TABLE_ROWS, memory) {
    // Read once for the sizes below; a missing object is reported but doesn't stop the
    // construction.
    CoreGameParameters* parameters = GameParameters();
    QUIB_CHECK_AS(NULL != parameters, "NULL != pCoreParams",
                  "TickerConcrete::_AttemptConnection() - Could not obtain Quib::CoreGameParameters Reference");
    m_uMaxMessages = parameters != nullptr ? parameters->m_Client.m_uTickerMessageMaxcount : 10;
    m_pMessages = AutoRelease(new (__FILE__, __LINE__, 0, memory) List<TickerMessage>(m_uMaxMessages, memory));
    m_pFilterOptions =
        AutoRelease(new (__FILE__, __LINE__, 0, memory) List<TickerFilterOption>(FILTER_OPTION_CAPACITY, memory));
    const bool persistent = parameters != nullptr && parameters->m_Client.m_eModulePersistenceTicker == MODULE_PERSISTENT;
    {
        // The group object sits in a block of its own so that it is alive for TickerApiCreate and
        // for nothing after it.
        NetworkMemoryGroup group(persistent ? kNetMemGroupPersistent : kNetMemGroupDefault);
        m_pTickerAPI = TickerApiCreate(parameters != nullptr ? int32_t(parameters->m_Server.m_uTickerParametersMaxMessageCount)
                                                             : 32);
    }
    if (Facade* facade = Facade::GetInstance()) facade->AddStateObserver(this);
}

TickerConcrete::~TickerConcrete() {
    // Both registrations end first, so that no state or process callback arrives while the members
    // are taken apart. m_bProcessing tells whether Start got as far as adding the process
    // observer.
    if (Facade* facade = Facade::GetInstance()) {
        facade->RemoveStateObserver(this);
        if (m_bProcessing) facade->GetProcessObservers().RemoveObserver(this);
    }
    RemoveSettings();
    // The connection is closed while the library object still exists, and the object is destroyed
    // after that.
    if (m_bConnected) TickerApiDisconnect(m_pTickerAPI);
    TickerApiDestroy(m_pTickerAPI);
    m_pTickerAPI = nullptr;
    m_pMessages = nullptr;
    m_pFilterOptions->RemoveAllElements();  // the options go back to the pool before it goes
    m_pFilterOptions = nullptr;
}

// Acts just on the upward crossing of QUIB_STATE_UNSUSPENDING; moves that stay on one side of it
// do nothing. StateChanging handles the downward crossing, so settings removed there are made
// again by Start here.
void TickerConcrete::StateChanged(int32_t oldState, int32_t newState) {
    if (oldState < QUIB_STATE_UNSUSPENDING && newState >= QUIB_STATE_UNSUSPENDING) Start();
}

void TickerConcrete::StateChanging(int32_t oldState, int32_t newState) {
    if (oldState >= QUIB_STATE_UNSUSPENDING && newState < QUIB_STATE_UNSUSPENDING) RemoveSettings();
}

void TickerConcrete::CreateSettings() {
    Facade* facade = Facade::GetInstance();
    // m_pFriendSetting stands for all three settings: they are created and dropped together, so
    // one non-null pointer means there is nothing to do.
    if (facade == nullptr || !facade->IsSettingManagerAvailable() || m_pFriendSetting != nullptr) return;
    static constexpr int32_t kOnOff[] = {0, 1};
    m_pFriendSetting = SettingIntegerConcrete::Create(kFriendSetting, 2, 2, kOnOff, 1, 1, 1, 0);
    m_pSportSetting = SettingIntegerConcrete::Create(kSportSetting, 2, 2, kOnOff, 1, 1, 1, 0);
    char all[kFilterSettingLength + 1];
    // A value of -1 has all 32 bits set, so by default the user's choice lets every option
    // through.
    snprintf(all, sizeof(all), "%d,%d", -1, -1);
    m_pFilterSetting = SettingStringConcrete::Create(kFilterSetting, kFilterSettingLength + 1, kFilterSettingLength, all, 1, 0);
    // Settings made again after a suspension are heard as well: without
    // this, the user's later choices would never reach the filter.
    for (Setting* setting : {static_cast<Setting*>(m_pFriendSetting.Get()), static_cast<Setting*>(m_pSportSetting.Get()),
                             static_cast<Setting*>(m_pFilterSetting.Get())})
        if (setting != nullptr) setting->AddObserver(this);
}

void TickerConcrete::RemoveSettings() {
    Facade* facade = Facade::GetInstance();
    if (m_pFriendSetting == nullptr || facade == nullptr || !facade->IsSettingManagerAvailable()) return;
    // This object stops listening before the manager removes the settings, so the removal can't
    // call back into SettingEvent.
    for (Setting* setting : {static_cast<Setting*>(m_pFriendSetting.Get()), static_cast<Setting*>(m_pSportSetting.Get()),
                             static_cast<Setting*>(m_pFilterSetting.Get())})
        if (setting != nullptr) setting->RemoveObserver(this);
    SettingManager* manager = facade->GetSettingManager();
    if (manager != nullptr) {
        manager->RemoveSetting(kFriendSetting);
        manager->RemoveSetting(kSportSetting);
        manager->RemoveSetting(kFilterSetting);
    }
    // Clearing the pointers is what allows CreateSettings to run again, as its guard tests the
    // first of them.
    m_pFriendSetting = nullptr;
    m_pSportSetting = nullptr;
    m_pFilterSetting = nullptr;
}

// Settings are made on each call, because a suspension removes them, while everything after the
// m_bStarted test happens once in the object's life.
void TickerConcrete::Start() {
    CreateSettings();
    if (m_bStarted) return;
    m_bStarted = true;
    // This platform has no guest controllers: every lobby slot may connect.
    m_iReconnectTime = After(RECONNECT_DELAY_MS);
    TickerApiFilterNone(&m_Filter);
    // Without the library object the method ends before it registers for processing, so
    // ProcessComplete is never called to use the null pointer.
    if (!QUIB_CHECK_AS(NULL != m_pTickerAPI, "NULL != m_pTickerAPI", "TickerConcrete::TickerConcrete() - TickerApiCreate Failed"))
        return;
    // The result can be ignored: ProcessComplete tries again after m_iReconnectTime has passed.
    AttemptConnection();
    if (Facade* facade = Facade::GetInstance()) {
        facade->GetProcessObservers().AddObserver(this);
        m_bProcessing = true;
    }
}

void TickerConcrete::SettingEvent(Setting* setting, int32_t type) {
    if (setting == nullptr) return;
    // The option filter is of use only while sports are on, so its setting is enabled and disabled
    // along with the sport setting.
    if (type == SETTING_EVENT_VALUE_CHANGED && setting == m_pSportSetting.Get() && m_pFilterSetting != nullptr) {
        if (m_pSportSetting->GetValue() != 0)
            m_pFilterSetting->Enable();
        else
            m_pFilterSetting->Disable();
    }
    // A changed value alone doesn't touch the active filter; it counts once the settings are saved
    // or loaded. The flag set here also opens the way for AttemptConnection.
    if (type == SETTING_EVENT_LOADED || type == SETTING_EVENT_SAVED) {
        m_bSettingsLoaded = true;
        ApplyFilter();
    }
}

// Parses the text form "word0,word1" into the two filter words. The set is emptied first, so it
// holds defined values even when there is no setting. Callers use the set only if the answer is
// true, since a field that doesn't fit can fail after the first word is stored.
bool TickerConcrete::ReadFilterSetting(TickerFilterT* set) {
    TickerApiFilterNone(set);
    if (m_pFilterSetting == nullptr) return false;
    const char* text = m_pFilterSetting->GetValue();
    for (int32_t field = 0; field < 2; ++field) {
        char value[16] = {};
        const int32_t error = TagFieldGetDelim(text, value, sizeof(value), "0", field, ',');
        if (!QUIB_CHECK_AS(error >= 0, "iErr >= 0", "strParam too small")) return false;
        set->aWords[field] = uint32_t(pellnet::ParseWireValue(value, 0));
    }
    return true;
}

void TickerConcrete::WriteFilterSetting(const TickerFilterT& set) {
    if (m_pFilterSetting == nullptr) return;
    char text[kFilterSettingLength + 1];
    // Words are written as signed numbers, so 0xFFFFFFFF and 0 become "-1,0"; ReadFilterSetting
    // casts them back to unsigned.
    snprintf(text, sizeof(text), "%d,%d", int32_t(set.aWords[0]), int32_t(set.aWords[1]));
    m_pFilterSetting->SetValue(text);
}

// Reads the whole setting, changes one bit and writes it back, so the other choices survive. If
// the setting can't be read, nothing is written, which avoids replacing those choices with an
// empty set.
void TickerConcrete::SetFilterOption(int32_t bit) {
    TickerFilterT set;
    if (!ReadFilterSetting(&set)) return;
    TickerApiFilterSet(&set, bit);
    WriteFilterSetting(set);
}

void TickerConcrete::ClearFilterOption(int32_t bit) {
    TickerFilterT set;
    if (!ReadFilterSetting(&set)) return;
    TickerApiFilterClear(&set, bit);
    WriteFilterSetting(set);
}

bool TickerConcrete::IsFilterOptionSet(int32_t bit) {
    TickerFilterT set;
    return ReadFilterSetting(&set) && TickerApiFilterIsSet(&set, bit) != 0;
}

TickerMessage* TickerConcrete::CreateMessage(const uint32_t kind[2], int32_t wordA, int32_t wordB, int32_t byteC) {
    return AutoRelease(new (__FILE__, __LINE__, 0, m_pMemory) TickerMessageConcrete(kind, wordA, wordB, byteC, m_pMemory));
}

// Converts a message into the library's form and inserts it there; m_pMessages isn't touched. The
// strings are attached to the header one by one before TickerApiInsert takes it. Narrowing drops
// high bits: a word of 65537 becomes 1 and a byte of 300 becomes 44.
void TickerConcrete::AddLocalMessage(TickerMessage* message) {
    if (message == nullptr) return;
    TickerMsgT header{};
    header.uWordA = uint16_t(message->GetWordA());
    header.uWordB = uint16_t(message->GetWordB());
    header.uByteC = uint8_t(message->GetByteC());
    List<TickerMessageSection>* sections = message->GetSections();
    for (uint32_t i = 0; sections != nullptr && i < sections->GetNumberOfElements(); ++i) {
        TickerMessageSection* section = sections->GetElementAt(i);
        TickerStringT string{};
        // Channels 1 to 4 are red, green, blue and alpha, the order in which ProcessComplete
        // builds the colour of a received section. A section without a colour keeps four zeros.
        if (QuibColour* colour = section->GetColour()) {
            string.uRed = uint8_t(colour->GetChannel1());
            string.uGreen = uint8_t(colour->GetChannel2());
            string.uBlue = uint8_t(colour->GetChannel3());
            string.uAlpha = uint8_t(colour->GetChannel4());
        }
        snprintf(string.strText, sizeof(string.strText), "%.191s", section->GetText());
        TickerApiAddString(m_pTickerAPI, &header, &string);
    }
    const int32_t error = TickerApiInsert(m_pTickerAPI, &header);
    QUIB_CHECK_AS(TICKER_ERR_NONE == error, "TICKER_ERR_NONE == iErr", "Adding local message failed");
}

// Removing a message also makes room: ProcessComplete asks for nothing new while the list is at
// m_uMaxMessages.
void TickerConcrete::RemoveMessage(TickerMessage* message) { m_pMessages->RemoveElement(message); }

// Packs four characters, language first, into one number, the first in the top byte. "EN" and "us"
// become 'e', 'n', 'U', 'S', that is 0x656E5553. The casts to uint8_t keep a negative char from
// spreading its sign over the higher bytes.
uint32_t TickerConcrete::PackLocality(const char language[2], const char country[2]) {
    return uint32_t(uint8_t(Lower(language[0]))) << 24 | uint32_t(uint8_t(Lower(language[1]))) << 16 |
           uint32_t(uint8_t(Upper(country[0]))) << 8 | uint32_t(uint8_t(Upper(country[1])));
}

const char* TickerConcrete::GetErrorText(int32_t error) {
    switch (error) {
    case TICKER_ERR_NONE: return "no error";
    case TICKER_ERR_TIMEOUT: return "timeout";
    case TICKER_ERR_OVERFLOW: return "buffer overflow";
    case TICKER_ERR_NOMESSAGE: return "no such message";
    case TICKER_ERR_CONNECT: return "could not connect to server";
    case TICKER_ERR_BUSY: return "busy processing events, try again later";
    case TICKER_ERR_ARGUMENT: return "invalid argument";
    default: return "unknown ticker error";
    }
}

// Joins the name and a text key with a bar, as in "player1|QUIB_HAS_SIGNED_IN"; a null name leaves
// the part before the bar empty. Output that doesn't fit is cut but still terminated.
void TickerConcrete::FormatBuddyStatus(const char* name, int32_t signedIn, char* out, int32_t size) {
    if (out == nullptr || size <= 0) return;
    snprintf(out, size_t(size), "%s|%s", name != nullptr ? name : "",
             signedIn != 0 ? "QUIB_HAS_SIGNED_IN" : "QUIB_HAS_SIGNED_OUT");
}

// Gathers the identity from the settings, lobby, user and game parameters, then goes online and
// connects. True means connected; after false, ProcessComplete calls again later.
bool TickerConcrete::AttemptConnection() {
    // This exit comes before the retry time is moved, so once the first deadline has passed, each
    // ProcessComplete asks again and the connection starts soon after the settings arrive.
    // Failures further down wait a full RECONNECT_DELAY_MS.
    if (!m_bSettingsLoaded) {
        m_DebugClient.Print(1, "Waiting for Settings to be loaded before attempting connection.");
        return false;
    }
    m_DebugClient.Print(1, "Attempting Connection");
    m_iReconnectTime = After(RECONNECT_DELAY_MS);
    FacadeConcrete* facade = FacadeConcrete::GetInstanceConcrete();
    if (!QUIB_CHECK_AS(NULL != facade, "NULL != pFacade",
                       "TickerConcrete::AttemptConnection() - Could not obtain Quib::Facade Reference"))
        return false;
    char lobbyKey[65] = {};
    char server[129] = {};
    if (Dictionary* configuration = facade->GetLobbyConfiguration()) {
        configuration->GetString("LKEY", "", lobbyKey, sizeof(lobbyKey));
        configuration->GetString("EX-ticker", "", server, sizeof(server));
    }
    CoreGameParameters* parameters = facade->GetCoreGameParameters();
    const char* locality = parameters->m_Client.m_pGameParametersLocality;
    // Missing letters become spaces: a null or empty locality gives two of them, and "e" gives "e"
    // and a space. The first character is tested before the second is read, so an empty string
    // isn't read past its end.
    const char language[2] = {locality != nullptr && locality[0] ? locality[0] : ' ',
                              locality != nullptr && locality[0] && locality[1] ? locality[1] : ' '};
    UserLocal* local = facade->IsLocalUserAvailable() ? GetUserLocal() : nullptr;
    if (local == nullptr) return false;
    User* user = local->GetUser();
    const int32_t localeValue = user != nullptr ? user->GetLocale() : 0;
    // The country is in the low 16 bits of the user's locale, first letter in the higher byte:
    // 0x5553 gives 'U' and 'S'. Without a user both characters are zero.
    const char country[2] = {char((localeValue >> 8) & 0xFF), char(localeValue & 0xFF)};
    LobbyApiRefT* lobby = facade->GetLobbyApi();
    if (!QUIB_CHECK_AS(lobby != NULL, "pLobbyApi != NULL", "LobbyApi isn't available yet!")) return false;
    char product[36] = {};
    LobbyApiStatus(lobby, PELL_FOURCC('p', 'a', 'r', 't'), product, sizeof(product));

    // Assigning a fresh struct clears whatever an earlier attempt filled in.
    m_Identity = TickerIdentT{};
    snprintf(m_Identity.strPersona, sizeof(m_Identity.strPersona), "%.12s", facade->GetPersona());
    snprintf(m_Identity.strProduct, sizeof(m_Identity.strProduct), "%s", product);
    snprintf(m_Identity.strPlatform, sizeof(m_Identity.strPlatform), "%s", "Windows");
    snprintf(m_Identity.strSlus, sizeof(m_Identity.strSlus), "%s", parameters->m_Client.m_pGameParametersProductSLUS);
    snprintf(m_Identity.strLKey, sizeof(m_Identity.strLKey), "%s", lobbyKey);
    snprintf(m_Identity.strMid, sizeof(m_Identity.strMid), "%s", NetConnMAC());
    // This filter is provisional, because the server's offer is fetched only after connecting.
    // ApplyFilter then marks the identity dirty, and ProcessComplete sends the final filter.
    m_Identity.Filter = m_Filter;
    m_Identity.uLocality = PackLocality(language, country);

    // The lobby key and the machine id stay out of the log.
    m_DebugClient.Print(1, "Server Name: strTickerServer = [%s]", server);
    const char* rule = "Identity Struct: ----------------------------------------------------------------";
    m_DebugClient.Print(1, "%s", rule);
    m_DebugClient.Print(1, "Identity Struct:       strPersona = %s", m_Identity.strPersona);
    m_DebugClient.Print(1, "Identity Struct:       strProduct = %s", m_Identity.strProduct);
    m_DebugClient.Print(1, "Identity Struct:      strPlatform = %s", m_Identity.strPlatform);
    m_DebugClient.Print(1, "Identity Struct:          strSlus = %s", m_Identity.strSlus);
    m_DebugClient.Print(1, "Identity Struct: strFavouriteTeam = %s", m_Identity.strFavouriteTeam);
    m_DebugClient.Print(1, "Identity Struct:           Filter = %08X%08X", m_Identity.Filter.aWords[1],
                        m_Identity.Filter.aWords[0]);
    const uint32_t l = m_Identity.uLocality;
    m_DebugClient.Print(1, "Identity Struct:        uLocality = %c%c%c%c", char(l >> 24), char(l >> 16), char(l >> 8),
                        char(l));
    m_DebugClient.Print(1, "%s", rule);

    const int32_t online = TickerApiOnline(m_pTickerAPI, server);
    if (online != 0) {
        QUIB_WARN("false", "Ticker: Could not get online, returned error [%d]", online);
        return false;
    }
    const int32_t error = TickerApiConnect(m_pTickerAPI, &m_Identity);
    if (error != 0) {
        m_DebugClient.Print(2, "TickerApiConnect returned error (%d)[%s]", error, GetErrorText(error));
    } else {
        m_bConnected = true;
        // Due at once, so the first query doesn't wait for a polling delay.
        m_iNextQuery = NetConnElapsed();
        // The refresh must precede ApplyFilter, which masks with the m_ServerSet and m_Ignore it
        // fills in.
        RefreshFilterOptions();
        ApplyFilter();
    }
    return m_bConnected;
}

void TickerConcrete::AddFilterOption(uint32_t row) {
    const FilterRow& entry = kFilterTable[row];
    RefPtr<TickerFilterOption> option = AutoRelease(new (__FILE__, __LINE__, 0, &m_OptionPool)
                                                        TickerFilterOption(entry.iType, entry.iBit, entry.strName, entry.strHelp));
    // The option is null if the pool could not supply a block; the row is then left out.
    if (option != nullptr) m_pFilterOptions->AddElement(option);
}

// Rebuilds the visible options from the table: those the server offers, minus those the
// configuration ignores. It also leaves both sets in members for ApplyFilter.
void TickerConcrete::RefreshFilterOptions() {
    const int32_t result = TickerApiStatus(m_pTickerAPI, PELL_FOURCC('f', 'i', 'l', 't'), &m_ServerSet, sizeof(m_ServerSet));
    // When the server's set can't be read it counts as empty, so no sports option is listed and
    // ApplyFilter masks all of them out.
    if (!QUIB_CHECK_AS(result == TICKER_ERR_NONE, "iResult == TICKER_ERR_NONE", "Error getting ticker filter options"))
        TickerApiFilterNone(&m_ServerSet);
    m_pFilterOptions->RemoveAllElements();

    char general[257] = {};
    char regional[257] = {};
    Facade* facade = Facade::GetInstance();
    Dictionary* configuration = facade != nullptr ? facade->GetDictionaryCollection() : nullptr;
    CoreGameParameters* parameters = GameParameters();
    if (configuration != nullptr) {
        configuration->GetString(kIgnoreKey, "", general, sizeof(general));
        // The base key and the underscore take 27 characters, which leaves 5 for the region; a
        // longer region is cut.
        char key[33];
        snprintf(key, sizeof(key), "%s_%s", kIgnoreKey,
                 parameters != nullptr ? parameters->m_Client.m_pGameParametersProductPublishingRegion : "");
        configuration->GetString(key, "", regional, sizeof(regional));
    }
    // Large enough for both lists at full length: 256 characters, a comma, 256 more and the
    // terminator. The comma is added only when both lists have text.
    char ignore[513] = {};
    if (general[0] != '\0' && regional[0] != '\0')
        snprintf(ignore, sizeof(ignore), "%s,%s", general, regional);
    else
        snprintf(ignore, sizeof(ignore), "%s", general[0] != '\0' ? general : regional);

    TickerApiFilterNone(&m_Ignore);
    // The default "-1" marks the end of the list. For "3,7", fields 0 and 1 set bits 3 and 7, and
    // field 2 yields -1 and ends the loop. The limit of 64 matches the number of bits in a filter.
    for (int32_t field = 0; ignore[0] != '\0' && field < 64; ++field) {
        char value[4] = {};
        const int32_t error = TagFieldGetDelim(ignore, value, sizeof(value), "-1", field, ',');
        if (!QUIB_CHECK_AS(error >= 0, "iErr >= 0", "strParam too small")) break;
        const int32_t bit = pellnet::ParseWireValue(value, -1);
        if (bit == -1) break;
        TickerApiFilterSet(&m_Ignore, bit);
    }

    // A heading is held back until an option below it is shown, so no heading appears over an
    // empty group. If the server offers just bit 10, the sports heading is replaced by the racing
    // heading, and the list becomes that heading and its one option.
    int32_t pendingHeading = -1;
    for (uint32_t row = 0; row < FILTER_TABLE_ROWS; ++row) {
        const FilterRow& entry = kFilterTable[row];
        if (entry.iType == 0) {
            pendingHeading = int32_t(row);
            continue;
        }
        if (!TickerApiFilterIsSet(&m_ServerSet, entry.iBit) || TickerApiFilterIsSet(&m_Ignore, entry.iBit)) continue;
        if (pendingHeading >= 0) AddFilterOption(uint32_t(pendingHeading));
        pendingHeading = -1;
        AddFilterOption(row);
    }
}

// Combines the settings, the server's offer and the ignore list into m_Filter, then drops listed
// messages that no longer match. With sports on, a low word of 0x0F from the server, 0x05 chosen
// and 0x01 ignored leaves 0x04, before the friends bit and the fixed bits are added.
void TickerConcrete::ApplyFilter() {
    m_bIdentityDirty = true;
    TickerFilterT filter;
    if (m_pSportSetting != nullptr && m_pSportSetting->GetValue() != 0)
        TickerApiFilterAll(&filter);
    else
        TickerApiFilterNone(&filter);
    TickerApiFilterAnd(&filter, &m_ServerSet);
    TickerFilterT chosen;
    // An unreadable choice is skipped, which leaves the sports allowed so far in place and doesn't
    // block them all.
    if (ReadFilterSetting(&chosen)) TickerApiFilterAnd(&filter, &chosen);
    TickerFilterT allowed;
    TickerApiFilterNot(&m_Ignore, &allowed);
    TickerApiFilterAnd(&filter, &allowed);
    // Handled after the masks, so that neither the server's set nor the sports choice can change
    // the friends bit.
    if (m_pFriendSetting != nullptr && m_pFriendSetting->GetValue() != 0)
        TickerApiFilterSet(&filter, FRIENDS_BIT);
    else
        TickerApiFilterClear(&filter, FRIENDS_BIT);
    for (int32_t bit : kFilterBits) TickerApiFilterSet(&filter, bit);
    m_Filter = filter;
    // Runs from the end, because removing an element moves the later ones down and a forward loop
    // would skip some. A message stays if its kind shares at least one bit with the filter in
    // either word.
    for (uint32_t i = m_pMessages->GetNumberOfElements(); i-- > 0;) {
        const uint32_t* kind = m_pMessages->GetElementAt(i)->GetKind();
        if ((kind[0] & m_Filter.aWords[0]) == 0 && (kind[1] & m_Filter.aWords[1]) == 0) m_pMessages->RemoveElementAt(i);
    }
}

void TickerConcrete::Notify(List<TickerMessage>* messages) {
    Observable::TraceEvent("TickerObserver", "MessageReceived");
    // An observer may drop the last outside reference to the ticker during its callback; this one
    // keeps the object alive until all have been called.
    RefPtr<TickerConcrete> keep = this;
    m_Observers.Notify([&](TickerObserver* o) { o->MessageReceived(messages); });
}

// One step of the ticker: reconnect if needed, send a changed filter, then fetch at most one
// message. Each early return leaves the remaining work to a later call.
void TickerConcrete::ProcessComplete() {
    if (!m_bConnected) {
        if (Reached(m_iReconnectTime)) {
            m_DebugClient.Print(2, "ProcessComplete: Reconnection delay of %08X expired, trying again.",
                                uint32_t(m_iReconnectTime));
            AttemptConnection();
        }
        return;
    }
    // Several filter changes between two calls cost one update, since just the latest m_Filter is
    // sent. The existing connection is kept.
    if (m_bIdentityDirty) {
        m_DebugClient.Print(1, "ProcessComplete: Desires is dirty.  Refreshing TickerApiIdentity.");
        m_Identity.Filter = m_Filter;
        TickerApiIdentity(m_pTickerAPI, &m_Identity);
        m_bIdentityDirty = false;
    }
    // Messages wait in the library while the screens still show a full list.
    if (m_pMessages->GetNumberOfElements() >= m_uMaxMessages) return;
    if (!Reached(m_iNextQuery)) return;
    CoreGameParameters* parameters = GameParameters();
    // The next time is set before the query, so an empty or failed answer also waits out the
    // polling delay.
    m_iNextQuery = After(int32_t(parameters != nullptr ? parameters->m_Client.m_uTickerPollingDelay : 1000));
    m_DebugClient.Print(2, "ProcessComplete: Querying for new messages.");
    TickerMsgT header{};
    if (TickerApiQuery(m_pTickerAPI, &header) <= 0) return;
    m_DebugClient.Print(2, "ProcessComplete: Got some new messages.");
    RefPtr<TickerMessage> message = CreateMessage(header.Kind.aWords, header.uWordA, header.uWordB, header.uByteC);
    TickerStringT section{};
    int32_t result = 0;
    // A result of 0 brings one more section, a positive one ends the message and a negative one is
    // an error.
    while ((result = TickerApiGetString(m_pTickerAPI, &header, &section)) == 0) {
        RefPtr<QuibColour> colour = AutoRelease(new (__FILE__, __LINE__, 0, m_pMemory)
                                                    QuibColour(section.uRed, section.uGreen, section.uBlue, section.uAlpha));
        // The text came over the network, so its last byte is forced to zero before it is used as
        // a string.
        section.strText[sizeof(section.strText) - 1] = '\0';
        message->AddSection(colour, section.strText);
        m_DebugClient.Print(2, "ProcessComplete: Ticker Message Section Found: Color: #%02X%02X%02X%02X Kind: %08X%08X - %s",
                            section.uRed, section.uGreen, section.uBlue, section.uAlpha, header.Kind.aWords[1],
                            header.Kind.aWords[0], section.strText);
    }
    // A message whose sections broke off is not shown: it never reaches the list, and its
    // reference goes when this method returns.
    if (result < 0) {
        QUIB_WARN("false", "TickerApiGetString returned error %d", result);
        TickerApiFlush(m_pTickerAPI);
        return;
    }
    // Added before the notification, so observers find the new message in the list they receive.
    m_pMessages->AddElement(message);
    Notify(m_pMessages);
}

}  // namespace Quib
