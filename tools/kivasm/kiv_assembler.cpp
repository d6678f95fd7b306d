/*
 * Assembles a text line by line into movie data and a constant file, then fills in what the pass
 * could not know yet. Line sorts out labels, block words, raw bytes and actions, and Action writes
 * an opcode with its operands. Jump words wait in mJumps until EndStream has all the stream's
 * labels; block sizes wait on the mOpen stack until CloseBlock. Texts and arrays gather in mTail,
 * whose place is known only once the streams are complete, so Finish runs last. The first failure
 * stops the pass and leaves its line number in the error.
 */
#include "tools/kivasm/kiv_assembler.h"

#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>

#include "kiv/script/interp/kiv_action_opcodes.h"
#include "kiv/script/interp/kiv_action_stream.h"

namespace {

constexpr uint32_t kDataHeader = 16;      // offset 0 must never be a text
constexpr uint32_t kConstantHeader = 32;  // the table's offset sits at 28

// One entry of the constant table. A string keeps its characters in `text` and gets its offset in
// Finish; the other types carry their word in `value`.
struct Constant {
    int32_t type;
    uint32_t value;
    std::string text;
};

// Good for one source: Run resets the output but not the tail, the constants or the line count.
class Assembler {
  public:
    explicit Assembler(KivAssembly& out) : mOut(out) {}

    // On failure `out` keeps what was written so far, with offsets and sizes still zero, and only
    // `error` is of use.
    bool Run(const std::string& source) {
        mOut = KivAssembly{};
        mOut.data.assign(kDataHeader, 0);
        std::istringstream lines(source);
        std::string line;
        BeginStream();
        while (std::getline(lines, line)) {
            ++mLine;
            if (!Line(line)) return false;
        }
        if (!EndStream()) return false;
        Finish();
        return true;
    }

  private:
    // Returns false so that a caller can fail and return in one expression.
    bool Fail(const std::string& what) {
        mOut.error = "line " + std::to_string(mLine) + ": " + what;
        return false;
    }

    // --- tokens ---------------------------------------------------------------
    static std::string Trim(const std::string& s) {
        const size_t a = s.find_first_not_of(" \t\r");
        if (a == std::string::npos) return {};
        const size_t b = s.find_last_not_of(" \t\r");
        return s.substr(a, b - a + 1);
    }
    // Splits operands on commas outside quotes; strips a trailing comment.
    static std::vector<std::string> Operands(const std::string& text) {
        std::vector<std::string> parts;
        std::string current;
        bool quoted = false;
        for (char c : text) {
            if (c == '"') quoted = !quoted;
            if (!quoted && c == ';') break;
            if (!quoted && c == ',') {
                parts.push_back(Trim(current));
                current.clear();
                continue;
            }
            current += c;
        }
        // Blank text gives no operands, but after a comma even an empty last part counts: `1,`
        // gives two, the second empty.
        if (!Trim(current).empty() || !parts.empty()) parts.push_back(Trim(current));
        return parts;
    }
    static bool IsQuoted(const std::string& s) { return s.size() >= 2 && s.front() == '"' && s.back() == '"'; }
    static std::string Unquote(const std::string& s) {
        std::string out;
        for (size_t i = 1; i + 1 < s.size(); ++i) {
            // A backslash right before the closing quote has nothing to escape and stands for
            // itself. An escape other than n or t gives the character after it.
            if (s[i] == '\\' && i + 2 < s.size()) {
                const char n = s[++i];
                out += n == 'n' ? '\n' : n == 't' ? '\t' : n;
            } else {
                out += s[i];
            }
        }
        return out;
    }
    static bool Number(const std::string& s, int64_t& out) {
        if (s.empty()) return false;
        char* end = nullptr;
        // Base 0 takes 0x10 as 16 and 010 as 8. The whole text must be used up, so 1.5 is refused
        // here and ConstantOf can go on to try it as a float.
        out = std::strtoll(s.c_str(), &end, 0);
        return *end == '\0';
    }

