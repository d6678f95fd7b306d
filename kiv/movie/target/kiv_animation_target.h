// KivAnimationTarget: the per-root-movie state that outlives single frames:
// the interval timers behind setInterval, the action queue through which
// frame actions and handler calls run once per frame, the value sets of
// buttons, listeners and input clips, the focus button and input mask; and,
// process-wide, the instances placed this frame, the delayed-release list of
// removed handles and the button instance list. Every live target reports
// what it holds to the collector. Simulation thread only.
#pragma once

#include <cstdint>

#include "kiv/movie/containers/kiv_value_set.h"

class KivValue;
class KivReferenceVisitor;
struct KivActionStream;

struct KivAnimationTargetCapacities {
    int32_t maxIntervalTimers = 64;
    int32_t maxQueuedInputs = 64;
    int32_t listenerCapacity = 64;
    int32_t inputSetCapacity = 512;
    int32_t buttonSetCapacity = 512;
    int32_t actionPoolSize = 256;
};

struct KivAnimationStaticSizes {
    int32_t buttonInstanceListSize = 256;
    int32_t maxNewMovieClips = 384;
};

struct KivIntervalTimer {
    int32_t inUse;
    KivValue* pCBFunction;
    float interval;
    float remaining;
    KivValue* pContext;
    KivValue** pParams;  // counted, in call order
    int32_t paramCount;
    int32_t id;
};

// One queue entry: an action block run on a clip, or a function call.
struct KivActionPool {
    enum Type : int32_t { Free = 0, Action = 1, Function = 2 };
    int32_t eActionType;
    int32_t eventMask;
    uint32_t inputWord;
    union {
        struct {
            // The clip's action marker when queued (KivClipServices).
            int32_t frameMarker;
            const KivActionStream* block;
            KivValue* pCIH;
        } action;
        struct {
            KivValue* pContext;
            KivValue* pFuncDef;
            int32_t argumentCount;
        } function;
    };
};

class KivAnimationTarget {
  public:
    static constexpr int32_t kButtonEventMask = 0x400000;
    static constexpr int32_t kTimerEventMask = 0x80000;

    explicit KivAnimationTarget(const KivAnimationTargetCapacities& sizes = {});
    ~KivAnimationTarget();
    KivAnimationTarget(const KivAnimationTarget&) = delete;
    KivAnimationTarget& operator=(const KivAnimationTarget&) = delete;
    // False when some part could not be allocated.
    bool IsValid() const { return mValid; }

    // Process-wide lists; once between runtime start-up and shut-down.
    static bool InitStatics(const KivAnimationStaticSizes& sizes);
    static void FreeStatics();

    // Interval timers. SetInterval takes references on function, context
    // and parameters and returns the new id, or 0 (traced) when the
    // function is missing or every slot is taken.
    int32_t SetInterval(KivValue* function, KivValue* context, float intervalMs, KivValue* const* params,
                        int32_t paramCount);
    void ClearInterval(int32_t id);
    void UpdateIntervalTimers(float elapsedMs);
    void CancelTimersOf(KivValue* clip);
    const KivIntervalTimer* GetIntervalTimers() const { return maIntervalTimers; }
    int32_t GetMaxIntervalTimers() const { return miMaxIntervalTimers; }

    // The action queue. A full ring doubles, up to this many times its
    // start size in one pass (its run to the reset); past that an entry is
    // refused: false, a trace, and one report a pass.
    static constexpr int32_t kMostActionsPerPoolSize = 64;
    bool AddActionBack(const KivActionStream* block, KivValue* clip, int32_t eventMask, uint32_t inputWord);
    bool AddActionFront(const KivActionStream* block, KivValue* clip, int32_t eventMask, uint32_t inputWord);
    bool AddFunctionBack(KivValue* context, KivValue* function, int32_t argumentCount, int32_t eventCode,
                         uint32_t inputWord);
    bool AddFunctionFront(KivValue* context, KivValue* function, int32_t argumentCount, int32_t eventCode,
                          uint32_t inputWord);
    void RunActions();
    // Drops every entry still due that runs on `clip` (its actions, and
    // handler calls with it as `this`): a removed clip runs nothing more.
    void RemoveActionsFor(KivValue* clip);
    int32_t GetQueuedCount() const;
    uint32_t GetCurrentInputWord() const { return mCurrentInputWord; }

    // The input queue: false when full or when the word repeats the last
    // queued one. The runtime's input calls record what was accepted while
    // saved-input recording is on (KivSetSavedInputRecording).
    bool QueueInput(uint32_t word);
    bool QueueKeyInput(int32_t type, int32_t state, int32_t device);
    bool QueueMouseMove(int32_t x, int32_t y);
    int32_t GetQueuedInputsSize() const { return mnQueuedInputs; }
    uint32_t GetQueuedInput(int32_t i) const { return maQueuedInputs[i]; }
    void ClearQueuedInputs() { mnQueuedInputs = 0; }

    // The value sets.
    KivValueSet& GetButtonSet() { return mButtonSet; }
    KivValueSet& GetListenerSet() { return mListenerSet; }
    KivValueSet& GetMouseListenerSet() { return mMouseListenerSet; }
    KivValueSet& GetInputSet() { return inputSet; }
    KivValueSet& GetTextFieldSet() { return mTextFieldSet; }
    KivValue* GetFocusButton() const { return mpFocusButton; }
    void SetFocusButton(KivValue* button);
    KivValue* GetInputMask() const { return mpInputMask; }
    void SetInputMask(KivValue* mask);

