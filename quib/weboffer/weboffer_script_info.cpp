// Script-information entries and their dump.
#include "quib/weboffer/weboffer_script_info.h"

#include "quib/core/base/memory_util.h"

namespace Quib {
namespace {

constexpr uint32_t Code(char a, char b, char c, char d) { return static_cast<uint32_t>(MakeFourCharId(a, b, c, d)); }

char Printable(uint32_t code, int shift) {
    const uint32_t byte = (code >> shift) & 0xFFu;
    return byte >= 32 && byte <= 122 ? static_cast<char>(byte) : '?';
}

}  // namespace

WebOfferScriptInfoConcrete::WebOfferScriptInfoConcrete(int type)
    : DebugClient("WebOfferModule"),
      m_iType(type),
      m_uAbortCode(Code('a', 'b', 'r', 't')),
      m_uFailureCode(Code('f', 'a', 'i', 'l')),
      m_uTimeoutCode(Code('t', 'i', 'm', 'e')) {
    Print(1, "WebOfferScriptInfo: Constructing ScriptType [%d]", type);
}

WebOfferScriptInfoConcrete::~WebOfferScriptInfoConcrete() {
    Print(1, "WebOfferScriptInfo: Destructing URL [%s]", m_URLTag.GetValue());
    m_pNext = nullptr;
}

void WebOfferScriptInfoConcrete::Dump() {
    Print(1, "WebOfferScriptInfo: %s", "-----------------------------------------------------------------------------");
    Print(1, "               Type: 0x%08X = %d", static_cast<unsigned>(m_iType), m_iType);
    const struct {
        const char* format;
        const WebOfferScriptString& text;
    } texts[] = {
        {"            URL Tag: %-32s (default: %-32s)", m_URLTag},
        {"       URL Date Tag: %-32s (default: %-32s)", m_URLDateTag},
        {"         Wait Title: %-32s (default: %-32s)", m_WaitTitle},
        {"       Wait Content: %-32s (default: %-32s)", m_WaitContent},
        {"    Wait Directions: %-32s (default: %-32s)", m_WaitDirections},
        {"    Timeout Message: %-32s (default: %-32s)", m_TimeoutMessage},
        {"    Failure Message: %-32s (default: %-32s)", m_FailureMessage},
    };
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    for (const auto& t : texts) Print(1, t.format, t.text.GetValue(), t.text.GetDefault());
#pragma GCC diagnostic pop
    Print(1, "     Script Enabled: %s", m_bScriptEnabled ? "true" : "false");
    const struct {
        const char* label;
        uint32_t code;
    } codes[] = {{"         Abort Code", m_uAbortCode}, {"       Failure Code", m_uFailureCode},
                 {"       Timeout Code", m_uTimeoutCode}};
    for (const auto& c : codes)
        Print(1, "%s: %u = 0x%08X = %c%c%c%c", c.label, c.code, c.code, Printable(c.code, 24), Printable(c.code, 16),
              Printable(c.code, 8), Printable(c.code, 0));
    Print(1, "  Timeout (seconds): %u", m_uTimeoutSeconds);
    Print(1, "   Graceful Failure: %s %s %s %s", m_bGracefulFailure ? "WILL" : "WILL NOT", "fail gracefully if no [",
          m_URLTag.GetValue(), "] tag present in server file");
    Print(1, "%s",
          "-----------------------------------------------------------------------------------------------"
          "--");
}

}  // namespace Quib
