/*
 * Builds small movies in memory, delivers them through the fixture and checks the image that
 * fix-up makes of them: characters, labels, action streams, imports and init actions. Host calls
 * are recorded as text in call order, so a test compares strings to see which resources were taken
 * and given back. Files live through heldFiles, and clearing it is how a test brings about
 * un-fixing. A test that provokes a report first sets expectNoReports to false. The last two tests
 * build no movie and drive the queue of textures that wait to be freed.
 */
#include <cstring>

#include "movie_fixture.h"
#include "tests/support/needs_assertions.h"

namespace {

using Host = RecordingMovieHost;

TEST_F(MovieTest, FixupLoadsHostResourcesAndUnfixGivesThemBack) {
    KivMovieBuilder b;
    const int32_t shape = b.AddShape();
    const int32_t sound = b.AddSound();
    const int32_t quiet = b.AddSound();
    b.AddExport("first", sound);
    b.AddExport("second", sound);
    KivBuiltMovie movie = b.Build();
    // Taken before delivery, so that the last check can show the buffer holding the same bytes
    // once the movie is un-fixed.
    const std::vector<uint8_t> delivered = movie.data;

    KivFile* file = Deliver("menu.swf", movie, 7);
    KivMovieImage* image = file->GetImage();
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->GetCharacter(shape)->GetType(), KivCharacterType_Shape);
    // The text reads: host handle of the movie, character id, then the handle the host returned.
    // The shape is character 1 and the sounds are 2 and 3. Handles count up from 100 in load
    // order, so the three get 100, 101 and 102.
    EXPECT_EQ(Host::calls[0], "LoadRenderingUnit 7 1 -> 100");
    // A sound exported twice takes the last export's name; an unexported one none.
    EXPECT_EQ(Host::calls[1], "LoadSound 7 2 second -> 101");
    EXPECT_EQ(Host::calls[2], "LoadSound 7 3 (null) -> 102");
    EXPECT_EQ(image->GetCharacter(quiet)->GetHandle(), reinterpret_cast<void*>(102));

    // Letting the last holds go destroys the file. Shape and sound handles go back first and the
    // movie itself last, which is why FreeAnimation has to be the final call.
    heldFiles.clear();
    EXPECT_TRUE(Host::Called("FreeRenderingUnit 100"));
    EXPECT_TRUE(Host::Called("FreeSound 101"));
    EXPECT_TRUE(Host::Called("FreeSound 102"));
    EXPECT_EQ(Host::calls.back(), "FreeAnimation 7");
    EXPECT_EQ(built.back()->data, delivered);
}

TEST_F(MovieTest, HeaderGivesScriptVersionAndRefusesOtherBuilds) {
    ZQ_NEEDS_ASSERTIONS();
    struct Case {
        const char* header;
        int32_t version;
        const char* report;
    };
    // The fields between the colons are the decoupling mark, the script version and the pointer
    // size. ":1:7:4" gives version 7 without a report, while ":0:6:4" and ":1:6:8" are each wrong
    // in one field and trip one check.
    const Case cases[] = {
        {":1:6:4", 6, nullptr},
        {":1:7:4", 7, nullptr},
        {":1xx:4", 6, nullptr},  // no version: 6
        {":1:7xx", 7, nullptr},  // no pointer size: accepted
        {":0:6:4", 6, "IsBuiltForDecoupling"},
        {":1:6:8", 6, "CheckCorrectPtrSize"},
    };
    expectNoReports = false;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.header);
        // Reports add up over the loop, so the count is taken anew for each case to tell whether
        // this header alone caused one.
        const size_t reportsBefore = zqtest::KivHost::ReportCount();
        KivMovieBuilder b;
        b.SetHeader(c.header);
        KivFile* file = Deliver(std::string("m") + c.header, b.Build());
        ASSERT_NE(file->GetImage(), nullptr);  // fix-up goes on after the report
        EXPECT_EQ(file->GetImage()->GetScriptVersion(), c.version);
        EXPECT_EQ(zqtest::KivHost::ReportCount() > reportsBefore, c.report != nullptr);
        if (c.report != nullptr) {
            EXPECT_TRUE(zqtest::KivHost::Reported(c.report));
        }
    }
    EXPECT_TRUE(Host::Printed("IS NOT BUILT FOR DECOUPLING"));
    EXPECT_TRUE(Host::Printed("--ptrsize=4 IN MORVIC"));
}