    // Clip state of the pointer: each field holds one reference (null: none).
    KivValue* GetDragClip() const { return mpDragClip; }
    void SetDragClip(KivValue* clip);
    // Left, top, right, bottom (-9999: no bound), then the x and y offsets.
    float* GetDragPos() { return maDragPos; }
    KivValue* GetOnPressObject() const { return mpPressed; }
    void SetOnPressObject(KivValue* clip);
    KivValue* GetOnRollOverObject() const { return mpRolledOver; }
    void SetOnRollOverObject(KivValue* clip);
    KivValue* GetTopMostSprite() const { return mpTopMost; }
    void SetTopMostSprite(KivValue* clip);
    // The focus button is held down (activate key or mouse button 0).
    bool GetButtonHeld() const { return mbButtonHeld; }
    void SetButtonHeld(bool held) { mbButtonHeld = held; }
    // Clears every pointer field that names `clip`.
    void ForgetClip(KivValue* clip);

    // Process-wide instance lists.
    static bool AddNewInstance(KivValue* handle);
    // Releases and clears the handle's entries in the new-instance list.
    static void ForgetNewInstance(KivValue* handle);
    static int32_t GetNewInstSize();
    // The work of one simulated frame is bounded: it makes at most this many
    // times the new-instance list's start size of new clips (sprites and
    // buttons, wherever placed); past that each placement is refused, with
    // one report a frame. BeginFrameWork starts a frame's count.
    static constexpr int32_t kFrameClipsPerListSize = 4;
    static bool HasNewInstanceRoom();
    static void BeginFrameWork();
    static KivValue* GetNewInst(int32_t i);
    // Releases the handles placed this frame (their first processing is the
    // clip layer's, run through `process` when given).
    static void ProcessNewInstances(void (*process)(KivValue* handle) = nullptr);
    // A removed clip that others still hold; it lets go of what it holds at
    // the next flush, which runs only before and after the action queue
    // (and when the statics or a target go), never inside a script or walk.
    static void AddToDelayedRelease(KivValue* handle);
    static void FlushDelayedReleases();
    static int32_t GetDelayedReleaseListSize();
    static bool AddButtonInstance(KivValue* button, const float matrix[6]);
    static void RemoveButtonInstance(KivValue* button);
    static void ClearButtonInstances();
    static int32_t GetButtonInstanceCount();
    // Entry `i`: the button and its world matrix (six floats); null past the end.
    static KivValue* GetButtonInstance(int32_t i, const float** matrix);

    // Once per simulated frame: drags, then every queued input word in
    // order (through the clip layer's input service), then empties the queue.
    void ProcessInput();
    // Around the words of one ProcessInput: the entries a word queues at the
    // front go behind those the earlier words queued there, so a press and a
    // release handled in one frame run their handlers in that order.
    void BeginInputWord();
    void EndInputWords();

    // Releases buttons, timers, listeners and the button instance list.
    void Reset();
    // Releases every queued entry (the queue runs none of them).
    void ResetQueue();
    // Reports every held value; the root walk of the collector calls it for
    // each live target.
    void TraverseReferences(KivReferenceVisitor& visitor);
    KivAnimationTarget* NextLive() const { return mpNextTarget; }

  private:
    // Doubles the delayed-release list; false when it cannot.
    static bool GrowDelayedReleases();
    static bool GrowButtonInstances();
    KivActionPool* Next(KivActionPool* at) const;
    KivActionPool* Previous(KivActionPool* at) const;
    KivActionPool* PushBack();
    KivActionPool* PushFront();
    void ReleaseEntry(KivActionPool& entry);
    void RunEntry(KivActionPool entry);
    // Room for one more entry, the ring doubled when full; false past the
    // most a pass may queue.
    bool MakeRoom();
    void FreeTimer(KivIntervalTimer& timer);
    static void CallFunction(KivValue* thisValue, KivValue* function, int32_t argumentCount);
    int32_t PushMouseArguments(const KivActionPool& entry) const;

    bool mValid = false;
    KivIntervalTimer* maIntervalTimers = nullptr;
    int32_t miMaxIntervalTimers = 0;
    KivActionPool* maActionPool = nullptr;
    int32_t miActionPoolSize = 0;
    int32_t miMostActions = 0;
    bool mbQueueFullReported = false;
    KivActionPool* mpFirst = nullptr;
    KivActionPool* mpLast = nullptr;
    KivActionPool* mpCur = nullptr;
    bool mRunning = false;
    // While input words are handled: the entries at the head queued at the
    // front by this frame's words, and how many of them the earlier words
    // queued (a front push goes behind those).
    bool mInputWords = false;
    int32_t mFrontQueued = 0;
    int32_t mFrontHeld = 0;
    uint32_t mCurrentInputWord = 0;
    KivValueSet mButtonSet;
    KivValueSet mListenerSet;
    KivValueSet mMouseListenerSet;
    KivValueSet inputSet;
    KivValueSet mTextFieldSet;
    uint32_t* maQueuedInputs = nullptr;
    int32_t miMaxQueuedInputs = 0;
    int32_t mnQueuedInputs = 0;
    KivValue* mpFocusButton = nullptr;
    KivValue* mpInputMask = nullptr;
    KivValue* mpDragClip = nullptr;
    float maDragPos[6] = {-9999.0f, -9999.0f, -9999.0f, -9999.0f, 0.0f, 0.0f};
    KivValue* mpPressed = nullptr;
    KivValue* mpRolledOver = nullptr;
    KivValue* mpTopMost = nullptr;
    bool mbButtonHeld = false;
    KivAnimationTarget* mpNextTarget = nullptr;  // the live targets, for the root walk
};
