// The seeds of kiv_movie_scripts' corpus, written decision by decision in
// the order script_movie.h gives.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kivfuzz {

struct Seed {
    std::string name;
    std::vector<uint8_t> bytes;
};

std::vector<Seed> Seeds();

}  // namespace kivfuzz
