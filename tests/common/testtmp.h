// A scratch folder for one test, removed with everything in it afterwards.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

// Holds one uniquely named folder for the life of the object: the constructor creates it, the file
// helpers place names under it, and the destructor removes it. Copying is deleted because two
// owners would both remove the same folder.
class TestTmpDir {
public:
    TestTmpDir() {
        const char *base = getenv("TMPDIR");
        // An unset and an empty TMPDIR both fall back to /tmp.
        std::string tmpl = std::string(base && *base ? base : "/tmp") + "/vq7test.XXXXXX";
        // mkdtemp writes the final name over the X characters, so it needs a writable, terminated
        // copy.
        std::vector<char> buf(tmpl.begin(), tmpl.end());
        buf.push_back('\0');
        if (mkdtemp(buf.data())) {
            dir_ = buf.data();
        }
    }
    ~TestTmpDir() {
        if (!dir_.empty()) {
            std::error_code ec;
            // Owner rights come back first, as a test may have taken them from the folder and
            // removal would then fail. The error codes keep the destructor from throwing.
            std::filesystem::permissions(dir_, std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::add, ec);
            std::filesystem::remove_all(dir_, ec);
        }
    }
    TestTmpDir(const TestTmpDir &) = delete;
    TestTmpDir &operator=(const TestTmpDir &) = delete;

    const std::string &dir() const { return dir_; }
    std::string path(const std::string &name) const { return dir_ + "/" + name; }

    // The path comes back even if the file could not be opened.
    std::string write(const std::string &name, const std::string &bytes) const {
        const std::string p = path(name);
        FILE *f = fopen(p.c_str(), "wb");
        if (f) {
            fwrite(bytes.data(), 1, bytes.size(), f);
            fclose(f);
        }
        return p;
    }

    // A missing file and an empty one both give an empty string.
    std::string read(const std::string &name) const {
        std::string ret;
        FILE *f = fopen(path(name).c_str(), "rb");
        if (f) {
            char buf[4096];
            size_t n;
            while ((n = fread(buf, 1, sizeof(buf), f)) > 0) {
                ret.append(buf, n);
            }
            fclose(f);
        }
        return ret;
    }

    bool exists(const std::string &name) const { return std::filesystem::exists(path(name)); }

private:
    std::string dir_;
};
