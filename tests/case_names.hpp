#pragma once
// Names of parameterised test cases made from their descriptions, so that the test
// lists say what each case is and stay the same from run to run.

#include <string>
#include <string_view>

namespace lf::test {

// "a letter in its colour on black" gives "ALetterInItsColourOnBlack": each word
// capitalised, and only the letters and digits that test names may hold.
inline std::string name_of_case(std::string_view description) {
    std::string name;
    bool word_starts = true;
    for (const char c : description) {
        const bool lower = c >= 'a' && c <= 'z';
        if (lower || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) {
            name += word_starts && lower ? static_cast<char>(c - 'a' + 'A') : c;
            word_starts = false;
        } else {
            word_starts = c != '\'';
        }
    }
    return name;
}

// The name generator of a suite whose cases hold their description in `what`.
struct NamedByWhat {
    template <class ParamInfo>
    std::string operator()(const ParamInfo& info) const {
        return name_of_case(info.param.what);
    }
};

}  // namespace lf::test
