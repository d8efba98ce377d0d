// keru's geographic commands and the parts of build, check, dump and zip
// that concern keru.geo, kept apart from the rest of the command line.
#pragma once

#include <string>
#include <vector>

#include "zip_list.h"

namespace keru::geo {

// The commands: their synopsis, help and handler, as main's table wants them.
extern const char* const DistanceSynopsis;
extern const char* const DistanceHelp;
int runDistance(const std::vector<std::string>& args);
extern const char* const NearSynopsis;
extern const char* const NearHelp;
int runNear(const std::vector<std::string>& args);
extern const char* const NearestSynopsis;
extern const char* const NearestHelp;
int runNearest(const std::vector<std::string>& args);

// build --geo LIST: takes the option and its value out of args. False, having
// said why, when the value is missing.
bool takeGeoListOption(std::vector<std::string>& args, std::string& geoList);

// Reads and checks the county and coordinate list against the ZIP list's
// rows, printing every fault; the bytes of keru.geo when there is none.
bool readGeoListForBuild(const std::string& geoList, const std::vector<ZipRow>& rows, std::string& bytes);


// check and dump of a keru.geo file (one that begins as keru.geo does): the
// exit status, having printed the result.
int checkGeo(const std::string& path, const std::string& bytes);
int dumpGeo(const std::string& path, const std::string& bytes);

// zip --long: maps the keru.geo beside the data file at dataPath and has
// every ZIP code's row go on with its county and coordinates (output.h).
// False, having said why, when there is no such file or it is not valid.
bool openLongRows(const std::string& dataPath);
// Unmaps it; false, having said why, when some row lacked its record or the
// file was found damaged on the way.
bool closeLongRows();

}  // namespace keru::geo
