// A small ZIP list that shows every way rows become records: runs of one
// city, gaps, cities interleaved, an 18-character name, a shortened name and
// one that merges with another, names in other cases and other code page
// characters, the first and last ZIP codes; and the data file it must give.
#pragma once

#include <string>

#include "support/fixture.h"

namespace keru::test {

inline const std::string SampleCsv =
    "zip,city,state\r\n"
    "99999,Omega,AK\r\n"
    "00000,Alpha,NY\r\n"
    "00501,Holtsville,NY\r\n"
    "00502,holtsville,NY\r\n"
    "00503,ALPHA,NY\r\n"
    "00505,Holtsville,NY\r\n"
    "10001,Exactly Eighteen C,CA\r\n"
    "10002,White River Junction,VT\r\n"
    "10003,Mount Pleasant Mills,PA\r\n"
    "10004,Mount  Pleasant Mls,pa\r\n"
    "20001,\"Comma, Town\",DC\r\n"
    "81212,Ca\xC3\xB1on City,CO\r\n"
    "81213,Canon City,CO\r\n";

// What keru dump gives for it: the same rows, normalised, in ZIP order.
inline const std::string SampleDump =
    "zip,city,state\n"
    "00000,ALPHA,NY\n"
    "00501,HOLTSVILLE,NY\n"
    "00502,HOLTSVILLE,NY\n"
    "00503,ALPHA,NY\n"
    "00505,HOLTSVILLE,NY\n"
    "10001,EXACTLY EIGHTEEN C,CA\n"
    "10002,WHITE RIVER JCT,VT\n"
    "10003,MOUNT PLEASANT MLS,PA\n"
    "10004,MOUNT PLEASANT MLS,PA\n"
    "20001,\"COMMA, TOWN\",DC\n"
    "81212,CA\xC3\x91ON CITY,CO\n"
    "81213,CANON CITY,CO\n"
    "99999,OMEGA,AK\n";

// The data file, record by record: cities ordered by state and name (N
// before Ñ, byte 165), a range for each run of consecutive ZIP codes of one
// city, each city naming the range of its lowest ZIP code.
inline std::string sampleDataFile() {
    using havrel::fixture::City;
    using havrel::fixture::ZipRange;
    return havrel::fixture::dataFileBytes(
        {
            ZipRange{0, 0, 6},          // 1 ALPHA
            ZipRange{501, 502, 7},      // 2 HOLTSVILLE
            ZipRange{503, 503, 6},      // 3 ALPHA again
            ZipRange{505, 505, 7},      // 4 HOLTSVILLE after a gap
            ZipRange{10001, 10001, 2},  // 5
            ZipRange{10002, 10002, 9},  // 6
            ZipRange{10003, 10004, 8},  // 7 two names, one city
            ZipRange{20001, 20001, 5},  // 8
            ZipRange{81212, 81212, 4},  // 9
            ZipRange{81213, 81213, 3},  // 10
            ZipRange{99999, 99999, 1},  // 11
        },
        {
            City{"AK", "OMEGA", 11},
            City{"CA", "EXACTLY EIGHTEEN C", 5},
            City{"CO", "CANON CITY", 10},
            City{"CO", "CA\xA5ON CITY", 9},
            City{"DC", "COMMA, TOWN", 8},
            City{"NY", "ALPHA", 1},
            City{"NY", "HOLTSVILLE", 2},
            City{"PA", "MOUNT PLEASANT MLS", 7},
            City{"VT", "WHITE RIVER JCT", 6},
        });
}

}  // namespace keru::test
