#pragma once
// One running copy of the game per data folder: an exclusive lock on `<dir>/quorvane.lock`, held
// for as long as the object lives. Two copies on one folder would each keep their own total score
// in memory and overwrite the other's at every save. The lock is the kernel's (flock), so a copy
// that dies, however it dies, lets go of it at once: a stale lock file never blocks a start.
#include <string>

namespace qv {

class DataFolderLock {
public:
    explicit DataFolderLock(const std::string& dir);
    ~DataFolderLock();
    DataFolderLock(const DataFolderLock&) = delete;
    DataFolderLock& operator=(const DataFolderLock&) = delete;

    // False only when another running copy holds the folder. A folder where no lock file can be
    // made (read-only, say) is not refused: the saved store then says what it can and cannot do.
    bool acquired() const { return !heldElsewhere_; }
    // The process id the holder wrote into the file, or 0 when unknown.
    long holder() const { return holder_; }

private:
    int fd_ = -1;
    bool heldElsewhere_ = false;
    long holder_ = 0;
};

}  // namespace qv