    // --- emitting ------------------------------------------------------------
    void Byte(uint8_t b) { mOut.data.push_back(b); }
    // Lowest byte first, whatever the host: 0x11223344 is stored as 44 33 22 11.
    void Put32(std::vector<uint8_t>& v, uint32_t w) {
        for (int i = 0; i < 4; ++i) v.push_back(static_cast<uint8_t>(w >> (8 * i)));
    }
    // Overwrites a word already written; the four bytes at `at` must exist.
    static void Patch32(std::vector<uint8_t>& v, size_t at, uint32_t w) {
        for (int i = 0; i < 4; ++i) v[at + static_cast<size_t>(i)] = static_cast<uint8_t>(w >> (8 * i));
    }
    // Word operands start at a multiple of 4 counted from the start of the data, not of the
    // stream: an opcode at 16 leaves the size at 17, and three zeros bring it to 20.
    void AlignWords() {
        while (mOut.data.size() % 4 != 0) Byte(0);
    }
    // A word that will hold the offset of `bytes` placed after the streams.
    void TailWord(const std::vector<uint8_t>& bytes) {
        // Pairs the word's offset in the data with the bytes' offset in the tail; Finish turns the
        // second into an offset from the start of the data.
        mTailFixups.push_back({mOut.data.size(), mTail.size()});
        mTail.insert(mTail.end(), bytes.begin(), bytes.end());
        while (mTail.size() % 4 != 0) mTail.push_back(0);
        Put32(mOut.data, 0);
    }
    // Returns an offset within the tail and records no fixup; the caller must do that for the word
    // that refers to the text.
    size_t TailText(const std::string& text) {
        const size_t at = mTail.size();
        mTail.insert(mTail.end(), text.begin(), text.end());
        mTail.push_back(0);
        while (mTail.size() % 4 != 0) mTail.push_back(0);
        return at;
    }
    // A word holding the offset of an array in the tail whose entries are
    // {register (when `registers`), text offset}.
    void TextArrayWord(const std::vector<std::pair<uint32_t, std::string>>& entries, bool registers) {
        if (entries.empty()) {
            Put32(mOut.data, 0);
            return;
        }
        // The texts go in before the array so that its entries lie next to each other. With an
        // empty tail and registers, "a" and 3:"b" put texts at 0 and 4 and the array at 8, its
        // text words at 12 and 20.
        std::vector<size_t> texts;
        for (const auto& entry : entries) texts.push_back(TailText(entry.second));
        const size_t array = mTail.size();
        for (size_t i = 0; i < entries.size(); ++i) {
            if (registers) Put32(mTail, entries[i].first);
            // This word lies in the tail itself, so its own place has to be moved in Finish as
            // well as the offset it holds.
            mTailInnerFixups.push_back({mTail.size(), texts[i]});
            Put32(mTail, 0);
        }
        mTailFixups.push_back({mOut.data.size(), array});
        Put32(mOut.data, 0);
    }

