// The shared characters live in a small movie of their own, laid out as
// stored movies are, so they have side records like any other character.
#include "kiv/movie/stage/kiv_stage_characters.h"

#include <cstring>

#include "kiv/movie/data/kiv_character.h"
#include "kiv/movie/data/kiv_file.h"
#include "kiv/movie/data/kiv_movie_image.h"
#include "kiv/movie/render/kiv_render_item.h"
#include "kiv/script/core/kiv_assert.h"

namespace {

// Data: header, the movie (character 0), an empty sprite (1), a dynamic text
// (2), the character table. Constants: the main character's offset and an
// empty constant table.
constexpr uint32_t kMain = 16;
constexpr uint32_t kSprite = kMain + 16 + 52;
constexpr uint32_t kText = kSprite + 16 + 12;
constexpr uint32_t kTable = kText + 16 + 52;
constexpr uint32_t kDataSize = kTable + 12;
constexpr uint32_t kConstantSize = 32;
constexpr uint32_t kSentinel = 0x09876543;

alignas(4) uint8_t sData[kDataSize];
alignas(4) uint8_t sConstants[kConstantSize];
KivFile* sFile = nullptr;
KivMovieImage* sImage = nullptr;

void Put32(uint8_t* at, uint32_t value) { std::memcpy(at, &value, 4); }
void PutF(uint8_t* at, float value) { std::memcpy(at, &value, 4); }

void Header(uint32_t at, int32_t type) {
    Put32(sData + at, static_cast<uint32_t>(type));
    Put32(sData + at + 4, kSentinel);
}

void Lay() {
    std::memset(sData, 0, sizeof sData);
    std::memset(sConstants, 0, sizeof sConstants);
    std::memcpy(sData + 8, ":1:6:4", 6);
    Header(kMain, KivCharacterType_Animation);
    Put32(sData + kMain + KivLayout::kAnimCharacterCount, 3);
    Put32(sData + kMain + KivLayout::kAnimCharacters, kTable);
    Header(kSprite, KivCharacterType_Sprite);  // a timeline of no frames
    Header(kText, KivCharacterType_Text);
    const float bounds[4] = {-2.0f, -2.0f, 2.0f, 2.0f};
    for (int i = 0; i < 4; ++i) PutF(sData + kText + 16 + 4 * i, bounds[i]);
    Put32(sData + kText + 32, 0xFFFFFFFFu);  // no font of its own
    PutF(sData + kText + 44, 12.0f);         // font height
    Put32(sData + kTable, kMain);
    Put32(sData + kTable + 4, kSprite);
    Put32(sData + kTable + 8, kText);
    Put32(sConstants + 20, kMain);
    Put32(sConstants + 28, kConstantSize);
}

// Made on first use; each shared character keeps one reference of its own
// so it holds its file for as long as the runtime runs.
bool Make() {
    if (sImage != nullptr) return true;
    Lay();
    sFile = KivFile::Create("", nullptr);
    if (sFile == nullptr) return false;
    sFile->AddRef();
    sImage = KivMovieImage::Fixup(sFile, sData, kDataSize, sConstants, kConstantSize, nullptr, nullptr);
    KIV_ASSERT_AS(sImage != nullptr, "pDynamicMovie");
    if (sImage == nullptr) {
        sFile->Release();
        sFile = nullptr;
        return false;
    }
    for (int32_t id = 1; id <= 2; ++id) {
        KivCharacter* c = sImage->GetCharacter(id);
        c->SetAnimFile(sFile);
        c->AddRef();
    }
    return true;
}

}  // namespace

namespace KivStageCharacters {

KivCharacter* EmptyMovie() { return Make() ? sImage->GetCharacter(1) : nullptr; }
KivCharacter* DynamicText() { return Make() ? sImage->GetCharacter(2) : nullptr; }

bool IsShared(const KivCharacter* character) {
    return sImage != nullptr && character != nullptr && character->GetParentAnim() == sImage;
}

void Release() {
    if (sImage == nullptr) return;
    for (int32_t id = 1; id <= 2; ++id) sImage->GetCharacter(id)->Release();
    KivMovieImage::Unfix(sImage);
    sImage = nullptr;
    sFile->Release();
    sFile = nullptr;
}

// The render items of custom controls read the switch while drawing.
void SetCustomControls(bool on) { KivRenderItemCustomControl::SetControlObjects(on); }
bool CustomControls() { return KivRenderItemCustomControl::UsesControlObjects(); }

}  // namespace KivStageCharacters
