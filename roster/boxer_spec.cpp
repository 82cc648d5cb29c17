/*
 * Lays a made-up boxer over a copy of the background, so that cells no field covers keep the
 * background's bytes.
 */
#include "roster/boxer_spec.hpp"

namespace lf {

RecordBytes make_record(const BoxerSpec& boxer, const RecordBytes& background) {
    WorkingRecord record{background};
    RecordBytes& r = record.cells;
    const auto put = [&](int index, int value) {
        r[static_cast<std::size_t>(index)] = static_cast<std::uint8_t>(value);
    };
    // The zeros go in first because a name ends at the first 0 after it: the ten letters of "Test
    // Boxer" fill cells 2 to 11, and cell 12 stays 0.
    for (int i = cell::name_start; i <= 26; ++i) put(i, 0);
    for (std::size_t i = 0; i < boxer.name.size() && cell::name_start + i < record_size; ++i)
        put(cell::name_start + static_cast<int>(i), static_cast<unsigned char>(boxer.name[i]));
    put(cell::height, boxer.height);
    put(cell::weight, boxer.weight_cell);
    put(cell::rank, boxer.rank);
    put(cell::speed, boxer.speed);
    put(cell::power, boxer.power);
    put(cell::stamina, boxer.stamina);
    put(cell::overall, boxer.overall);
    put(cell::total_fights, boxer.total_fights);
    put(cell::wins, boxer.wins);
    put(cell::losses, boxer.losses);
    put(cell::kos, boxer.kos);
    put(cell::tkos, boxer.tkos);
    put(cell::disqualified, boxer.disqualified);
    // The mask keeps the low 24 bits, as set_money requires.
    set_money(record, boxer.money & largest_money);
    return r;
}

}  // namespace lf