    // definefunction "name", "a", "b" / definefunction2 "name", flags, "a", 3:"b"
    bool FunctionRecord(uint8_t op, const std::vector<std::string>& operands) {
        if (operands.empty() || !IsQuoted(operands[0])) return Fail("function name expected");
        size_t first = 1;
        int64_t flags = 0;
        if (op == KivOp::DefineFunction2) {
            if (operands.size() < 2 || !Number(operands[1], flags)) return Fail("flags expected");
            first = 2;
        }
        std::vector<std::pair<uint32_t, std::string>> params;
        for (size_t i = first; i < operands.size(); ++i) {
            const std::string& p = operands[i];
            const size_t colon = p.find(':');
            int64_t reg = 0;
            // The prefix counts only if it is a number followed by a quoted name, so a quoted
            // "a:b" falls through and stays a plain name.
            if (colon != std::string::npos && op == KivOp::DefineFunction2 && Number(p.substr(0, colon), reg) &&
                IsQuoted(p.substr(colon + 1))) {
                params.push_back({static_cast<uint32_t>(reg), Unquote(p.substr(colon + 1))});
            } else if (IsQuoted(p)) {
                // Register 0 stands for a parameter given without one; the plain definefunction
                // record never stores it.
                params.push_back({0, Unquote(p)});
            } else {
                return Fail("parameter expected: " + p);
            }
        }
        const size_t record = mOut.data.size();
        const std::string name = Unquote(operands[0]);
        if (name.empty()) {
            Put32(mOut.data, 0);
        } else {
            TextWord(name);
        }
        Put32(mOut.data, static_cast<uint32_t>(params.size()));
        // The flags fill the upper half of their word: 0x101 becomes 0x01010000. This extra word
        // is why CloseBlock finds the body size at 16 in this record and at 12 in the other.
        if (op == KivOp::DefineFunction2) Put32(mOut.data, static_cast<uint32_t>(flags) << 16);
        TextArrayWord(params, op == KivOp::DefineFunction2);
        Put32(mOut.data, 0);  // body size, set at endfunction
        Put32(mOut.data, 0);
        Put32(mOut.data, 0);
        // The block starts after the whole record, so the size set later counts the body alone.
        mOpen.push_back({op, record, mOut.data.size(), 0, 0});
        return true;
    }

    // try "e" / try r:3 / try
    bool TryRecord(const std::vector<std::string>& operands) {
        const size_t record = mOut.data.size();
        uint32_t flags = 0;
        std::string name;
        int64_t reg = 0;
        if (!operands.empty()) {
            if (operands[0].rfind("r:", 0) == 0 && Number(operands[0].substr(2), reg)) {
                // The register goes in the top byte: r:3 gives 0x03000004. CloseBlock adds the
                // bits for catch and finally.
                flags |= 4u | (static_cast<uint32_t>(reg) << 24);
            } else if (IsQuoted(operands[0])) {
                name = Unquote(operands[0]);
            } else {
                return Fail("catch variable expected: " + operands[0]);
            }
        }
        // Sizes of the try, catch and finally blocks at 0, 4 and 8, then the flags at 12. A
        // section that is not written keeps size 0.
        for (int i = 0; i < 4; ++i) Put32(mOut.data, 0);
        if (name.empty()) {
            Put32(mOut.data, 0);
        } else {
            TextWord(name);
        }
        mOpen.push_back({KivOp::Try, record, mOut.data.size(), 0, flags});
        return true;
    }

    // Ends the innermost open block, or one section of a try. Each size is the distance from
    // blockStart to the current end of the data.
    bool CloseBlock(const std::string& word) {
        if (mOpen.empty()) return Fail(word + " without an open block");
        Open& open = mOpen.back();
        mLastOp = 0xFF;  // a block's own End never ends the stream
        const auto size = static_cast<uint32_t>(mOut.data.size() - open.blockStart);
        if (word == "endfunction") {
            if (open.op == KivOp::Try) return Fail("endfunction inside try");
            Patch32(mOut.data, open.record + (open.op == KivOp::DefineFunction2 ? 16 : 12), size);
            mOpen.pop_back();
            return true;
        }
        if (open.op != KivOp::Try) return Fail(word + " outside try");
        const int part = word == "catch" ? 1 : word == "finally" ? 2 : 3;
        // Sections may be left out but not repeated or turned around: finally straight after try
        // passes (2 > 0), catch after finally fails (1 <= 2).
        if (part <= open.part) return Fail(word + " out of order");
        // `part` is still the section that ends here, and it picks the size word: 0 for try, 4 for
        // catch, 8 for finally.
        Patch32(mOut.data, open.record + 4u * static_cast<uint32_t>(open.part), size);
        if (part == 1) open.flags |= 1u;
        if (part == 2) open.flags |= 2u;
        // The word that closed one section opens the next, which starts at the current end of the
        // data.
        open.part = part;
        open.blockStart = mOut.data.size();
        if (part == 3) {
            Patch32(mOut.data, open.record + 12, open.flags);
            mOpen.pop_back();
        }
        return true;
    }

