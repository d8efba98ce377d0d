#include "postal/data_file.h"

#include "app/form_state.h"
#include "postal/data_reader.h"
#include "postal/data_shape.h"
#include "postal/file_identity.h"
#include "postal/file_io.h"

namespace havrel {
namespace {

DataFileOpen refuse() {
    closeFile(state.dataFileHandle);
    state.dataFileHandle = -1;
    return DataFileOpen::Refused;
}

// The same file with the same bytes as far as fstat can tell: only its change
// time moved, as a chmod, a chown or a new hard link moves it.
bool onlyChangeTimeMoved(const FileIdentity& now, const FileIdentity& held) {
    return now.device == held.device && now.inode == held.inode && now.length == held.length &&
           now.modifiedSeconds == held.modifiedSeconds && now.modifiedNanoseconds == held.modifiedNanoseconds;
}

}  // namespace

void rememberDataFile() {
    state.dataFileIdentity = FileIdentity{};
    readFileIdentity(state.dataFileHandle, state.dataFileIdentity);
}

DataFileOpen openDataFile() {
    // The identity comes from the open's own fstat, taken before the counts
    // are read: should the file change meanwhile, the next open sees another
    // identity and reads them again.
    FileIdentity now;
    state.dataFileHandle = openReadOnly(state.dataFilePath.data(), &now);
    if (state.dataFileHandle < 0) return DataFileOpen::Refused;
    if (now == state.dataFileIdentity) return DataFileOpen::Same;

    DataShape shape;
    DataFault fault;
    if (!readDataShape(handleReader(state.dataFileHandle), now.length, shape, fault)) return refuse();
    // Its counts are read all the same; when they are the ones held, the
    // browse position still names the record it named.
    if (onlyChangeTimeMoved(now, state.dataFileIdentity) && shape.zipRecordCount == state.zipRecordCount &&
        shape.cityRecordCount == state.cityRecordCount) {
        state.dataFileIdentity = now;
        return DataFileOpen::Same;
    }
    state.zipRecordCount = shape.zipRecordCount;
    state.cityRecordCount = shape.cityRecordCount;
    state.dataFileIdentity = now;
    // A record number of the old file names nothing in particular here.
    state.currentCityIndex = 0;
    return DataFileOpen::TakenUp;
}

}  // namespace havrel
