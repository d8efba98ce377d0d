// Opening the data file for one lookup or browse step. The form holds the
// file's counts from start-up but opens the file anew by its path each time,
// so the file met at an open may be another one (keru build renames a new
// file into place) or the same one rewritten, and the held counts would then
// send the searches to another file's bytes. Each open checks with one fstat
// that the file is still the one whose counts the form holds. When it is not,
// the file's own counts are read and checked as at start-up: sound ones are
// taken up, impossible ones refused.
//
// Limit: a file rewritten in place while a lookup reads it, or twice within
// one tick of the file system's clock with the same length, is not told apart.
#pragma once

namespace havrel {

enum class DataFileOpen {
    Same,     // the file the counts are from, or the same file whose change
              // time alone moved (a chmod) with the same counts, its new
              // identity taken up; open in state.dataFileHandle
    TakenUp,  // another file, or this one changed, with sound counts: they,
              // and its identity, are now the form's; the browse position is
              // back to 0 as at start-up; open in state.dataFileHandle
    Refused,  // no file, or one whose counts or length are impossible:
              // state.dataFileHandle is -1 and the counts are as they were
};

DataFileOpen openDataFile();

// Takes the file open in state.dataFileHandle as the one whose counts the
// form holds, before they are read from it.
void rememberDataFile();

}  // namespace havrel
