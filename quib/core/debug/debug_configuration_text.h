// The debug manager's configuration text as the host keeps it: the file
// "debugmanager.ini" ("dmanager.ini" in the release configuration) read into
// a fixed buffer. At most kCapacity bytes of the file are taken and the text
// is always terminated, even when the file fills the whole capacity, because
// the manager reads it as a terminated tag-field text.
#pragma once

#include <cstddef>

namespace Quib {

#if defined(ZQ_RELEASE)
inline constexpr const char kDebugManagerConfigurationFile[] = "dmanager.ini";
#else
inline constexpr const char kDebugManagerConfigurationFile[] = "debugmanager.ini";
#endif

class DebugConfigurationText {
  public:
    static constexpr size_t kCapacity = 4096;

    // Replaces the text with the file's first kCapacity bytes (a zero byte in
    // the file ends the text there). When the file cannot be opened the text
    // keeps its previous contents and the answer is false.
    bool Read(const char* path);

    const char* GetText() const { return m_strText; }

  private:
    char m_strText[kCapacity + 1] = {};
};

}  // namespace Quib
