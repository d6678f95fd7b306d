/*
 * Builds a feed address in one call: the server option is looked up each time, then joined with
 * the caller's pieces by a bounded snprintf.
 */
#include "host/framework/app/editorial_feeds.h"

#include <cstdio>

#include "host/framework/options.h"

namespace Voro {

void EditorialFeedUrl(const char* path, const char* suffix, char* url, uint32_t size) {
  char server[kFeedUrlSize];
  Options::ReadText("EditorialServer", server, sizeof server, kDefaultEditorialServer);
  std::snprintf(url, size, "%s%s%s", server, path, suffix != nullptr ? suffix : "");
}

}  // namespace Voro
