// Validation and printing walk the fields in their order through one visitor
// each; the server part reads its keys from a dictionary.
#include "quib/core/gameparams/core_game_parameters.h"

#include <cstring>

#include "quib/core/base/debug_report.h"
#include "quib/core/dictionary/dictionary.h"
#include "quib/core/util/safe_string.h"

namespace Quib {
namespace {

constexpr const char kClientName[] = "CoreGameParametersClient";
constexpr const char kServerName[] = "CoreGameParametersServer";
constexpr const char kNotSet[] = "<not set>";
// This marks a value that is set but matches no enumerator. Unset values never get this far, since
// Printer::Enum sorts them out before it calls the name function.
constexpr const char kInvalid[] = "<invalid>";

const char* PeerConnectionMethodName(int32_t value) {
    switch (value) {
        case HostClient:
            return "HostClient";
        case PeerWeb:
            return "PeerWeb";
        default:
            return kInvalid;
    }
}

const char* PersistenceName(int32_t value) {
    switch (value) {
        case MODULE_PERSISTENT:
            return "MODULE_PERSISTENT";
        case MODULE_SUSPENDED:
            return "MODULE_SUSPENDED";
        default:
            return kInvalid;
    }
}

// Reports each unset field, naming the part and the field.
class Validator {
  public:
    // Only the pointer is kept, so the part's name must outlive the validator; both callers pass a
    // constant of static lifetime.
    explicit Validator(const char* part) : m_part(part) {}
    void Integer(const char* name, uint32_t value) { Check(GameParam::Valid(value), name); }
    void Text(const char* name, const char* value) { Check(GameParam::Valid(value), name); }
    void Bool(const char* name, GameParamBool value) { Check(GameParam::Valid(value), name); }
    // The name function is not needed here. It is accepted so that Validator and Printer have the
    // same methods, which lets one VisitFields template serve both.
    void Enum(const char* name, int32_t value, const char* (*)(int32_t)) { Check(GameParam::Valid(value), name); }
    // Fixed fields are arrays inside the object, whose address is never null or special. Whether
    // they are set must therefore be read from their contents, which is why they have a test apart
    // from Text.
    void Fixed(const char* name, const char* value) { Check(GameParam::ValidFixed(value), name); }

  private:
    // Nothing is returned and the walk goes on after a report, so one pass can name several unset
    // fields, and the caller of Validate is not told the outcome.
    void Check(bool valid, const char* name) {
        if (valid) return;
        // The fixed part of the expression takes 18 characters, so names of up to 77 fit with the
        // terminator. The longest name visited here,
        // m_uSettingsParametersAdditionalSettingObservers, has 47.
        char expression[96];
        Snprintf(expression, sizeof expression, "GameParam::Valid(%s)", name);
        ReportFailure(kSeverityAssertion, expression, __FILE__, __LINE__, "%s: [%s] not set", m_part, name);
    }
    const char* m_part;
};

// One line per field; unset values print as "<not set>".
class Printer {
  public:
    void Integer(const char* name, uint32_t value) {
        if (GameParam::Valid(value))
            PrintText("\t %-50s = [%u]", name, value);
        else
            Line(name, kNotSet);
    }
    void Text(const char* name, const char* value) {
        // Null is tested apart from unset, so a field holding null never reaches the %s of the
        // format, whichever way GameParam::Valid judges it.
        Line(name, !GameParam::Valid(value) ? kNotSet : value == nullptr ? "<null>" : value);
    }
    void Bool(const char* name, GameParamBool value) {
        Line(name, !GameParam::Valid(value) ? kNotSet : value != 0 ? "true" : "false");
    }
    void Enum(const char* name, int32_t value, const char* (*text)(int32_t)) {
        // The name function is called for set values only; a set value outside the enumeration
        // prints as "<invalid>".
        Line(name, GameParam::Valid(value) ? text(value) : kNotSet);
    }
    void Fixed(const char* name, const char* value) { Line(name, GameParam::ValidFixed(value) ? value : kNotSet); }