TEST_F(MovieTest, LabelsMapToTheirLastFrame) {
    KivMovieBuilder b;
    const uint32_t intro = b.LabelControl("intro");
    const uint32_t again = b.LabelControl("Intro");
    const uint32_t end = b.LabelControl("end");
    // Frame 0 holds "intro", frame 1 nothing, and frame 2 both "end" and "Intro". Labels match
    // without regard to case and a later frame replaces an earlier one, so "intro" gives 2 and not
    // 0.
    const int32_t sprite = b.AddSprite({{intro}, {}, {end, again}});
    KivFile* file = Deliver("labels.swf", b.Build());
    const KivTimeline* timeline = file->GetImage()->GetCharacter(sprite)->GetTimeline();
    ASSERT_NE(timeline, nullptr);
    EXPECT_EQ(timeline->GetFrameCount(), 3);
    EXPECT_EQ(timeline->labelToFrame("intro"), 2);
    EXPECT_EQ(timeline->labelToFrame("end"), 2);
    EXPECT_EQ(timeline->labelToFrame("missing"), -1);
    EXPECT_EQ(timeline->labelToFrame(nullptr), -1);
    EXPECT_TRUE(Host::Printed("WARNING: KivMovie::labelToFrame: movie not yet loaded\n"));
}

TEST_F(MovieTest, StreamsAreFixedUpInTimelineOrderAndRun) {
    // Each "stream" line begins a new stream, so this makes three: stream 0 sets a, stream 1 sets
    // b and stream 2 sets c. The button takes stream 0 and the sprite's two frames take 1 and 2.
    const KivAssembly* actions = Actions(
        "push \"a\", 1\nsetvariable\n"
        "stream\npush \"b\", 2\nsetvariable\n"
        "stream\npush \"c\", 3\nsetvariable\n");
    KivMovieBuilder b(actions);
    const int32_t button = b.AddButton({}, {0});
    const int32_t sprite = b.AddSprite({{b.ActionControl(1)}, {b.ActionControl(2)}});
    KivFile* file = Deliver("streams.swf", b.Build());
    KivMovieImage* image = file->GetImage();
    ASSERT_NE(image, nullptr);
    (void)button;
    const KivTimeline* timeline = image->GetCharacter(sprite)->GetTimeline();
    for (int32_t frame = 0; frame < 2; ++frame) {
        const uint32_t control = timeline->GetControl(frame, 0);
        // The word 4 bytes into an action control is the key FindStream takes. The ull suffix
        // makes the sum 64 bits wide, so it can't wrap round in 32 bits.
        const KivActionStream* stream = image->FindStream(image->Bytes().U32(control + 4ull));
        ASSERT_NE(stream, nullptr);
        EXPECT_TRUE(stream->valid);
        gKivActionInterpreter.Execute(*stream, stream->start, context, -1, nullptr);
    }
    EXPECT_EQ(Describe(Variable("b")), "i:2");
    EXPECT_EQ(Describe(Variable("c")), "i:3");
    // The button's stream is looked up but not run. That it is valid shows that fix-up reaches
    // button actions as well as those in frames.
    EXPECT_TRUE(image->FindStream(actions->streams[0])->valid);
}