    void TextWord(const std::string& text) {
        std::vector<uint8_t> bytes(text.begin(), text.end());
        bytes.push_back(0);
        TailWord(bytes);
    }

    // The order of the tests decides the type: quotes come first, so "true" in quotes is a text,
    // and integers come before floats, so 2 is an integer while 2.0 is a float.
    bool ConstantOf(const std::string& s, Constant& c) {
        int64_t n;
        if (IsQuoted(s)) {
            c = {kKivConstString, 0, Unquote(s)};
        } else if (s == "true" || s == "false") {
            c = {kKivConstBoolean, s == "true" ? 1u : 0u, {}};
        } else if (s == "undefined" || s == "null") {
            c = {kKivConstUndefined, 0, {}};
        } else if (s.rfind("r:", 0) == 0 && Number(s.substr(2), n)) {
            c = {kKivConstRegister, static_cast<uint32_t>(n), {}};
        } else if (s.rfind("lookup:", 0) == 0 && Number(s.substr(7), n)) {
            c = {kKivConstLookup, static_cast<uint32_t>(n), {}};
        } else if (Number(s, n)) {
            c = {kKivConstInteger, static_cast<uint32_t>(n), {}};
        } else {
            char* end = nullptr;
            const float f = std::strtof(s.c_str(), &end);
            // An empty operand would pass the check on `end`, as strtof stops at once on the
            // terminator, so it is tested by itself.
            if (s.empty() || *end != '\0') return Fail("not a value: " + s);
            uint32_t bits;
            std::memcpy(&bits, &f, sizeof bits);
            c = {kKivConstFloat, bits, {}};
        }
        return true;
    }

    // Writes the count, then the offset of an array of constant indexes. Each value gets a new
    // constant, even an equal one, and the numbering runs on through all streams: after a first
    // push of two values the next starts at index 2.
    bool ConstantList(const std::vector<std::string>& values) {
        Put32(mOut.data, static_cast<uint32_t>(values.size()));
        std::vector<uint8_t> indexes;
        for (const std::string& v : values) {
            Constant c;
            if (!ConstantOf(v, c)) return false;
            Put32(indexes, static_cast<uint32_t>(mConstants.size()));
            mConstants.push_back(c);
        }
        if (values.empty()) {
            Put32(mOut.data, 0);
        } else {
            TailWord(indexes);
        }
        return true;
    }

    bool Line(const std::string& raw) {
        // The plain search only asks whether there is a semicolon at all; FindComment then passes
        // over those inside quotes.
        std::string line = Trim(raw.substr(0, raw.find(';') == std::string::npos ? raw.size() : FindComment(raw)));
        if (line.empty()) return true;
        if (line.back() == ':' && line.find(' ') == std::string::npos) {
            // A label is the offset of whatever is written next, before any padding. If a name
            // comes twice in a stream, the later one holds for all its jumps, since they are
            // resolved at the end.
            mLabels[line.substr(0, line.size() - 1)] = static_cast<uint32_t>(mOut.data.size());
            return true;
        }
        const size_t space = line.find_first_of(" \t");
        const std::string word = line.substr(0, space);
        const std::string rest = space == std::string::npos ? std::string() : line.substr(space + 1);
        // The next stream begins only if this one ended well, since BeginStream drops the labels
        // and jumps EndStream needs.
        if (word == "stream") return EndStream() && (BeginStream(), true);
        if (word == "endfunction" || word == "catch" || word == "finally" || word == "endtry") {
            if (!rest.empty()) return Fail(word + " takes no operands");
            return CloseBlock(word);
        }
        // Raw bytes leave mLastOp alone, so whether EndStream adds an End still depends on the
        // last named action. Values keep their low 8 bits: -1 is 0xFF.
        if (word == ".bytes") {
            std::istringstream in(rest);
            std::string token;
            int64_t n;
            while (in >> token) {
                if (!Number(token, n)) return Fail("not a byte: " + token);
                Byte(static_cast<uint8_t>(n));
            }
            return true;
        }
        const int32_t op = KivFindOpcode(word.c_str());
        if (op < 0) return Fail("unknown action: " + word);
        return Action(static_cast<uint8_t>(op), Operands(rest));
    }
    static size_t FindComment(const std::string& raw) {
        bool quoted = false;
        for (size_t i = 0; i < raw.size(); ++i) {
            if (raw[i] == '"') quoted = !quoted;
            if (!quoted && raw[i] == ';') return i;
        }
        return raw.size();
    }

