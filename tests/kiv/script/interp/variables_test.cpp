// Names: paths, with-blocks, targets, deletion, local definitions, members
// and variables loaded from the host.
#include <gtest/gtest.h>

#include "kiv/script/interp/kiv_variables.h"
#include "tests/kiv/script/interp/script_fixture.h"

namespace {

// A root clip at level 0 holding the test's context as member "ctx" and a
// child "a" that holds x.
class VariableTest : public ScriptTest {
  protected:
    // The base SetUp goes first because it installs the clip hooks. The root then becomes level 0,
    // which is what the simulationRoot hook returns.
    void SetUp() override {
        ScriptTest::SetUp();
        root = new FakeClip("");
        // This reference belongs to the test and is given back by Release in TearDown. The child
        // gets none of its own here, so its pointer is cleared there without a release.
        root->AddRef();
        child = new FakeClip("a", root);
        // The clips are linked both ways: the parent pointer lets the rootAnimation hook climb
        // from child to root, and the member "a" lets a path come down to the child.
        root->Set(VyStringC("a"), child);
        FakeMovie::levels[0] = root;
    }
    void TearDown() override {
        FakeMovie::levels[0] = nullptr;
        // The depth map is static and keyed by raw pointers, so an entry left behind could give
        // its depth to a clip that a later test creates at the same address.
        Depths().clear();
        root->DestroyGCPointers();
        root->Release();
        child = nullptr;
        ScriptTest::TearDown();
    }
    // Reads `path` from the context into "r".
    std::string Read(const std::string& path) {
        // "r" waits below the path while getvariable replaces the path with its value, which
        // leaves setvariable its name and value.
        Run("push \"r\", \"" + path + "\"\ngetvariable\nsetvariable\n");
        return Describe(Variable("r"));
    }