  private:
    // Names are padded to 50 columns to keep the values aligned; Integer repeats the same layout
    // for its number.
    static void Line(const char* name, const char* text) { PrintText("\t %-50s = [%s]", name, text); }
};

}  // namespace

// The field's own name is turned into the text, so renaming a member also renames it in reports
// and print-outs. Both macros expect a local called visitor and are undefined after the last field
// list.
#define QUIB_FIELD(kind, field) visitor.kind(#field, field)
#define QUIB_ENUM_FIELD(field, names) visitor.Enum(#field, field, names)

CoreGameParametersClient::CoreGameParametersClient() = default;

// This list is the only link between the fields and both Validate and Print: a member added to the
// class but not here is neither checked nor printed, and nothing warns of it. The template can
// stay in this source file because its two visitors are local to it.
template <class Visitor>
void CoreGameParametersClient::VisitFields(Visitor& visitor) const {
    QUIB_FIELD(Integer, m_uFacadeParametersMaxExtentionCount);
    QUIB_FIELD(Text, m_pGameParametersProductDisplayName);
    QUIB_FIELD(Text, m_pGameParametersProductPublishingRegion);
    QUIB_FIELD(Text, m_pGameParametersProductYear);
    QUIB_FIELD(Text, m_pGameParametersProductSLUS);
    QUIB_FIELD(Text, m_pGameParametersProductSKU);
    QUIB_FIELD(Text, m_pGameParametersLocality);
    QUIB_FIELD(Text, m_pGameParametersInviteLaunchApp);
    QUIB_FIELD(Bool, m_bGameParametersIsPAL);
    QUIB_FIELD(Bool, m_bGameParametersIsBotMode);
    QUIB_FIELD(Bool, m_bGameParametersIsSecure);
    QUIB_FIELD(Integer, m_uResourceParametersAdditionalProtocols);
    QUIB_FIELD(Integer, m_uResourceParametersAdditionalResources);
    QUIB_FIELD(Integer, m_uResourceParametersServerResourceCacheSize);
    QUIB_FIELD(Text, m_pLobbyParametersVersionCode);
    QUIB_FIELD(Integer, m_uWebOfferBufferMemorySize);
    QUIB_FIELD(Text, m_pWebOfferImageDefault);
    QUIB_FIELD(Text, m_pWebOfferServerImageDefault);
    QUIB_FIELD(Integer, m_uSettingsParametersAdditionalSettingObservers);
    QUIB_FIELD(Integer, m_uSettingsParametersAdditionalSettings);
    QUIB_FIELD(Text, m_pLoginParametersServerAddress);
    QUIB_FIELD(Integer, m_uLoginParametersServerPort);
    QUIB_FIELD(Integer, m_uLoginParametersTransactionTimeout);
    // Enumerations are passed with the function that names their values; a new enumerator needs a
    // case there, or it prints as "<invalid>".
    QUIB_ENUM_FIELD(m_eGameSetupPeerConnectionMethod, PeerConnectionMethodName);
    QUIB_FIELD(Bool, m_bTelemetryModuleEnabled);
    QUIB_FIELD(Integer, m_uTelemetryNumEvents);
    QUIB_FIELD(Integer, m_uTickerPollingDelay);
    QUIB_FIELD(Integer, m_uTickerMessageMaxcount);
    QUIB_ENUM_FIELD(m_eModulePersistenceLobby, PersistenceName);
    QUIB_ENUM_FIELD(m_eModulePersistenceTicker, PersistenceName);
    QUIB_ENUM_FIELD(m_eModulePersistenceUserManager, PersistenceName);
    QUIB_ENUM_FIELD(m_eModulePersistenceGameSetup, PersistenceName);
    QUIB_ENUM_FIELD(m_eModulePersistenceMessenger, PersistenceName);
    QUIB_ENUM_FIELD(m_eModulePersistenceInvitationManager, PersistenceName);
    QUIB_ENUM_FIELD(m_eModulePersistenceGameSessionManager, PersistenceName);
}

void CoreGameParametersClient::Validate() const {
    Validator validator(kClientName);
    VisitFields(validator);
    // The platform's fields are not part of the list above, so Validate and Print each finish with
    // a platform step of their own.
    ValidatePlatform();
}

void CoreGameParametersClient::Print() const {
    PrintText("\nPrinting %s:", kClientName);
    Printer printer;
    VisitFields(printer);
    PrintPlatform();
}

// The result points into this object. It is valid as long as the object lives, and each call
// writes the buffer afresh.
const char* CoreGameParametersClient::GetNetworkStartupString() {
    // Clearing the whole buffer makes the result an empty string, since nothing is appended. The
    // length check below also fails for a text that fills the buffer up to its terminator, because
    // such a text may have been cut.
    memset(m_strStartupString, 0, sizeof m_strStartupString);
    // This platform passes no start-up parameters; the check guards the
    // field should any ever be added.
    QUIB_CHECK(StringLength(m_strStartupString) < kGameParamTextSize - 1,
               "CoreGameParametersClient: GetNetworkStartupString ran out of room for startup parameters.");
    PrintText("CoreGameParametersClient: Generated Network Startup String [%s]", m_strStartupString);
    return m_strStartupString;
}

CoreGameParametersServer::CoreGameParametersServer() = default;

// The same two visitors walk the server fields. The texts here are Fixed rather than Text because
// they are copied out of a dictionary and need storage of their own.
template <class Visitor>
void CoreGameParametersServer::VisitFields(Visitor& visitor) const {
    QUIB_FIELD(Integer, m_uGameParametersGamePort);
    QUIB_FIELD(Integer, m_uGameParametersMinPlayers);
    QUIB_FIELD(Integer, m_uGameParametersMaxPlayers);
    QUIB_FIELD(Integer, m_uGameParametersPeerConnectionBufferSize);
    QUIB_FIELD(Integer, m_uGameParametersNetGameDistBufferSizeIn);
    QUIB_FIELD(Integer, m_uGameParametersNetGameDistBufferSizeOut);
    QUIB_FIELD(Integer, m_uGameParametersMaximumGames);
    QUIB_FIELD(Integer, m_uGameParametersMaximumRooms);
    // The order of this list is the order of the printed lines and of the reports;
    // ReadFromDictionary keeps its own list, so a new server field has to be added to both.
    QUIB_FIELD(Fixed, m_strLobbyParametersUserRoomPrefix);
    QUIB_FIELD(Integer, m_uLobbyMatchupTimeout);
    QUIB_FIELD(Integer, m_uLobbyKeepAliveInterval);
    QUIB_FIELD(Bool, m_bSettingsParametersVySpam);
    QUIB_FIELD(Fixed, m_strStatsParametersEmptyCell);
    QUIB_FIELD(Integer, m_uTickerParametersMaxMessageCount);
}

#undef QUIB_FIELD
#undef QUIB_ENUM_FIELD

// Reading the dictionary does not validate. A field that was unset and whose key the server left
// out stays unset and is reported here.
void CoreGameParametersServer::Validate() const {
    Validator validator(kServerName);
    VisitFields(validator);
}

void CoreGameParametersServer::Print() const {
    PrintText("\nPrinting %s:", kServerName);
    Printer printer;
    VisitFields(printer);
}

namespace {

// The key is looked up first so that a missing one leaves the field as it was, instead of
// overwriting it with the default of 0. The cast wraps negative numbers: -1 is stored as
// 4294967295.
void ReadInteger(Dictionary* dictionary, const char* key, uint32_t& field) {
    if (dictionary->KeyExists(key)) field = static_cast<uint32_t>(dictionary->GetInteger(key, 0));
}

void ReadBool(Dictionary* dictionary, const char* key, GameParamBool& field) {
    // Any non-zero number is stored as 1, so a server value of 5 reads as true; a missing key
    // leaves the field unchanged.
    if (dictionary->KeyExists(key)) field = dictionary->GetInteger(key, 0) != 0 ? 1 : 0;
}

// Longer server texts are cut to the field, without a report.
void ReadFixed(Dictionary* dictionary, const char* key, char (&field)[kGameParamTextSize]) {
    if (!dictionary->KeyExists(key)) return;
    // The text passes two limits: this buffer of 256 bytes and then the size of the field.
    char value[256] = {};
    dictionary->GetString(key, "", value, sizeof value);
    StringnCopyTerminated(field, value, sizeof field);
}

}  // namespace

// This is an update, not a reset: keys that are absent keep their earlier values. If a first
// dictionary sets QUIB_MAXPLAYERS to 8 and a second holds only QUIB_MINPLAYERS, the maximum stays
// 8.
void CoreGameParametersServer::ReadFromDictionary(Dictionary* dictionary) {
    if (!QUIB_CHECK(dictionary != NULL, kNullObjectMessage)) return;
    ReadInteger(dictionary, "QUIB_GAMEPORT", m_uGameParametersGamePort);
    ReadInteger(dictionary, "QUIB_MINPLAYERS", m_uGameParametersMinPlayers);
    ReadInteger(dictionary, "QUIB_MAXPLAYERS", m_uGameParametersMaxPlayers);
    ReadInteger(dictionary, "QUIB_PEERBUFFERSIZE", m_uGameParametersPeerConnectionBufferSize);
    ReadInteger(dictionary, "QUIB_DISTBUFFERSIZE_IN", m_uGameParametersNetGameDistBufferSizeIn);
    ReadInteger(dictionary, "QUIB_DISTBUFFERSIZE_OUT", m_uGameParametersNetGameDistBufferSizeOut);
    ReadInteger(dictionary, "QUIB_MAXGAMES", m_uGameParametersMaximumGames);
    ReadInteger(dictionary, "QUIB_MAXROOMS", m_uGameParametersMaximumRooms);
    ReadFixed(dictionary, "QUIB_USERROOM_PREFIX", m_strLobbyParametersUserRoomPrefix);
    ReadInteger(dictionary, "QUIB_MATCHUP_TIMEOUT", m_uLobbyMatchupTimeout);
    ReadInteger(dictionary, "QUIB_KEEPALIVEINTERVAL", m_uLobbyKeepAliveInterval);
    ReadBool(dictionary, "QUIB_VY_SPAM", m_bSettingsParametersVySpam);
    ReadFixed(dictionary, "QUIB_STATS_EMPTY_CELL", m_strStatsParametersEmptyCell);
    ReadInteger(dictionary, "QUIB_TICKER_COUNT", m_uTickerParametersMaxMessageCount);
    PrintText("CoreGameParametersServer: Got updated values from the server, printing new values.");
    // Printing comes after all the reads and shows the complete set, including fields this
    // dictionary did not touch, under their member names rather than the server's keys.
    Print();
}

}  // namespace Quib