    // The opcode's shape chooses the form: an immediate directly behind the opcode, nothing at
    // all, or words after padding.
    bool Action(uint8_t op, const std::vector<std::string>& operands) {
        const KivOpcodeShape& shape = *KivGetOpcodeShape(op);
        mLastOp = op;
        Byte(op);
        if (shape.immediateBytes > 0) {
            if (operands.size() != 1) return Fail("one operand expected");
            int64_t n = 0;
            uint32_t bits;
            if (op == KivOp::PushFloat) {
                const float f = std::strtof(operands[0].c_str(), nullptr);
                std::memcpy(&bits, &f, sizeof bits);
            } else if (Number(operands[0], n)) {
                bits = static_cast<uint32_t>(n);
            } else {
                return Fail("not a number: " + operands[0]);
            }
            // Only as many low bytes as the shape asks for: -3 is FD in one byte and FD FF in two.
            for (int i = 0; i < shape.immediateBytes; ++i) Byte(static_cast<uint8_t>(bits >> (8 * i)));
            return true;
        }
        if (shape.wordCount == 0) return operands.empty() || Fail("no operands expected");
        AlignWords();
        // These records vary in length, so they are handled before the operand count is held
        // against the shape.
        if (op == KivOp::Push || op == KivOp::ConstantPool) return ConstantList(operands);
        if (op == KivOp::DefineFunction || op == KivOp::DefineFunction2) return FunctionRecord(op, operands);
        if (op == KivOp::Try) return TryRecord(operands);
        if (operands.size() != shape.wordCount) return Fail("expected " + std::to_string(shape.wordCount) + " operands");
        for (int i = 0; i < shape.wordCount; ++i) {
            const std::string& operand = operands[static_cast<size_t>(i)];
            int64_t n;
            switch (shape.words[i]) {
                case KivWord::kJump:
                case KivWord::kBlockEnd:
                    // The label may come later in the stream, so the word stays zero until
                    // EndStream. The line is kept for the error message.
                    mJumps.push_back({mOut.data.size(), operand, mLine});
                    Put32(mOut.data, 0);
                    break;
                case KivWord::kText:
                case KivWord::kCatchName:
                    if (IsQuoted(operand)) {
                        TextWord(Unquote(operand));
                    } else if (Number(operand, n)) {
                        // A number is written as it stands, with no fixup, so a text offset can be
                        // given by hand.
                        Put32(mOut.data, static_cast<uint32_t>(n));
                    } else {
                        return Fail("text expected: " + operand);
                    }
                    break;
                case KivWord::kPlain:
                    if (!Number(operand, n)) return Fail("number expected: " + operand);
                    Put32(mOut.data, static_cast<uint32_t>(n));
                    break;
                default:
                    return Fail("function records are not supported");
            }
        }
        return true;
    }

