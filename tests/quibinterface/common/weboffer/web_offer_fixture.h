// What the web offer service tests share: collections that record what the
// service writes (or hand it what a script entered), scripted offer records,
// and a web offer module that serves them and records the answers.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "quib/core/base/garbage_collector.h"
#include "quib/weboffer/weboffer_concrete.h"
#include "quib/weboffer/weboffer_form.h"
#include "quib/weboffer/weboffer_news.h"
#include "quibinterface/common/c_web_offer.h"
#include "quibinterface/trell_api_helper/data_collections.h"
#include "tests/quib/core/support/test_game_facade.h"

namespace QuibTest {

// Every setter keeps its value as text under the given name, so a test compares strings whatever
// the type was. A second write to a name replaces the first. Reading with values["x"] adds an
// empty entry when the name is missing, so a test that wants to prove something was not written
// must ask values.count instead.
class RecordingCollection final : public ISetDataCollection {
  public:
    void SetBool(const char* name, bool value) override { values[name] = value ? "true" : "false"; }
    void SetInt32(const char* name, int32_t value) override { values[name] = std::to_string(value); }
    // std::to_string writes a float with six decimals, so 1.5 is recorded as "1.500000".
    void SetFloat(const char* name, float value) override { values[name] = std::to_string(value); }
    void SetUTF8String(const char* name, const char* text) override { values[name] = text; }
    std::map<std::string, std::string> values;
};

// The indexed form of the recorder: one map of texts per entry.
class RecordingVector final : public ISetDataCollectionVector {
  public:
    // Drops all earlier entries and makes count empty ones. It has to come before the setters,
    // because they use at(), which throws for an index that was not made here.
    void SetNumEntries(int32_t count) override { entries.assign(size_t(count), {}); }
    void SetBool(int32_t i, const char* name, bool value) override { entries.at(size_t(i))[name] = value ? "true" : "false"; }
    void SetInt32(int32_t i, const char* name, int32_t value) override { entries.at(size_t(i))[name] = std::to_string(value); }
    void SetFloat(int32_t i, const char* name, float value) override { entries.at(size_t(i))[name] = std::to_string(value); }
    void SetUTF8String(int32_t i, const char* name, const char* text) override { entries.at(size_t(i))[name] = text; }
    std::vector<std::map<std::string, std::string>> entries;
};

// Plays the script's side of a form: the test fills values with texts and the getters convert them
// on reading. A name that is missing reads as false, 0 or an empty text.
class EnteredValues final : public IGetDataCollection {
  public:
    bool GetBool(const char* name) override { return values[name] == "true"; }
    // atoi stops at the first character that is no digit: "12a" gives 12, and a text without a
    // leading number gives 0.
    int32_t GetInt32(const char* name) override { return std::atoi(values[name].c_str()); }
    float GetFloat(const char* name) override { return float(std::atof(values[name].c_str())); }
    void GetUTF8String(const char* name, char* buffer, uint32_t capacity) override {
        // A text longer than the buffer is cut to capacity - 1 characters and still ends with a
        // zero.
        std::snprintf(buffer, capacity, "%s", values[name].c_str());
    }
    bool HasValue(const char* name) override { return values.count(name) != 0; }
    std::map<std::string, std::string> values;
};

// A button is valid as soon as it has a text. The default one, without text and with a blank as
// style, therefore plays an unused button slot.
class ScriptedButton final : public Quib::WebOfferButton {
  public:
    ScriptedButton(std::string text = "", char style = ' ') : text(std::move(text)), style(style) {}
    // The character codes of '^' (94) and of a blank (32). Another style character comes out of
    // GetStyleChar unchanged but counts as a blank here.
    int GetStyle() override { return style == '^' ? 94 : 32; }
    char GetStyleChar() override { return style; }
    const char* GetText() override { return text.c_str(); }
    uint32_t GetValue() override { return 0; }
    bool IsValid() override { return !text.empty(); }
    void Clear() override {}
    std::string text;
    char style;
};

// Valid once it has a name, so an entry made with "" plays an empty slot between used ones.
class ScriptedFixedImage final : public Quib::WebOfferFixedImage {
  public:
    explicit ScriptedFixedImage(std::string name = "") : name(std::move(name)) {}
    const char* GetName() override { return name.c_str(); }
    bool IsValid() override { return !name.empty(); }
    void Clear() override {}
    std::string name;
};

// Colour, title and body are fixed; the tests vary the buttons and the image. A non-empty image
// name is what makes HasImage true.
class ScriptedAlert final : public Quib::WebOfferAlert {
  public:
    uint32_t GetColour() override { return 0x00FF00; }
    const char* GetTitle() override { return "Alert"; }
    const char* GetBody() override { return "Body"; }
    const char* GetImage() override { return image.c_str(); }
    uint32_t GetNumButtons() override { return uint32_t(buttons.size()); }
    // Points into the vector, so the result holds only until the test changes buttons. An index
    // past the end gives null.
    Quib::WebOfferButton* GetButton(uint32_t i) override { return i < buttons.size() ? &buttons[i] : nullptr; }
    bool HasImage() override { return !image.empty(); }
    void Clear() override {}
    std::vector<ScriptedButton> buttons;
    std::string image;
};

// An article is always valid here. Leaving out the image argument makes HasImage false, which lets
// a test check that no image is written for it.
class ScriptedArticle final : public Quib::WebOfferArticle {
  public:
    ScriptedArticle(std::string title, std::string image = "") : title(std::move(title)), image(std::move(image)) {}
    const char* GetTitle() override { return title.c_str(); }
    const char* GetImage() override { return image.c_str(); }
    const char* GetType() override { return "story"; }
    const char* GetDescription() override { return "about it"; }
    bool IsValid() override { return true; }
    bool HasImage() override { return !image.empty(); }
    void Clear() override {}
    std::string title;
    std::string image;
};

// The scripted articles count as the valid ones, while GetNumArticles reports 16 however many
// there are. With two articles, a reader that went by the 16 would get null from GetArticle for
// the indexes 2 to 15.
class ScriptedArticles final : public Quib::WebOfferArticles {
  public:
    const char* GetTitle() override { return "News"; }
    uint32_t GetNumArticles() override { return 16; }
    uint32_t GetNumValidArticles() override { return uint32_t(articles.size()); }
    Quib::WebOfferArticle* GetArticle(uint32_t i) override { return i < articles.size() ? &articles[i] : nullptr; }
    uint32_t GetNumButtons() override { return 0; }
    Quib::WebOfferButton* GetButton(uint32_t) override { return nullptr; }
    uint32_t GetNumFixedImages() override { return uint32_t(fixedImages.size()); }
    Quib::WebOfferFixedImage* GetFixedImage(uint32_t i) override { return i < fixedImages.size() ? &fixedImages[i] : nullptr; }
    void Clear() override {}
    std::vector<ScriptedArticle> articles;
    std::vector<ScriptedFixedImage> fixedImages;
};

// The tests fill this with braces in the order name, style, value, items, so the order of the
// members matters. items is used for list fields.
struct ScriptedField {
    std::string name;
    int32_t style;
    std::string value;
    std::vector<std::string> items;
};

// A form whose getters for the different field kinds all read the same value of a field. A test
// can thus see what was stored without caring which getter fits the style. Clear does nothing, so
// the scripted fields stay.
class ScriptedForm final : public Quib::WebOfferForm {
  public:
    const char* GetTitle() override { return "Form"; }
    const char* GetBody() override { return "Fill it"; }
    uint32_t GetMaxFields() override { return 16; }
    uint32_t GetNumValidFields() override { return valid; }
    // Depends on the index, so that a width written for the wrong field shows: field 0 gives 10,
    // field 1 gives 11.
    uint32_t GetFieldMaxWidth(uint32_t i) override { return 10 + i; }
    int32_t GetFieldStyle(uint32_t i) override { return i < fields.size() ? fields[i].style : 0; }
    const char* GetFieldName(uint32_t i) override { return i < fields.size() ? fields[i].name.c_str() : ""; }
    const char* GetFieldUserValue(uint32_t i) override { return Value(i); }
    // Null for an item past the last one, unlike the text getters, which give an empty text for a
    // field out of range.
    const char* GetListItem(uint32_t f, uint32_t item) override {
        return f < fields.size() && item < fields[f].items.size() ? fields[f].items[item].c_str() : nullptr;
    }
    const char* GetListValue(uint32_t i) override { return Value(i); }
    const char* GetStaticString(uint32_t i) override { return Value(i); }
    const char* GetString(uint32_t i) override { return Value(i); }
    const char* GetRegistrationString(uint32_t i) override { return Value(i); }
    const char* GetNumericString(uint32_t i) override { return Value(i); }
    const char* GetFloatString(uint32_t i) override { return Value(i); }
    const char* GetEmailString(uint32_t i) override { return Value(i); }
    const char* GetPasswordString(uint32_t i) override { return Value(i); }
    uint32_t GetNumButtons() override { return 0; }
    Quib::WebOfferButton* GetButton(uint32_t) override { return nullptr; }
    uint32_t GetNumFixedImages() override { return 0; }
    Quib::WebOfferFixedImage* GetFixedImage(uint32_t) override { return nullptr; }
    uint32_t SetUserValue(uint32_t i, const char* text) override {
        // Writing past the end grows the form: index 3 on an empty form makes four fields, the new
        // ones with empty texts and style 0. The number of valid fields does not follow.
        if (i >= fields.size()) fields.resize(i + 1);
        fields[i].value = text;
        return 0;
    }
    void SetFieldStyle(uint32_t i, int32_t style) override {
        if (i >= fields.size()) fields.resize(i + 1);
        fields[i].style = style;
    }
    void SetNumValidFields(uint32_t count) override { valid = count; }
    void Clear() override {}
    const char* Value(uint32_t i) { return i < fields.size() ? fields[i].value.c_str() : ""; }
    std::vector<ScriptedField> fields;
    // Set by the test or through SetNumValidFields and never derived from fields, so a form can
    // have fields and still report none as valid.
    uint32_t valid = 0;
};

// Serves the scripted records and notes each answer as a short text, such as "form 3", in the
// order of the calls. The respond methods return 0.
class ScriptedModule final : public Quib::WebOfferConcrete {
  public:
    Quib::WebOfferAlert* GetAlert() override { return &alert; }
    Quib::WebOfferArticles* GetArticles() override { return &articles; }
    Quib::WebOfferForm* GetForm() override { return &form; }
    // No image is ever found, so sizes that the service writes for an image have to come out as 0.
    Quib::Image* ResourceFetch(const char*) override { return nullptr; }
    int AlertRespond(uint32_t button) override {
        answers.push_back("alert " + std::to_string(button));
        return 0;
    }
    int FormRespond(uint32_t button, Quib::WebOfferForm*) override {
        answers.push_back("form " + std::to_string(button));
        return 0;
    }
    int MediaRespond(uint32_t button) override {
        answers.push_back("media " + std::to_string(button));
        return 0;
    }
    void ResourceCleanup() override { answers.push_back("cleanup"); }