TEST_F(MovieTest, ImportsResolveToTheExportingMovieAndLetGoOnUnfix) {
    KivMovieBuilder lib;
    const int32_t shared = lib.AddShape();
    lib.AddExport("Shared", shared);
    KivFile* library = Deliver("lib.swf", lib.Build(), 2);

    KivMovieBuilder app;
    const int32_t slot = app.AddImportSlot();
    const int32_t missing = app.AddImportSlot();
    app.AddImport("lib.swf", "Shared", slot);
    app.AddImport("lib.swf", "shared", missing);  // export names compare exactly
    KivFile* main = Deliver("app.swf", app.Build(), 3);
    KivMovieImage* image = main->GetImage();
    ASSERT_EQ(image->GetImportCount(), 2);
    // The library was delivered first under the name the import gives, so the import already knows
    // its file. The slot itself stays null until ResolveImports.
    EXPECT_EQ(image->GetImportFile(0), library);
    EXPECT_EQ(image->GetCharacter(slot), nullptr);  // filled only by resolution

    expectNoReports = false;
    // "Shared" matches an export, and the slot receives the library's own character, not a copy.
    // "shared" differs in case, so its slot stays null and a line is printed.
    image->ResolveImports();
    KivCharacter* character = image->GetCharacter(slot);
    ASSERT_NE(character, nullptr);
    EXPECT_EQ(character, library->GetImage()->GetCharacter(shared));
    // The filled slot counts as one hold on the character, and the character in turn holds the
    // library's file.
    EXPECT_EQ(character->GetRefCount(), 1);
    EXPECT_EQ(character->GetAnimFile().Get(), library);
    EXPECT_TRUE(image->IsImported(slot));
    EXPECT_EQ(image->GetCharacter(missing), nullptr);
    EXPECT_TRUE(Host::Printed("Couldn't find export named 'shared' in 'lib.swf'\n"));
    // FindImportedExport takes an import's position and gives the character id within the library,
    // or -1 if unresolved. FindImport goes from a slot to the import's position, so it answers 1
    // for the missing one although nothing filled that slot.
    EXPECT_EQ(image->FindImportedExport(0), shared);
    EXPECT_EQ(image->FindImportedExport(1), -1);
    EXPECT_EQ(image->FindImport(missing), 1);
    EXPECT_EQ(image->FindCharacterIndex(character), slot);

    // The app's movie goes first; the library lives on while referenced.
    heldFiles.erase(heldFiles.begin() + 1);
    // Un-fixing the app gives back the slot's hold, which brings the count to 0 and clears the
    // file pointer. The character belongs to the library, still held by the test, so reading it
    // here is valid.
    EXPECT_EQ(character->GetRefCount(), 0);
    EXPECT_FALSE(character->GetAnimFile());
    EXPECT_EQ(library->GetImage()->GetCharacter(shared), character);
}

TEST_F(MovieTest, CharacterCountSaturatesAndNeverGoesNegative) {
    expectNoReports = false;
    KivMovieBuilder b;
    const int32_t shape = b.AddShape();
    KivFile* file = Deliver("count.swf", b.Build());
    KivCharacter* c = file->GetImage()->GetCharacter(shape);

    // A hold keeps the file that supplies the shape, its movie's, until
    // the last hold goes.
    c->AddRef();
    EXPECT_FALSE(zqtest::KivHost::Reported("pData should not be NULL!"));
    EXPECT_EQ(c->GetAnimFile().Get(), file);
    c->Release();
    EXPECT_FALSE(c->GetAnimFile());
    // One release more than there were holds: the count stays at 0 instead of wrapping, and builds
    // with debug checks report it.
    c->Release();
    EXPECT_EQ(zqtest::KivHost::Reported("pCharacter ref count hitting negative values"), zqtest::kDebugChecksCompiled);
    EXPECT_EQ(c->GetRefCount(), 0);

    // Every hold below the maximum is counted, and their releases let the
    // file go.
    c->SetAnimFile(file);
    // 0xFFFE holds are one short of the maximum 0xFFFF, so each is counted and as many releases
    // bring the count back to 0.
    for (int i = 0; i < 0xFFFE; ++i) c->AddRef();
    EXPECT_FALSE(zqtest::KivHost::Reported("KIV_RENDER_MAX_REFCOUNT"));
    // The order of these checks matters: no maximum report exists before this question, and the
    // refusal itself raises it.
    EXPECT_FALSE(c->TakesInstance());  // instances stop well before the maximum
    EXPECT_EQ(zqtest::KivHost::Reported("KIV_RENDER_MAX_REFCOUNT hit for pCharacter"), zqtest::kDebugChecksCompiled);
    for (int i = 0; i < 0xFFFE; ++i) c->Release();
    EXPECT_FALSE(c->GetAnimFile());
    EXPECT_TRUE(c->TakesInstance());

    // A hold that fills the count keeps it full for good: no release can
    // then let the file go under a holder the count no longer saw.
    c->SetAnimFile(file);
    for (int i = 0; i < 0xFFFF; ++i) c->AddRef();
    EXPECT_EQ(zqtest::KivHost::Reported("pCharacter held for good"), zqtest::kDebugChecksCompiled);
    c->AddRef();
    EXPECT_EQ(c->GetRefCount(), 0xFFFF);
    // 0x1FFFF releases are twice the maximum plus one, more than enough to reach 0 if a full count
    // could still go down.
    for (int i = 0; i < 0x1FFFF; ++i) c->Release();
    EXPECT_EQ(c->GetRefCount(), 0xFFFF);
    EXPECT_TRUE(c->GetAnimFile());
    // The count can no longer fall to 0 and clear this pointer, so it is cleared by hand.
    // Otherwise the character would go on holding the file whose movie it belongs to.
    c->SetAnimFile(nullptr);
}

