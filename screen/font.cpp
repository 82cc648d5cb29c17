// The glyph table's declaration beside its generated definition, checked against
// the one font.hpp reads.
#include "screen/font.hpp"

#include "screen/font_table.hpp"
