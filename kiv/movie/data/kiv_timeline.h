// KivTimeline: the frames of a sprite or of the movie (the stored 12-byte
// {frame count, frames, labels} record) and the label table that fix-up
// builds for it. Frame and control records are read where they lie; every
// access checks them, and a control that does not fit the data reads as
// missing (0).
#pragma once

#include <cstdint>

#include "kiv/movie/data/kiv_movie_layout.h"

class KivMovieImage;
class KivNativeHash;

class KivTimeline {
  public:
    int32_t GetFrameCount() const { return mFrameCount; }
    // Number of control entries of `frame` (0 for a frame out of range or
    // whose control array does not fit).
    int32_t GetControlCount(int32_t frame) const;
    // Offset of control `index` of `frame`, or 0 when it is missing, of an
    // unknown type or does not fit the data.
    uint32_t GetControl(int32_t frame, int32_t index) const;
    int32_t GetControlType(uint32_t control) const;

    // Frame index of a label, -1 when absent; null prints a warning.
    int32_t labelToFrame(const char* label) const;
    KivNativeHash* GetLabels() const { return phLabels; }
    KivMovieImage* GetImage() const { return mImage; }
    uint32_t GetOffset() const { return mOffset; }

  private:
    friend class KivMovieImage;
    bool Fixup(KivMovieImage* image, uint32_t offset);
    void Unfix();

    KivMovieImage* mImage = nullptr;
    uint32_t mOffset = 0;
    int32_t mFrameCount = 0;
    uint32_t mFrames = 0;
    KivNativeHash* phLabels = nullptr;
};