TEST_F(MovieTest, FirstTexturedShapeLoadsEveryBitmapOfItsMovie) {
    KivMovieBuilder b;
    const int32_t bitmapA = b.AddBitmap();
    const int32_t bitmapB = b.AddBitmap();
    const int32_t first = b.AddShape(bitmapA);
    const int32_t second = b.AddShape(bitmapB);
    const int32_t plain = b.AddShape();
    KivFile* file = Deliver("tex.swf", b.Build(), 5);
    KivMovieImage* image = file->GetImage();
    // Fix-up only marks a shape that uses a bitmap as pending; the textures are loaded by the
    // first Render.
    EXPECT_NE(image->GetCharacter(first)->GetTextureFlags() & KivCharacter::kShapeTexturePending, 0);
    EXPECT_EQ(image->GetCharacter(plain)->GetTextureFlags() & KivCharacter::kShapeTexturePending, 0);
    for (int32_t id : {first, second}) {
        image->GetCharacter(id)->SetAnimFile(file);
        image->GetCharacter(id)->AddRef();  // as a render item showing it would
    }
    Host::calls.clear();

    // Rendering `first` loads and binds both bitmaps, though it uses only bitmapA, and then draws.
    // When `second` is rendered its texture is there already, so the draw is its only host call.
    image->GetCharacter(first)->Render(0, 0);
    EXPECT_EQ(Host::Count("LoadTexture 5 "), 2);
    EXPECT_EQ(Host::Count("BindTexture 5 "), 2);
    EXPECT_EQ(Host::calls.back(), "Draw 100 0 0");
    EXPECT_EQ(image->GetCharacter(bitmapB)->GetTextureFlags() & KivCharacter::kBitmapLoaded, 1);
    Host::calls.clear();
    image->GetCharacter(second)->Render(1, 2);
    EXPECT_EQ(Host::calls, std::vector<std::string>{"Draw 101 1 2"});

    // Un-fixed on the simulation thread, textures wait for the render tick.
    Host::calls.clear();
    // These holds keep the file too, so they must go before heldFiles is cleared, or the movie
    // would not be un-fixed.
    for (int32_t id : {first, second}) image->GetCharacter(id)->Release();
    heldFiles.clear();
    EXPECT_EQ(Host::Count("FreeTexture"), 0);
    EXPECT_EQ(KivGetQueuedTextureCount(), 2);
    KivFlushFreeTextures();
    // The three shapes took handles 100 to 102 and the textures 103 and 104. The flush frees the
    // oldest first, so 104 comes last.
    EXPECT_EQ(Host::calls.back(), "FreeTexture 104");
}

