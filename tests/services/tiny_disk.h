#pragma once
// A tiny file system of its own (a tmpfs), to fill up or turn read-only under a running store.
// Mounting needs root; without it a test skips with a message.
#include <sys/mount.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/services/temp_dir.h"

namespace kr::test {

class TinyDisk {
  public:
    explicit TinyDisk(const std::string& size = "512k") {
        path_ = dir_.path() + "/disk";
        std::filesystem::create_directories(path_);
        if (::mount("tmpfs", path_.c_str(), "tmpfs", 0, ("size=" + size).c_str()) == 0)
            mounted_ = true;
        else
            why_ = std::strerror(errno);
    }
    ~TinyDisk() {
        if (mounted_) ::umount2(path_.c_str(), MNT_DETACH);
    }
    TinyDisk(const TinyDisk&) = delete;
    TinyDisk& operator=(const TinyDisk&) = delete;

    bool mounted() const { return mounted_; }
    // Why it could not be mounted, for the skip message.
    std::string why() const { return "cannot mount a tmpfs here (" + why_ + "; needs root)"; }
    const std::string& path() const { return path_; }

    // Fills every free byte with one file; free() removes it again.
    void fill() {
        std::ofstream out(path_ + "/filler", std::ios::binary);
        std::string block(4096, 'f');
        while (out.write(block.data(), std::streamsize(block.size())) && out.flush()) {
        }
        // The last partial block: byte by byte until nothing more fits.
        out.clear();
        while (out.put('f') && out.flush()) {
        }
    }
    void free() { std::filesystem::remove(path_ + "/filler"); }

    bool readOnly(bool on) {
        return ::mount("tmpfs", path_.c_str(), "tmpfs", MS_REMOUNT | (on ? MS_RDONLY : 0),
                       nullptr) == 0;
    }

  private:
    TempDir dir_;
    std::string path_;
    std::string why_;
    bool mounted_ = false;
};

}  // namespace kr::test