    FakeClip* root = nullptr;
    FakeClip* child = nullptr;
};

// Both clips have an x with different values, so the result tells which clip a path reached: "/:x"
// must give the root's 1, "/a:x" and "_root.a.x" the child's 2.
TEST_F(VariableTest, PathsNameMembersOfClipsAndObjects) {
    root->Set(VyStringC("x"), KivInteger::Create(1));
    child->Set(VyStringC("x"), KivInteger::Create(2));
    root->Set(VyStringC("a/b"), KivString::Create("slashed"));
    context->Set(VyStringC("o"), KivValueStatics::Global());  // any object
    struct Case {
        const char* path;
        const char* value;
    } cases[] = {
        {"_root.x", "i:1"},  {"/:x", "i:1"},      {"/a:x", "i:2"},
        {"_root.a.x", "i:2"}, {"/a/b:c", "undefined"},  // 'a/b' is found, but has no c
        {"$version", "s:$version"},
        {"_root.", "undefined"},  // a path ending in '.' names nothing
    };
    for (const Case& c : cases) EXPECT_EQ(Read(c.path), c.value) << c.path;
    // '/a/b:c' with no member 'a/b' names c in the root itself.
    root->Set(VyStringC("a/b"), nullptr);
    root->Set(VyStringC("c"), KivInteger::Create(3));
    EXPECT_EQ(Read("/a/b:c"), "i:3");
    // 'a..b' is one member name.
    context->Set(VyStringC("a..b"), KivInteger::Create(4));
    EXPECT_EQ(Read("a..b"), "i:4");
}

// Both reads give undefined, so the value cannot tell them apart. Comparing the whole list of
// recorded names shows that "missing" was reported once and the failed path "nothere.b" was not.
TEST_F(VariableTest, OnlyAPlainNameFoundNowhereIsReportedToTheHost) {
    EXPECT_EQ(Read("missing"), "undefined");
    EXPECT_EQ(Read("nothere.b"), "undefined");
    EXPECT_EQ(RecordingHost::undefinedNames, std::vector<std::string>{"missing"});
}

TEST_F(VariableTest, AssignmentsFollowPathsAndStoreNothingWithoutATarget) {
    Run(R"(
        push "_root.a.y", 5
        setvariable
        push "/:z", 6
        setvariable
        push "nothere.w", 7
        setvariable
    )");
    EXPECT_EQ(Describe(child->Lookup(VyStringC("y"))), "i:5");
    EXPECT_EQ(Describe(root->Lookup(VyStringC("z"))), "i:6");
    // A path that cannot be resolved must not fall back to its last part as a plain name, nor
    // become a member whose name contains the dot.
    EXPECT_EQ(Variable("w"), nullptr);
    EXPECT_EQ(Variable("nothere.w"), nullptr);
}

// The value x is set on o and y on this, so the two reads inside the block show the search order,
// and reading x again after the label shows where the block ends.
TEST_F(VariableTest, AWithBlockLooksInItsObjectThenInThis) {
    Run(R"(
        push "o", "x", "fromO", 1
        initobject
        setvariable
        push "y", "fromThis"
        setvariable
        push "o"
        getvariable
        with done
            push "rx", "x"
            getvariable
            setvariable
            push "ry", "y"
            getvariable
            setvariable
        done:
        push "after", "x"
        getvariable
        setvariable
        pushundefined
        with skipped
            push "ran", true
            setvariable
        skipped:
    )");
    // Inside the block, names are read from o, then from this; new names
    // are assigned in o.
    EXPECT_EQ(Describe(Member("o", "rx")), "s:fromO");
    EXPECT_EQ(Describe(Member("o", "ry")), "s:fromThis");
    EXPECT_EQ(Describe(Variable("after")), "undefined");  // the with-object is gone at the block's end
    EXPECT_EQ(Variable("ran"), nullptr);                  // with on undefined skips the block
}

// The name for the result is pushed first, so the 1 that the delete opcode leaves lands in d1, d2
// or d3. Since d2 is 1 although its name was not set, the result does not tell whether something
// was removed. The delete2 opcode takes a bare name, while delete takes an object and a member
// name.
TEST_F(VariableTest, DeleteRemovesAndAlwaysPushesOne) {
    Run(R"(
        push "v", 1
        setvariable
        push "d1", "v"
        delete2
        setvariable
        push "d2", "never"
        delete2
        setvariable
        push "o", "m", 1, 1
        initobject
        setvariable
        push "d3", "o"
        getvariable
        push "m"
        delete
        setvariable
    )");
    EXPECT_EQ(Variable("v"), nullptr);
    EXPECT_EQ(Describe(Variable("d1")), "i:1");
    EXPECT_EQ(Describe(Variable("d2")), "i:1");
    EXPECT_EQ(Describe(Variable("d3")), "i:1");
    EXPECT_EQ(Member("o", "m"), nullptr);
}

// The definelocal2 opcode takes a name alone and creates it as undefined if it is new, while
// definelocal also takes a value. Run outside a function, both work on the context, which is where
// the checks look.
TEST_F(VariableTest, LocalDefinitionsAtMovieLevelKeepExistingValues) {
    Run(R"(
        push "kept", 1
        setvariable
        push "kept"
        definelocal2
        push "fresh"
        definelocal2
        push "set", 2
        definelocal
    )");
    EXPECT_EQ(Describe(Variable("kept")), "i:1");
    EXPECT_EQ(Describe(Variable("fresh")), "undefined");
    EXPECT_EQ(Describe(Variable("set")), "i:2");
}

TEST_F(VariableTest, MembersOfArraysAreReadByIndex) {
    Run(R"(
        push "a", "zero", "one", 2
        initarray
        setvariable
        push "r", "a"
        getvariable
        pushfloat 1.0
        getmember
        setvariable
        push "a"
        getvariable
        pushbyte 3
        push "three"
        setmember
        push "outside", "a"
        getvariable
        pushbyte 9
        getmember
        setvariable
    )");
    // Index 3 lies past the two initial elements, so the array's set hook first pads with
    // undefined up to that index and then stores "three". The array grows from two elements to
    // four.
    EXPECT_EQ(Elements("a"), "s:one,s:zero,undefined,s:three");  // element 0 was the top
    EXPECT_EQ(Describe(Variable("r")), "s:zero");
    // Index 9 is out of range, the get hook returns null for it, and the script sees undefined.
    EXPECT_EQ(Describe(Variable("outside")), "undefined");
}

TEST_F(VariableTest, TargetPathsNameUnnamedClipsByDepth) {
    auto* unnamed = new FakeClip("", root);
    // The depth has to be known before the path is asked for, because the generated name is built
    // from it: depth 3 gives "instance3".
    Depths()[unnamed] = 3;
    VyStringC dotted;
    VyStringC slashed;
    KivPaths::GetTargetPath(unnamed, true, dotted);
    KivPaths::GetTargetPath(child, false, slashed);
    EXPECT_STREQ(dotted.c_str(), "_level0.instance3");
    EXPECT_STREQ(slashed.c_str(), "/a");
    EXPECT_EQ(root->Lookup(VyStringC("instance3")), unnamed);  // registered under its new name
    VyStringC rootSlashed;
    KivPaths::GetTargetPath(root, false, rootSlashed);
    EXPECT_STREQ(rootSlashed.c_str(), "/");
    context->Set(VyStringC("clip"), child);
    Run("push \"p\", \"clip\"\ngetvariable\ntargetpath\nsetvariable\n");
    EXPECT_EQ(Describe(Variable("p")), "s:_level0.a");
}

// The target is found through the context's member "a", set up first. While it is in force a plain
// name is assigned in the child, so inA and again land there and inThis on the context. The
// settarget2 opcode takes its target from the stack instead of from the instruction.
TEST_F(VariableTest, SetTargetMakesAClipTheWithObjectUntilCleared) {
    context->Set(VyStringC("a"), child);
    Run(R"(
        settarget "a"
        push "inA", 1
        setvariable
        settarget ""
        push "inThis", 2
        setvariable
        push "a"
        settarget2
        push "again", 3
        setvariable
    )");
    EXPECT_EQ(Describe(child->Lookup(VyStringC("inA"))), "i:1");
    EXPECT_EQ(Describe(Variable("inThis")), "i:2");
    EXPECT_EQ(Describe(child->Lookup(VyStringC("again"))), "i:3");
}

TEST_F(VariableTest, LoadedVariablesAreUnescapedAndStopAtAPairWithoutEquals) {
    // A plus becomes a space and %21 an exclamation mark, so b is "x y!". The pair with no name
    // before its equals sign is reported and skipped, and reading goes on. At "c" there is no
    // equals sign, so reading ends and d is not set.
    RecordingHost::loaded = "a=1&b=x+y%21&=skip&c&d=4";
    KivPaths::LoadVariables(context, nullptr, "vars.txt");
    EXPECT_EQ(Describe(Variable("a")), "s:1");
    EXPECT_EQ(Describe(Variable("b")), "s:x y!");
    EXPECT_EQ(Variable("c"), nullptr);
    EXPECT_EQ(Variable("d"), nullptr);
    EXPECT_EQ(RecordingHost::prints,
              std::vector<std::string>{"loadVariable for 'vars.txt' returned empty variable name\n"});
}

TEST_F(VariableTest, EnumeratingByNameKeepsTheObjectsCount) {
    Run("push \"o\", \"m\", 1, 1\ninitobject\nsetvariable\n");
    KivValue* o = Variable("o");
    const int32_t before = o->getRefCount();
    Run("push \"o\"\nenumerate\n");
    // Releases may still be queued after the run, and the count could then read too high. Flushing
    // first makes it comparable with the one taken before.
    KivDelayedRelease::Flush();
    EXPECT_EQ(Variable("o"), o);
    EXPECT_EQ(o->getRefCount(), before);
}

}  // namespace
