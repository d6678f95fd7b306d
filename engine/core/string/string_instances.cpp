// The one place where the string template is compiled, for 8-bit characters
// and 16-bit units; the .inl files hold its definitions by concern.
#include "engine/core/string/string_utf.inl"

namespace qv::core {

template class BasicString<char>;
template class BasicString<char16_t>;

}  // namespace qv::core