TEST_F(MovieTest, PackageInitActionsRunOncePerArm) {
    // Streams 0 and 1 each add 1 to a counter, so the value tells how often they ran. Stream 2
    // sets a variable that stays undefined if it doesn't run.
    const KivAssembly* actions = Actions(
        "push \"pkg\"\npush \"pkg\"\ngetvariable\npush 1\nadd\nsetvariable\n"
        "stream\npush \"own\"\npush \"own\"\ngetvariable\npush 1\nadd\nsetvariable\n"
        "stream\npush \"plain\", 1\nsetvariable\n");
    KivMovieBuilder b(actions);
    const int32_t package = b.AddSprite({{}});
    const int32_t clip = b.AddSprite({{}});
    const int32_t other = b.AddSprite({{}});
    b.AddExport("__Packages.util", package);
    b.AddExport("Other", other);
    b.SetMainFrames({{b.InitActionControl(package, 0), b.InitActionControl(clip, 1),
                      b.InitActionControl(other, 2)}});
    KivFile* file = Deliver("init.swf", b.Build());
    KivMovieImage* image = file->GetImage();

    // Asking for `clip` runs its own init action and that of the exported package. Both are then
    // marked as run, so the second call leaves the counters at 1.
    image->RunInitActions(context, clip);
    image->RunInitActions(context, clip);
    EXPECT_EQ(Describe(Variable("pkg")), "f:1");
    EXPECT_EQ(Describe(Variable("own")), "f:1");
    EXPECT_EQ(Variable("plain"), nullptr);  // an export without the package prefix waits for its placement
    // Exports are numbered in the order they were added: 0 is the package, 1 is "Other".
    EXPECT_TRUE(image->HasExportRun(0));
    EXPECT_FALSE(image->HasExportRun(1));

    // Arming again clears the run marks but not the script variables, so the next call takes each
    // counter from 1 to 2.
    image->RearmInitActions();
    image->RunInitActions(context, clip);
    EXPECT_EQ(Describe(Variable("own")), "f:2");
    EXPECT_EQ(Describe(Variable("pkg")), "f:2");
}

TEST_F(MovieTest, PlacedSpriteRunsTheInitActionsOfWhatItPlacesFirst) {
    // Each stream appends its word to `order`, so the final string records which ran first.
    const KivAssembly* actions = Actions(
        "push \"order\"\npush \"order\"\ngetvariable\npush \"inner\"\nstringadd\nsetvariable\n"
        "stream\npush \"order\"\npush \"order\"\ngetvariable\npush \"outer\"\nstringadd\nsetvariable\n");
    KivMovieBuilder b(actions);
    const int32_t inner = b.AddSprite({{}});
    const int32_t outer = b.AddSprite({{b.PlaceControl(1, inner)}});
    b.SetMainFrames({{b.InitActionControl(inner, 0), b.InitActionControl(outer, 1)}});
    KivFile* file = Deliver("nested.swf", b.Build());
    // Only `outer` is asked for. The sprite it places has its init action run before outer's own,
    // so the text reads "innerouter".
    file->GetImage()->RunInitActions(context, outer);
    EXPECT_EQ(Describe(Variable("order")), "s:innerouter");
}

TEST_F(MovieTest, MalformedRecordsAreReportedAndLeftEmpty) {
    ZQ_NEEDS_ASSERTIONS();
    expectNoReports = false;
    KivMovieBuilder b;
    const int32_t unknown = b.AddRaw(42, std::vector<uint8_t>(32, 0));
    const int32_t custom = b.AddRaw(KivCharacterType_CustomControl, {});
    // A record of zeros carries id 0, which differs from its place in the character table, and the
    // zID check reports that.
    const int32_t wrongId = b.AddRaw(KivCharacterType_Shape, std::vector<uint8_t>(20, 0));
    const int32_t good = b.AddSound();
    KivBuiltMovie movie = b.Build();
    KivFile* file = Deliver("bad.swf", movie);
    KivMovieImage* image = file->GetImage();
    ASSERT_NE(image, nullptr);
    EXPECT_TRUE(zqtest::KivHost::Reported("NOT_REACHED"));
    EXPECT_TRUE(zqtest::KivHost::Reported("(intptr_t)apCharacters[i]->shape.zID == i"));
    EXPECT_NE(image->GetCharacter(wrongId), nullptr);  // reported, then loaded all the same
    for (int32_t id : {unknown, custom}) EXPECT_EQ(image->GetCharacter(id), nullptr) << id;
    // A bad record costs no more than its own slot; the sound added after the three bad ones is
    // loaded.
    ASSERT_NE(image->GetCharacter(good), nullptr);
    EXPECT_EQ(image->GetCharacter(-1), nullptr);
    EXPECT_EQ(image->GetCharacter(99), nullptr);
}