    // Labels belong to one stream, while the tail and the constants carry on. A stream starts
    // right where the one before it ended, aligned or not.
    void BeginStream() {
        mOut.streams.push_back(static_cast<uint32_t>(mOut.data.size()));
        mLabels.clear();
        mJumps.clear();
        mLastOp = 0xFF;
    }
    bool EndStream() {
        if (!mOpen.empty()) return Fail("block not closed at the end of the stream");
        // A stream without actions also gets its End, and a label on the last line then points at
        // it.
        if (mLastOp != KivOp::End) Byte(KivOp::End);
        for (const Jump& j : mJumps) {
            auto found = mLabels.find(j.label);
            if (found == mLabels.end()) {
                // Reports the line of the jump, not the line where the stream ended.
                mLine = j.line;
                return Fail("unknown label: " + j.label);
            }
            // Jumps count from the byte after their word: a word at 20 with its label at 40 holds
            // 16, a word at 40 with its label at 16 holds -28.
            const int64_t relative = int64_t{found->second} - static_cast<int64_t>(j.at + 4);
            Patch32(mOut.data, j.at, static_cast<uint32_t>(relative));
        }
        mJumps.clear();
        return true;
    }

    // Needs the streams complete, since any byte added to them later would shift the tail and make
    // the offsets wrong.
    void Finish() {
        AlignWords();
        const auto tailBase = static_cast<uint32_t>(mOut.data.size());
        mOut.data.insert(mOut.data.end(), mTail.begin(), mTail.end());
        for (const auto& [at, offset] : mTailFixups) Patch32(mOut.data, at, tailBase + static_cast<uint32_t>(offset));
        for (const auto& [at, offset] : mTailInnerFixups) {
            // Both sides move by the base: with the tail at 64, the pair {12, 4} writes 68 at
            // offset 76.
            Patch32(mOut.data, tailBase + at, tailBase + static_cast<uint32_t>(offset));
        }

        std::vector<uint8_t>& file = mOut.constantFile;
        file.assign(kConstantHeader, 0);
        Patch32(file, 28, kConstantHeader);
        // Table entries take 8 bytes, type and value, so with two constants the texts start at 32
        // + 16 = 48.
        const auto textBase = static_cast<uint32_t>(kConstantHeader + 8 * mConstants.size());
        std::vector<uint8_t> texts;
        for (const Constant& c : mConstants) {
            Put32(file, static_cast<uint32_t>(c.type));
            if (c.type == kKivConstString) {
                // Offsets count from the start of the file. These texts are not padded: with "hi"
                // at 48 the next one is at 51.
                Put32(file, textBase + static_cast<uint32_t>(texts.size()));
                texts.insert(texts.end(), c.text.begin(), c.text.end());
                texts.push_back(0);
            } else {
                Put32(file, c.value);
            }
        }
        file.insert(file.end(), texts.begin(), texts.end());
        mOut.constantTableOffset = kConstantHeader;
        mOut.constantCount = static_cast<uint32_t>(mConstants.size());
    }

    struct Jump {
        size_t at;
        std::string label;
        int line;
    };

    KivAssembly& mOut;
    int mLine = 0;
    // 0xFF means that no action has been written since the stream began or a block word was met.
    uint8_t mLastOp = 0xFF;
    std::map<std::string, uint32_t> mLabels;
    std::vector<Jump> mJumps;
    // Offsets into the tail count from its own start until Finish places it.
    std::vector<uint8_t> mTail;
    // Data words holding tail offsets: {place in the data, offset in the tail}.
    std::vector<std::pair<size_t, size_t>> mTailFixups;
    std::vector<std::pair<size_t, size_t>> mTailInnerFixups;  // tail words holding tail offsets
    // A block not yet closed. It keeps offsets, not pointers, because the data moves in memory as
    // it grows.
    struct Open {
        uint8_t op;
        size_t record;     // offset of the record's first word
        size_t blockStart; // where the current block began
        int part;          // try: 0 try, 1 catch, 2 finally
        uint32_t flags;
    };
    // Innermost block last; must be empty when a stream ends.
    std::vector<Open> mOpen;
    std::vector<Constant> mConstants;
};

}  // namespace

bool KivAssemble(const std::string& source, KivAssembly& out) {
    Assembler assembler(out);
    return assembler.Run(source);
}
