// Sample data generators over a small linear congruential generator.
#include "tools/bigpack/sample_corpus.h"

#include <cstring>

namespace tools {
namespace {

struct Lcg {
    // The whole state is this one number, so equal seeds give equal sequences.
    uint32_t state;
    // The high bits only: the low bits of this generator repeat with short periods.
    uint32_t Next() {
        // Unsigned arithmetic wraps modulo 2^32 by definition, so the sequence does not depend on
        // the platform. Changing either constant changes all the sample data.
        state = state * 1664525u + 1013904223u;
        return state >> 16;
    }
    // Gives 0 to n - 1. `n` must not be 0, and as Next() yields 16 bits, no result exceeds 65535.
    uint32_t Below(uint32_t n) { return Next() % n; }
};

// The order matters: MakeSampleText favours the front of the list. A word must also fit the 20
// bytes that a record leaves for it.
const char* const kWords[] = {
    "the",    "match",   "player", "team",   "goal",     "lobby",   "room",    "server", "score",  "league",
    "season", "kick",    "pass",   "keeper", "referee",  "minute",  "half",    "stadium", "crowd", "ball",
    "of",     "and",     "to",     "in",     "a",        "is",      "for",     "with",   "online", "friend",
    "invite", "message", "chat",   "ranking", "statistic", "update", "download", "archive", "entry", "table"};

}  // namespace

std::vector<uint8_t> MakeSampleText(size_t size, uint32_t seed) {
    std::vector<uint8_t> out;
    out.reserve(size + 16);
    Lcg rng{seed};
    size_t lineLength = 0;
    bool capital = true;
    while (out.size() < size) {
        // Frequent words come first in the list: a skewed pick.
        const uint32_t n = sizeof kWords / sizeof kWords[0];
        // The inner pick k is 0 to 39 and the outer one is 0 to k. Index 0 can follow from any k,
        // while index 39 needs k = 39 and then one chance in 40, about 1 in 1600.
        const char* word = kWords[rng.Below(rng.Below(n) + 1)];
        const size_t length = std::strlen(word);
        for (size_t i = 0; i < length; ++i) {
            char c = word[i];
            if (i == 0 && capital && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
            out.push_back(static_cast<uint8_t>(c));
        }
        capital = false;
        lineLength += length + 1;
        const uint32_t r = rng.Below(16);
        if (r == 0) {
            out.push_back('.');
            capital = true;
        } else if (r == 1) {
            out.push_back(',');
        }
        if (lineLength > 72) {
            out.push_back('\n');
            lineLength = 0;
        } else {
            out.push_back(' ');
        }
    }
    // The last round may overshoot, so the text is cut to size, possibly within a word.
    out.resize(size);
    return out;
}

std::vector<uint8_t> MakeSampleRecords(size_t size, uint32_t seed) {
    std::vector<uint8_t> out;
    out.reserve(size + 64);
    Lcg rng{seed};
    uint32_t id = 1000;
    while (out.size() < size) {
        // Zeroed so that bytes 6 and 7 and the tail after the name are the same in every run.
        uint8_t record[32] = {};
        id += 1 + rng.Below(3);
        std::memcpy(record, &id, 4);
        const uint16_t goals = static_cast<uint16_t>(rng.Below(8));
        std::memcpy(record + 4, &goals, 2);
        // From 50.0 to 99.9 in steps of a tenth.
        const float rating = 50.0f + static_cast<float>(rng.Below(500)) / 10.0f;
        std::memcpy(record + 8, &rating, 4);
        const char* word = kWords[rng.Below(sizeof kWords / sizeof kWords[0])];
        // Copied without a terminator; the zeroed rest of the record ends the name.
        std::memcpy(record + 12, word, std::strlen(word));
        out.insert(out.end(), record, record + sizeof record);
    }
    out.resize(size);
    return out;
}

std::vector<uint8_t> MakeSampleNoise(size_t size, uint32_t seed) {
    std::vector<uint8_t> out(size);
    Lcg rng{seed};
    for (auto& b : out) b = static_cast<uint8_t>(rng.Next() >> 8);
    return out;
}

}  // namespace tools
