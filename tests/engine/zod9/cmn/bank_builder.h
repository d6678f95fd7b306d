// Builds banks in memory for the tests and the fuzz seeds: a "BNKl" header,
// the self-relative patch table, PCM16 sample data and "PT" patches whose
// timbres are lists of tags.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

namespace zqzod9 {

struct Tags {
    std::vector<uint8_t> bytes;

    // A tag with a big-endian value of `length` bytes.
    Tags& Add(int tag, int32_t value, int length = 4) {
        bytes.push_back(uint8_t(tag));
        bytes.push_back(uint8_t(length));
        for (int i = length - 1; i >= 0; --i) bytes.push_back(uint8_t(uint32_t(value) >> (8 * i)));
        return *this;
    }
    // A tag whose data is a block (length written as 0xFF + 4 bytes when long).
    Tags& Block(int tag, const std::vector<uint8_t>& data) {
        bytes.push_back(uint8_t(tag));
        if (data.size() >= 0xFF) {
            bytes.push_back(0xFF);
            for (int i = 3; i >= 0; --i) bytes.push_back(uint8_t(data.size() >> (8 * i)));
        } else {
            bytes.push_back(uint8_t(data.size()));
        }
        bytes.insert(bytes.end(), data.begin(), data.end());
        return *this;
    }
};

// A mono PCM16 timbre at `rate` Hz playing `frames` samples at `offset`.
inline Tags PcmTimbre(int32_t offset, int frames, int rate = 48000) {
    Tags t;
    t.Add(0x80, 1, 1).Add(0x82, 1, 1).Add(0x84, rate, 2).Add(0xA0, 8, 1).Add(0x85, frames).Add(0x88, offset);
    return t;
}

class BankBuilder {
  public:
    // Appends 16-bit samples; returns their offset in the bank.
    int32_t AddSamples(const std::vector<int16_t>& samples) {
        const int32_t offset = int32_t(kDataStart + data.size());
        const size_t at = data.size();
        data.resize(at + samples.size() * 2);
        std::memcpy(data.data() + at, samples.data(), samples.size() * 2);
        return offset;
    }
    // A patch of timbres; an empty list leaves a zero table entry.
    void AddPatch(std::vector<Tags> timbres) { patches.push_back(std::move(timbres)); }

    std::vector<uint8_t> Build(int version = 5) const {
        std::vector<uint8_t> bank(kDataStart, 0);
        std::memcpy(bank.data(), "BNKl", 4);
        bank[4] = uint8_t(version);
        bank[6] = uint8_t(patches.size());
        bank[7] = uint8_t(patches.size() >> 8);
        const uint32_t header = 20 + 4 * uint32_t(patches.size());
        std::memcpy(bank.data() + 8, &header, 4);
        Append(bank, data);
        for (size_t p = 0; p < patches.size(); ++p) {
            if (patches[p].empty()) continue;
            const int32_t entry = int32_t(20 + 4 * p);
            const int32_t relative = int32_t(bank.size()) - entry;
            std::memcpy(bank.data() + entry, &relative, 4);
            Append(bank, {'P', 'T', 0, 0});
            for (size_t t = 0; t < patches[p].size(); ++t) {
                Append(bank, patches[p][t].bytes);
                bank.push_back(t + 1 < patches[p].size() ? 0xFE : 0xFF);
            }
        }
        return bank;
    }

    static constexpr int kDataStart = 20 + 4 * 16;  // room for 16 patch entries

  private:
    // Grows, then copies: GCC 12 at -O3 takes a range insert into a vector
    // built at a fixed size for a write past its end (-Warray-bounds).
    static void Append(std::vector<uint8_t>& out, const std::vector<uint8_t>& more) {
        const size_t at = out.size();
        out.resize(at + more.size());
        if (!more.empty()) std::memcpy(out.data() + at, more.data(), more.size());
    }

    std::vector<uint8_t> data;
    std::vector<std::vector<Tags>> patches;
};

}  // namespace zqzod9