TEST_F(MovieTest, UnusableBuffersGiveNoImageButStillGoBack) {
    expectNoReports = false;
    KivMovieBuilder b;
    KivBuiltMovie movie = b.Build();
    movie.constants[20] = 0xFF;  // main character past the data
    KivFile* file = Deliver("broken.swf", movie, 9);
    EXPECT_EQ(file->GetImage(), nullptr);
    EXPECT_EQ(file->GetMainCharacter(), nullptr);
    // There is no image to un-fix, yet the host's data still has to go back under its handle, 9.
    heldFiles.clear();
    EXPECT_TRUE(Host::Called("FreeAnimation 9"));
}

// The host frees queued textures with the queue's lock free: its free may
// queue another texture, which the same flush frees too, oldest first.
TEST_F(MovieTest, TheHostsFreeMayQueueAgain) {
    // Stands in for the host's free and, for texture 1 alone, releases texture 3 while the flush
    // is still running. Texture 3 joins the queue behind 2, which gives the order 1, 2, 3.
    gKivFuncs.pfnFreeTexture = [](void* t) {
        Host::Call("FreeTexture " + Host::H(t));
        if (t == reinterpret_cast<void*>(1)) KivReleaseTexture(reinterpret_cast<void*>(3));
    };
    KivReleaseTexture(reinterpret_cast<void*>(1));
    KivReleaseTexture(reinterpret_cast<void*>(2));
    KivFlushFreeTextures();
    EXPECT_EQ(Host::calls, (std::vector<std::string>{"FreeTexture 1", "FreeTexture 2", "FreeTexture 3"}));
    EXPECT_EQ(KivGetQueuedTextureCount(), 0);
}

TEST_F(MovieTest, TextureQueueFullOrGoneFreesAtOnce) {
    ZQ_NEEDS_ASSERTIONS();
    expectNoReports = false;
    // Fills the queue to its last place without freeing a texture. Handles from 1000 up can't be
    // confused with 5 and 6 below.
    for (int i = 0; i < kKivMaxFreeTextures; ++i) KivReleaseTexture(reinterpret_cast<void*>(1000 + i));
    EXPECT_EQ(Host::Count("FreeTexture"), 0);
    // With no place left, the release is reported and the texture goes to the host on the spot,
    // ahead of those that still wait.
    KivReleaseTexture(reinterpret_cast<void*>(5));
    EXPECT_TRUE(zqtest::KivHost::Reported("gnCurrFreeTexture < gnMaxFreeTextureArrSize"));
    EXPECT_EQ(Host::calls.back(), "FreeTexture 5");
    // Destroying the queue frees what it still holds, so the total is the full queue plus texture
    // 5.
    KivDestroyFreeTextureQueue();
    EXPECT_EQ(Host::Count("FreeTexture"), kKivMaxFreeTextures + 1);
    KivReleaseTexture(reinterpret_cast<void*>(6));
    EXPECT_TRUE(zqtest::KivHost::Reported("THIS HAS ALREADY BEEN DELETED!"));
    EXPECT_EQ(Host::calls.back(), "FreeTexture 6");
    // The queue is reached through free functions and not through the fixture's movie, so it is
    // made again for whatever test runs next.
    KivCreateFreeTextureQueue();
}

}  // namespace
