// Mock components of the movie library for the decoder, renderer and
// player tests.
#pragma once

#include <gmock/gmock.h>

#include "engine/movie/moviedecoder/movie_interfaces.h"

namespace movietest {

using qv::movie::AudioDecodeCallbackFunc;
using qv::movie::AudioFinishedCallbackFunc;
using qv::movie::AudioRenderable;
using qv::movie::ReleaseVideoRenderableFunc;
using qv::movie::StreamTap;
using qv::movie::SubtitleRenderable;
using qv::movie::VideoFormat;
using qv::movie::VideoRenderable;

// Stands in for the movie library's renderers and decoders, so a test can script what a component
// answers and check which calls it receives. The mocks hold no behaviour of their own: a call
// without an expectation or a default action does nothing and returns zero for its type. Each
// method is marked override, so a changed signature in an interface stops the build here instead
// of leaving a mock that is no longer called.
class MockAudioRenderer : public qv::movie::IAudioRenderer {
  public:
    MOCK_METHOD(void, Init, (Vy::Allocator::ICoreAllocator*, unsigned, unsigned), (override));
    MOCK_METHOD(float, GetLatency, (), (override));
    MOCK_METHOD(float, GetRenderingPosition, (), (override));
    // The callback is not kept by default. A test that wants to fire it has to save both the
    // function and its context argument from this call.
    MOCK_METHOD(void, SetAudioDecodeCallback, (AudioDecodeCallbackFunc, void*), (override));
    MOCK_METHOD(void, SetAudioFinishedCallback, (AudioFinishedCallbackFunc, void*), (override));
    MOCK_METHOD(void, SetVolume, (float), (override));
    // Not linked to SetVolume: it returns 0 until a test sets an answer, whatever volume was set
    // before.
    MOCK_METHOD(float, GetVolume, (), (override));
    MOCK_METHOD(void, Begin, (), (override));
    MOCK_METHOD(void, Pause, (), (override));
    MOCK_METHOD(void, UnPause, (), (override));
    MOCK_METHOD(void, Shutdown, (), (override));
};

class MockVideoRenderer : public qv::movie::IVideoRenderer {
  public:
    MOCK_METHOD(void, Init, (Vy::Allocator::ICoreAllocator*, unsigned, unsigned), (override));
    // The default answer is 0 buffers, so a test whose subject sizes something by this count must
    // set a value.
    MOCK_METHOD(unsigned, GetNumDataBuffers, (VideoFormat), (override));
    MOCK_METHOD(float, GetLatency, (), (override));
    MOCK_METHOD(void, SetReleaseVideoRenderableCallback, (ReleaseVideoRenderableFunc, void*), (override));
    MOCK_METHOD(void, SetPositionX, (float), (override));
    MOCK_METHOD(void, SetPositionY, (float), (override));
    MOCK_METHOD(void, SetPositionZ, (float), (override));
    MOCK_METHOD(float, GetPositionX, (), (override));
    MOCK_METHOD(float, GetPositionY, (), (override));
    MOCK_METHOD(float, GetPositionZ, (), (override));
    MOCK_METHOD(void, SetScaleX, (float), (override));
    MOCK_METHOD(void, SetScaleY, (float), (override));
    MOCK_METHOD(float, GetScaleX, (), (override));
    MOCK_METHOD(float, GetScaleY, (), (override));
    MOCK_METHOD(void, Render, (VideoRenderable*), (override));
};

class MockAudioDecoder : public qv::movie::IAudioDecoder {
  public:
    MOCK_METHOD(void, Init, (Vy::Allocator::ICoreAllocator*, unsigned, unsigned, unsigned), (override));
    MOCK_METHOD(void, Shutdown, (), (override));
    MOCK_METHOD(void, SetStreamTapHandle, (StreamTap*, int), (override));
    // By default the pointer behind the argument is left as the caller had it; an action must
    // write it to hand out a renderable.
    MOCK_METHOD(void, Decode, (AudioRenderable**), (override));
};

class MockSubtitleDecoder : public qv::movie::ISubtitleDecoder {
  public:
    MOCK_METHOD(void, Init, (Vy::Allocator::ICoreAllocator*), (override));
    MOCK_METHOD(void, SetStreamTapHandle, (StreamTap*), (override));
    MOCK_METHOD(void, Decode, (int, SubtitleRenderable*), (override));
};

class MockSubtitleRenderer : public qv::movie::ISubtitleRenderer {
  public:
    MOCK_METHOD(void, Init, (Vy::Allocator::ICoreAllocator*), (override));
    MOCK_METHOD(void, Render, (SubtitleRenderable*), (override));
};

}  // namespace movietest
