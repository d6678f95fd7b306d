// The movie player factory of this platform: it tells why no format plays
// here, settles the conversion each format would get, and the factory it
// makes gives a movie control no player.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kiv/script/runtime/kiv_value_factory.h"
#include "kiv/script/value/kiv_ext_object.h"
#include "kivaux/core/core_memory.h"
#include "kivaux/core/movie/movie_player.h"
#include "kivaux/core/task_async_load.h"
#include "kivaux/qv45/qv_movies.h"
#include "tests/kivaux/support/kivaux_fixture.h"
#include "tests/support/dispatch_capture.h"
#include "tests/support/needs_assertions.h"

namespace {

using Vy::kivaux::runtime::QvMovies;

// Expected in each row of the table below, whatever the format.
constexpr const char* kNoMovies = "movies currently only supported on next gen platforms.";
constexpr const char* kWmv = "WMV format only supported on Xbox 360";
constexpr const char* kMpv = "MPV format only supported on PlayStation 3";
// Expected when software conversion is asked for with MPV; automatic and copy must not bring it
// up.
constexpr const char* kMpvConversion =
    "SOFTWARE_YUV_CONVERSION and SHADER_YUV_CONVERSION not currently supported for MPV format";

class MovieFactoryTest : public zqtest::KivAuxTest {};

TEST_F(MovieFactoryTest, EachFormatIsReportedAndGetsItsConversion) {
    ZQ_NEEDS_ASSERTIONS();
    // The texts in reports must all turn up while the factory is made, and those in absent must
    // not; resolved is the conversion that the pair of format and request ends as.
    struct Case {
        int32_t format, conversion, resolved;
        std::vector<const char*> reports, absent;
    };
    // Automatic becomes software conversion for VP6 and WMV, but copy for MPV. An explicit shader
    // request stands for VP6, while MPV ends at copy even when software conversion is asked for,
    // and says so.
    const Case cases[] = {
        {QvMovies::kFormatVp6, QvMovies::kAutomatic, QvMovies::kSoftwareYuv, {kNoMovies}, {kWmv, kMpv}},
        {QvMovies::kFormatVp6, QvMovies::kShaderYuv, QvMovies::kShaderYuv, {kNoMovies}, {kMpvConversion}},
        {QvMovies::kFormatMpv, QvMovies::kAutomatic, QvMovies::kCopy, {kNoMovies, kMpv}, {kMpvConversion}},
        {QvMovies::kFormatMpv, QvMovies::kSoftwareYuv, QvMovies::kCopy, {kNoMovies, kMpv, kMpvConversion}, {}},
        {QvMovies::kFormatMpv, QvMovies::kCopy, QvMovies::kCopy, {kNoMovies, kMpv}, {kMpvConversion}},
        {QvMovies::kFormatWmv, QvMovies::kAutomatic, QvMovies::kSoftwareYuv, {kNoMovies, kWmv}, {kMpv}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("format " + std::to_string(c.format) + ", conversion " + std::to_string(c.conversion));
        // Resolved before the capture exists, so the reports checked below come from making the
        // factory.
        EXPECT_EQ(QvMovies::ResolveConversion(c.format, c.conversion), c.resolved);
        // A new capture for each case; with one shared by the loop, a text from an earlier row
        // would fail a later absent check.
        zqtest::DispatchCapture capture;
        auto* factory = QvMovies::CreateMovieFactory(c.format, c.conversion, nullptr, nullptr, nullptr,
                                                     Vy::kivaux::runtime::IAssetResolver::GetDefault());
        // The reports do not stop the creation: the caller still gets a factory, which it has to
        // delete.
        ASSERT_NE(factory, nullptr);
        for (const char* text : c.reports) EXPECT_TRUE(capture.ReportedMessage(text)) << text;
        for (const char* text : c.absent) EXPECT_FALSE(capture.ReportedMessage(text)) << text;
        Vy::kivaux::runtime::CoreDelete(factory);
    }
}

TEST_F(MovieFactoryTest, AMovieControlGetsNoPlayer) {
    // Making a VP6 factory reports that movies do not play here; the capture takes that report,
    // which this test does not look at.
    zqtest::DispatchCapture capture;
    auto* factory = QvMovies::CreateMovieFactory(QvMovies::kFormatVp6, QvMovies::kCopy, nullptr, nullptr, nullptr,
                                                 Vy::kivaux::runtime::IAssetResolver::GetDefault());
    ASSERT_NE(factory, nullptr);
    KivValue* value = KivExtObject::CreateNewKivObject();
    // The test's own reference keeps the object alive across the factory calls until the Release
    // below.
    value->AddRef();
    // With a path set, the null answer cannot be put down to a missing one.
    value->GetNativeHashVirtual()->Set(VyStringC("_MoviePath"), KivValueFactory::CreateString("intro.vp6"));
    EXPECT_EQ(factory->CreateCustomControl(value, nullptr), nullptr);
    // No control was made, so this only has to return.
    factory->ProcessQueues();
    value->Release();
    Vy::kivaux::runtime::CoreDelete(factory);
}

}  // namespace
