#pragma once
// Writes user data (saves, settings) so that a crash or a full disk never
// leaves a half-written file: a temporary file in the same folder, flushed,
// then renamed over the old one.
#include <memory>
#include <string>
#include <string_view>

#include "data/bigstreams.hpp"

namespace mivo {

// Raises an Error naming the file when it cannot be written.
void WriteFileAtomically(const std::string& path, std::string_view bytes);

// The same for a file written piece by piece: a hidden temporary file beside
// `path`, renamed over it by Commit; without a Commit (an error, an
// interruption) the temporary file is removed and `path` stays as it was.
class AtomicFileWriter {
  public:
    explicit AtomicFileWriter(std::string path);
    ~AtomicFileWriter();
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

    void Write(const void* data, size_t size);
    void Commit();
    const std::string& TempPath() const { return temp_; }

  private:
    [[noreturn]] void Fail(int err);
    std::string path_, temp_;
    int fd_ = -1;
};

// A file of 1 GiB segments ("game.dat", "game.001", ...) written under
// temporary names ("game.dat.tmp<pid>", "game.001.tmp<pid>", ...) and put in
// place by Commit: the segments after the first are renamed before the
// first, and segments of an older, longer file are removed last. Without a
// Commit the temporary segments are removed, so an interrupted write leaves
// the old file as it was.
class AtomicBigFile {
  public:
    explicit AtomicBigFile(std::string path);
    ~AtomicBigFile();
    AtomicBigFile(const AtomicBigFile&) = delete;
    AtomicBigFile& operator=(const AtomicBigFile&) = delete;

    TTpBigStream& Stream() { return *stream_; }
    // Raises an Error naming the file when a segment cannot be put in place.
    void Commit();

    // The suffix of this process's temporary segments (".tmp<pid>").
    static std::string TempSuffix();
    // Whether a file name is a temporary segment of `path` written by some
    // process (".tmp" and digits after one of its segment names).
    static bool IsTempSegmentOf(const std::string& path, const std::string& candidate);
    // Removes temporary segments of `path` left by writers that no longer
    // run (a killed earlier write); returns how many were removed.
    static int RemoveStaleTemps(const std::string& path);

  private:
    std::string path_;
    std::unique_ptr<TTpBigFileStream> stream_;
    bool committed_ = false;
};

}  // namespace mivo
