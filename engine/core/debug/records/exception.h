// Exception records: value objects that carry an error's texts and number
// (this code base throws nothing; they are passed and returned). Each text is
// copied into memory from the memory hooks and freed through them; the
// description is built on demand.
#pragma once

namespace qv::core::debug {

class Exception {
  public:
    // Copies the three texts (null stays null) and keeps the number.
    Exception(const char* text1, const char* text2, int number, const char* text3);
    Exception(const Exception& other);
    Exception& operator=(const Exception& other);
    virtual ~Exception();

    // The first text, or "Exception: Unknown Error." when there is none.
    const char* GetText() const;
    // "<text1> (<number>) <text3>", null texts read as empty. Each call
    // builds a fresh text and frees the previous one; null when memory runs out.
    const char* GetDescription();
    int GetNumber() const { return m_number; }

  private:
    void CopyFrom(const Exception& other);
    void FreeTexts();

    char* m_text1 = nullptr;
    char* m_text2 = nullptr;
    char* m_text3 = nullptr;
    int m_number = 0;
    char* m_description = nullptr;
};

class CodedException : public Exception {
  public:
    CodedException(const char* text1, const char* text2, int number, const char* text3, int code)
        : Exception(text1, text2, number, text3), m_code(code) {}
    CodedException(const CodedException&) = default;
    CodedException& operator=(const CodedException&) = default;
    ~CodedException() override = default;

    int GetCode() const { return m_code; }

  private:
    int m_code;
};

}  // namespace qv::core::debug
