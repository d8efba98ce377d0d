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
    state.zipRecordCount = shape.zipRecordCount;
    state.cityRecordCount = shape.cityRecordCount;
    state.dataFileIdentity = now;
    // A record number of the old file names nothing in particular here.
    state.currentCityIndex = 0;
    return DataFileOpen::TakenUp;
}

}  // namespace havrel