    ScriptedAlert alert;
    ScriptedArticles articles;
    ScriptedForm form;
    std::vector<std::string> answers;
};

// Gives web offers a counting heap of their own, apart from defaultHeap, so a test can compare
// what is outstanding before Initialize and after Terminate.
class TestWebOfferFacade final : public TestGameFacade {
  public:
    Quib::MemoryStrategy* GetWebOfferMemoryStrategy() override { return &webOfferHeap; }
    CountingMemoryStrategy webOfferHeap{Quib::MakeFourCharId('m', 'w', 'e', 'b')};
};

// A service over the scripted module.
class ScriptedWebOffer final : public CWebOffer {
  public:
    explicit ScriptedWebOffer(Quib::MemoryStrategy* heap) : m_pHeap(heap) {}
    // Null until CreateWebOffer has run. This class does not own the module and does not reset the
    // pointer, so a test may use it only while the service is initialized.
    ScriptedModule* module = nullptr;
    int created = 0;

  protected:
    // Counts its calls, so that a test can tell whether a second Initialize made a second module.
    // The module is allocated from the heap given to the constructor, not from the web offer heap.
    Quib::WebOffer* CreateWebOffer() override {
        ++created;
        module = Quib::AutoRelease(new (__FILE__, __LINE__, 0, m_pHeap) ScriptedModule());
        return module;
    }

  private:
    Quib::MemoryStrategy* m_pHeap;
};

class WebOfferServiceTest : public ::testing::Test {
  protected:
    WebOfferServiceTest() { Quib::GarbageCollector::Create(); }
    ~WebOfferServiceTest() override {
        // Members are destroyed after this body has run. Without the reset the service would let
        // go of its module when the garbage collector is already gone.
        service.reset();
        Quib::GarbageCollector::Destroy();
    }

    // Must stay above service, whose initializer takes the address of defaultHeap; members are
    // built in the order they are declared.
    TestWebOfferFacade game;
    std::unique_ptr<ScriptedWebOffer> service = std::make_unique<ScriptedWebOffer>(&game.defaultHeap);
};

}  // namespace QuibTest
