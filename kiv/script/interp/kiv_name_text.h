// The text a stack value names (a variable, member or path): a string
// value's own text, shared without a copy, or the text form of any other
// value. Lives for one expression or block, while the value it reads stays
// on the stack.
#pragma once

#include <optional>

#include "kiv/script/memory/kiv_value_types.h"
#include "kiv/script/string/vy_string.h"
#include "kiv/script/value/kiv_string_value.h"
#include "kiv/script/value/kiv_value.h"

class KivNameText {
  public:
    explicit KivNameText(const KivValue* value)
        : KivNameText(value, value != nullptr ? value->getVtblIndex() : KivVFT_xxx) {}
    // For a caller that has read the value's type already.
    KivNameText(const KivValue* value, int32_t type) {
        if (value != nullptr && type == KivVFT_StringValue) {
            mText = &static_cast<const KivString*>(value)->GetInternalString();
            return;
        }
        // Only other values pay for a text of their own.
        mOwn.emplace();
        if (value != nullptr) value->toString(*mOwn);
        mText = &*mOwn;
    }
    KivNameText(const KivNameText&) = delete;
    KivNameText& operator=(const KivNameText&) = delete;

    operator const VyStringC&() const { return *mText; }  // NOLINT: used where a name text is taken
    const VyStringC& Text() const { return *mText; }
    const char* c_str() const { return mText->c_str(); }

  private:
    std::optional<VyStringC> mOwn;
    const VyStringC* mText = nullptr;
};
