// Builds compiled movie data for tests and tools: characters, timelines and
// their frame controls, imports and exports, laid out as the converter lays
// them out (every reference a 32-bit offset from the data start, character 0
// the movie itself). Action streams come from a KivAssembly whose data the
// movie starts with; a control names a stream by its index there. Streams
// must be listed in the order the loader fixes them up (characters by ID,
// each timeline frame by frame), since their constants are numbered so.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/kivasm/kiv_assembler.h"

struct KivBuiltMovie {
    std::vector<uint8_t> data;
    std::vector<uint8_t> constants;
};

class KivMovieBuilder {
  public:
    // Frames of a timeline: each frame the offsets of its controls.
    using Frames = std::vector<std::vector<uint32_t>>;

    explicit KivMovieBuilder(const KivAssembly* actions = nullptr);

    // Header bytes 8-13 (":1:6:4" by default).
    void SetHeader(const std::string& sixBytes);
    uint32_t Text(const std::string& text);
    uint32_t Stream(int32_t index) const;

    // Characters; each returns its ID.
    int32_t AddShape(int32_t textureId = 0, float size = 10.0f);
    // A shape whose bounds are the rectangle (x0, y0)-(x1, y1).
    int32_t AddShapeRect(int32_t textureId, float x0, float y0, float x1, float y1);
    int32_t AddBitmap();
    int32_t AddSound();
    int32_t AddSprite(const Frames& frames);
    int32_t AddFont(const std::string& name, const std::vector<int32_t>& glyphs);
    int32_t AddMorph(int32_t start, int32_t end);
    // Each action runs on the conditions given for it (roll over, 0x1, when
    // none are given).
    int32_t AddButton(const std::vector<int32_t>& recordCharacters, const std::vector<int32_t>& actionStreams,
                      const std::vector<int32_t>& sounds = {}, const std::vector<uint32_t>& actionConditions = {});
    // `wrap` makes the field multiline with its words wrapped at its width.
    int32_t AddEditText(const std::string& initial, const std::string& variable, uint32_t colour = 0xFF000000,
                        float width = 100.0f, float height = 20.0f, float fontHeight = 12.0f, bool wrap = false);
    struct TextRecord {
        int32_t font;
        float x, y, height;
        std::vector<std::pair<int16_t, int16_t>> glyphs;  // {index, advance in twentieths}
    };
    int32_t AddStaticText(const std::vector<TextRecord>& records);
    // An entry left empty: filled by an import.
    int32_t AddImportSlot();
    // Any record (for malformed movies): `bytes` after a header of `type`.
    int32_t AddRaw(int32_t type, const std::vector<uint8_t>& body);

    void AddImport(const std::string& movie, const std::string& exportName, int32_t id);
    void AddExport(const std::string& name, int32_t id);
    void SetMainFrames(const Frames& frames);
    void SetStageSize(int32_t width, int32_t height);
    void SetFrameDuration(int32_t ms) { mFrameDuration = ms; }

    // Frame controls, written at once; each returns its offset.
    uint32_t ActionControl(int32_t stream);
    uint32_t LabelControl(const std::string& label);
    // A clip depth of 0 or more makes the placed item a mask up to it.
    uint32_t PlaceControl(int32_t depth, int32_t character, const std::string& name = {}, uint32_t flags = 0x02,
                          const std::vector<std::pair<uint32_t, int32_t>>& clipActions = {}, int32_t clipDepth = -1);
    // A placement at (tx, ty), scaled by `scale`.
    uint32_t PlaceControlAt(int32_t depth, int32_t character, float tx, float ty, const std::string& name = {},
                            float scale = 1.0f);
    uint32_t MoveControl(int32_t depth, float tx, float ty);
    uint32_t RemoveControl(int32_t depth);
    uint32_t BackgroundControl(uint32_t colour);
    uint32_t StartSoundControl(int32_t sound);
    uint32_t StartSoundStreamControl();
    uint32_t InitActionControl(int32_t sprite, int32_t stream);

    KivBuiltMovie Build();

  private:
    uint32_t Place(int32_t depth, int32_t character, const std::string& name, uint32_t flags,
                   const std::vector<std::pair<uint32_t, int32_t>>& clipActions, int32_t clipDepth,
                   const float (&matrix)[6]);
    struct Character {
        int32_t type;
        std::vector<uint8_t> body;                    // after the 16-byte header
        std::vector<std::pair<size_t, uint32_t>> refs;  // body offsets holding data offsets
        uint16_t textId = 0;
        bool empty = false;
    };
    uint32_t Append(const std::vector<uint8_t>& bytes);
    uint32_t Timeline(const Frames& frames);
    int32_t Add(Character c);

    const KivAssembly* mActions;
    std::vector<uint8_t> mData;
    std::vector<Character> mCharacters;
    std::vector<std::pair<uint32_t, uint32_t>> mImports;  // name offsets
    std::vector<int32_t> mImportIds;
    std::vector<std::pair<uint32_t, int32_t>> mExports;
    Frames mMainFrames;
    int32_t mWidth = 640, mHeight = 480;
    int32_t mFrameDuration = 0;
};
