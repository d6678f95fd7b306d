/*
 * The one rule for every text a client makes pelld keep or pass on: account
 * names and personas (over the wire and in the accounts file alike), room,
 * game and guest names, and message texts. A text breaks the rule when it
 * is empty where the field needs a value, longer than the field holds
 * (refused, never cut), not valid UTF-8 (a stray, cut or overlong sequence,
 * a surrogate), holds a control byte or DEL, a blank where the field holds
 * none, or a separator of the formats pelld stores and sends names in (the
 * accounts file's blanks, the results board's and the lists' ',' and ';',
 * the tag fields' '=' and '"'). Past ASCII the same holds of their kin: a
 * name, persona or title holds no Unicode control, format character, space
 * or line or paragraph separator (classes Cc, Cf, Zs, Zl, Zp), so that no
 * two names that read alike are two players or two rooms; a message holds
 * no Unicode control or line break. Every text a client sends that pelld
 * keeps, passes on or looks another player, game or room up by is read
 * whole under this rule. Pure functions; any thread.
 */
#ifndef PELLNET_SERVER_CLIENT_TEXT_H
#define PELLNET_SERVER_CLIENT_TEXT_H

#include <cstddef>
#include <cstdint>
#include <string>

namespace pelld {

enum class TextKind {
    kAccountName,  // a sign-in name (mail): one word, no separator, not starting with '@'
    kPersona,      // what others see and find a player by: one word, no separator
    kTitle,        // a room's, game's or guest's name: words with single blanks inside, no separator
    kMessage,      // chat, private messages, invitations, game and player parameters: any printable text, may be empty
};

// Longest texts, in bytes (UTF-8), each as the wire's field holds it.
constexpr size_t kMaxPersonaText = 15;

// Why the text breaks the rule for this kind, or null when it keeps it:
// words that follow the field's name ("is empty", "holds a blank"), as
// ClientTextRefusal puts them. `most` is the field's length in bytes.
const char* ClientTextFault(const std::string& text, TextKind kind, size_t most);
// The fault of a text longer than its field.
inline constexpr const char kTooLongFault[] = "is longer than the field holds";
// The sentence that tells why a field was refused, the one way every
// refusal words it: "the USER holds a control character".
std::string ClientTextRefusal(const std::string& field, const char* fault);

// The code a request answer carries for a text that breaks the rule:
// 'size' when it is too long, 'miss' when it is empty, else 'parm'.
uint32_t ClientTextCode(const std::string& text, TextKind kind, size_t most);

}  // namespace pelld

#endif
