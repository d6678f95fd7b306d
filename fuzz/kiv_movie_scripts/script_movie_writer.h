// Writes fuzz inputs of kiv_movie_scripts decision by decision, in the order
// DecodeScriptMovie reads them (script_movie.h): each call appends the bytes
// that make the decoder pick what the call names. The seeds use it, so they
// read as the movies they stand for.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "fuzz/kiv_movie_scripts/script_movie.h"

namespace kivfuzz {

class ScriptMovieWriter {
  public:
    std::vector<uint8_t> bytes;

    // --- the movie -------------------------------------------------------------
    ScriptMovieWriter& Counts(int sprites, int buttons) { return Byte(sprites - 1).Byte(buttons); }
    // A timeline's frame count, then each frame's control count before its
    // controls.
    ScriptMovieWriter& Frames(int count) { return Byte(count - 1); }
    ScriptMovieWriter& Controls(int count) { return Byte(count); }
    // `character`: 0 the square, 1 + i sprite i, 1 + sprites + j button j.
    // `name`: an index into kNames; 4 places it without a name. Each event
    // (an index into kClipEvents) runs a stream of its own.
    ScriptMovieWriter& Place(int character, int depth, int name, bool replace = false, bool mask = false,
                             std::initializer_list<int> events = {}) {
        Byte(static_cast<int>(ControlKind::kPlace)).Byte(character).Byte(depth - 1).Byte(name);
        Byte((replace ? 1 : 0) | (mask ? 2 : 0)).Byte(static_cast<int>(events.size()));
        for (int e : events) Byte(e);
        return *this;
    }
    ScriptMovieWriter& PlaceText(int depth, int name) {
        return Byte(static_cast<int>(ControlKind::kPlaceText)).Byte(depth - 1).Byte(name);
    }
    ScriptMovieWriter& Remove(int depth) { return Byte(static_cast<int>(ControlKind::kRemove)).Byte(depth - 1); }
    ScriptMovieWriter& Action() { return Byte(static_cast<int>(ControlKind::kAction)); }
    ScriptMovieWriter& Label(int label) { return Byte(static_cast<int>(ControlKind::kLabel)).Byte(label); }
    ScriptMovieWriter& InitAction(int sprite) { return Byte(static_cast<int>(ControlKind::kInitAction)).Byte(sprite); }
    // `shown`: 0 the square alone, 1 + i the square and sprite i; each of
    // the 1 to kMaxButtonActions conditions an index into kButtonConditions.
    ScriptMovieWriter& Button(int shown, std::initializer_list<int> conditions) {
        Byte(shown).Byte(static_cast<int>(conditions.size()) - 1);
        for (int c : conditions) Byte(c);
        return *this;
    }

    // --- the schedule ----------------------------------------------------------
    // The steps written between the two calls make the schedule.
    ScriptMovieWriter& BeginSchedule() {
        mSchedule = bytes.size();
        return Byte(0);
    }
    ScriptMovieWriter& EndSchedule() {
        bytes[mSchedule] = static_cast<uint8_t>((bytes.size() - mSchedule - 1) / 2);
        return *this;
    }
    ScriptMovieWriter& Step(StepKind kind, int argument = 0) { return Byte(static_cast<int>(kind)).Byte(argument); }
    ScriptMovieWriter& Updates(int count) {
        for (int i = 0; i < count; ++i) Step(StepKind::kFrame);
        return *this;
    }

    // --- the scripts -----------------------------------------------------------
    ScriptMovieWriter& Body(int operations) { return Byte(operations); }
    ScriptMovieWriter& Do(Op op) { return Byte(static_cast<int>(op)); }
    // A target; kSibling, kChild and kRootChild take a name index, kHeld an
    // index into kHeldIndexes.
    ScriptMovieWriter& On(Target target, int detail = 0) {
        Byte(static_cast<int>(target));
        if (target == Target::kSibling || target == Target::kChild || target == Target::kRootChild ||
            target == Target::kHeld) {
            Byte(detail);
        }
        return *this;
    }
    // The native operations: a slot of _global ("n<slot>"), a class of
    // kClasses; a call keeps its result in `resultSlot` and calls a method
    // of kNativeMethods on the object in `slot`, its arguments following.
    ScriptMovieWriter& New(int slot, int classIndex) { return Do(Op::kNew).Byte(slot).Byte(classIndex); }
    ScriptMovieWriter& NativeCall(int resultSlot, int slot, int method) {
        return Do(Op::kNativeCall).Byte(resultSlot).Byte(0).Byte(slot).Byte(method);
    }
    ScriptMovieWriter& TextArgument(int text) { return Byte(static_cast<int>(Value::kText)).Byte(text); }
    // A target of a native operation: the object in a slot, or a clip.
    ScriptMovieWriter& NativeTarget(int slot) { return Byte(0).Byte(slot); }
    ScriptMovieWriter& ClipTarget(Target target, int detail = 0) { return Byte(1).On(target, detail); }
    // An argument of another kind, then what it reads (see Argument).
    ScriptMovieWriter& ArgumentOf(Value kind) { return Byte(static_cast<int>(kind)); }

    // Any other decision: a symbol (sprites, then buttons), a name, a depth,
    // a size, a style byte or a handler index, as the operation reads it.
    ScriptMovieWriter& Byte(int value) {
        bytes.push_back(static_cast<uint8_t>(value));
        return *this;
    }

  private:
    size_t mSchedule = 0;
};

}  // namespace kivfuzz
