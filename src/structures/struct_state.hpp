#pragma once
// Hydraulic structures of the flow grid (tide gates, weirs, culverts, rubble
// mounds). None are defined yet: the record holds only their count. Plain
// record: no out-of-line code.

namespace qel {

struct struct_state {
    int nstructures = 0;  // structures of every kind
};

}  // namespace qel
