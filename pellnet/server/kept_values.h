/*
 * The rule of each value pelld keeps in its data folder, one function a
 * value: the request that brings it in (the sign-in's form, 'fupd') and the
 * data file's reader call the same one, so that nothing a request takes is
 * refused by the next start, and nothing a start takes breaks what a
 * request would refuse. Each answers why the value breaks its rule, or null
 * when it keeps it. Pure functions; any thread.
 */
#ifndef PELLNET_SERVER_KEPT_VALUES_H
#define PELLNET_SERVER_KEPT_VALUES_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace pelld {

// Entries of one friend or block list, and lists (tags) of one account.
constexpr size_t kMaxListEntries = 100;
constexpr size_t kMaxListTags = 16;
// A list's tag ('fupd TAG=') is a persona's kind of text, at most this long.
constexpr size_t kMaxListTag = 15;

const char* AccountNameFault(const std::string& name);
const char* PersonaFault(const std::string& persona);
const char* ListTagFault(const std::string& tag);
// A whole list: at most kMaxListEntries personas, each keeping the persona
// rule and each once (as written: the lobby's lists keep what was sent).
const char* ListFault(const std::vector<std::string>& personas);
// The personas of "a,b,c" ("" is the empty list); false when a part is empty.
bool SplitListText(const std::string& text, std::vector<std::string>* personas);

}  // namespace pelld

#endif
